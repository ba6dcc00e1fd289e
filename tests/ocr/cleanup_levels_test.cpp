// The clean-up levels' filters and the sizes they go by.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ocr/ocr_run.h"
#include "tests/ocr/bitmap_art.h"

namespace pagimo::ocr {
namespace {

// At 300 dpi and above each level runs the filters it always ran.
TEST(CleanupStep, SameFiltersAsEverFromThreeHundredDpi) {
    const formats::TIEBitmap page = test::randomBilevel(203, 151, 35, 17);
    for (const int dpi : {300, 600})
        for (int level = 1; level <= 3; ++level) {
            SCOPED_TRACE(testing::Message() << dpi << " dpi, level " << level);
            formats::TIEBitmap expected = page;
            TImageEnProc reference(&expected);
            if (level == 3) reference.RemoveNoise(1, false);
            for (int i = 0; i < level; ++i) reference.RemoveIsolatedPixels(0, level);
            formats::TIEBitmap cleaned = page;
            cleanupCopy(cleaned, level, dpi);
            EXPECT_EQ(cleaned, expected);
        }
}

// Level 3 at 150 dpi keeps the one-pixel strokes of small print that it takes for specks
// at 300 dpi; level 4 removes specks as large as 3 x 4 at 300 dpi and a quarter of that
// at 150 dpi (a corner of three pixels, which level 2 leaves), and never a full stop.
TEST(CleanupStep, SizesFollowTheResolution) {
    struct Case {
        const char* name;
        int level, dpi;
        std::vector<std::string> in, out;
    };
    const std::vector<std::string> stroke = {"..........", ".########.", ".........."};
    const std::vector<std::string> specks = {"............", ".###...##...", ".###...#....", ".###........",
                                             "............"};
    const std::vector<std::string> stop = {"........", ".#####..", ".#####..", ".#####..",
                                           ".#####..", ".#####..", "........"};
    const std::vector<std::string> white3 = {"..........", "..........", ".........."};
    const Case cases[] = {
        {"stroke, level 3, 300 dpi", 3, 300, stroke, white3},
        {"stroke, level 3, 150 dpi", 3, 150, stroke, {"..........", "...####...", ".........."}},
        {"specks, level 4, 300 dpi",
         4,
         300,
         specks,
         {"............", "............", "............", "............", "............"}},
        {"specks, level 4, 150 dpi",
         4,
         150,
         specks,
         {"............", ".###........", ".###........", ".###........", "............"}},
        {"full stop, level 4, 300 dpi", 4, 300, stop, stop},
        {"no resolution counts as 300",
         4,
         0,
         specks,
         {"............", "............", "............", "............", "............"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        formats::TIEBitmap page = test::bilevelFromArt(c.in);
        cleanupCopy(page, c.level, c.dpi);
        EXPECT_EQ(test::artFromBilevel(page), c.out);
    }
}

TEST(CleanupStep, ResolutionIsTheFinerOfTheTwo) {
    formats::TIOParamsVals params;
    EXPECT_EQ(cleanupResolution(params), 300);
    params.DpiX = 204;
    params.DpiY = 98;
    EXPECT_EQ(cleanupResolution(params), 98);
    params.DpiY = 0;
    EXPECT_EQ(cleanupResolution(params), 204);
}

}  // namespace
}  // namespace pagimo::ocr
