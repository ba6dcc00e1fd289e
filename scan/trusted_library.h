// Loading a shared library from a folder only when nobody but the user (or root) can
// have changed the folder or the file.
#pragma once

#include <string>

namespace pagimo::scan {

// A library loaded through its file descriptor, which stays open while the library is
// loaded: the loader knows libraries by name, and "/proc/self/fd/N" names a different
// file once N is reused.
struct TrustedLibrary {
    void* handle = nullptr;
    int fd = -1;
};

// dlopen of folder/file. Refuses (no handle, with the reason in why) a folder or file
// that is a symbolic link, is owned by someone other than the user or root, or can be
// written by others or by a group other than the user's private one (a group of the
// user's name with no other members, as umask 002 leaves files). The file checked is the file loaded: it is opened once
// and loaded through its descriptor.
TrustedLibrary OpenTrustedLibrary(const std::string& folder, const std::string& file, std::string& why);

// dlclose, then closes the descriptor.
void CloseTrustedLibrary(TrustedLibrary& library);

// Folder of the running program, with a trailing "/"; empty when unknown.
std::string RunningProgramFolder();

}  // namespace pagimo::scan
