// plix: the page tools program, started with the path of the document to edit as its
// first argument.
#include <QApplication>
#include <QIcon>
#include <QLocale>
#include <string>

#include "app/widgets/translations.h"
#include "app/widgets/ui_helpers.h"
#include "tools/ui/plix_window.h"

int main(int argc, char** argv) {
    // Taken before Qt reads its own options from the command line, byte for byte.
    const std::string document = argc > 1 ? argv[1] : "";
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
