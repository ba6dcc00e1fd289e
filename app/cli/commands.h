// The commands of pagimo-cli: reading, converting and recognising documents from
// scripts. Each command is one row of a table, so a new command is one new row.
#pragma once

#include <iosfwd>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/cli/option_table.h"

namespace pagimo::app::cli {

// Exit status of a command that wrote its file but not all of it: a scan that ended
// early, a recognition that failed on some pages.
inline constexpr int kIncomplete = 3;

struct Command {
    std::string_view name;
    std::string_view synopsis;     // arguments after the name, for the help text
    std::string_view description;  // what it does, one or more lines (translated when shown)
    // The rows of its option table, for its help.
    std::vector<const OptionRow*> (*options)();
    // Runs the command on its arguments (after the name); returns the exit status.
    // Throws UsageError for bad arguments and pagimo::Error (or another std::exception)
    // for a failure, whose text names the file and the reason.
    int (*run)(const std::vector<std::string>& args, std::ostream& out);
};

// Every command, in the order the help text lists them.
std::span<const Command> Commands();

// The full help text: usage line, each command with its options.
std::string HelpText();

// One command's help, as "pagimo-cli COMMAND --help" prints it.
std::string CommandHelp(const Command& command);

// Runs a whole command line (args without the program name). Writes results to out and
// one line per failure to err ("pagimo-cli: <reason>"). Returns 0 on success, 1 when the
// command failed, 2 for a usage error. "--help" and "--version" as the first argument, and
// "--help" among a command's options, print the help or the version to out and return 0.
int RunCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace pagimo::app::cli
