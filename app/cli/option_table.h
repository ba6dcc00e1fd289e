// The options of a command line as a table: each row names an option, the value it takes
// and the help line it gets. The parser and the help text read the same rows, so what a
// program accepts and what its help says cannot drift apart.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace pagimo::app::cli {

// A failure of the command line itself (unknown option, missing argument): reported
// with the usage hint and exit status 2.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Thrown by the parser when it meets --help: the caller prints the help and exits 0.
struct HelpRequested {};

// What the help says and the parser knows of one option.
struct OptionRow {
    std::string_view name;   // "--page"
    std::string_view value;  // the value's name in the help ("N"); empty: a switch
    std::string_view help;   // one line, in English (translated when shown)
};

// A row with what the option does to the options of one command. A switch's value is "".
template <class Options>
struct Option : OptionRow {
    void (*apply)(Options& options, const std::string& value);
};

// Walks args in order: "--" ends the options (every later argument is an operand);
// "--help" throws HelpRequested; an option of rows gets apply(index, value) at once, its
// value being the next argument whatever it looks like; any other argument longer than
// two characters that starts with "--" is a UsageError "unknown option ARG", and the rest
// ("-" and "./-" among them) are operands, returned in order. An option that needs a value
// and is last is a UsageError "NAME needs a value". Repeated options apply again.
std::vector<std::string> WalkArguments(const std::vector<std::string>& args,
                                       std::span<const OptionRow* const> rows,
                                       const std::function<void(std::size_t, const std::string&)>& apply);

// The rows of a table, for the help text.
template <class Options, std::size_t N>
std::vector<const OptionRow*> Rows(const std::array<Option<Options>, N>& table) {
    std::vector<const OptionRow*> rows;
    for (const auto& option : table) rows.push_back(&option);
    return rows;
}

// WalkArguments over a table: each option met is applied to options.
template <class Options, std::size_t N>
std::vector<std::string> ParseOptions(const std::array<Option<Options>, N>& table,
                                      const std::vector<std::string>& args, Options& options) {
    return WalkArguments(args, Rows(table),
                         [&](std::size_t i, const std::string& value) { table[i].apply(options, value); });
}

// The help lines of rows and of --help, one an option, each line started with indent:
// "--page N" and the like in one column, the help lines (translated) beside it.
std::string OptionsHelp(std::span<const OptionRow* const> rows, std::string_view indent);

}  // namespace pagimo::app::cli
