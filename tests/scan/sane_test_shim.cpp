// Preloaded into pagimo-cli by the SANE tests, and linked into the scan tests, whose
// calls it takes the same way.
//
// It keeps libsane and the test backend loaded for the whole run: SANE keeps its
// configuration path in a static block that unloading the library orphans, which leak
// checkers would report as the program's leak.
//
// And it makes a jam with SANE's test backend itself: it sets the device's
// "read-return-value" option to the status named by PAGIMO_TEST_JAM_STATUS just before
// the sane_start numbered PAGIMO_TEST_JAM_AT since the device was opened, so the reads
// of that page fail while the pages before it scanned normally.
//
// deferred_cancel.cpp, linked in beside it, keeps the backend's threads from being
// cancelled asynchronously.
#include <dlfcn.h>
#include <sane/sane.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

int g_starts = 0;

__attribute__((constructor)) void keepSaneLoaded() {
    dlopen("libsane.so.1", RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    dlopen(PAGIMO_SANE_TEST_BACKEND, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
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

}  // namespace

extern "C" __attribute__((visibility("default"))) SANE_Status sane_open(SANE_String_Const name, SANE_Handle* h) {
    static const auto next =
        reinterpret_cast<SANE_Status (*)(SANE_String_Const, SANE_Handle*)>(dlsym(RTLD_NEXT, "sane_open"));
    g_starts = 0;
    return next(name, h);
}

extern "C" __attribute__((visibility("default"))) SANE_Status sane_start(SANE_Handle h) {
    static const auto next = reinterpret_cast<SANE_Status (*)(SANE_Handle)>(dlsym(RTLD_NEXT, "sane_start"));
    const char* at = std::getenv("PAGIMO_TEST_JAM_AT");
    const char* status = std::getenv("PAGIMO_TEST_JAM_STATUS");
    if (at != nullptr && status != nullptr && ++g_starts == std::atoi(at)) jam(h, status);
    return next(h);
}
