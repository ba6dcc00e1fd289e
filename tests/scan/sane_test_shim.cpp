// Put in front of SANE by the SANE tests: preloaded into pagimo-cli and scanimage,
// linked into the test programs that drive the sources in the process.
//
// It keeps libsane and the test backend loaded for the whole run: SANE keeps its
// configuration path in a static block that unloading the library orphans, which leak
// checkers would report as the program's leak.
//
// It makes the faults of a real scanner on SANE's test backend. Pages are counted by
// sane_start from the device's last sane_open.
//   PAGIMO_TEST_JAM_AT=N PAGIMO_TEST_JAM_STATUS=NAME: the device's "read-return-value"
//     option is set to NAME just before page N starts, so that page's reads fail.
//   PAGIMO_TEST_FAULT="start:N:STATUS,read:M:STATUS": sane_start of page N returns
//     SANE_STATUS_STATUS without starting it; the reads of page M after its first one
//     return it (part of the page has arrived).
//   PAGIMO_TEST_SOURCES="Flatbed=,Automatic Document Feeder=ADF Duplex": the values of
//     the device's "source" option renamed (an empty name hides the value), as a device
//     with other sources would offer them.
//
// deferred_cancel.cpp, linked in beside it, keeps the backend's threads from being
// cancelled asynchronously.
#include <dlfcn.h>
#include <sane/sane.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

int g_starts = 0;
int g_reads = 0;  // of the current page

