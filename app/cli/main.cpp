// pagimo-cli: the document reading and writing of pagimo for scripts.
#include <iostream>
#include <string>
#include <vector>

#include "app/cli/commands.h"
#include "app/cli/messages.h"

int main(int argc, char** argv) {
    pagimo::app::cli::SetUpMessages();
    const std::vector<std::string> args(argv + 1, argv + argc);
    return pagimo::app::cli::RunCommandLine(args, std::cout, std::cerr);
}
