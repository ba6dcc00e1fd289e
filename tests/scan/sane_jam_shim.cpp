// A jam for the tests, made by SANE's test backend itself: preloaded into pagimo-cli,
// this sets the device's "read-return-value" option to the status named by
// PAGIMO_TEST_JAM_STATUS just before the sane_start numbered PAGIMO_TEST_JAM_AT, so the
// reads of that page fail while the pages before it scanned normally.
#include <dlfcn.h>
#include <sane/sane.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

int g_starts = 0;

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

extern "C" __attribute__((visibility("default"))) SANE_Status sane_start(SANE_Handle h) {
    static const auto next = reinterpret_cast<SANE_Status (*)(SANE_Handle)>(dlsym(RTLD_NEXT, "sane_start"));
    const char* at = std::getenv("PAGIMO_TEST_JAM_AT");
    const char* status = std::getenv("PAGIMO_TEST_JAM_STATUS");
    if (at != nullptr && status != nullptr && ++g_starts == std::atoi(at)) jam(h, status);
    return next(h);
}
