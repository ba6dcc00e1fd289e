/*
 * Runs the operations that work through many pages of a document: removing blank pages, turning,
 * straightening and cleaning. Each test builds a document in memory, applies an operation and
 * compares the resulting pixels, selection and undo state with what the source bitmaps lead to.
 * Operations that take a step callback call it with the page number before working on that page,
 * and a false answer ends the loop with the earlier pages' work kept. Further checks cover pages
 * that must stay untouched and resolutions that must follow a turn.
 */
#include "tools/core/page_operations.h"

#include <gtest/gtest.h>

#include <cmath>

#include "ocr/rotation.h"
#include "ocr/skew.h"
#include "tests/ocr/bar_page.h"
#include "tests/ocr/bitmap_art.h"
#include "tests/tools/pages.h"
#include "tools/core/coverage.h"

namespace pagimo::tools {
namespace {

using namespace test;
using ocr::test::samePixels;

// A page that is not blank: a block of text-sized ink, its size telling pages apart.
TIEBitmap inkedPage(int tag) {
    // The ink runs from row 300 to row 400 + tag, so it is 100 + tag rows high, which
    // pageHeightsOfInk() measures to get the tag back.
    TIEBitmap page = whitePage();
    blacken(page, 300, 300, 2000, 400 + tag);
    return page;
}

// Counts black rows down column 300 from row 300, a set bit being white, and takes off the 100
// rows common to the inked pages: 104 rows give tag 4. It fits only bilevel pages from
// inkedPage(); a blank page would give -100.
std::vector<int> pageHeightsOfInk(PageDocument& document) {
    std::vector<int> tags;
    for (int i = 0; i < document.Count(); ++i) {
        const auto pixels = document.Pixels(i);
        int rows = 0;
        while (!pixels->GetBit(300, 300 + rows)) ++rows;
        tags.push_back(rows - 100);
    }
    return tags;
}

const PageStep kGoOn = [](int) { return true; };

TEST(RemoveBlankPages, RemovesTheBlankPagesAndKeepsTheOrder) {
    PageDocument pages = documentOf({inkedPage(1), whitePage(), whitePage(), inkedPage(4), inkedPage(5)});
    std::vector<int> steps;
    // The callback sees the page numbers from before the removal, 0 to 4, even though two of those
    // pages go.
    const int removed = removeBlankPages(pages, kBlankThreshold, [&](int page) {
        steps.push_back(page);
        return true;
    });
    EXPECT_EQ(removed, 2);
    EXPECT_EQ(steps, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(pageHeightsOfInk(pages), (std::vector<int>{1, 4, 5}));
    // The page after the first one removed is selected, and one Undo brings both back.
    EXPECT_EQ(pages.Selection(), PageSelection::one(1));
    EXPECT_EQ(pages.UndoName(), "Remove Blank Pages");
    ASSERT_TRUE(pages.Undo());
    EXPECT_EQ(pages.Count(), 5);
    // A single Undo emptied the history, so the removal of both pages was recorded as one step.
    EXPECT_FALSE(pages.CanUndo());
}

TEST(RemoveBlankPages, BlankPagesAtEitherEndAndAllBlank) {
    PageDocument ends = documentOf({whitePage(), inkedPage(2), whitePage()});
    EXPECT_EQ(removeBlankPages(ends, kBlankThreshold, kGoOn), 2);
    EXPECT_EQ(pageHeightsOfInk(ends), (std::vector<int>{2}));
    // The first page removed was page 0, so the selection lands on the page that now stands there.
    EXPECT_EQ(ends.Selection(), PageSelection::one(0));

    PageDocument blank = documentOf({whitePage(), whitePage(100, 100), whitePage()});
    EXPECT_EQ(removeBlankPages(blank, kBlankThreshold, kGoOn), 3);
    EXPECT_EQ(blank.Count(), 0);
    // No page is left to select, which the selection tells by a current page of -1.
    EXPECT_EQ(blank.Selection().current, -1);

    PageDocument none;
    EXPECT_EQ(removeBlankPages(none, kBlankThreshold, kGoOn), 0);
    EXPECT_FALSE(none.CanUndo());
}

TEST(RemoveBlankPages, AStepThatStopsEndsTheLoopBeforeItsPage) {
    PageDocument pages = documentOf({whitePage(), whitePage(), whitePage(), inkedPage(1)});
    // Pages 0 and 1 are removed before the callback refuses page 2. That page is blank as well but
    // stays, together with the inked one, which makes the count 2.
    const int removed = removeBlankPages(pages, kBlankThreshold, [](int page) { return page < 2; });
    EXPECT_EQ(removed, 2);
    EXPECT_EQ(pages.Count(), 2);
}

TEST(RotateAllPages, TurnsEveryPageAndKeepsTheSelection) {
    // The width of 1701 is not a multiple of 8, so the last byte of a row is only partly used and
    // a half turn must shift bits, not just reverse bytes.
    std::vector<TIEBitmap> originals = {inkedPage(1), inkedPage(2), whitePage(1701, 200)};
    PageDocument pages = documentOf(originals);
    pages.Select(PageSelection::one(2));
    std::vector<int> steps;
    EXPECT_EQ(turnPages(pages, allPages(pages), 2,
                        [&](int page) {
                            steps.push_back(page);
                            return true;
                        }),
              3);
    EXPECT_EQ(steps, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(pages.Selection(), PageSelection::one(2));
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(
            samePixels(*pages.Pixels(i), ocr::rotateQuarterTurns(originals[static_cast<std::size_t>(i)], 2)))
            << i;
    // Two half turns are no change at all: the page is untouched again.
    turnPages(pages, {0}, 2);
    EXPECT_TRUE(pages.Page(0).Untouched());
    // Page 1 had only the first half turn, so it still counts as edited.
    EXPECT_FALSE(pages.Page(1).Untouched());
}

TEST(StraightenPages, TurnsTheCrookedPagesAndTellsTheAngles) {
    const std::vector<TIEBitmap> originals = {ocr::test::barPage(2.0), whitePage(1200, 1600),
                                              ocr::test::barPage(0), ocr::test::barPage(-3.5)};
    PageDocument pages = documentOf(originals);
    std::vector<int> steps;
    const auto angles = straightenPages(pages, allPages(pages), [&](int page) {
        steps.push_back(page);
        return true;
    });
    // There is one entry for each page visited, in page order, and an empty one means the page was
    // not turned.
    ASSERT_EQ(angles.size(), 4u);
    // Each page is turned against its skew.
    EXPECT_NEAR(angles[0].value_or(99), -2.0, 0.1);
    EXPECT_FALSE(angles[1].has_value());
    EXPECT_FALSE(angles[2].has_value());
    // The fallback of 99 lies far outside the tolerance, so a missing angle fails the check
    // instead of passing as some small number.
    EXPECT_NEAR(angles[3].value_or(99), 3.5, 0.1);
    EXPECT_EQ(steps, (std::vector<int>{0, 1, 2, 3}));
    // The skew is measured again on the results, which would catch a turn made the wrong way: page
    // 0 would then lean by about 4 degrees.
    for (int i : {0, 3}) EXPECT_LT(std::abs(ocr::findSkew(*pages.Pixels(i)).angle), 0.1) << i;
    // The blank page and the level one are left as they were.
    for (int i : {1, 2}) {
        EXPECT_TRUE(pages.Page(i).Untouched()) << i;
        EXPECT_TRUE(samePixels(*pages.Pixels(i), originals[static_cast<std::size_t>(i)])) << i;
    }
    // A page read again from its stored form with its edits is the page as straightened.
    EXPECT_EQ(pages.Page(3).Decode(), *pages.Pixels(3));

    // A step that stops ends the loop before its page.
    PageDocument stopped = documentOf({ocr::test::barPage(2.0), ocr::test::barPage(2.0)});
    // The callback refuses page 1, so the list holds only the entry for page 0 and is shorter than
    // the list of pages asked for.
    EXPECT_EQ(straightenPages(stopped, allPages(stopped), [](int page) { return page < 1; }).size(), 1u);
    EXPECT_TRUE(samePixels(*stopped.Pixels(1), ocr::test::barPage(2.0)));
    EXPECT_TRUE(stopped.Page(1).Untouched());
}

TEST(TurnAndClean, OnlyTheGivenPagesAndOnlyBlackAndWhitePagesAreCleaned) {
    TIEBitmap colour = whitePage(400, 300, TIEPixelFormat::ie24RGB);
    blacken(colour, 100, 100, 101, 101);
    TIEBitmap specks = whitePage(400, 300);
    // The first block is a single pixel and the second is 100 by 200, so cleaning has one thing to
    // remove and one to keep.
    blacken(specks, 100, 100, 101, 101);
    blacken(specks, 200, 50, 300, 250);
    PageDocument pages = documentOf({inkedPage(1), whitePage(1700, 2200), colour, specks});
    turnPages(pages, {1}, 1);
    EXPECT_EQ(pages.Page(1).Width(), 2200);
    EXPECT_EQ(pages.Page(1).Height(), 1700);
    EXPECT_EQ(pages.Page(0).Width(), kA4Width);

    // A lone speck goes from the bilevel page; the colour page is left as it is.
    const CleanOutcome outcome = cleanPages(pages, {2, 3});
    EXPECT_EQ(outcome.cleaned, 1);
    // The pages passed over are named by their position in the document, 2, not by their place in
    // the list that was passed in.
    EXPECT_EQ(outcome.notBilevel, (std::vector<int>{2}));
    EXPECT_TRUE(pages.Page(2).Untouched());
    EXPECT_TRUE(samePixels(*pages.Pixels(2), colour));
    EXPECT_TRUE(pages.Pixels(3)->GetBit(100, 100));
    EXPECT_FALSE(pages.Pixels(3)->GetBit(250, 150));

    PageDocument empty;
    // Page 0 does not exist in an empty document: the turn reports 0 pages and leaves no step
    // behind.
    EXPECT_EQ(turnPages(empty, {0}, 1), 0);
    EXPECT_EQ(cleanPages(empty, {0}).cleaned, 0);
    EXPECT_FALSE(empty.CanUndo());
}

TEST(TurnPages, AQuarterTurnExchangesTheResolutions) {
    // A fine fax page: 204 dpi across, 98 dpi down, 8.5 x 11.2 inches.
    formats::TIOParamsVals fax = scanParams(whitePage(1728, 1100));
    fax.DpiX = 204;
    fax.DpiY = 98;
    PageDocument pages;
    pages.Reset({imagePage(whitePage(1728, 1100), fax)});
    for (const int turns : {1, 3}) {
        SCOPED_TRACE(turns);
        turnPages(pages, {0}, turns);
        const formats::TIOParamsVals turned = pages.Page(0).Params();
        EXPECT_EQ(turned.DpiX, 98);
        EXPECT_EQ(turned.DpiY, 204);
        EXPECT_EQ(turned.Width, 1100);
        EXPECT_EQ(turned.Height, 1728);
        // Puts the page back to 204 by 98 for the next round. Without it the turns of 1 and 3
        // would add up to a full circle and the second round would find the resolutions not
        // exchanged.
        pages.Undo();
    }
    // A half turn leaves rows as rows, so the two resolutions stay where they were.
    turnPages(pages, {0}, 2);
    EXPECT_EQ(pages.Page(0).Params().DpiX, 204);
    EXPECT_EQ(pages.Page(0).Params().DpiY, 98);
}

}  // namespace
}  // namespace pagimo::tools
