// The source manager library's exported entry points.
#include "scan/manager/scripted_source.h"
#include "scan/manager/select_dialog.h"
#include "scan/manager/source_manager.h"
#include "scan/twain.h"

namespace {

using namespace pagimo::scan::manager;

SourceManager& theManager() {
    static SourceManager manager = [] {
        auto scripted = std::make_unique<ScriptedProvider>();
        const ScriptedProvider* script = scripted.get();
        std::vector<std::unique_ptr<SourceProvider>> providers;
        providers.push_back(std::move(scripted));
        return SourceManager(std::move(providers), MakeSelectionDialog(script));
    }();
    return manager;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) TW_UINT16 DSM_Entry(TW_IDENTITY* origin, TW_IDENTITY* dest,
                                                           TW_UINT32 dg, TW_UINT16 dat,
                                                           TW_UINT16 msg, TW_MEMREF data) {
    try {
        return theManager().Entry(origin, dest, dg, dat, msg, data);
    } catch (...) {
        return TWRC_FAILURE;
    }
}

// Diagnostics for tests and benchmarks: what is still open (the manager counts 1, each
// open source 1), and the time spent inside the sources' own code.
__attribute__((visibility("default"))) int PagimoDsmOpenCount() { return theManager().OpenCount(); }
__attribute__((visibility("default"))) long long PagimoDsmSourceNanoseconds() {
    return theManager().SourceNanoseconds();
}

}  // extern "C"
