#include <gtest/gtest.h>

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "formats/pixel_convert.h"
#include "tests/support/blank_pages.h"
#include "tests/tools/pages.h"
#include "tools/core/coverage.h"

namespace pagimo::tools {
namespace {

using namespace test;

constexpr const PageSize& kA4 = kPageSizes[1];

struct Case {
    Content content;
    const Paper* paper;
};

// The pages of every size: bilevel pages on white paper, grey pages also on grey paper,
// colour pages also on grey and yellow paper.
std::vector<Case> casesFor(TIEPixelFormat format) {
    std::vector<Case> cases;
    for (const Content c :
         {Content::White, Content::PageNumber, Content::Word, Content::Notes, Content::Signature, Content::Line,
          Content::Text, Content::Dust, Content::DarkEdge, Content::TopShadow, Content::FineNoise})
        cases.push_back({c, &kWhitePaper});
    if (format == TIEPixelFormat::ie1g) return cases;
    cases.push_back({Content::WideEdge, &kWhitePaper});
    std::vector<const Paper*> papers = {&kGreyPaper};
    if (format == TIEPixelFormat::ie24RGB) papers.push_back(&kColourPaper);
    for (const Paper* paper : papers)
        for (const Content c : {Content::White, Content::Word, Content::TopShadow}) cases.push_back({c, paper});
    return cases;
}

class BlankTable : public ::testing::TestWithParam<PageSize> {};

TEST_P(BlankTable, NoPageWithContentIsBlankAndEveryBlankPageIs) {
    const PageSize& size = GetParam();
    // The table printed on failure or on request, beside today's figure of the page.
    const bool print = std::getenv("PAGIMO_BLANK_TABLE") != nullptr;
    std::string table = "size        format   paper   page            coverage threshold blank   today\n";
    unsigned seed = static_cast<unsigned>(size.dpi + size.width);
    for (const TIEPixelFormat format : {TIEPixelFormat::ie1g, TIEPixelFormat::ie8g, TIEPixelFormat::ie24RGB})
        for (const Case& c : casesFor(format)) {
            const TIEBitmap page = scannedPage(c.content, *c.paper, format, size, seed++);
            ASSERT_FALSE(page.Empty());
            const BlankReading r = readBlank(page, paramsFor(size));
            char line[160];
            std::snprintf(line, sizeof line, "%-11s %-8s %-7s %-15s %8d %9d %-5s %7s\n", size.name,
                          nameOf(format), c.paper->name, nameOf(c.content), r.coverage, r.threshold,
                          r.blank ? "yes" : "no", print ? std::to_string(inkCoverage(page)).c_str() : "");
            table += line;
            EXPECT_EQ(r.blank, !holdsContent(c.content)) << line;
            if (r.blank) {
                EXPECT_LT(r.coverage, r.threshold) << line;
            }
        }
    if (HasFailure() || print) std::fputs(table.c_str(), stdout);
}

INSTANTIATE_TEST_SUITE_P(Sizes, BlankTable, ::testing::ValuesIn(kPageSizes), [](const auto& param) {
    std::string name;
    for (const char ch : std::string(param.param.name))
        name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    return name;
});

TEST(BlankReading, AnA4PageAt300DpiReadsAsToday) {
    // Today's pages: the figure is inkCoverage's, the threshold 2000, and only a page
    // whose figure is below it (and that holds no writing) is blank.
    struct Page {
        const char* name;
        TIEBitmap bitmap;
        bool blank;
    };
    std::vector<Page> pages;
    pages.push_back({"white", whitePage(), true});
    pages.push_back({"one pixel", whitePage(), true});
    blacken(pages.back().bitmap, 800, 1000, 801, 1001);
    for (const auto& [inked, blank] : {std::pair{2150, true}, std::pair{2200, false}}) {
        pages.push_back({"inked bytes", whitePage(), blank});
        inkBytes(pages.back().bitmap, inked);
    }
    pages.push_back({"margins", whitePage(), true});
    for (const auto& [x0, y0, x1, y1] :
         {std::array{0, 0, kA4Width, 60}, std::array{0, kA4Height - 119, kA4Width, kA4Height},
          std::array{0, 0, 120, kA4Height}, std::array{kA4Width - 232, 0, kA4Width, kA4Height}})
        blacken(pages.back().bitmap, x0, y0, x1, y1);
    pages.push_back({"two rows across", whitePage(), false});
    blacken(pages.back().bitmap, 0, 61, kA4Width, 63);
    for (const int x : {200, 1240, 2200}) {
        pages.push_back({"bar", whitePage(), false});
        blacken(pages.back().bitmap, x, 500, x + 40, 3000);
    }
    pages.push_back({"rendered height", whitePage(kA4Width, 3507), true});
    for (const Page& page : pages) {
        const BlankReading r = readBlank(page.bitmap, paramsFor(kA4));
        EXPECT_EQ(r.coverage, inkCoverage(page.bitmap)) << page.name;
        EXPECT_EQ(r.threshold, kBlankThreshold) << page.name;
        EXPECT_EQ(r.blank, page.blank) << page.name << " " << r.coverage;
    }
    // Figures of today's edge cases.
    EXPECT_EQ(readBlank(pages[2].bitmap, paramsFor(kA4)).coverage, 1999);
    EXPECT_EQ(readBlank(pages[3].bitmap, paramsFor(kA4)).coverage, 2046);
}

TEST(BlankReading, TheFigureAndTheThresholdMeanTheSameOnEveryPage) {
    // The threshold stands for the same amount of ink (within 3 %: the pages' shapes
    // differ); the figure of the same page scanned at another resolution stays within a
    // tenth of its figure at 300 dpi.
    const struct {
        int width, height, dpiX, dpiY, threshold;
    } pages[] = {
        {1654, 2339, 200, 200, 2000}, {4960, 7016, 600, 600, 2000},  // A4
        {3508, 4961, 300, 300, 1000},                                // A3
        {1728, 1143, 204, 98, 2000},                                 // A4 fax page
        {1748, 2480, 300, 300, 2074},                                // A5, read as Letter
        {496, 351, 300, 300, 2078},   {496, 351, 72, 72, 2078},      // small, whatever the resolution
    };
    for (const auto& p : pages) {
        formats::TIOParamsVals params;
        params.DpiX = p.dpiX, params.DpiY = p.dpiY;
        EXPECT_NEAR(readBlank(whitePage(p.width, p.height), params).threshold, p.threshold,
                    p.threshold * 3 / 100)
            << p.width << " x " << p.height;
    }
    for (const Content c : {Content::Line, Content::Text}) {
        const int at300 =
            readBlank(scannedPage(c, kWhitePaper, TIEPixelFormat::ie1g, kA4, 5), paramsFor(kA4)).coverage;
        for (const PageSize& size : {kPageSizes[0], kPageSizes[2]}) {
            const int figure =
                readBlank(scannedPage(c, kWhitePaper, TIEPixelFormat::ie1g, size, 5), paramsFor(size)).coverage;
            EXPECT_NEAR(figure, at300, at300 / 10) << nameOf(c) << " " << size.name;
        }
    }
}

TEST(BlankReading, ALargerThresholdRemovesMorePagesAndNoneRemovesContent) {
    std::vector<TIEBitmap> pages;
    for (const Content c : {Content::White, Content::PageNumber, Content::Word, Content::Dust, Content::Line})
        pages.push_back(scannedPage(c, kWhitePaper, TIEPixelFormat::ie1g, kA4, 9));
    pages.push_back(whitePage());
    inkBytes(pages.back(), 2200);
    std::vector<bool> before(pages.size(), false);
    for (const int threshold : {INT_MIN, -1, 0, 1, 500, 2000, 5000, 1000000, INT_MAX}) {
        for (std::size_t i = 0; i < pages.size(); ++i) {
            const BlankReading r = readBlank(pages[i], paramsFor(kA4), threshold);
            EXPECT_EQ(r.threshold, threshold);
            if (threshold <= 0) {
                EXPECT_FALSE(r.blank);
            }
            if (before[i]) {
                EXPECT_TRUE(r.blank) << i << " at " << threshold;
            }
            before[i] = r.blank;
        }
    }
    EXPECT_EQ(before, (std::vector<bool>{true, true, false, true, false, true}));
}

// A bilevel A4 page at 300 dpi holding the given marks at the given places.
TIEBitmap pageWith(const std::vector<std::tuple<std::string, int, int>>& marks) {
    InkPlane plane = blankPlane(kA4);
    for (const auto& [name, x, y] : marks) place(plane, mark(name, kA4.reduction), x, y);
    return scanned(plane, kWhitePaper, TIEPixelFormat::ie1g, 3);
}

TEST(BlankReading, OnlyAPageNumberInTheTopOrBottomTwelfthIsNoWriting) {
    // The twelfth is 292 rows of the 3508; a page number fits in 310 pixels by 146 rows.
    const struct {
        const char* name;
        std::vector<std::tuple<std::string, int, int>> marks;
        bool blank;
    } pages[] = {
        {"number at the foot", {{"folio", 1180, 3350}}, true},
        {"number at the head, right", {{"folio", 2100, 120}}, true},
        {"numbers at head and foot", {{"folio", 300, 150}, {"folio", 1180, 3350}}, true},
        {"number in the middle", {{"folio", 1180, 1700}}, false},
        {"number across the twelfth's edge", {{"folio", 1180, 270}}, false},
        {"line in the foot", {{"line", 300, 3300}}, false},
        {"signature in the foot", {{"signature", 1200, 3250}}, false},
        {"two numbers side by side", {{"folio", 1000, 3350}, {"folio", 1300, 3350}}, false},
    };
    for (const auto& page : pages)
        EXPECT_EQ(readBlank(pageWith(page.marks), paramsFor(kA4)).blank, page.blank) << page.name;
}

TEST(BlankReading, LoneSmallMarksAreNoWritingButMarksSideBySideAre) {
    // At 300 dpi 1 mm is 11.8 pixels: specks fit in 1 mm, small marks in 2 mm, and a
    // small mark is writing only with another mark beside it (1 mm away at most).
    const struct {
        const char* name;
        std::vector<std::array<int, 3>> squares;  // x, y, side
        bool blank;
    } pages[] = {
        {"speck", {{1000, 1000, 11}}, true},
        {"lone small mark", {{1000, 1000, 20}}, true},
        {"small marks apart", {{1000, 1000, 20}, {1040, 1000, 20}}, true},
        {"small marks side by side", {{1000, 1000, 20}, {1030, 1005, 20}}, false},
        {"small mark beside a speck", {{1000, 1000, 20}, {1030, 1005, 6}}, true},
        {"mark of 2.5 mm", {{1000, 1000, 30}}, false},
    };
    for (const auto& page : pages) {
        TIEBitmap bitmap = whitePage();
        for (const auto& [x, y, side] : page.squares) blacken(bitmap, x, y, x + side, y + side);
        EXPECT_EQ(readBlank(bitmap, paramsFor(kA4)).blank, page.blank) << page.name;
    }
}

TEST(BlankReading, DarkBandsAlongTheEdgesAreNotCounted) {
    const int mm = 12;  // pixels, near enough, at 300 dpi
    const struct {
        const char* name;
        std::array<int, 4> band;  // x0, y0, x1, y1
        bool blank;
    } pages[] = {
        {"25 mm at the left", {0, 0, 25 * mm, kA4Height}, true},
        {"25 mm at the right", {kA4Width - 25 * mm, 0, kA4Width, kA4Height}, true},
        {"20 mm at the top", {0, 0, kA4Width, 20 * mm}, true},
        {"20 mm at the foot", {0, kA4Height - 20 * mm, kA4Width, kA4Height}, true},
        {"half the page", {0, 0, kA4Width / 2, kA4Height}, false},
        {"a band 1 mm in from the border", {mm, 0, 20 * mm, kA4Height}, false},
    };
    for (const auto& page : pages) {
        TIEBitmap bitmap = whitePage();
        blacken(bitmap, page.band[0], page.band[1], page.band[2], page.band[3]);
        const BlankReading r = readBlank(bitmap, paramsFor(kA4));
        EXPECT_EQ(r.blank, page.blank) << page.name << " " << r.coverage;
    }
    // Writing 2 mm from a band is still writing.
    TIEBitmap signed_ = pageWith({{"word", 27 * mm, 1500}});
    blacken(signed_, 0, 0, 25 * mm, kA4Height);
    EXPECT_FALSE(readBlank(signed_, paramsFor(kA4)).blank);
}

TEST(BlankReading, PaperIsJudgedByItsOwnTone) {
    const auto uniform = [](int level, int noise) {
        InkPlane plane = blankPlane(kPageSizes[0]);
        plane.noise = noise;
        return scanned(plane, Paper{"", {level, level, level}}, TIEPixelFormat::ie8g, 4);
    };
    // Paper of any light tone, even a noisy one, is blank; a page with no paper lighter
    // than 96 is judged against white and kept.
    for (const int level : {250, 200, 140, 100})
        EXPECT_TRUE(readBlank(uniform(level, 3), paramsFor(kPageSizes[0])).blank) << level;
    EXPECT_TRUE(readBlank(uniform(180, 20), paramsFor(kPageSizes[0])).blank);
    for (const int level : {80, 30})
        EXPECT_FALSE(readBlank(uniform(level, 3), paramsFor(kPageSizes[0])).blank) << level;
    // Isolated specks do not count: 8000 single dark pixels on grey paper.
    InkPlane specks = blankPlane(kA4);
    std::mt19937 rng(5);
    for (int i = 0; i < 8000; ++i)
        specks.add(static_cast<int>(rng() % 2480), static_cast<int>(rng() % 3508), 255);
    const BlankReading speckled = readBlank(scanned(specks, kGreyPaper, TIEPixelFormat::ie8g, 4),
                                            paramsFor(kA4));
    EXPECT_EQ(speckled.coverage, 0);
    EXPECT_TRUE(speckled.blank);
    // A word in pale ink (116 levels below the paper) on grey paper is writing.
    InkPlane plane = blankPlane(kA4);
    place(plane, mark("word", kA4.reduction), 400, 500);
    plane.ink = {80, 80, 80};
    EXPECT_FALSE(readBlank(scanned(plane, kGreyPaper, TIEPixelFormat::ie24RGB, 4), paramsFor(kA4)).blank);
}

TEST(BlankReading, EveryPixelFormatIsRead) {
    const TIEBitmap word = scannedPage(Content::Word, kWhitePaper, TIEPixelFormat::ie24RGB, kPageSizes[3], 2);
    const TIEBitmap blank = scannedPage(Content::Dust, kWhitePaper, TIEPixelFormat::ie24RGB, kPageSizes[3], 2);
    for (const TIEPixelFormat f :
         {TIEPixelFormat::ie8p, TIEPixelFormat::ie16g, TIEPixelFormat::ie32f, TIEPixelFormat::ieCMYK,
          TIEPixelFormat::ieRGB48, TIEPixelFormat::ieCIELab, TIEPixelFormat::ie32RGB}) {
        const TIEBitmap w = formats::ConvertedCopy(word, f), b = formats::ConvertedCopy(blank, f);
        ASSERT_FALSE(w.Empty() || b.Empty()) << static_cast<int>(f);
        EXPECT_FALSE(readBlank(w, paramsFor(kPageSizes[3])).blank) << static_cast<int>(f);
        EXPECT_TRUE(readBlank(b, paramsFor(kPageSizes[3])).blank) << static_cast<int>(f);
    }
}

TEST(BlankReading, OddPagesAndParametersAreReadWithoutFailing) {
    EXPECT_TRUE(readBlank(TIEBitmap(), formats::TIOParamsVals()).blank);
    // Ink in every other pixel (a halftone) on a grey page: millions of runs, not blank.
    TIEBitmap halftone = whitePage(kA4Width, kA4Height, TIEPixelFormat::ie8g);
    for (int y = 0; y < kA4Height; ++y)
        for (int x = y % 2; x < kA4Width; x += 2) halftone.Row(y)[x] = 0;
    EXPECT_FALSE(readBlank(halftone, paramsFor(kA4)).blank);
    const struct {
        int width, height, dpiX, dpiY;
    } pages[] = {{1, 1, 300, 300},     {8, 43, 300, 300},       {20000, 3, 300, 300},
                 {3, 20000, 300, 300}, {2480, 3508, 0, 0},      {2480, 3508, -5, 300},
                 {2480, 3508, 1, 1},   {2480, 3508, 1, 100000}, {2480, 3508, 100000, 100000}};
    for (const auto& p : pages) {
        formats::TIOParamsVals params;
        params.DpiX = p.dpiX, params.DpiY = p.dpiY;
        for (const TIEPixelFormat f : {TIEPixelFormat::ie1g, TIEPixelFormat::ie8g, TIEPixelFormat::ie24RGB}) {
            TIEBitmap page = whitePage(p.width, p.height, f);
            EXPECT_TRUE(readBlank(page, params).blank)
                << p.width << " x " << p.height << " at " << p.dpiX << " x " << p.dpiY;
            // A black page is never blank, unless too thin to have a window at all.
            blacken(page, 0, 0, p.width, p.height);
            const BlankReading r = readBlank(page, params);
            if (p.width > 3 && p.height > 3) {
                EXPECT_FALSE(r.blank) << p.width << " x " << p.height << " at " << p.dpiX;
            }
        }
    }
}

}  // namespace
}  // namespace pagimo::tools
