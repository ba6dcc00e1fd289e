#include "scan/dsm_loader.h"

#include <dlfcn.h>

#include <cstdlib>

#include "scan/trusted_library.h"

namespace pagimo::scan {

std::string ManagerFolder(const std::string& configured) {
    if (!configured.empty()) return configured;
    if (const char* env = std::getenv("PAGIMO_TWAIN_DIR"); env != nullptr && *env != '\0')
        return env;
    return RunningProgramFolder() + "twain/";
}

bool LoadManagerLibrary(const std::string& folder, LoadedManager& out, std::string& why) {
    out = {};
    void* library = OpenTrustedLibrary(folder, kManagerLibraryName, why);
    if (library == nullptr) return false;
    void* entry = dlsym(library, "DSM_Entry");
    if (entry == nullptr) {
        dlclose(library);
        why = std::string("no DSM_Entry in ") + kManagerLibraryName;
        return false;
    }
    out.library = library;
    out.entry = reinterpret_cast<DSMENTRYPROC>(entry);
    return true;
}

void UnloadManagerLibrary(void* library) {
    if (library != nullptr) dlclose(library);
}

}  // namespace pagimo::scan
