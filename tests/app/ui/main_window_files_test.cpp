// The main window's files: names kept as the system's bytes from the command line, the
// dialogs and the recent list to the readers and writers; a file that does not open
// changes nothing but the status; every save says what it wrote; the dialogs start at
// the current document.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTimer>
#include <QTreeView>
#include <QUrl>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

#include "app/core/document_io.h"
#include "app/core/settings.h"
#include "app/widgets/file_names.h"
#include "tests/app/ui/gui_fixture.h"

namespace pagimo::app::testing {
namespace {

TEST(FileNames, AnyBytesSurviveTheWayThroughQString) {
    const struct {
        std::string bytes;
        const char* shown;  // printableName, as UTF-8
    } cases[] = {
        {"plain.tif", "plain.tif"},
        {"lat\xe4.tif", "lat\\xe4.tif"},                       // Latin-1
        {"gr\xc3\xbc\xc3\x9f.tif", "gr\xc3\xbc\xc3\x9f.tif"},  // UTF-8 "grüß"
        {"smile\xf0\x9f\x98\x80", "smile\xf0\x9f\x98\x80"},    // four bytes, two UTF-16 units
        {"two\nlines.tif", "two\\nlines.tif"},
        {"tab\there\x01", "tab\\there\\x01"},
        {"\xed\xa0\x80", "\\xed\\xa0\\x80"},  // a surrogate encoded: not UTF-8
        {"\xc0\xaf", "\\xc0\\xaf"},           // an overlong "/"
        {"cut\xe2\x82", "cut\\xe2\\x82"},     // a sequence cut short
        {"\xff\xfe", "\\xff\\xfe"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        const QString name = nameFromBytes(c.bytes);
        EXPECT_EQ(bytesFromName(name), c.bytes);
        EXPECT_EQ(printableName(name).toStdString(), c.shown);
        if (QString::fromUtf8(c.bytes).toUtf8().toStdString() == c.bytes) {
            EXPECT_EQ(name, QString::fromUtf8(c.bytes)) << "valid UTF-8 is its characters";
        }
    }
    // Paths made absolute and cut keep the bytes; a file:// address gives its bytes.
    const QString relative = nameFromBytes("dir/lat\xe4.tif");
    EXPECT_EQ(bytesFromName(absoluteName(relative)), fs::current_path().string() + "/dir/lat\xe4.tif");
    EXPECT_EQ(bytesFromName(absoluteName(nameFromBytes("/a/./b/../lat\xe4"))), "/a/lat\xe4");
    EXPECT_EQ(bytesFromName(fileNamePart(nameFromBytes("/a/lat\xe4\n.tif"))), "lat\xe4\n.tif");
    EXPECT_EQ(bytesFromName(localFileName(QUrl("file:///tmp/lat%E4%0A.tif"))), "/tmp/lat\xe4\n.tif");
}

class FileNameTest : public GuiTest {
protected:
    // The open and save dialogs answer these names (bytes) in turn; none left: cancel.
    void answerDialogs(std::vector<std::string> names) {
        m_names = std::move(names);
        m_shell.fileDialog = [this](QWidget*, FileRequest& request) {
            m_dialogsShown.push_back(request);
            if (m_names.empty()) return false;
            request.fileName = nameFromBytes(m_names.front());
            request.filterIndex = 1;
            m_names.erase(m_names.begin());
            return true;
        };
    }
    std::string path(const std::string& name) const { return m_root.string() + "/" + name; }

    std::vector<std::string> m_names;
};

// In the fixture's private settings folder.
TEST_F(FileNameTest, ListsInTheSettingsKeepEveryItemAsItIs) {
    EXPECT_EQ(ReadRegList("list"), std::nullopt) << "nothing stored";
    const std::vector<std::string> items{" leading blank", "lat\xe4", "two\nlines", "trailing \r\n", "\\x00"};
    SaveRegList("list", items);
    EXPECT_EQ(ReadRegList("list"), items);
    SaveRegList("list", {});
    EXPECT_EQ(ReadRegList("list"), std::vector<std::string>{}) << "stored empty, not missing";
    SaveReg("number", "1");
    EXPECT_EQ(ReadRegList("number"), std::vector<std::string>{"1"});
}

// A Latin-1 name and one with a line break: opened, shown on one status line, kept in
// "Open Recent" across a restart and opened from there, and saved under such names.
TEST_F(FileNameTest, LatinOneAndNewlineNamesOpenFromRecentAndSave) {
    for (const std::string& name : {std::string("lat\xe4"), std::string("two\nlines")}) {
        SCOPED_TRACE(printableName(nameFromBytes(name)).toStdString());
        start(true);
        const std::string document = path(name + ".tif");
        makeTiff(document, 2);
        answerDialogs({document});
        click("SpeedButton4");
        ASSERT_TRUE(m_errors.empty()) << m_errors.front().toStdString();
        EXPECT_EQ(m_state.CurrentDocumentPath, document);
        EXPECT_EQ(pageLabel(), "Page 1 of 2");
        EXPECT_EQ(m_form1->statusText(), printableName(nameFromBytes(document)));
        EXPECT_FALSE(m_form1->statusText().contains('\n')) << "one status line";
        const QString shown = "&1 " + printableName(nameFromBytes(name + ".tif"));
        EXPECT_EQ(recentMenuTexts().front(), shown);

        answerDialogs({path("saved " + name), path("text " + name + ".txt")});
        click("SpeedButton5");
        EXPECT_EQ(TiffDocument(path("saved " + name + ".tif")).PageCount(), 2);
        m_form1->Memo1()->setPlainText("words");
        click("SpeedButton10");
        EXPECT_EQ(readFile(path("text " + name + ".txt")).substr(0, 5), "words");
        EXPECT_TRUE(m_errors.empty());

        m_windows.reset();
        start(true);
        EXPECT_EQ(recentMenuTexts().front(), shown) << "kept across runs";
        m_form1->findChild<QMenu*>("OpenRecent1")->findChild<QAction*>("Recent1")->trigger();
        EXPECT_EQ(m_state.CurrentDocumentPath, document);
        EXPECT_EQ(pageLabel(), "Page 1 of 2");
        EXPECT_TRUE(m_errors.empty());
        m_windows.reset();
    }
}

// The list a run before this one kept, joined by line breaks, is read once.
TEST_F(FileNameTest, TheRecentListOfEarlierRunsIsRead) {
    makeTiff(m_root / "old.tif", 1);
    SaveReg("recentDocuments", (m_root / "old.tif").string() + "\n" + (m_root / "gone.tif").string());
    start(true);
    EXPECT_EQ(recentMenuTexts(), (QStringList{"&1 old.tif", "&Clear List"}));
    makeTiff(m_root / "new.tif", 1);
    answerDialogs({path("new.tif")});
    click("SpeedButton4");
    EXPECT_EQ(recentMenuTexts(), (QStringList{"&1 new.tif", "&2 old.tif", "&Clear List"}));
    m_form1->findChild<QAction*>("ClearRecent1")->trigger();
    m_windows.reset();
    start(true);
    EXPECT_EQ(recentMenuTexts(), QStringList{"&Clear List"}) << "the old list does not come back";
}

// pagimo started on a Latin-1 name (relative, and as a file:// address) opens that very
// file: it is what the recent list holds afterwards.
TEST_F(FileNameTest, TheProgramOpensTheFileItsArgumentNames) {
    const std::string name = "arg \xe4.tif";
    makeTiff(path(name), 1);
    for (const std::string& argument : {name, "file://" + m_root.string() + "/arg%20%E4.tif"}) {
        SCOPED_TRACE(argument);
        SaveRegList("recentFiles", {});
        // A file that did not open would hold the program in its error box: timeout kills it.
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
            ::setenv("PAGIMO_EXIT_AFTER_SHOW", "1", 1);
            if (::chdir(m_root.c_str()) != 0) ::_exit(126);
            const std::string program = std::string(PAGIMO_BIN_DIR) + "/pagimo";
            ::execl("/usr/bin/timeout", "timeout", "-s", "KILL", "30", program.c_str(), "nosplash",
                    argument.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        int status = -1;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        EXPECT_EQ(ReadRegList("recentFiles"), std::vector<std::string>{path(name)});
    }
}

// "Plix. Tools" starts the real program file beside pagimo (here a script that records its
// arguments) with the document's name as its bytes, even when they are no valid text.
TEST_F(FileNameTest, PageToolsGetTheDocumentNameAsItsBytes) {
    m_shell.startDetached = Shell::system().startDetached;
    start(true);
    const fs::path record = m_root / "plix arguments";
    const fs::path plix = m_programFolder / "plix";
    std::ofstream(plix) << "#!/bin/sh\nprintf '%s\\000' \"$@\" > '" << record.string() << ".part'\n"
                        << "mv '" << record.string() << ".part' '" << record.string() << "'\n";
    fs::permissions(plix, fs::perms::owner_all);
    const std::string document = path("lat\xe4 \"quoted\".tif");
    makeTiff(document, 1);
    m_form1->openFile(nameFromBytes(document));
    ASSERT_EQ(m_state.CurrentDocumentPath, document);
    click("SpeedButton11");
    for (int i = 0; i < 1000 && !fs::exists(record); ++i) ::usleep(10000);
    EXPECT_EQ(readFile(record), document + '\0') << "one argument, the exact bytes";
    // A missing program shows nothing.
    fs::remove(plix);
    click("SpeedButton11");
    EXPECT_TRUE(m_errors.empty());
    EXPECT_TRUE(m_messages.empty());
}

// The file named at start does not open: the sample stays shown and current, the status
// names the failure, and Save Scan saves what is shown.
TEST_F(FileNameTest, AFailedStartUpFileLeavesTheSampleCurrent) {
    start(true);
    const std::string sample = m_programFolder.string() + "/test.tif";
    m_form1->openFile(nameFromBytes(path("missing.tif")));
    ASSERT_EQ(m_errors.size(), 1u);
    EXPECT_EQ(m_form1->statusText(), m_errors.front());
    EXPECT_TRUE(m_form1->statusText().startsWith("Cannot open file \"" + nameFromBytes(path("missing.tif"))));
    EXPECT_EQ(m_state.CurrentDocumentPath, sample);
    EXPECT_EQ(pageLabel(), "Page 1 of 3");
    EXPECT_EQ(view()->Bitmap().Width(), pageWidth(1));
    answerDialogs({path("kept")});
    click("SpeedButton5");
    EXPECT_EQ(m_errors.size(), 1u);
    EXPECT_EQ(TiffDocument(path("kept.tif")).PageCount(), 3);

    // A page of the document that cannot be read leaves the page shown and its number.
    click("SpeedButton1");
    ASSERT_EQ(m_state.CurrentPage, 2);
    std::ofstream(sample) << "damaged since";
    click("SpeedButton1");
    EXPECT_EQ(m_state.CurrentPage, 2);
    EXPECT_EQ(pageLabel(), "Page 2 of 3");
    EXPECT_EQ(view()->Bitmap().Width(), pageWidth(2));
}

// Each save ends by naming what it wrote; a failed save keeps its message and says
// nothing of a file. The dialogs start at the document: its folder, its name.
TEST_F(FileNameTest, SavesSayWhatTheyWroteAndStartAtTheDocument) {
    start(true);
    makeTiff(path("report.tif"), 3);
    answerDialogs({path("report.tif")});
    click("SpeedButton4");
    answerDialogs({path("out")});
    click("SpeedButton5");
    EXPECT_EQ(m_form1->statusText(), "Saved 3 pages to out.tif");
    answerDialogs({});
    m_shell.fileDialog = [this](QWidget*, FileRequest& request) {
        m_dialogsShown.push_back(request);
        request.fileName = nameFromBytes(path("out"));
        request.filterIndex = 2;
        return true;
    };
    click("SpeedButton5");
    EXPECT_EQ(m_form1->statusText(), "Saved 3 pages to out.pdf");
    m_form1->Memo1()->setPlainText("one\ntwo");
    answerDialogs({path("notes.txt"), path("no folder/notes.txt")});
    click("SpeedButton10");
    EXPECT_EQ(m_form1->statusText(), "Saved 2 lines to notes.txt");
    click("SpeedButton10");
    ASSERT_EQ(m_errors.size(), 1u);
    EXPECT_TRUE(m_errors.front().startsWith("Cannot create file")) << m_errors.front().toStdString();
    EXPECT_EQ(m_form1->statusText(), "Saved 2 lines to notes.txt") << "no word of a file not written";
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(m_root.string())));
    click("SpeedButton8");
    QDir::setCurrent(previous);
    EXPECT_EQ(m_form1->statusText(), "Exported the text to Document.rtf");

    // Open, Save Scan (twice: the second keeps the user's choice) and Save Text (twice).
    ASSERT_EQ(m_dialogsShown.size(), 5u);
    EXPECT_EQ(m_dialogsShown[0].fileName, "") << "the sample is no document of the user's";
    const struct {
        std::size_t dialog;
        std::string fileName;
    } aimed[] = {{1, path("report")}, {2, path("out")}, {3, path("report.txt")}};
    for (const auto& c : aimed) {
        SCOPED_TRACE(c.dialog);
        EXPECT_EQ(bytesFromName(m_dialogsShown[c.dialog].fileName), c.fileName);
        EXPECT_EQ(bytesFromName(m_dialogsShown[c.dialog].folder), m_root.string());
    }
    answerDialogs({});
    click("SpeedButton4");
    EXPECT_EQ(bytesFromName(m_dialogsShown.back().fileName), path("report.tif"));
}

// The desktop's own open dialog (Qt's, offscreen) opens wide enough that the size, type
// and date columns show whole once the folder is read.
TEST_F(FileNameTest, TheDialogHasRoomForItsColumns) {
    const std::string name = "Scan 2027-01-05 invoice 4711 page 1.tif";
    makeTiff(path(name), 1);
    FileRequest request;
    request.filter = "Supported Files|*.tif";
    request.fileName = nameFromBytes(path(name));
    std::vector<std::string> clipped;
    int shortOf = -1;
    QTimer look;
    look.setInterval(20);
    int tries = 0;
    QObject::connect(&look, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        auto* view = dialog != nullptr ? dialog->findChild<QTreeView*>() : nullptr;
        if (view == nullptr || (view->model()->rowCount(view->rootIndex()) == 0 && ++tries < 250)) return;
        look.stop();
        QCoreApplication::processEvents();
        // What the rows need, through the public face of the view.
        const QAbstractItemView* rows = view;
        for (int column = 1; column < view->header()->count(); ++column)
            if (view->columnWidth(column) < rows->sizeHintForColumn(column))
                clipped.push_back(view->model()->headerData(column, Qt::Horizontal).toString().toStdString());
        shortOf = rows->sizeHintForColumn(0) - view->columnWidth(0);
        dialog->reject();
    });
    look.start();
    EXPECT_FALSE(Shell::system().fileDialog(nullptr, request));
    EXPECT_EQ(clipped, std::vector<std::string>{});
    EXPECT_LE(shortOf, 0) << "the name is cut short";
}

}  // namespace
}  // namespace pagimo::app::testing
