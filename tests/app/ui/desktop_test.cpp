// The main window's desktop habits: recognition languages in the OCR menu, keys, the
// file argument and dropped files, the window's place and the recent documents.
#include <QAction>
#include <QDir>
#include <QDropEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSplitter>
#include <QTest>
#include <QTextBlock>
#include <fstream>

#include "app/core/settings.h"
#include "tests/app/ui/gui_fixture.h"

namespace pagimo::app::testing {
namespace {

// Drives the main window through menu actions, key presses and drop events, and checks the result
// in the program state, the stored settings and what the scripted shell recorded. A restart is
// played by destroying the window set and calling start again on the same settings folder. Tests
// that press keys first show and activate the window, as shortcuts need an active one. Menus that
// are filled on opening are sent aboutToShow before their entries are read, as here, where a
// missing menu or entry gives null.
QAction* languageItem(TForm1* form, const char* code) {
    auto* menu = form->findChild<QMenu*>("Language1");
    if (menu == nullptr) return nullptr;
    emit menu->aboutToShow();
    return menu->findChild<QAction*>(QString("Language_") + code);
}

// Reads the setting and not the ticks in the menu, so a test sees what the next start will find.
// Codes are joined by plus signs, and the one added second can stand first: German added to
// English gives "deu+eng".
std::string storedLanguages() {
    std::string value;
    ReadReg("languages", value);
    return value;
}

// Each item is looked up afresh: the menu is filled anew each time it opens.
// The program folder's own English data and the system's (Debian's tesseract-ocr-deu
// among the test packages).
TEST_F(GuiTest, LanguageMenuListsTheDataByNameAndKeepsTheChoice) {
    start(false);
    auto* menu = m_form1->findChild<QMenu*>("Language1");
    ASSERT_NE(menu, nullptr);
    // The ampersand only marks the mnemonic letter, so it is taken out before the titles are
    // compared.
    EXPECT_EQ(menu->title().remove('&'), "Language");
    QStringList names;
    // Read without sending aboutToShow, so this also requires the entries to be there as soon as
    // the window exists.
    for (QAction* item : menu->actions()) names << item->text();
    EXPECT_TRUE(names.contains("English")) << names.join(",").toStdString();
    EXPECT_TRUE(names.contains("Deutsch")) << names.join(",").toStdString();
    EXPECT_FALSE(names.contains("osd"));
    // An assertion, because the lines below dereference both items.
    ASSERT_TRUE(languageItem(m_form1, "eng") && languageItem(m_form1, "deu"));
    EXPECT_TRUE(languageItem(m_form1, "eng")->isChecked()) << "English without a choice";
    EXPECT_FALSE(languageItem(m_form1, "deu")->isChecked());

    // English counts as chosen although nothing was stored, so German joins it and does not
    // replace it.
    languageItem(m_form1, "deu")->trigger();
    EXPECT_EQ(storedLanguages(), "deu+eng");
    languageItem(m_form1, "eng")->trigger();
    EXPECT_EQ(storedLanguages(), "deu");
    // Triggering a checkable action flips its tick before the handlers run, so keeping the last
    // language means ticking it again. The same pointer is asked afterwards, since a fresh lookup
    // would refill the menu and could hide a lost tick.
    QAction* last = languageItem(m_form1, "deu");
    last->trigger();
    EXPECT_TRUE(last->isChecked()) << "the last language stays";
    EXPECT_EQ(storedLanguages(), "deu");

    languageItem(m_form1, "eng")->trigger();
    // Without this, start would build the second set of windows while the first still lived: the
    // assignment there destroys the old set only once the new one is complete.
    m_windows.reset();
    start(false);
    EXPECT_TRUE(languageItem(m_form1, "deu")->isChecked()) << "remembered across runs";
    EXPECT_TRUE(languageItem(m_form1, "eng")->isChecked());
}

// A stored language whose data went away: the run says so and recognises in English.
TEST_F(GuiTest, MissingLanguageDataIsNamedBeforeTheRun) {
    // The working directory belongs to the whole process, so it is put back right after the click;
    // a change made by the run would otherwise reach the tests that follow.
    const QString cwd = QDir::currentPath();
    start(true);
    // Stored after the windows were made, so the message below shows that the setting is read when
    // the run begins and not just at the start.
    SaveReg("languages", "xyz");
    click("SpeedButton6");
    QDir::setCurrent(cwd);
    ASSERT_FALSE(m_messages.empty());
    EXPECT_EQ(m_messages.front(), "The language data of xyz (xyz) is not installed: English is used instead.");
    // Not in the menu, it leaves the choice with the next change there.
    languageItem(m_form1, "deu")->trigger();
    // German joins the English that stood in for xyz, so two codes are stored and not "deu" alone.
    EXPECT_EQ(storedLanguages(), "deu+eng");
}

// Adds real input events to the base fixture. Tests that work through actions and settings can
// call start alone; those that press keys go through startShown.
class DesktopTest : public GuiTest {
protected:
    // The main window on the 3-page sample, shown and active, so its keys work.
    void startShown() {
        start(true);
        showActive();
    }
    // The place is restored before show, so the window appears there at once and does not jump.
    // ASSERT_TRUE leaves only this function: if the window never becomes active, the failure is
    // recorded and the calling test goes on.
    void showActive() {
        m_form1->restoreWindowPlace();
        m_form1->show();
        m_form1->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_form1));
    }
    // Keys go to the widget with the focus, as on a desktop, and to the window when nothing has
    // it. The focused widget may claim a key before the shortcuts are tried, which is what the
    // text pane's test relies on.
    void press(QKeyCombination key) {
        QWidget* target = QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : m_form1;
        QTest::keyClick(target, key.key(), key.keyboardModifiers());
    }
    // toString uses the portable format by default, so the expected texts do not depend on the
    // language of the system.
    QString shortcutText(const char* entry) const {
        return m_form1->findChild<QAction*>(entry)->shortcut().toString();
    }
    // A drop of the files on target, as a file manager gives them.
    bool drop(QWidget* target, const QList<QUrl>& urls) {
        // The events keep a pointer to this data and do not own it, so it has to live until both
        // have been delivered.
        QMimeData data;
        data.setUrls(urls);
        // The address goes along as plain text too, so a text pane left to itself could insert it.
        // That makes a drop there a real test of files coming before text.
        data.setText(urls.isEmpty() ? QString() : urls.front().toString());
        const QPoint at = target->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        // A widget that refuses the drag gets no drop, so false stands for a refusal at either
        // step. Drop events start out ignored, so true means that a handler accepted.
        if (!enter.isAccepted()) return false;
        QDropEvent dropped(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &dropped);
        return dropped.isAccepted();
    }
};

