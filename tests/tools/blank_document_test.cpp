// Blank-page removal on a scanned-looking document of rendered text with blank pages
// among the text, through the page tools window, and the result read back by tiffinfo.
#include <random>

#include "tests/ocr/bitmap_art.h"
#include "tests/support/scanned_document.h"
#include "tests/tools/pages.h"
#include "tests/tools/plix_fixture.h"
#include "tools/core/coverage.h"

namespace pagimo::plix::testing {
namespace {

using namespace tools::test;

TEST_F(PlixTest, RemoveBlankPagesFromAScannedDocumentKeepsEveryTextPage) {
    std::mt19937 rng(7);
    std::vector<TIEBitmap> document;
    std::vector<TIEBitmap> text;
    // Blank pages after text pages 0, 4, 9, 10 and 19: one at the end, two in a row.
    const std::vector<int> blankAfter = {0, 4, 9, 10, 19};
    int blankKind = 0;
    for (int i = 0; i < 20; ++i) {
        text.push_back(scannedTextPage(textPage(i), i, rng));
        document.push_back(text.back());
        for (const int after : blankAfter)
            if (after == i) document.push_back(blankPage(blankKind++, rng));
    }
    ASSERT_EQ(document.size(), 25u);
    for (const TIEBitmap& page : document) {
        const bool blank = std::find(text.begin(), text.end(), page) == text.end();
        const int coverage = tools::inkCoverage(page);
        // The sparsest text page is well above the threshold; the dustiest blank page
        // (1200 specks) is below it.
        if (blank) EXPECT_LT(coverage, tools::kBlankThreshold);
        else EXPECT_GT(coverage, 2 * tools::kBlankThreshold);
    }
    writeDocument(m_document.string(), document);
    start(m_document.string());
    ASSERT_EQ(m_form->Mview()->ImageCount(), 25);
    click("Button8");
    EXPECT_EQ(m_messages, (std::vector<QString>{"Removed 5 Page(s)"}));
    ASSERT_EQ(m_form->Mview()->ImageCount(), 20);
    for (int i = 0; i < 20; ++i)
        EXPECT_TRUE(ocr::test::samePixels(pageBitmap(i), text[static_cast<std::size_t>(i)])) << i;
    click("BitBtn1");
    const std::vector<TiffinfoPage> written = tiffinfoPages(m_document);
    ASSERT_EQ(written.size(), 20u);
    for (const TiffinfoPage& page : written) EXPECT_EQ(page.compression, "CCITT Group 4");
}

}  // namespace
}  // namespace pagimo::plix::testing
