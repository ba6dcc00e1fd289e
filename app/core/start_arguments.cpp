#include "app/core/start_arguments.h"

namespace pagimo::app {

StartArguments parseStartArguments(std::span<const std::string> args) {
    StartArguments parsed;
    parsed.noSplash = !args.empty() && args.front() == "nosplash";
    std::size_t documentAt = parsed.noSplash ? 1 : 0;
    // "--" ends the options: the argument after it is the document, whatever it is.
    if (args.size() > documentAt && args[documentAt] == "--") ++documentAt;
    if (args.size() > documentAt) parsed.document = args[documentAt];
    return parsed;
}

}  // namespace pagimo::app
