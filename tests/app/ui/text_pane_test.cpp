/*
 * Drives the main window's text pane through its buttons and menu actions and checks what reaches
 * the font, the clipboard and the disk. The fixture starts the window and keeps a pointer to the
 * pane, which the tests fill directly before they click. File dialogs take their answers from a
 * queue that must be filled before the click, and the requests, errors and opened addresses are
 * recorded for checking afterwards. Saving and exporting are each tried on an empty pane too,
 * where nothing may happen.
 */
#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QTextDocument>

#include "tests/app/ui/gui_fixture.h"

namespace pagimo::app::testing {
namespace {

class TextPaneTest : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        start(false);
        m_memo = m_form1->Memo1();
    }
    // Null until SetUp has started the window, which owns the pane.
    QPlainTextEdit* m_memo = nullptr;
};

TEST_F(TextPaneTest, FontSizeStepsBetweenSixAndFifty) {
    EXPECT_EQ(m_form1->MemoTag(), 10);
    EXPECT_EQ(m_memo->font().pointSize(), 10);
    EXPECT_EQ(m_memo->font().family(), "Arial");
    // Twenty clicks have to cover the 40 points from 10 to 50, and the extra click after them
    // shows that the size stops there. The 30 clicks down cover 44 points and end at the lower
    // limit, 6.
    for (int i = 0; i < 20; ++i) click("SpeedButton28");
    EXPECT_EQ(m_form1->MemoTag(), 50);
    EXPECT_EQ(m_memo->font().pointSize(), 50);
    click("SpeedButton28");
    EXPECT_EQ(m_memo->font().pointSize(), 50);
    for (int i = 0; i < 30; ++i) click("SpeedButton29");
    EXPECT_EQ(m_form1->MemoTag(), 6);
    EXPECT_EQ(m_memo->font().pointSize(), 6);
}

TEST_F(TextPaneTest, CopyAllCopySelectionPasteAndClearClipboard) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    m_memo->setPlainText("alpha\nbeta gamma");
    click("SpeedButton23");
    EXPECT_EQ(clipboard->text(), "alpha\nbeta gamma");
    EXPECT_FALSE(m_memo->textCursor().hasSelection());
    EXPECT_EQ(m_memo->textCursor().position(), 0);

    QTextCursor cursor = m_memo->textCursor();
    cursor.setPosition(6);
    // "alpha" and its line break fill positions 0 to 5, so moving from 6 to 10 with the anchor
    // kept selects "beta".
    cursor.setPosition(10, QTextCursor::KeepAnchor);
    m_memo->setTextCursor(cursor);
    click("SpeedButton25");
    EXPECT_EQ(clipboard->text(), "beta");

    // Moving without KeepAnchor drops the selection, so the paste adds at the end instead of
    // replacing "beta". The cursor is a copy and takes effect only through setTextCursor.
    cursor.movePosition(QTextCursor::End);
    m_memo->setTextCursor(cursor);
    click("SpeedButton24");
    EXPECT_EQ(m_memo->toPlainText(), "alpha\nbeta gammabeta");

    m_form1->findChild<QAction*>("ClearAllText1")->trigger();
    EXPECT_TRUE(m_memo->toPlainText().isEmpty());
    // The pane was emptied but the clipboard was not, so "beta" can still be pasted.
    m_form1->findChild<QAction*>("Paste1")->trigger();
    EXPECT_EQ(m_memo->toPlainText(), "beta");

    click("SpeedButton30");
    EXPECT_TRUE(clipboard->text().isEmpty());
    m_memo->clear();
    click("SpeedButton24");
    EXPECT_TRUE(m_memo->toPlainText().isEmpty());
}

