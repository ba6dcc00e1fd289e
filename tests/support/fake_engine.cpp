/*
 * Writes a shell script out as a runnable program; a failed open, write or close shows in the one
 * stream check after closing.
 */
#include "tests/support/fake_engine.h"

#include <fstream>
#include <stdexcept>

namespace pagimo::test {

void WriteFakeEngine(const std::filesystem::path& path, const std::string& script) {
    std::ofstream out(path, std::ios::trunc);
    out << "#!/bin/sh\n" << script << "\n";
    out.close();
    if (!out) throw std::runtime_error("cannot write the engine " + path.string());
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}

}  // namespace pagimo::test
