// Saves that read a document page by page: the same files as the page-list saves, with
// only a few pages held at a time.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>

#include "app/core/document_io.h"
#include "app/core/page_feed.h"
#include "app/core/save_scan.h"
#include "formats/pixel_convert.h"
#include "tests/formats/pdf_oracle.h"

namespace pagimo::app {
namespace {

namespace fs = std::filesystem;
using formats::TIEBitmap;
using formats::TIEPixelFormat;
using formats::TIOParamsVals;

// Gives each test its own scratch directory, named from the process id and the test name, so tests
// running at the same time in other processes don't touch each other's files.
class PageFeedTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = fs::temp_directory_path() /
                ("pagimo_feed_" + std::to_string(::getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A directory of this name can be left from a run that ended before TearDown, if the
        // process id comes round again; clearing it keeps old output out of the comparisons.
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    std::string Path(const std::string& name) const { return (m_dir / name).string(); }
    static std::string Contents(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // A PDF's bytes without its creation time.
    static std::string Undated(const std::string& path) {
        // The two saves that are compared can fall in different seconds, so the 14 digits after
        // "D:" are cut out while every other byte still counts.
        return std::regex_replace(Contents(path), std::regex("D:\\d{14}"), "D:");
    }

    fs::path m_dir;
};

TIEBitmap GreyPage(int width, int height) {
    TIEBitmap page;
    EXPECT_TRUE(page.Allocate(width, height, TIEPixelFormat::ie8g));
    for (int y = 0; y < height; ++y) {
        // The slopes in x and y make neighbouring pixels and rows differ, and the value wraps at
        // 256: x = 60 in row 0 gives 300 % 256 = 44.
        for (int x = 0; x < width; ++x) page.Row(y)[x] = static_cast<std::uint8_t>((x * 5 + y * 3) % 256);
    }
    return page;
}

// A document of colour (LZW), bilevel (Group 4) and grey (PackBits) pages of several sizes.
std::string MakeDocument(const std::string& path) {
    PageList pages;
    // Pages 0, 3 and 6 are colour, 1 and 4 bilevel, 2 and 5 grey, so the page format changes at
    // each step and state carried over from the page before would show.
    for (int i = 0; i < 7; ++i) {
        TIOParamsVals params;
        TIEBitmap bitmap;
        if (i % 3 == 0) {
            bitmap = testing::MakeColourPage(120 + 9 * i, 90 + i);
            params.TIFFCompression = 5;
        } else if (i % 3 == 1) {
            bitmap = testing::MakeBilevelPage(300 + 11 * i, 200 + i, static_cast<unsigned>(i));
            params.BitsPerSample = 1;
            params.SamplesPerPixel = 1;
            params.TIFFCompression = 4;
        } else {
            bitmap = GreyPage(80 + i, 60);
            params.SamplesPerPixel = 1;
            params.TIFFCompression = 8;
        }
        // Each page has its own resolution, 100 to 106, so pages that swap parameters give
        // different bytes even where the pixels agree.
        params.DpiX = params.DpiY = 100 + i;
        pages.InsertImage(std::move(bitmap), std::move(params));
    }
    SaveTiffDocument(pages, path);
    return path;
}

TEST_F(PageFeedTest, StreamedSavesEqualThePageListSaves) {
    const std::string input = MakeDocument(Path("in.tif"));
    const struct {
        const char* name;
        bool pdf;
        // The prepare functions are overloaded; the two pointer types pick the list-and-index form
        // here and the single-page form below, so one name in the table fills both fields.
        void (*prepareList)(PageList&, int);
        void (*preparePage)(Page&);
    } cases[] = {
        {"tiff as read", false, nullptr, nullptr},
        {"tiff as scanned", false, PrepareScannedTiffPage, PrepareScannedTiffPage},
        {"pdf", true, PreparePdfPage, PreparePdfPage},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string suffix = c.pdf ? ".pdf" : ".tif";
        PageList list;
        LoadDocument(list, input);
        ASSERT_EQ(list.ImageCount(), 7);
        // A null prepareList ends the loop before its first pass, which leaves the pages as they
        // were read.
        for (int i = 0; c.prepareList && i < list.ImageCount(); ++i) c.prepareList(list, i);
        const std::string whole = Path(std::string("whole") + suffix);
        c.pdf ? SavePdfDocument(list, whole) : SaveTiffDocument(list, whole);

        DocumentPages document(input);
        // Preparation happens inside the feed, page by page, where the list save above prepared
        // all the pages beforehand.
        ReadingFeed pages(document, [&](int, Page& page) {
            if (c.preparePage) c.preparePage(page);
        });
        const std::string streamed = Path(std::string("streamed") + suffix);
        c.pdf ? SavePdfPages(pages.feed(), streamed) : SaveTiffPages(pages.feed(), streamed);

        if (c.pdf) {
            EXPECT_EQ(Undated(streamed), Undated(whole));
            EXPECT_EQ(testing::QpdfProblems(streamed), "");
            EXPECT_EQ(testing::PdfPageSizes(streamed).size(), 7u);
        } else {
            // The TIFF files are compared whole, with nothing cut out; tiffcmp then has libtiff
            // read both files as an independent check.
            EXPECT_EQ(Contents(streamed), Contents(whole));
            EXPECT_TRUE(testing::RunTool("tiffcmp " + testing::ShellQuote(streamed) + " " +
                                         testing::ShellQuote(whole)).status == 0);
        }
    }
}

// A feed of one page over and over, stored as Group 4, counting the pixel bytes taken and
// not yet released.
class CountingFeed {
public:
    CountingFeed(int count, TIEBitmap page) : m_count(count), m_page(std::move(page)) {}
    // Both lambdas hold this object's address, so it must stay alive and in place for as long as
    // the returned feed is used.
    PageFeed feed() {
        return {m_count,
                [this](int) {
                    // The feed hands out pointers into this queue. A deque keeps its other
                    // elements in place on push_back and pop_front, so pages still held stay
                    // valid; a vector would move them.
                    m_held.push_back({m_page, {}});
                    m_held.back().params.TIFFCompression = 4;
                    PreparePdfPage(m_held.back());
                    m_bytes += m_page.Pixels().size();
                    m_peak = std::max(m_peak, m_bytes);
                    return PageRef{&m_held.back().bitmap, &m_held.back().params};
                },
                [this](int) {
                    // The index is ignored and the oldest page goes, so the count is right only
                    // when pages are released in the order they were taken.
                    m_bytes -= m_held.front().bitmap.Pixels().size();
                    m_held.pop_front();
                }};
    }
    std::size_t peak() const { return m_peak; }
    std::size_t document() const { return m_page.Pixels().size() * static_cast<std::size_t>(m_count); }

private:
    int m_count;
    TIEBitmap m_page;
    std::deque<Page> m_held;
    std::size_t m_bytes = 0;
    std::size_t m_peak = 0;
};

TEST_F(PageFeedTest, SavesHoldAFewPagesWhateverThePageCount) {
    // Blank 16384 x 16384 fax pages: 32 MB each decoded, a few bytes each encoded.
    TIEBitmap blank;
    ASSERT_TRUE(blank.Allocate(16384, 16384, TIEPixelFormat::ie1g));
    std::fill(blank.Pixels().begin(), blank.Pixels().end(), std::uint8_t{0xFF});
    // 16384 / 8 = 2048 bytes a row, times 16384 rows, is 33,554,432 bytes.
    const std::size_t page = blank.Pixels().size();
    for (const bool pdf : {false, true}) {
        SCOPED_TRACE(pdf ? "pdf" : "tiff");
        CountingFeed pages(12, blank);
        const std::string path = Path(pdf ? "blank.pdf" : "blank.tif");
        pdf ? SavePdfPages(pages.feed(), path) : SaveTiffPages(pages.feed(), path);
        if (pdf) {
            EXPECT_EQ(testing::PdfPageSizes(path).size(), 12u);
            // Pages encoded ahead may be held together, but no more than four: 128 MB of the 384
            // MB that twelve pages take.
            EXPECT_LE(pages.peak(), 4 * page) << "of " << pages.document();
        } else {
            EXPECT_EQ(DocumentPages(path).PageCount(), 12);
            // Equality means that each TIFF page is released before the next is taken; two held at
            // once would double the peak.
            EXPECT_EQ(pages.peak(), page);
        }
    }
}

}  // namespace
}  // namespace pagimo::app
