/*
 * Gives each test a desktop of its own: SetUp lays out the folders, points the environment at them
 * and fills the shell with callbacks that record each request and take their answers from queues.
 * start then builds the windows on that state and shell, so it has to come after SetUp. The free
 * functions make the sample documents and run command lines.
 */
#include "tests/app/ui/gui_fixture.h"

#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace pagimo::app::testing {

bool run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

// Reads until the pipe is empty. The exit status is not passed on, so an empty result may also
// mean that the command failed.
std::string output(const std::string& command) {
    std::string text;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return text;
    char buffer[4096];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, got);
    ::pclose(pipe);
    return text;
}

// A file that cannot be opened gives an empty string.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A P4 bitmap (set bit = black) with a black box whose width grows with the page.
void writePbm(const fs::path& path, int width, int height, int page) {
    // P4 rows are padded to whole bytes: a width of 110 needs (110 + 7) / 8 = 14.
    const int rowBytes = (width + 7) / 8;
    std::string pixels(static_cast<std::size_t>(rowBytes * height), '\0');
    // The leftmost pixel is a byte's highest bit. On page 1 the box covers columns 5 to 11, and x
    // = 11 sets 0x80 >> 3 = 0x10 in the row's second byte. The page has to be at least 20 rows
    // high.
    for (int y = 5; y < 20; ++y)
        for (int x = 5; x <= 10 + page; ++x)
            pixels[static_cast<std::size_t>(y * rowBytes + x / 8)] |= static_cast<char>(0x80 >> (x % 8));
    std::ofstream(path, std::ios::binary) << "P4\n" << width << " " << height << "\n" << pixels;
}

void makeTiff(const fs::path& path, int pages) {
    std::string command = "/usr/bin/convert";
    for (int page = 1; page <= pages; ++page) {
        const fs::path pbm = path.string() + "." + std::to_string(page) + ".pbm";
        writePbm(pbm, pageWidth(page), 59 + page, page);
        command += " '" + pbm.string() + "'";
    }
    // Made beside the target, so that the rename stays within one file system; the ending tells
    // the converter which format to write.
    const fs::path made = path.string() + ".new.tif";
    command += " -compress Group4 '" + made.string() + "'";
    // On failure this returns at once and leaves a document already at path untouched.
    ASSERT_TRUE(run(command)) << command;
    for (int page = 1; page <= pages; ++page) fs::remove(path.string() + "." + std::to_string(page) + ".pbm");
    // Replaced in one step, as another program saving the document would.
    fs::rename(made, path);
}

const fs::path& GuiTest::tempBase() {
    // TEMP is replaced in SetUp, so the base is taken once, before any test changed it.
    static const fs::path base = fs::temp_directory_path();
    return base;
}

// The environment has to be set before the windows are created, and the callbacks capture this, so
// they must not be called once the fixture is gone.
void GuiTest::SetUp() {
    m_programFolder = m_root / "program";
    fs::create_directories(m_programFolder / "ocr/tessdata");
    fs::create_directories(m_root / "temp");
    fs::create_directories(m_root / "config");
    std::ofstream(m_programFolder / "ocr/tesseract") << "#!/bin/sh\n";
    std::ofstream(m_programFolder / "ocr/tessdata/eng.traineddata") << "data";
    ::setenv("TEMP", (m_root / "temp").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (m_root / "config").c_str(), 1);
    ::setenv("HOME", m_root.c_str(), 1);

    m_shell.fileDialog = [this](QWidget*, FileRequest& request) {
        // Copied before the answer is filled in, so tests see what the program asked for. An empty
        // queue cancels, and so does an answer without a name, which uses up its turn.
        m_dialogsShown.push_back(request);
        if (m_dialogAnswers.empty()) return false;
        const DialogAnswer answer = m_dialogAnswers.front();
        m_dialogAnswers.pop_front();
        if (!answer.fileName) return false;
        request.fileName = QString::fromStdString(*answer.fileName);
        request.filterIndex = answer.filterIndex;
        return true;
    };
    // Every kind of question takes the next scripted answer (none left: No or Cancel).
    const auto answer = [this](QWidget*, const QString& title, const QString& text) {
        m_questions.push_back(title + "|" + text);
        if (m_questionAnswers.empty()) return false;
        const bool yes = m_questionAnswers.front();
        m_questionAnswers.pop_front();
        return yes;
    };
    m_shell.askYesNo = answer;
    m_shell.askOkCancel = answer;
    // Shares the queue of the other questions; the button texts are recorded in between, as
    // "title|accept/reject|text".
    m_shell.askChoice = [answer](QWidget* parent, const QString& title, const QString& text,
                                 const QString& accept, const QString& reject) {
        return answer(parent, title + "|" + accept + "/" + reject, text);
    };
    m_shell.showError = [this](QWidget*, const QString& text) { m_errors.push_back(text); };
    m_shell.showWarning = [this](QWidget*, const QString& title, const QString& text) {
        m_warnings.push_back(title + "|" + text);
    };
    m_shell.showMessage = [this](QWidget*, const QString& text) { m_messages.push_back(text); };
    m_shell.openUrl = [this](const QUrl& url) {
        m_urlsOpened.push_back(url);
        return true;
    };
    m_shell.startDetached = [this](const std::string& program, const std::vector<std::string>& args) {
        // The program comes first and its arguments follow, as in argv.
        m_started.push_back({program});
        m_started.back().insert(m_started.back().end(), args.begin(), args.end());
        return true;
    };
}

// The windows go while the state and shell they were given still exist. m_form1 does not own its
// window and is not valid after this.
void GuiTest::TearDown() { m_windows.reset(); }

void GuiTest::start(bool withSample) {
    // Written first, so the file is there when the windows look for it.
    if (withSample) makeTiff(m_programFolder / "test.tif", 3);
    m_state.ProgramFolder = m_programFolder.string() + "/";
    m_windows = std::make_unique<AppWindowSet>(m_state, m_shell);
    m_form1 = m_windows->Form1.get();
}

// ASSERT_NE cannot be used in a function that returns a value, so a wrong name is reported here
// and null is returned.
QToolButton* GuiTest::button(const char* name) const {
    auto* found = m_form1->findChild<QToolButton*>(name);
    EXPECT_NE(found, nullptr) << name;
    return found;
}

void GuiTest::open(const fs::path& path) {
    // Queued before the click, because the dialog takes its answer during it. Answers left over
    // from earlier would be taken first.
    m_dialogAnswers.push_back({path.string(), 1});
    click("SpeedButton4");
}

QString GuiTest::pageLabel() const { return m_form1->findChild<QLabel*>("Label1")->text(); }

QStringList GuiTest::recentMenuTexts() const {
    auto* menu = m_form1->findChild<QMenu*>("OpenRecent1");
    // Stands for opening the menu, so the entries are brought up to date before they are read.
    emit menu->aboutToShow();
    QStringList texts;
    for (QAction* item : menu->actions())
        if (!item->isSeparator()) texts << item->text();
    return texts;
}

}  // namespace pagimo::app::testing
