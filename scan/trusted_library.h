// Loading a shared library from a folder only when nobody but the user (or root) can
// have changed the folder or the file.
#pragma once

#include <string>

namespace pagimo::scan {

// dlopen of folder/file. Refuses (null, with the reason in why) a folder or file that is
// a symbolic link, is owned by someone other than the user or root, or can be written by
// its group or others. The file checked is the file loaded: it is opened once and loaded
// through its descriptor.
void* OpenTrustedLibrary(const std::string& folder, const std::string& file, std::string& why);

// Folder of the running program, with a trailing "/"; empty when unknown.
std::string RunningProgramFolder();

}  // namespace pagimo::scan
