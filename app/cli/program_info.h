// What every Pagimo program answers to --help and --version before it does anything else
// (the window programs before they need a display).
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace pagimo::app::cli {

// "PROGRAM VERSION" (the project's version) and the licence, as --version prints them.
std::string VersionText(std::string_view program);

// What a window program prints for args (without the program name): help for a "--help",
// VersionText(program) for a "--version", whichever comes first before any "--";
// nothing when neither is there and the program should start.
std::optional<std::string> InfoAnswer(std::string_view program, std::span<const std::string> args,
                                      std::string_view help);

}  // namespace pagimo::app::cli
