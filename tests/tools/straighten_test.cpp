// The straightening commands of the page tools window, driven by object name: rendered
// text pages turned by known angles come back level, each page written with its own
// coding, and pages without text are left byte for byte as they were.
#include <QAction>
#include <QProgressBar>
#include <QToolButton>
#include <cmath>
#include <cstdint>

#include "ocr/skew.h"
#include "tests/ocr/bitmap_art.h"
#include "tests/ocr/turned_page.h"
#include "tests/tools/pages.h"
#include "tests/tools/plix_fixture.h"

namespace pagimo::plix::testing {
namespace {

using namespace tools::test;
using ocr::test::samePixels;

struct TurnedPage {
    double degrees;            // 0: a blank page
    std::uint8_t compression;  // TIFF compression code the page is stored with
    const char* tiffinfoName;
};

// Two Group 4 pages turned either way, a blank page, and a bilevel page stored with LZW.
constexpr TurnedPage kDocument[] = {
    {2.5, 4, "CCITT Group 4"}, {-1.5, 4, "CCITT Group 4"}, {0, 4, "CCITT Group 4"}, {3.0, 5, "LZW"}};

TIEBitmap documentPage(std::size_t index) {
    const TurnedPage& page = kDocument[index];
    if (page.degrees == 0) return whitePage();
    return test::turnedBilevelPage(test::renderSampleGreyPage(index % 3), page.degrees);
}

// The pages as stored: rendering is the slow part, so it is done once.
const std::vector<TIEBitmap>& documentPages() {
    static const std::vector<TIEBitmap> pages = [] {
        std::vector<TIEBitmap> made;
        for (std::size_t i = 0; i < std::size(kDocument); ++i) made.push_back(documentPage(i));
        return made;
    }();
    return pages;
}

void writeTurnedDocument(const fs::path& path) {
    app::PageList list;
    for (std::size_t i = 0; i < std::size(kDocument); ++i) {
        TIEBitmap page = documentPages()[i];
        formats::TIOParamsVals params = scanParams(page);
        params.TIFFCompression = kDocument[i].compression;
        list.InsertImage(std::move(page), std::move(params));
    }
    app::SaveTiffDocument(list, path.string());
}

class StraightenTest : public PlixTest {
protected:
    // The straightening commands are actions of the "Straighten" drop-down.
    QAction* command(const char* name) const {
        auto* found = m_form->findChild<QAction*>(name);
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    void startOnTurnedDocument() {
        writeTurnedDocument(m_document);
        start(m_document.string());
    }

    // The pages written back, read from disk.
    app::PageList written() const {
        app::PageList reread;
        app::LoadDocument(reread, m_document.string());
        return reread;
    }
};

TEST_F(StraightenTest, OneDropDownInTheFreeCornerAtTheBottomLeft) {
    m_form = std::make_unique<PlixWindow>("", Prompts{});
    m_form->show();
    auto* menuButton = m_form->findChild<QToolButton*>("ToolButton1");
    ASSERT_NE(menuButton, nullptr);
    EXPECT_EQ(menuButton->text(), "Straighten");
    EXPECT_EQ(menuButton->popupMode(), QToolButton::InstantPopup);
    EXPECT_EQ(placeOf("ToolButton1"), QRect(12, 381, 121, 29));
    EXPECT_LE(menuButton->sizeHint().width(), menuButton->width());
    EXPECT_FALSE(menuButton->isEnabled());
    // The drop-down holds the two commands, blocked until the document is loaded.
    const std::vector<QString> captions = {"Straighten Page", "Straighten all Pages"};
    ASSERT_EQ(menuButton->actions().size(), 2);
    for (int i = 0; i < 2; ++i) {
        QAction* action = menuButton->actions()[i];
        EXPECT_EQ(action, command(i == 0 ? "Button10" : "Button11"));
        EXPECT_EQ(action->text(), captions[static_cast<std::size_t>(i)]);
        EXPECT_FALSE(action->isEnabled());
    }
    // It keeps to the bottom left corner, clear of "Exit and Discard Changes" from the
    // design width on.
    const int menus = m_form->height() - m_form->ClientArea()->height();
    for (const QSize size : {QSize(582, 420), QSize(900, 640), QSize(582, 300)}) {
        m_form->resize(size + QSize(0, menus));
        EXPECT_EQ(placeOf("ToolButton1"), QRect(12, size.height() - 39, 121, 29)) << size.width();
        EXPECT_LT(placeOf("ToolButton1").right(), placeOf("BitBtn2").left()) << size.width();
    }
}

TEST_F(StraightenTest, StraightenAllPagesLevelsTheTextPagesAndKeepsEachCoding) {
    startOnTurnedDocument();
    const std::string blankBefore = [&] {
        app::PageList stored = written();
        return std::string(stored.Bitmap(2).Pixels().begin(), stored.Bitmap(2).Pixels().end());
    }();
    std::vector<QString> shown;
    std::vector<int> progress;
    bool otherCommandsBlocked = true;
    m_form->setOnEventsLetThrough([&] {
        shown.push_back(label("Label1"));
        progress.push_back(m_form->findChild<QProgressBar*>("bar1")->value());
        for (const char* name : {"Button10", "Button11"})
            otherCommandsBlocked = otherCommandsBlocked && !command(name)->isEnabled();
        for (const char* name : {"Button1", "Button3", "Button8", "BitBtn1"})
            otherCommandsBlocked = otherCommandsBlocked && !button(name)->isEnabled();
        otherCommandsBlocked = otherCommandsBlocked &&
                               !m_form->findChild<QToolButton*>("ToolButton1")->isEnabled();
        EXPECT_TRUE(m_form->Busy());
    });
    trigger("Button11");
    EXPECT_EQ(shown, (std::vector<QString>{"Straightening page 1 of 4", "Straightening page 2 of 4",
                                           "Straightening page 3 of 4", "Straightening page 4 of 4"}));
    EXPECT_EQ(progress, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_TRUE(otherCommandsBlocked);
    EXPECT_FALSE(m_form->Busy());
    EXPECT_TRUE(command("Button11")->isEnabled());
    EXPECT_EQ(label("Label1"), "Straightened 3 Page(s)");
    EXPECT_EQ(m_form->Mview()->SelectedIndex(), 0);
    EXPECT_EQ(m_form->Document().UndoName(), "Straighten");

    click("BitBtn1");
    EXPECT_TRUE(m_errors.empty());
    EXPECT_EQ(m_terminated, 1);
    const std::vector<TiffinfoPage> info = tiffinfoPages(m_document);
    ASSERT_EQ(info.size(), std::size(kDocument));
    const app::PageList reread = written();
    for (std::size_t i = 0; i < std::size(kDocument); ++i) {
        const int at = static_cast<int>(i);
        EXPECT_EQ(info[i].compression, kDocument[i].tiffinfoName) << i;
        EXPECT_EQ(info[i].bitsPerSample, 1) << i;
        // Straightening keeps the page's size.
        EXPECT_EQ(info[i].width, documentPages()[i].Width()) << i;
        EXPECT_EQ(info[i].height, documentPages()[i].Height()) << i;
        if (kDocument[i].degrees == 0) continue;
        const ocr::SkewEstimate level = ocr::findSkew(reread.Bitmap(at));
        ASSERT_TRUE(level.found) << i;
        EXPECT_LT(std::abs(level.angle), 0.1) << i << ": " << level.angle;
    }
    const TIEBitmap& blank = reread.Bitmap(2);
    EXPECT_EQ(std::string(blank.Pixels().begin(), blank.Pixels().end()), blankBefore);
}

TEST_F(StraightenTest, StraightenPageTurnsOnlyTheSelectedPage) {
    startOnTurnedDocument();
    clickThumbnail(1);
    trigger("Button10");
    EXPECT_TRUE(label("Label1").startsWith("Page 2 turned by 1.")) << label("Label1").toStdString();
    const ocr::SkewEstimate level = ocr::findSkew(pageBitmap(1));
    ASSERT_TRUE(level.found);
    EXPECT_LT(std::abs(level.angle), 0.1) << level.angle;
    for (int i : {0, 2, 3})
        EXPECT_TRUE(samePixels(pageBitmap(i), documentPages()[static_cast<std::size_t>(i)])) << i;

    // A page without text is left alone and says so.
    clickThumbnail(2);
    trigger("Button10");
    EXPECT_EQ(label("Label1"), "Page 3 is already straight");
    EXPECT_TRUE(samePixels(pageBitmap(2), documentPages()[2]));

    // With no page selected the command does nothing.
    clickThumbnail(2, Qt::ControlModifier);
    ASSERT_EQ(m_form->Mview()->SelectedIndex(), -1);
    trigger("Button10");
    EXPECT_EQ(label("Label1"), "No Page Selected");
    click("Button9");
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(samePixels(pageBitmap(i), documentPages()[static_cast<std::size_t>(i)])) << i;
}

TEST_F(StraightenTest, DiscardingStopsTheLoopAndLeavesTheFileAlone) {
    startOnTurnedDocument();
    const app::PageList before = written();
    int steps = 0;
    m_form->setOnEventsLetThrough([&] {
        if (++steps == 2) click("BitBtn2");
    });
    trigger("Button11");
    EXPECT_EQ(steps, 2);
    EXPECT_EQ(m_terminated, 1);
    // Only the page before the stop was turned.
    EXPECT_FALSE(samePixels(pageBitmap(0), documentPages()[0]));
    EXPECT_TRUE(samePixels(pageBitmap(1), documentPages()[1]));
    const app::PageList after = written();
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(samePixels(after.Bitmap(i), before.Bitmap(i))) << i;
}

}  // namespace
}  // namespace pagimo::plix::testing