TEST_F(DesktopTest, EachKeyDoesItsJobAndShowsInItsMenuEntry) {
    startShown();
    // These are the texts the menus show. The effects are tried one by one below, because a text
    // proves little: a key bound twice is ambiguous and triggers neither action.
    const std::pair<const char*, const char*> entries[] = {
        {"OpenImage1", "Ctrl+O"},      {"SaveScannedDocument1", "Ctrl+S"},
        {"SaveText1", "Ctrl+Shift+S"}, {"Exit1", "Ctrl+Q"},
        {"OpenHelpPDF1", "F1"},        {"PreviousPage1", "PgUp"},
        {"NextPage1", "PgDown"},       {"FirstPage1", "Home"},
        {"LastPage1", "End"},          {"ZoomIn1", "Ctrl++"},
        {"ZoomOut1", "Ctrl+-"},        {"FitImage1", "Ctrl+0"},
        {"RotateRight1", "Ctrl+R"},    {"RotateLeft1", "Ctrl+Shift+R"},
    };
    for (const auto& [entry, key] : entries) EXPECT_EQ(shortcutText(entry), key) << entry;

    struct PageKey {
        QKeyCombination key;
        int page;
    };
    // Starting from page 1, the third PgDown stays on 3 and the last PgUp stays on 1: the keys
    // stop at the ends and do not wrap round.
    const PageKey pageKeys[] = {{Qt::Key_PageDown, 2}, {Qt::Key_PageDown, 3}, {Qt::Key_PageDown, 3},
                                {Qt::Key_PageUp, 2},   {Qt::Key_Home, 1},     {Qt::Key_End, 3},
                                {Qt::Key_Home, 1},     {Qt::Key_PageUp, 1}};
    for (const PageKey& k : pageKeys) {
        press(k.key);
        EXPECT_EQ(m_state.CurrentPage, k.page) << QKeySequence(k.key).toString().toStdString();
        // The bitmap's width shows that the picture changed along with the page number: page 3 is
        // 100 + 10 * 2 = 120 pixels wide.
        EXPECT_EQ(view()->Bitmap().Width(), pageWidth(k.page));
    }
    EXPECT_EQ(pageLabel(), "Page 1 of 3");

    // The fitted zoom depends on the window's size, so the steps are checked against it. Each step
    // multiplies or divides by 1.4: two steps in give 1.96 times the fitted zoom, one step out
    // returns to 1.4 times. Zooming by hand also ends the automatic fit until Ctrl+0.
    const double fitted = view()->Zoom();
    press(Qt::CTRL | Qt::Key_Plus);
    EXPECT_NEAR(view()->Zoom(), fitted * 1.4, 1e-9);
    EXPECT_FALSE(view()->AutoFit());
    press(Qt::CTRL | Qt::Key_Equal);
    EXPECT_NEAR(view()->Zoom(), fitted * 1.4 * 1.4, 1e-9) << "Ctrl+= is Ctrl++ without Shift";
    press(Qt::CTRL | Qt::Key_Minus);
    EXPECT_NEAR(view()->Zoom(), fitted * 1.4, 1e-9);
    press(Qt::CTRL | Qt::Key_0);
    EXPECT_TRUE(view()->AutoFit());
    EXPECT_NEAR(view()->Zoom(), fitted, 1e-9);

    // Page 1 is 100 x 60, so a quarter turn shows as 60 x 100; a square page would hide it.
    const int width = view()->Bitmap().Width();
    const int height = view()->Bitmap().Height();
    press(Qt::CTRL | Qt::Key_R);
    EXPECT_EQ(view()->Bitmap().Width(), height);
    EXPECT_EQ(view()->Bitmap().Height(), width);
    press(Qt::CTRL | Qt::SHIFT | Qt::Key_R);
    EXPECT_EQ(view()->Bitmap().Width(), width);

    // No answers are queued, so each dialog is recorded and then cancelled, and the document stays
    // as it is. The counts are asserted because back() needs an element.
    press(Qt::CTRL | Qt::Key_O);
    ASSERT_EQ(m_dialogsShown.size(), 1u);
    EXPECT_FALSE(m_dialogsShown.back().save) << "the open dialog";
    press(Qt::CTRL | Qt::Key_S);
    ASSERT_EQ(m_dialogsShown.size(), 2u);
    EXPECT_TRUE(m_dialogsShown.back().save);
    EXPECT_TRUE(m_dialogsShown.back().filter.contains("*.pdf")) << "the scan's save dialog";
    m_form1->Memo1()->setPlainText("some text");
    press(Qt::CTRL | Qt::SHIFT | Qt::Key_S);
    ASSERT_EQ(m_dialogsShown.size(), 3u);
    EXPECT_EQ(m_dialogsShown.back().title, "Save OCR Text");
    press(Qt::Key_F1);
    // The scripted shell only records the address, so no viewer opens.
    ASSERT_EQ(m_urlsOpened.size(), 1u);
    EXPECT_TRUE(m_urlsOpened.front().toLocalFile().endsWith("/help.pdf"));
    int exits = 0;
    // Counted at the action itself, so the key is seen to fire exactly once whatever the window
    // then does.
    QObject::connect(m_form1->findChild<QAction*>("Exit1"), &QAction::triggered, [&] { ++exits; });
    press(Qt::CTRL | Qt::Key_Q);
    EXPECT_EQ(exits, 1);
}

