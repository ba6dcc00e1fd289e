/*
 * Answers --help and --version from the raw arguments, or returns nothing so that the caller can
 * go on with its work.
 */
#include "app/cli/program_info.h"

#include "app/cli/messages.h"

namespace pagimo::app::cli {

std::string VersionText(std::string_view program) {
    return std::string(program) + " " PAGIMO_VERSION "\n" +
           Tr("License GPLv3+: GNU GPL version 3 or later <https://gnu.org/licenses/gpl.html>.\n"
              "This is free software: you are free to change and redistribute it.\n"
              "There is NO WARRANTY, to the extent permitted by law.\n");
}

std::optional<std::string> InfoAnswer(std::string_view program, std::span<const std::string> args,
                                      std::string_view help) {
    // The first of the two options wins. Values are not told apart from options, so "--lang
    // --help" also gives the help.
    for (const std::string& arg : args) {
        if (arg == "--") break;
        if (arg == "--help") return std::string(help);
        if (arg == "--version") return VersionText(program);
    }
    return std::nullopt;
}

}  // namespace pagimo::app::cli
