// pagimo [nosplash] [--] [DOCUMENT]: answers --help and --version without a display, else
// shows the splash unless the first argument is "nosplash",
// creates every window once, opens DOCUMENT when one is given (else the sample stays),
// and runs the event loop until "Exit" or the main window closes.
#include <QApplication>
#include <QIcon>
#include <QLocale>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "app/cli/program_info.h"
#include "app/core/start_arguments.h"
#include "app/ui/app_windows.h"
#include "app/widgets/file_names.h"
#include "app/widgets/translations.h"
#include "app/widgets/ui_helpers.h"
#include "platform/stop_signals.h"

namespace {

constexpr unsigned long kSplashMilliseconds = 2500;

constexpr const char* kHelp =
    "Usage: pagimo [nosplash] [--] [DOCUMENT]\n"
    "Scans, shows and recognises documents. Opens DOCUMENT (a TIFF, PDF or image file,\n"
    "or a file:// address), else the sample document.\n\n"
    "  nosplash   as the first argument: start without the splash window\n"
    "  --         end of the options: the next argument is DOCUMENT, whatever it is\n"
    "  --help     print this help and exit\n"
    "  --version  print the version and exit\n";

void showSplash() {
    pagimo::app::TForm3 splash;
    pagimo::app::centreOnScreen(splash);
    pagimo::app::showPainted(splash);
    // The splash stays for its time without handling input.
    QThread::msleep(kSplashMilliseconds);
    splash.hide();
}

// A path or a file:// address (as a desktop may hand over), made absolute against the
// start folder: the OCR run changes the current folder. The name keeps the system's
// bytes, whatever they are (app/widgets/file_names.h).
QString documentPath(const std::string& argument) {
    const QString text = pagimo::app::nameFromBytes(argument);
    const QUrl url(text);
    const QString path = url.isLocalFile() ? pagimo::app::localFileName(url) : text;
    return pagimo::app::absoluteName(path);
}

}  // namespace

int main(int argc, char** argv) {
    // Before Qt, which needs a display.
    const std::vector<std::string> rawArgs(argv + 1, argv + argc);
    if (const auto answer = pagimo::app::cli::InfoAnswer("pagimo", rawArgs, kHelp)) {
        std::fputs(answer->c_str(), stdout);
        return 0;
    }
    QApplication app(argc, argv);
    pagimo::app::installTranslations(app, pagimo::app::translationsFolder(), QLocale::system().uiLanguages());
    // SIGINT and SIGTERM end the program without its questions: a run's engines are
    // killed, and the work folders made for this run are removed as the windows go.
    const pagimo::platform::StopSignals stopSignals;
    // The arguments left once Qt took its own.
    const std::vector<std::string> args(argv + 1, argv + argc);
    const pagimo::app::StartArguments start = pagimo::app::parseStartArguments(args);
    // The menu entry's name and icon (cmake/PagimoInstall.cmake installs both).
    QGuiApplication::setDesktopFileName("example.tarnvik.pagimo");
    QApplication::setWindowIcon(QIcon::fromTheme("pagimo", QIcon(":/pagimo.svg")));
    if (!start.noSplash) showSplash();
    QApplication::setApplicationName("Tarnvik Pagimo");

    pagimo::app::ProgramState state;
    state.ProgramFolder = QCoreApplication::applicationDirPath().toStdString() + "/";
    pagimo::app::Shell shell = pagimo::app::Shell::system();
    pagimo::app::AppWindowSet windows(state, shell);
    // The stop signals work from here on, also while the start-up file's error box is open:
    // exit() ends every event loop running, the box's too.
    std::optional<QSocketNotifier> stopNotifier;
    if (stopSignals.WakeFd() >= 0) {
        stopNotifier.emplace(stopSignals.WakeFd(), QSocketNotifier::Read);
        QObject::connect(&*stopNotifier, &QSocketNotifier::activated, &app,
                         [&stopSignals] { QCoreApplication::exit(128 + stopSignals.Signal()); });
    }
    windows.Form1->setStopRequest([&stopSignals] { return stopSignals.Requested(); });
    windows.Form1->restoreWindowPlace();
    windows.Form1->show();
    if (!start.document.empty()) windows.Form1->openFile(documentPath(start.document));
    // A signal during the open ended the loops then running; none runs yet to end here.
    if (stopSignals.Requested()) return 128 + stopSignals.Signal();
    // Once the main window is up: the pages of a scan that was never saved.
    QTimer::singleShot(0, windows.FormScan.get(), &pagimo::app::TFormScan::offerRestore);
    // For the start-up benchmark: leave as soon as the main window has been shown.
    if (const char* exitAfterShow = std::getenv("PAGIMO_EXIT_AFTER_SHOW");
        exitAfterShow != nullptr && std::strcmp(exitAfterShow, "1") == 0)
        QTimer::singleShot(0, &app, &QCoreApplication::quit);
    return QApplication::exec();
}
