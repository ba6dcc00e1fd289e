// Runs pagimo-cli as a process for the command-line tests: exit status, standard output
// and standard error apart.
#pragma once

#include <fstream>
#include <iterator>
#include <string>

#include "tests/formats/pdf_oracle.h"

namespace pagimo::app {

struct CliResult {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs `environment` (variable assignments, may be empty), the program and its arguments
// through the shell; standard error goes through errPath.
inline CliResult RunCli(const std::string& program, const std::string& arguments,
                        const std::string& errPath, const std::string& environment = {}) {
    using testing::ShellQuote;
    const auto r = testing::RunTool("{ " + environment + " " + ShellQuote(program) + " " +
                                    arguments + " 2>" + ShellQuote(errPath) + "; }");
    std::ifstream in(errPath);
    return {r.status, r.output, std::string(std::istreambuf_iterator<char>(in), {})};
}

}  // namespace pagimo::app
