// The command line of pagimo: "nosplash" as the first argument, then a document to open,
// after a "--" when it may look like an option.
#pragma once

#include <span>
#include <string>

namespace pagimo::app {

struct StartArguments {
    bool noSplash = false;  // the first argument is exactly "nosplash"
    std::string document;   // the first argument after it and a "--" (or the first one); empty: the sample
};

// args without the program name. Arguments after the document are ignored, as is
// "nosplash" anywhere but first.
StartArguments parseStartArguments(std::span<const std::string> args);

}  // namespace pagimo::app