// With the focus in the text pane, the keys that move a text cursor move the pane's; the
// others still work, and back on the page the page keys turn pages again.
TEST_F(DesktopTest, TextPaneKeepsItsCursorKeys) {
    startShown();
    QPlainTextEdit* memo = m_form1->Memo1();
    QStringList lines;
    // Far more lines than the pane can show, so PgDown has room to move.
    for (int i = 0; i < 200; ++i) lines << QString("line %1 of the recognised text").arg(i);
    memo->setPlainText(lines.join('\n'));
    memo->setFocus();
    QTextCursor cursor = memo->textCursor();
    // Four characters into the sixth line, so that Home and End each have to move the cursor to
    // pass.
    cursor.setPosition(memo->document()->findBlockByNumber(5).position() + 4);
    memo->setTextCursor(cursor);
    press(Qt::Key_Home);
    EXPECT_EQ(memo->textCursor().positionInBlock(), 0);
    press(Qt::Key_End);
    EXPECT_EQ(memo->textCursor().positionInBlock(), lines[5].size());
    press(Qt::Key_PageDown);
    // How far a page goes depends on the font and the pane's height, so only the direction is
    // checked.
    EXPECT_GT(memo->textCursor().blockNumber(), 5);
    const int below = memo->textCursor().blockNumber();
    press(Qt::Key_PageUp);
    EXPECT_LT(memo->textCursor().blockNumber(), below);
    // Had the window taken the four keys, Home, End, PgDown and PgUp would have led to pages 1, 3,
    // 3 and 2, so a 1 here shows that none of them got through.
    EXPECT_EQ(m_state.CurrentPage, 1) << "no page turned while the text had the keys";
    const double fitted = view()->Zoom();
    press(Qt::CTRL | Qt::Key_Plus);
    EXPECT_GT(view()->Zoom(), fitted) << "zoom is no text key";

    view()->setFocus();
    press(Qt::Key_PageDown);
    EXPECT_EQ(m_state.CurrentPage, 2);
}

