// Runs pagimo-cli as a process for the command-line tests: exit status, standard output
// and standard error apart.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/fake_engine.h"
#include "tests/support/pdf_oracle.h"

namespace pagimo::app {

struct CliResult {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs `environment` (variable assignments, may be empty), the program and its arguments
// through the shell; standard error goes through errPath.
inline CliResult RunCli(const std::string& program, const std::string& arguments, const std::string& errPath,
                        const std::string& environment = {}) {
    using testing::ShellQuote;
    const auto r = testing::RunTool("{ " + environment + " " + ShellQuote(program) + " " + arguments + " 2>" +
                                    ShellQuote(errPath) + "; }");
    std::ifstream in(errPath);
    return {r.status, r.output, std::string(std::istreambuf_iterator<char>(in), {})};
}

// A copy of the program cli in root/program, whose program folder's "ocr" holds the shell
// script as its engine (none when script is null), and an empty root/temp for its TEMP.
// The copy's path.
inline std::string StandInProgram(const std::string& cli, const std::filesystem::path& root,
                                  const char* script) {
    namespace fs = std::filesystem;
    fs::create_directories(root / "program/ocr/tessdata");
    fs::create_directories(root / "temp");
    fs::copy_file(cli, root / "program/pagimo-cli");
    if (script != nullptr) {
        pagimo::test::WriteFakeEngine(root / "program/ocr/tesseract", script);
    }
    return (root / "program/pagimo-cli").string();
}

}  // namespace pagimo::app