TEST_F(TextPaneTest, SaveTextWritesTheLinesWithCrLf) {
    click("SpeedButton10");
    EXPECT_TRUE(m_dialogsShown.empty()) << "an empty pane asks for no file";

    const fs::path target = m_root / "out.txt";
    m_memo->setPlainText(QString::fromUtf8("first line\n\nd\u00e9j\u00e0 vu \u2014 end"));
    m_dialogAnswers.push_back({target.string(), 1});
    m_form1->findChild<QAction*>("SaveText1")->trigger();
    ASSERT_EQ(m_dialogsShown.size(), 1u);
    const FileRequest& dialog = m_dialogsShown[0];
    EXPECT_TRUE(dialog.save);
    EXPECT_EQ(dialog.title, "Save OCR Text");
    EXPECT_EQ(dialog.fileName, "Document.txt");
    EXPECT_EQ(dialog.defaultSuffix, "txt");
    EXPECT_EQ(dialog.filter, "Text Files|txt");
    EXPECT_TRUE(dialog.confirmOverwrite);
    // Each line break becomes CR LF, the empty line is kept, no break is added at the end, and
    // accented letters are written as UTF-8, with é as C3 A9.
    EXPECT_EQ(readFile(target), "first line\r\n\r\nd\xc3\xa9j\xc3\xa0 vu \xe2\x80\x94 end");

    // Only blank lines still count as text.
    m_memo->setPlainText("\n");
    m_dialogAnswers.push_back({target.string(), 1});
    click("SpeedButton10");
    EXPECT_EQ(m_dialogsShown.size(), 2u);
    // The second dialog suggests the file saved last instead of Document.txt.
    EXPECT_EQ(m_dialogsShown[1].fileName.toStdString(), target.string());
    EXPECT_EQ(readFile(target), "\r\n");
    EXPECT_TRUE(m_errors.empty());
}

TEST_F(TextPaneTest, SaveTextIntoAMissingFolderReportsIt) {
    m_memo->setPlainText("text");
    const fs::path target = m_root / "no-such-folder/out.txt";
    m_dialogAnswers.push_back({target.string(), 1});
    click("SpeedButton10");
    ASSERT_EQ(m_errors.size(), 1u);
    // Only the start is compared, because the reason that follows is not fixed here.
    EXPECT_TRUE(
        m_errors[0].startsWith("Cannot create file \"" + QString::fromStdString(target.string()) + "\". "));
    EXPECT_EQ(m_memo->toPlainText(), "text");
}

TEST_F(TextPaneTest, ExportWritesDocumentRtfInTheCurrentFolderAndOpensIt) {
    const QString previous = QDir::currentPath();
    // The export goes to the current folder, so the test moves into its own folder first and goes
    // back at the end.
    ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(m_root.string())));
    click("SpeedButton8");
    EXPECT_TRUE(m_urlsOpened.empty()) << "an empty pane exports nothing";
    EXPECT_FALSE(fs::exists(m_root / "Document.rtf"));

    const fs::path rtf = m_root / "Document.rtf";
    // Braces and the backslash are RTF's own syntax and have to be escaped to come back as text.
    // The second round exports over the first file and adds a non-ASCII letter.
    for (const char* text : {"first {export} \\ here\nsecond line", "overwritten\ncaf\u00e9"}) {
        SCOPED_TRACE(text);
        m_memo->setPlainText(QString::fromUtf8(text));
        click("SpeedButton8");
        ASSERT_TRUE(fs::exists(rtf));
        ASSERT_FALSE(m_urlsOpened.empty());
        EXPECT_EQ(m_urlsOpened.back().toLocalFile().toStdString(), rtf.string());
        // unrtf's text output turns every non-ASCII character into "?"; its HTML keeps them.
        QTextDocument document;
        document.setHtml(QString::fromStdString(output("unrtf --html '" + rtf.string() + "' 2>/dev/null")));
        const QStringList shown = document.toPlainText().split('\n');
        // Lines are looked up one by one, so extra lines from the conversion to HTML do no harm.
        for (const QString& line : QString::fromUtf8(text).split('\n'))
            EXPECT_TRUE(shown.contains(line)) << document.toPlainText().toStdString();
    }
    EXPECT_EQ(m_urlsOpened.size(), 2u);
    QDir::setCurrent(previous);
}

}  // namespace
}  // namespace pagimo::app::testing
