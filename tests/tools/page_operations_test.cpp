/*
 * Tests the operations on a page list: removing blank pages, turning, straightening and cleaning.
 * The loops over all pages call a step function with the page number before they touch that page,
 * and a false answer ends the loop with the work done so far kept. The operations on one page act
 * on the list's selection, so these tests also pin down what is selected before and after.
 * Expected pages are built apart from the list, so that a page changed by mistake shows up as a
 * difference.
 */
#include "tools/core/page_operations.h"

#include <gtest/gtest.h>

#include <cmath>

#include "ocr/rotation.h"
#include "ocr/skew.h"
#include "tests/ocr/bar_page.h"
#include "tests/tools/pages.h"
#include "tools/core/coverage.h"

namespace pagimo::tools {
namespace {

using namespace test;

// A page that is not blank: a block of text-sized ink, its size telling pages apart.
TIEBitmap inkedPage(int tag) {
    // The ink covers rows 300 to 399 + tag, which is 100 + tag rows. pageHeightsOfInk reads the
    // tag back from that height.
    TIEBitmap page = whitePage();
    blacken(page, 300, 300, 2000, 400 + tag);
    return page;
}

// Recovers the tags given to inkedPage by counting black rows down column 300 from row 300. A tag
// of 4 gives 104 rows, and 104 - 100 = 4. A set bit is white, so a blank page would yield -100 and
// not pass for an inked one.
std::vector<int> pageHeightsOfInk(const app::PageList& pages) {
    std::vector<int> tags;
    for (int i = 0; i < pages.ImageCount(); ++i) {
        int rows = 0;
        while (!pages.Bitmap(i).GetBit(300, 300 + rows)) ++rows;
        tags.push_back(rows - 100);
    }
    return tags;
}

TEST(RemoveBlankPages, RemovesTheBlankPagesAndKeepsTheOrder) {
    app::PageList pages = pageList({inkedPage(1), whitePage(), whitePage(), inkedPage(4), inkedPage(5)});
    std::vector<int> steps;
    const int removed = removeBlankPages(pages, kBlankThreshold, [&](int page) {
        steps.push_back(page);
        return true;
    });
    EXPECT_EQ(removed, 2);
    // The step sees the page numbers of the original list, 0 to 4, although removals shift the
    // pages that remain.
    EXPECT_EQ(steps, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(pageHeightsOfInk(pages), (std::vector<int>{1, 4, 5}));
    EXPECT_EQ(pages.SelectedIndex(), 0);
}

TEST(RemoveBlankPages, BlankPagesAtEitherEndAndAllBlank) {
    app::PageList ends = pageList({whitePage(), inkedPage(2), whitePage()});
    EXPECT_EQ(removeBlankPages(ends, kBlankThreshold, [](int) { return true; }), 2);
    EXPECT_EQ(pageHeightsOfInk(ends), (std::vector<int>{2}));

    // The 100 by 100 page has only 13 bytes of pixels in a row, so it ends before byte 15, where
    // the measured window begins.
    app::PageList blank = pageList({whitePage(), whitePage(100, 100), whitePage()});
    EXPECT_EQ(removeBlankPages(blank, kBlankThreshold, [](int) { return true; }), 3);
    EXPECT_EQ(blank.ImageCount(), 0);
    EXPECT_EQ(blank.SelectedIndex(), -1);

    app::PageList none;
    EXPECT_EQ(removeBlankPages(none, kBlankThreshold, [](int) { return true; }), 0);
}

TEST(RemoveBlankPages, AStepThatStopsEndsTheLoopBeforeItsPage) {
    app::PageList pages = pageList({whitePage(), whitePage(), whitePage(), inkedPage(1)});
    // Pages 0 and 1 are removed, then the step refuses page 2. That page is blank too, yet it
    // stays, along with the inked one.
    const int removed = removeBlankPages(pages, kBlankThreshold, [](int page) { return page < 2; });
    EXPECT_EQ(removed, 2);
    EXPECT_EQ(pages.ImageCount(), 2);
}

TEST(RotateAllPages, TurnsEveryPageAndSelectsTheFirst) {
    // pageList takes its pages by value, so the originals stay unturned for the comparison. The
    // width of 1701 is no multiple of 8, so a half turn cannot simply reverse whole bytes.
    std::vector<TIEBitmap> originals = {inkedPage(1), inkedPage(2), whitePage(1701, 200)};
    app::PageList pages = pageList(originals);
    std::vector<int> steps;
    rotateAllPages(pages, 180, [&](int page) {
        steps.push_back(page);
        return true;
    });
    EXPECT_EQ(steps, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(pages.SelectedIndex(), 0);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(pages.Bitmap(i), ocr::rotateQuarterTurns(originals[static_cast<std::size_t>(i)], 2)) << i;
}

TEST(StraightenAllPages, TurnsTheCrookedPagesAndCountsThem) {
    const std::vector<TIEBitmap> originals = {ocr::test::barPage(2.0), whitePage(1200, 1600),
                                              ocr::test::barPage(0), ocr::test::barPage(-3.5)};
    app::PageList pages = pageList(originals);
    std::vector<int> steps;
    const int turned = straightenAllPages(pages, [&](int page) {
        steps.push_back(page);
        return true;
    });
    EXPECT_EQ(turned, 2);
    EXPECT_EQ(steps, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(pages.SelectedIndex(), 0);
    // The result is judged by measuring again: less than a tenth of a degree of skew may remain.
    for (int i : {0, 3}) EXPECT_LT(std::abs(ocr::findSkew(pages.Bitmap(i)).angle), 0.1) << i;
    // The blank page and the level one are left as they were.
    for (int i : {1, 2}) EXPECT_EQ(pages.Bitmap(i), originals[static_cast<std::size_t>(i)]) << i;

    // A step that stops ends the loop before its page.
    app::PageList stopped = pageList({ocr::test::barPage(2.0), ocr::test::barPage(2.0)});
    EXPECT_EQ(straightenAllPages(stopped, [](int page) { return page < 1; }), 1);
    EXPECT_EQ(stopped.Bitmap(1), ocr::test::barPage(2.0));
}

TEST(StraightenSelectedPage, OnlyTheSelectedPageAndNothingWithoutASelection) {
    app::PageList pages = pageList({ocr::test::barPage(2.0), ocr::test::barPage(-2.0)});
    // Inserting pages selects none of them, so there is nothing to straighten until SelectImage is
    // called.
    EXPECT_EQ(straightenSelectedPage(pages), std::nullopt);
    EXPECT_EQ(pages.Bitmap(0), ocr::test::barPage(2.0));
    pages.SelectImage(1);
    const std::optional<double> angle = straightenSelectedPage(pages);
    ASSERT_TRUE(angle.has_value());
    // The angle returned is the turn applied, so its sign is opposite to the slant given to
    // barPage.
    EXPECT_NEAR(*angle, 2.0, 0.1);
    EXPECT_EQ(pages.Bitmap(0), ocr::test::barPage(2.0));

    app::PageList empty;
    EXPECT_EQ(straightenSelectedPage(empty), std::nullopt);
}

TEST(SelectedPage, TurnsAndCleansTheSelectedPageOnly) {
    app::PageList pages = pageList({inkedPage(1), whitePage(1700, 2200)});
    pages.SelectImage(1);
    rotateSelectedPage(pages, 90);
    EXPECT_EQ(pages.ImageWidth(1), 2200);
    EXPECT_EQ(pages.ImageHeight(1), 1700);
    EXPECT_EQ(pages.ImageWidth(0), kA4Width);

    // A lone speck goes; the colour page is made bilevel first.
    TIEBitmap colour = whitePage(400, 300, TIEPixelFormat::ie24RGB);
    // The upper bounds are exclusive, so this blackens one single pixel, while the next call makes
    // a block of 100 by 200.
    blacken(colour, 100, 100, 101, 101);
    blacken(colour, 200, 50, 300, 250);
    app::PageList coloured = pageList({std::move(colour)});
    cleanSelectedPage(coloured);
    const TIEBitmap& cleaned = coloured.Bitmap(0);
    ASSERT_EQ(cleaned.PixelFormat(), TIEPixelFormat::ie1g);
    EXPECT_TRUE(cleaned.GetBit(100, 100));
    EXPECT_FALSE(cleaned.GetBit(250, 150));
    EXPECT_EQ(coloured.Params(0).BitsPerSample, 8);

    app::PageList empty;
    rotateSelectedPage(empty, 90);
    cleanSelectedPage(empty);
    EXPECT_EQ(empty.ImageCount(), 0);
}

}  // namespace
}  // namespace pagimo::tools
