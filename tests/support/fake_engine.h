// Stand-in OCR engines for tests of engine faults: a shell script placed where a run looks
// for the engine program.
#pragma once

#include <filesystem>
#include <string>

namespace pagimo::test {

// Writes "#!/bin/sh", then the script's lines, as the program at path (replacing one there),
// executable by its owner only.
void WriteFakeEngine(const std::filesystem::path& path, const std::string& script);

}  // namespace pagimo::test