TEST_F(DesktopTest, ADroppedImageOrTiffOpensAsOpenWould) {
    startShown();
    const fs::path tiff = m_root / "dropped.tif";
    makeTiff(tiff, 2);
    const fs::path text = m_root / "notes.txt";
    std::ofstream(text) << "text";
    // Refused for its kind, and the next one because it is not a local file, though its name ends
    // in .tif. The sample has to be still open after both.
    EXPECT_FALSE(drop(m_form1, {QUrl::fromLocalFile(QString::fromStdString(text.string()))}));
    EXPECT_FALSE(drop(m_form1, {QUrl("https://example.org/page.tif")}));
    EXPECT_EQ(m_state.CurrentDocumentPath, m_programFolder.string() + "/test.tif");

    // Sent to the viewport, since that child covers the scroll area and is the widget under the
    // pointer in a real drop.
    EXPECT_TRUE(drop(view()->viewport(), {QUrl::fromLocalFile(QString::fromStdString(tiff.string()))}));
    EXPECT_EQ(m_state.CurrentDocumentPath, tiff.string());
    EXPECT_EQ(pageLabel(), "Page 1 of 2");
    EXPECT_EQ(m_form1->statusText().toStdString(), tiff.string());
    EXPECT_EQ(m_form1->od1FileName().toStdString(), tiff.string()) << "as if chosen in the dialog";

    // On the text pane a file opens too; plain text dropped there stays text.
    const fs::path png = m_root / "photo.png";
    // Only the size matters: a width of 40 cannot be mistaken for the TIFF's pages of 100 and 110.
    QImage(40, 30, QImage::Format_RGB32).save(QString::fromStdString(png.string()));
    QWidget* pane = m_form1->Memo1()->viewport();
    EXPECT_TRUE(drop(pane, {QUrl::fromLocalFile(QString::fromStdString(png.string()))}));
    EXPECT_EQ(m_state.CurrentDocumentPath, png.string());
    EXPECT_EQ(view()->Bitmap().Width(), 40);
    EXPECT_EQ(pageLabel(), "Page 1 of 1");
    // Still empty, so the address that came along as text was not inserted.
    EXPECT_TRUE(m_form1->Memo1()->toPlainText().isEmpty());
    EXPECT_TRUE(m_errors.empty());
}

TEST_F(DesktopTest, OpenFileOfTheCommandLineReplacesTheSample) {
    start(true);
    const fs::path tiff = m_root / "argument.tif";
    makeTiff(tiff, 2);
    m_form1->openFile(QString::fromStdString(tiff.string()));
    EXPECT_EQ(m_state.CurrentDocumentPath, tiff.string());
    EXPECT_EQ(pageLabel(), "Page 1 of 2");
    // A missing file has to give exactly one error. Only the start of the message is compared, so
    // the wording after the file name is left open.
    m_form1->openFile(QString::fromStdString((m_root / "missing.tif").string()));
    ASSERT_EQ(m_errors.size(), 1u);
    EXPECT_TRUE(m_errors.front().startsWith("Cannot open file \"" +
                                            QString::fromStdString((m_root / "missing.tif").string())))
        << m_errors.front().toStdString();
}

