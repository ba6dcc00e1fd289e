// Loading the source manager library: one folder, checked before anything is loaded
// from it.
#pragma once

#include <string>

#include "scan/twain.h"

namespace pagimo::scan {

// File name of the manager library inside its folder.
inline constexpr const char* kManagerLibraryName = "libpagimo-twain-dsm.so";

// The manager's folder: configured when not empty, else the folder named by the
// environment variable PAGIMO_TWAIN_DIR, else "twain/" beside the running program.
std::string ManagerFolder(const std::string& configured);

struct LoadedManager {
    void* library = nullptr;
    int fd = -1;  // kept open while the library is loaded
    DSMENTRYPROC entry = nullptr;
};

// Loads folder/kManagerLibraryName (only from a folder and file nobody else can change,
// see OpenTrustedLibrary) and looks up "DSM_Entry"; false with the reason in why.
bool LoadManagerLibrary(const std::string& folder, LoadedManager& out, std::string& why);

void UnloadManagerLibrary(void* library, int fd);

}  // namespace pagimo::scan
