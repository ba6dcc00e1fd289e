// What the page tools say about pages, case by case.
#include "tools/core/page_words.h"

#include <gtest/gtest.h>

namespace pagimo::tools {
namespace {

// Pages are passed as positions from 0 and named from 1. Consecutive pages shorten to a range,
// though two are still joined by "and". Scattered pages are listed up to five, as in 1, 3, 5, 7
// and 9; with six only their number is told.
TEST(PageWords, PagesAreNamedAsTheUserCountsThem) {
    const struct {
        std::vector<int> pages;
        const char* named;
        const char* selected;
    } cases[] = {
        {{}, "", "No Page Selected"},
        {{7}, "page 8", "Page 8 Selected"},
        {{2, 3}, "pages 3 and 4", "Pages 3 and 4 Selected"},
        {{2, 3, 7}, "pages 3, 4 and 8", "Pages 3, 4 and 8 Selected"},
        {{2, 3, 4, 5, 6}, "pages 3 to 7", "Pages 3 to 7 Selected"},
        {{0, 2, 4, 6, 8}, "pages 1, 3, 5, 7 and 9", "Pages 1, 3, 5, 7 and 9 Selected"},
        {{0, 2, 4, 6, 8, 10}, "6 pages", "6 Pages Selected"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(pagesText(c.pages), c.named);
        // An empty selection has no current page, written as -1.
        EXPECT_EQ(selectionText({c.pages, c.pages.empty() ? -1 : c.pages.front()}), c.selected);
    }
    EXPECT_EQ(deleteQuestion({7}), "Delete page 8?");
    EXPECT_EQ(deleteQuestion({2, 3, 7}), "Delete pages 3, 4 and 8?");
    EXPECT_EQ(pageCountText(1), "1 Page");
    EXPECT_EQ(pageCountText(0), "0 Pages");
    EXPECT_EQ(pageCountText(18), "18 Pages");
    // This takes a number of pages, not positions, so 18 stays 18 while the position 7 above
    // became page 8.
    EXPECT_EQ(discardQuestion(18), "Discard the changes to 18 pages?");
    EXPECT_EQ(discardQuestion(1), "Discard the changes to 1 page?");
}

// Another language's phrases put the numbers and names where they say, each mark as often
// as it stands.
TEST(PageWords, AnotherLanguagesPhrasesTakeTheNumbersWhereTheySay) {
    PageWords words;
    words.onePage = "Seite %1";
    words.pageRun = "Seiten %1 bis %2";
    words.pageList = "Seiten %1 und %2";
    words.listSeparator = "; ";
    words.selected = "%1 ausgewählt";
    words.deleteQuestion = "%1 löschen?";
    words.pageCount = "%1 Seiten";
    words.discardPages = "%1 %1 %2?";
    EXPECT_EQ(selectionText({{7}, 7}, words), "Seite 8 ausgewählt");
    EXPECT_EQ(selectionText({{2, 3, 4}, 2}, words), "Seiten 3 bis 5 ausgewählt");
    // The separator joins all but the last page, "3; 4", which fills %1 of the list phrase with 8
    // as %2. The finished list then fills %1 of the question.
    EXPECT_EQ(deleteQuestion({2, 3, 7}, words), "Seiten 3; 4 und 8 löschen?");
    EXPECT_EQ(pageCountText(18, words), "18 Seiten");
    // Both %1 marks become 18, and %2, for which this phrase has no value, becomes empty.
    EXPECT_EQ(discardQuestion(18, words), "18 18 ?");
}

}  // namespace
}  // namespace pagimo::tools