TEST_F(DesktopTest, SizePlaceAndSplitterSurviveARestart) {
    startShown();
    QScreen* screen = m_form1->screen();
    const QRect area = screen->availableGeometry();
    // Within the offscreen platform's 800 x 600 screen.
    m_form1->resize(700, 480);
    m_form1->move(area.topLeft() + QPoint(30, 40));
    // Lets the resize and the move take effect first. Handled later, they could apply the window's
    // own splitter rule and undo the 300 set below.
    QCoreApplication::processEvents();
    auto* splitter = m_form1->findChild<QSplitter*>("Splitter1");
    // The handle takes part of the width. Sizes that add up to the rest are used as given, while
    // another sum would be spread over the panes.
    const int total = splitter->width() - splitter->handleWidth();
    splitter->setSizes({300, total - 300});
    // Makes sure that a pane's minimum size did not change the 300; otherwise the check after the
    // restart would mean nothing.
    ASSERT_EQ(splitter->sizes().front(), 300);
    m_form1->close();
    m_windows.reset();

    start(true);
    showActive();
    // Resize events from showing the window have to be handled before the checks, as they could
    // still move the restored splitter.
    QCoreApplication::processEvents();
    EXPECT_EQ(m_form1->size(), QSize(700, 480));
    EXPECT_EQ(m_form1->pos(), area.topLeft() + QPoint(30, 40));
    EXPECT_EQ(m_form1->screen(), screen);
    EXPECT_EQ(m_form1->findChild<QSplitter*>("Splitter1")->sizes().front(), 300);
    // A later resize of the window follows the resize rule again.
    m_form1->resize(760, 500);
    QCoreApplication::processEvents();
    // The rule is half the frame's width less 75. A frame of 760 gives 305, and window borders add
    // a little: near the restored 300 but not equal to it, so a splitter that stayed put would
    // fail.
    EXPECT_EQ(m_form1->findChild<QSplitter*>("Splitter1")->sizes().front(),
              m_form1->frameGeometry().width() / 2 - 75);
    m_form1->close();
    m_windows.reset();

    // The screen it was closed on is gone: centred on the primary screen, at its size.
    SaveReg("windowScreen", "a screen unplugged since");
    start(true);
    showActive();
    const QRect primary = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(m_form1->size(), QSize(760, 500));
    // QRect::center rounds down: with 800 x 600 available and a window of 760 x 500 this is (399,
    // 299) - (379, 249) = (20, 50).
    EXPECT_EQ(m_form1->pos(), primary.center() - m_form1->rect().center());
}

// The settings folder is the test's own and holds no place yet, so this covers the start without
// stored values.
TEST_F(DesktopTest, FirstStartIsCentred) {
    startShown();
    const QRect primary = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(m_form1->pos(), primary.center() - m_form1->rect().center());
}

TEST_F(DesktopTest, RecentDocumentsKeepTheLastEightThatStillExist) {
    start(true);
    auto* recent = m_form1->findChild<QMenu*>("OpenRecent1");
    ASSERT_NE(recent, nullptr);
    EXPECT_EQ(recent->title().remove('&'), "Open Recent");
    // The sample that comes with the program does not count as a recent document.
    EXPECT_FALSE(recent->menuAction()->isEnabled()) << "nothing opened yet";
    std::vector<fs::path> files;
    // Document i is files[i - 1] and is 10 + i pixels wide, so the picture shown tells which one
    // is open.
    for (int i = 1; i <= 10; ++i) {
        files.push_back(m_root / ("doc" + std::to_string(i) + ".png"));
        QImage(10 + i, 10, QImage::Format_RGB32).save(QString::fromStdString(files.back().string()));
        open(files.back());
    }
    // After ten documents the list holds doc10 down to doc3. Opening doc3, the eighth, moves it to
    // the front, and the other seven follow; doc1 and doc2 have dropped out for good.
    open(files[2]);  // opened again: first, and once
    EXPECT_EQ(recentMenuTexts(),
              (QStringList{"&1 doc3.png", "&2 doc10.png", "&3 doc9.png", "&4 doc8.png", "&5 doc7.png",
                           "&6 doc6.png", "&7 doc5.png", "&8 doc4.png", "&Clear List"}));
    // This is doc9, the third entry. The later ones move up a number, and seven remain because
    // doc2 does not return to fill the gap.
    fs::remove(files[8]);
    m_windows.reset();
    start(true);
    EXPECT_EQ(recentMenuTexts(), (QStringList{"&1 doc3.png", "&2 doc10.png", "&3 doc8.png", "&4 doc7.png",
                                              "&5 doc6.png", "&6 doc5.png", "&7 doc4.png", "&Clear List"}))
        << "kept across runs, the removed file dropped";
    // The second entry is doc10, 20 pixels wide. Opening it from the list also moves it to the
    // front, as the Open button does.
    m_form1->findChild<QMenu*>("OpenRecent1")->findChild<QAction*>("Recent2")->trigger();
    EXPECT_EQ(m_state.CurrentDocumentPath, files[9].string());
    EXPECT_EQ(view()->Bitmap().Width(), 20);
    EXPECT_EQ(recentMenuTexts().front(), "&1 doc10.png");
    m_form1->findChild<QAction*>("ClearRecent1")->trigger();
    EXPECT_EQ(recentMenuTexts(), QStringList{"&Clear List"});
    // With no documents left the whole submenu is disabled, although its Clear List entry is still
    // there.
    EXPECT_FALSE(m_form1->findChild<QMenu*>("OpenRecent1")->menuAction()->isEnabled());
}

}  // namespace
}  // namespace pagimo::app::testing
