// A fixture that starts the main program's windows on a private program folder, temp
// folder and settings folder, with a desktop whose dialogs and messages the test scripts.
#pragma once

#include <QApplication>
#include <QToolButton>
#include <deque>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/ui/app_windows.h"
#include "app/widgets/image_view.h"
#include "tests/support/temp_folder.h"

namespace pagimo::app::testing {

namespace fs = std::filesystem;

// One scripted answer of a file dialog: nullopt cancels.
struct DialogAnswer {
    std::optional<std::string> fileName;
    int filterIndex = 1;
};

// Runs a shell command line; true when it exits with status 0.
bool run(const std::string& command);
// The output of a command line.
std::string output(const std::string& command);
std::string readFile(const fs::path& path);

// Writes a multi-page TIFF whose page i is (100 + 10 i) x (60 + i) pixels, so that the
// page shown can be told by its size.
void makeTiff(const fs::path& path, int pages);
inline int pageWidth(int page) { return 100 + 10 * (page - 1); }

class GuiTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Creates the windows; with a sample, the program folder holds a 3-page "test.tif".
    void start(bool withSample = true);

    QToolButton* button(const char* name) const;
    void click(const char* name) const { button(name)->click(); }
    // Clicks "Open" with the dialog answering path.
    void open(const fs::path& path);
    QString pageLabel() const;
    // The entries of "Open Recent" as the menu shows them when it opens.
    QStringList recentMenuTexts() const;
    TImageEnView* view() const { return m_windows->Form1->EnView1(); }

    static const fs::path& tempBase();

    pagimo::test::TempFolder m_temp{"gui-test", tempBase()};
    fs::path m_root = m_temp.path();
    fs::path m_programFolder;
    ProgramState m_state;
    Shell m_shell;
    std::unique_ptr<AppWindowSet> m_windows;
    TForm1* m_form1 = nullptr;

    // What the scripted desktop was asked and answered.
    std::deque<DialogAnswer> m_dialogAnswers;
    std::vector<FileRequest> m_dialogsShown;
    std::deque<bool> m_questionAnswers;
    std::vector<QString> m_questions;
    std::vector<QString> m_errors;
    std::vector<QString> m_warnings;  // "caption|text"
    std::vector<QString> m_messages;
    std::vector<QUrl> m_urlsOpened;
    std::vector<std::vector<std::string>> m_started;
};

}  // namespace pagimo::app::testing
