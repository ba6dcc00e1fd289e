/*
 * Splits the arguments by position: "nosplash" then "a.tif" sets both fields, while "a.tif" then
 * "nosplash" only gives the document.
 */
#include "app/core/start_arguments.h"

namespace pagimo::app {

StartArguments parseStartArguments(std::span<const std::string> args) {
    StartArguments parsed;
    parsed.noSplash = !args.empty() && args.front() == "nosplash";
    const std::size_t documentAt = parsed.noSplash ? 1 : 0;
    if (args.size() > documentAt) parsed.document = args[documentAt];
    return parsed;
}

}  // namespace pagimo::app
