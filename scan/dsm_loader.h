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
    DSMENTRYPROC entry = nullptr;
};

// Loads folder/kManagerLibraryName and looks up "DSM_Entry". Refuses (false, with the
// reason in why) a folder or file that is a symbolic link, is owned by someone other
// than the user or root, or can be written by its group or others. The file checked is
// the file loaded: it is opened once and loaded through its descriptor.
bool LoadManagerLibrary(const std::string& folder, LoadedManager& out, std::string& why);

void UnloadManagerLibrary(void* library);

}  // namespace pagimo::scan
