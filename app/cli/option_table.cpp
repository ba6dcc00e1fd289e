/*
 * Splits a command line into options, handed to a callback as they are met, and operands, returned
 * at the end; the same rows give the aligned help text. The callback gets a row's index, so the
 * caller can look up the action in its own table of the same order. Options met before a bad
 * argument have already been applied when the exception leaves.
 */
#include "app/cli/option_table.h"

#include <algorithm>

#include "app/cli/messages.h"

namespace pagimo::app::cli {

namespace {

// index is meaningful only when a row is returned; otherwise it ends as rows.size().
const OptionRow* FindRow(std::span<const OptionRow* const> rows, std::string_view name, std::size_t& index) {
    for (index = 0; index < rows.size(); ++index) {
        if (rows[index]->name == name) return rows[index];
    }
    return nullptr;
}

bool LooksLikeOption(const std::string& arg) { return arg.size() > 2 && arg.compare(0, 2, "--") == 0; }

constexpr OptionRow kHelpRow{"--help", "", N_("print this help and exit")};

}  // namespace

std::vector<std::string> WalkArguments(const std::vector<std::string>& args,
                                       std::span<const OptionRow* const> rows,
                                       const std::function<void(std::size_t, const std::string&)>& apply) {
    std::vector<std::string> operands;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--") {
            operands.insert(operands.end(), args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end());
            break;
        }
        std::size_t index = 0;
        // The rows are searched before the built-in help, so a row named "--help" would take
        // precedence.
        if (const OptionRow* row = FindRow(rows, a, index)) {
            if (row->value.empty()) {
                apply(index, std::string());
                continue;
            }
            if (i + 1 == args.size()) throw UsageError(Tr("%1 needs a value", {a}));
            // Stepping i here keeps the value from being read again as an argument: "--page
            // --force" gives "--page" the value "--force".
            apply(index, args[++i]);
        } else if (a == kHelpRow.name) {
            throw HelpRequested{};
        } else if (LooksLikeOption(a)) {
            throw UsageError(Tr("unknown option %1", {a}));
        } else {
            operands.push_back(a);
        }
    }
    return operands;
}

std::string OptionsHelp(std::span<const OptionRow* const> rows, std::string_view indent) {
    std::vector<const OptionRow*> all(rows.begin(), rows.end());
    all.push_back(&kHelpRow);
    const auto label = [](const OptionRow& row) {
        return row.value.empty() ? std::string(row.name) : std::string(row.name) + ' ' + std::string(row.value);
    };
    // The widest label sets the column: beside "--page N" (8 characters), "--help" (6) gets 4
    // spaces and "--page N" gets 2.
    std::size_t width = 0;
    for (const OptionRow* row : all) width = std::max(width, label(*row).size());
    std::string help;
    for (const OptionRow* row : all) {
        const std::string left = label(*row);
        help += std::string(indent) + left + std::string(width - left.size() + 2, ' ') + Tr(row->help) + '\n';
    }
    return help;
}

}  // namespace pagimo::app::cli
