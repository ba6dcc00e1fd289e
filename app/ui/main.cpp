// pagimo: shows the splash unless the first argument is "nosplash", creates every window
// once and runs the event loop until "Exit" or the main window closes.
#include <QApplication>
#include <QIcon>
#include <QThread>
#include <QTimer>
#include <cstdlib>
#include <cstring>

#include "app/ui/app_windows.h"
#include "app/ui/ui_helpers.h"

namespace {

constexpr unsigned long kSplashMilliseconds = 2500;

void showSplash() {
    pagimo::app::TForm3 splash;
    pagimo::app::centreOnScreen(splash);
    pagimo::app::showPainted(splash);
    // The splash stays for its time without handling input.
    QThread::msleep(kSplashMilliseconds);
    splash.hide();
}

}  // namespace

int main(int argc, char** argv) {
    const bool noSplash = argc > 1 && std::strcmp(argv[1], "nosplash") == 0;
    QApplication app(argc, argv);
    // The menu entry's name and icon (cmake/PagimoInstall.cmake installs both).
    QGuiApplication::setDesktopFileName("pagimo");
    QApplication::setWindowIcon(QIcon::fromTheme("pagimo", QIcon(":/pagimo.svg")));
    if (!noSplash) showSplash();
    QApplication::setApplicationName("Tarnvik Pagimo");

    pagimo::app::ProgramState state;
    state.ProgramFolder = QCoreApplication::applicationDirPath().toStdString() + "/";
    pagimo::app::Shell shell = pagimo::app::Shell::system();
    pagimo::app::AppWindowSet windows(state, shell);
    pagimo::app::centreOnScreen(*windows.Form1);
    windows.Form1->show();
    // For the start-up benchmark: leave as soon as the main window has been shown.
    if (const char* exitAfterShow = std::getenv("PAGIMO_EXIT_AFTER_SHOW");
        exitAfterShow != nullptr && std::strcmp(exitAfterShow, "1") == 0)
        QTimer::singleShot(0, &app, &QCoreApplication::quit);
    return QApplication::exec();
}
