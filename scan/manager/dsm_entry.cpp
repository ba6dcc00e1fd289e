// The source manager library's exported entry points.
#include <string>

#include "scan/manager/sane_dialog.h"
#include "scan/manager/sane_source.h"
#include "scan/manager/scripted_source.h"
#include "scan/manager/select_dialog.h"
#include "scan/manager/source_manager.h"
#include "scan/twain.h"

namespace {

using namespace pagimo::scan::manager;

using StatusFn = void (*)(const char* text, void* context);
StatusFn g_status = nullptr;
void* g_statusContext = nullptr;

void reportStatus(const std::string& text) {
    if (g_status != nullptr) g_status(text.c_str(), g_statusContext);
}

SaneDialog& saneDialog() {
    static const auto dialog = MakeSaneDialog();
    return *dialog;
}

// The scripted sources while PAGIMO_SCAN_SCRIPT names a script, else the SANE devices.
SourceManager& theManager() {
    static SourceManager manager = [] {
        auto scripted = std::make_unique<ScriptedProvider>();
        const ScriptedProvider* script = scripted.get();
        std::vector<std::unique_ptr<SourceProvider>> providers;
        providers.push_back(std::move(scripted));
        providers.push_back(std::make_unique<SaneProvider>(reportStatus, &saneDialog()));
        return SourceManager(std::move(providers), MakeSelectionDialog(script));
    }();
    return manager;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) TW_UINT16 DSM_Entry(TW_IDENTITY* origin, TW_IDENTITY* dest, TW_UINT32 dg,
                                                           TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data) {
    try {
        return theManager().Entry(origin, dest, dg, dat, msg, data);
    } catch (...) {
        return TWRC_FAILURE;
    }
}

// What the manager is doing while the application waits on it, for a status line:
// "Searching for scanners..." while the devices are listed, "Receiving page N: R of H
// lines" while a page arrives (at most about ten times a second), an empty text when
// done. The callback runs inside DSM_Entry on the caller's thread; null turns it off.
__attribute__((visibility("default"))) void PagimoDsmSetStatusCallback(StatusFn callback, void* context) {
    g_status = callback;
    g_statusContext = context;
}

// Diagnostics for tests and benchmarks: what is still open (the manager counts 1, each
// open source 1), and the time spent inside the sources' own code.
__attribute__((visibility("default"))) int PagimoDsmOpenCount() { return theManager().OpenCount(); }
__attribute__((visibility("default"))) long long PagimoDsmSourceNanoseconds() {
    return theManager().SourceNanoseconds();
}

}  // extern "C"
