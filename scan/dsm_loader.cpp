/*
 * Chooses the manager's folder, opens the library there through the trusted-library check and
 * resolves its entry point. Handle, descriptor and entry are handed out together, and the first
 * two go back through UnloadManagerLibrary.
 */
#include "scan/dsm_loader.h"

#include <dlfcn.h>

#include <cstdlib>

#include "scan/trusted_library.h"

namespace pagimo::scan {

std::string ManagerFolder(const std::string& configured) {
    if (!configured.empty()) return configured;
    if (const char* env = std::getenv("PAGIMO_TWAIN_DIR"); env != nullptr && *env != '\0') return env;
    return RunningProgramFolder() + "twain/";
}

bool LoadManagerLibrary(const std::string& folder, LoadedManager& out, std::string& why) {
    // Only resets the fields and closes nothing, so a manager still held in out must be unloaded
    // first.
    out = {};
    TrustedLibrary library = OpenTrustedLibrary(folder, kManagerLibraryName, why);
    if (library.handle == nullptr) return false;
    void* entry = dlsym(library.handle, "DSM_Entry");
    if (entry == nullptr) {
        // out is still empty here, so a failed load leaves the caller nothing to unload.
        CloseTrustedLibrary(library);
        why = std::string("no DSM_Entry in ") + kManagerLibraryName;
        return false;
    }
    out.library = library.handle;
    out.fd = library.fd;
    out.entry = reinterpret_cast<DSMENTRYPROC>(entry);
    return true;
}

void UnloadManagerLibrary(void* library, int fd) {
    TrustedLibrary loaded{library, fd};
    CloseTrustedLibrary(loaded);
}

}  // namespace pagimo::scan
