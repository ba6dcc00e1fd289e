// The main program's persistent settings: string values in the per-user settings store
// (platform/settings_store.h), located from the environment at every call.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace pagimo::app {

// Removes bytes 0..32 (blanks and control characters) from both ends of name and value,
// then stores value as a string under name, replacing an earlier value of any kind.
// Every failure (no home folder, unwritable folder, unreadable file) is swallowed and
// then nothing is stored.
void SaveReg(const std::string& name, const std::string& value);

// Reads the string stored under name (not trimmed; exact, case-sensitive) into value:
// the stored text, or the empty string when no value of that name exists. The folder is
// created when missing. When the value is not a string or anything fails, value is left
// exactly as it was.
void ReadReg(const std::string& name, std::string& value);

// Stores items under name as they are (nothing trimmed), as one string in which a NUL
// byte ends each item: any file name survives, as no file name holds a NUL. Failures are
// swallowed as by SaveReg.
void SaveRegList(const std::string& name, const std::vector<std::string>& items);

// The items stored by SaveRegList under name; nullopt when nothing is stored there (or
// not a string), or the store cannot be read.
std::optional<std::vector<std::string>> ReadRegList(const std::string& name);

}  // namespace pagimo::app