void* libsane() {
    static void* const library = dlopen("libsane.so.1", RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    return library;
}

__attribute__((constructor)) void keepSaneLoaded() {
    libsane();
    dlopen(PAGIMO_SANE_TEST_BACKEND, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
}

// SANE's own function: looked up in libsane itself, which the wrappers here stand in
// front of (the program may not link it).
template <typename F>
F next(const char* name) {
    return reinterpret_cast<F>(dlsym(libsane(), name));
}

std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v != nullptr ? v : "";
}

std::vector<std::string> split(const std::string& text, char by) {
    std::vector<std::string> parts;
    std::istringstream in(text);
    for (std::string part; std::getline(in, part, by);) parts.push_back(part);
    return parts;
}

SANE_Status statusNamed(const std::string& name) {
    static const std::map<std::string, SANE_Status> kNames = {{"GOOD", SANE_STATUS_GOOD},
                                                              {"CANCELLED", SANE_STATUS_CANCELLED},
                                                              {"DEVICE_BUSY", SANE_STATUS_DEVICE_BUSY},
                                                              {"INVAL", SANE_STATUS_INVAL},
                                                              {"JAMMED", SANE_STATUS_JAMMED},
                                                              {"NO_DOCS", SANE_STATUS_NO_DOCS},
                                                              {"COVER_OPEN", SANE_STATUS_COVER_OPEN},
                                                              {"IO_ERROR", SANE_STATUS_IO_ERROR},
                                                              {"NO_MEM", SANE_STATUS_NO_MEM},
                                                              {"ACCESS_DENIED", SANE_STATUS_ACCESS_DENIED}};
    const auto it = kNames.find(name);
    return it != kNames.end() ? it->second : SANE_STATUS_INVAL;
}

// The status PAGIMO_TEST_FAULT gives the call ("start" or "read") on the current page.
SANE_Status faultFor(const char* call) {
    for (const std::string& fault : split(env("PAGIMO_TEST_FAULT"), ',')) {
        const auto parts = split(fault, ':');
        if (parts.size() == 3 && parts[0] == call && std::atoi(parts[1].c_str()) == g_starts)
            return statusNamed(parts[2]);
    }
    return SANE_STATUS_GOOD;
}

void jam(SANE_Handle h, const char* status) {
    for (SANE_Int i = 1;; ++i) {
        const SANE_Option_Descriptor* d = sane_get_option_descriptor(h, i);
        if (d == nullptr) return;
        if (d->name == nullptr || std::strcmp(d->name, "read-return-value") != 0) continue;
        std::string value(static_cast<std::size_t>(d->size) + 1, '\0');
        value.replace(0, std::strlen(status), status);
        sane_control_option(h, i, SANE_ACTION_SET_VALUE, value.data(), nullptr);
        return;
    }
}

// The renamings of PAGIMO_TEST_SOURCES, the backend's value first.
std::vector<std::pair<std::string, std::string>> renamings() {
    std::vector<std::pair<std::string, std::string>> out;
    for (const std::string& item : split(env("PAGIMO_TEST_SOURCES"), ',')) {
        const auto eq = item.find('=');
        if (eq != std::string::npos) out.emplace_back(item.substr(0, eq), item.substr(eq + 1));
    }
    return out;
}

std::string renamed(const std::string& value, bool back) {
    for (const auto& [original, name] : renamings())
        if ((back ? name : original) == value) return back ? original : name;
    return value;
}

bool isSource(const SANE_Option_Descriptor* d) {
    return d != nullptr && d->name != nullptr && std::strcmp(d->name, "source") == 0 &&
           d->type == SANE_TYPE_STRING && d->constraint_type == SANE_CONSTRAINT_STRING_LIST;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) SANE_Status sane_open(SANE_String_Const name, SANE_Handle* h) {
    g_starts = 0;
    return next<SANE_Status (*)(SANE_String_Const, SANE_Handle*)>("sane_open")(name, h);
}

__attribute__((visibility("default"))) SANE_Status sane_start(SANE_Handle h) {
    ++g_starts;
    g_reads = 0;
    const std::string at = env("PAGIMO_TEST_JAM_AT"), status = env("PAGIMO_TEST_JAM_STATUS");
    if (!at.empty() && !status.empty() && g_starts == std::atoi(at.c_str())) jam(h, status.c_str());
    if (const SANE_Status fault = faultFor("start"); fault != SANE_STATUS_GOOD) return fault;
    return next<SANE_Status (*)(SANE_Handle)>("sane_start")(h);
}

__attribute__((visibility("default"))) SANE_Status sane_read(SANE_Handle h, SANE_Byte* data, SANE_Int most,
                                                             SANE_Int* length) {
    if (++g_reads > 1) {
        if (const SANE_Status fault = faultFor("read"); fault != SANE_STATUS_GOOD) {
            *length = 0;
            return fault;
        }
    }
    return next<SANE_Status (*)(SANE_Handle, SANE_Byte*, SANE_Int, SANE_Int*)>("sane_read")(h, data, most,
                                                                                            length);
}

__attribute__((visibility("default"))) const SANE_Option_Descriptor* sane_get_option_descriptor(
    SANE_Handle h, SANE_Int option) {
    const auto* d =
        next<const SANE_Option_Descriptor* (*)(SANE_Handle, SANE_Int)>("sane_get_option_descriptor")(h, option);
    if (!isSource(d) || renamings().empty()) return d;
    // One renamed copy, kept for the run.
    static SANE_Option_Descriptor copy;
    static std::vector<std::string> names;
    static std::vector<SANE_String_Const> list;
    names.clear();
    for (const SANE_String_Const* s = d->constraint.string_list; *s != nullptr; ++s)
        if (const std::string n = renamed(*s, false); !n.empty()) names.push_back(n);
    list.clear();
    SANE_Int size = d->size;
    for (const std::string& n : names) {
        list.push_back(n.c_str());
        size = std::max(size, static_cast<SANE_Int>(n.size() + 1));
    }
    list.push_back(nullptr);
    copy = *d;
    copy.size = size;
    copy.constraint.string_list = list.data();
    return &copy;
}

__attribute__((visibility("default"))) SANE_Status sane_control_option(SANE_Handle h, SANE_Int option,
                                                                       SANE_Action action, void* value,
                                                                       SANE_Int* info) {
    static const auto control =
        next<SANE_Status (*)(SANE_Handle, SANE_Int, SANE_Action, void*, SANE_Int*)>("sane_control_option");
    const auto* d =
        next<const SANE_Option_Descriptor* (*)(SANE_Handle, SANE_Int)>("sane_get_option_descriptor")(h, option);
    if (!isSource(d) || renamings().empty() || value == nullptr) return control(h, option, action, value, info);
    std::vector<char> own(static_cast<std::size_t>(d->size) + 1, '\0');
    if (action == SANE_ACTION_SET_VALUE) {
        const std::string original = renamed(static_cast<const char*>(value), true);
        std::memcpy(own.data(), original.data(), std::min(original.size(), own.size() - 1));
        return control(h, option, action, own.data(), info);
    }
    const SANE_Status status = control(h, option, action, own.data(), info);
    if (status == SANE_STATUS_GOOD) std::strcpy(static_cast<char*>(value), renamed(own.data(), false).c_str());
    return status;
}

}  // extern "C"
