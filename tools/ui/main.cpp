// plix [--] DOCUMENT: the page tools program, started with the path of the document to
// edit as its first argument; answers --help and --version without a display.
#include <QApplication>
#include <QIcon>
#include <QLocale>
#include <cstdio>
#include <string>
#include <vector>

#include "app/cli/program_info.h"

#include "app/widgets/translations.h"
#include "app/widgets/ui_helpers.h"
#include "tools/ui/plix_window.h"

namespace {

constexpr const char* kHelp =
    "Usage: plix [--] DOCUMENT\n"
    "Edits the pages of a multi-page TIFF document: turns, cleans and removes pages,\n"
    "finds blank ones, and writes the document back or leaves it as it was.\n\n"
    "  --         end of the options: the next argument is DOCUMENT, whatever it is\n"
    "  --help     print this help and exit\n"
    "  --version  print the version and exit\n";

}  // namespace

int main(int argc, char** argv) {
    // Before Qt, which needs a display.
    const std::vector<std::string> rawArgs(argv + 1, argv + argc);
    if (const auto answer = pagimo::app::cli::InfoAnswer("plix", rawArgs, kHelp)) {
        std::fputs(answer->c_str(), stdout);
        return 0;
    }
    // Taken before Qt reads its own options from the command line, byte for byte.
    const int at = argc > 1 && std::string(argv[1]) == "--" ? 2 : 1;
    const std::string document = argc > at ? argv[at] : "";
    QApplication app(argc, argv);
    pagimo::app::installTranslations(app, pagimo::app::translationsFolder(), QLocale::system().uiLanguages());
    QApplication::setApplicationName("Pagimo Multipage Tiff Imaging Tools");
    // The menu entry's name and icon (cmake/PagimoInstall.cmake installs both).
    QGuiApplication::setDesktopFileName("example.tarnvik.plix");
    QApplication::setWindowIcon(QIcon::fromTheme("pagimo-plix", QIcon(":/pagimo-plix.svg")));
    pagimo::plix::PlixWindow form(document, pagimo::plix::Prompts::system());
    pagimo::app::centreOnScreen(form);
    form.show();
    return QApplication::exec();
}
