/*
 * Saves page lists and streamed page feeds as PDF and TIFF and checks what ends up on disk,
 * including after failures and aborts. Pages are made in memory or read back from TIFFs written
 * here, passed through one of the prepare functions, and saved. The result is then judged by
 * outside tools, by reading it back, or against the same document made another way. PDFs made
 * twice are compared through Undated, since their dates can differ. In the fax tests the order of
 * steps matters: a page keeps its stored strip just until its pixels are touched.
 */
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
#include "formats/fax_source.h"
#include "formats/pdf_writer.h"
#include "formats/pixel_convert.h"
#include "formats/tiff_fields.h"
#include "formats/tiff_reader.h"
#include "ocr/image_proc.h"
#include "platform/error.h"
#include "tests/support/pdf_oracle.h"
#include "tests/support/temp_folder.h"

namespace pagimo::app {
namespace {

namespace fs = std::filesystem;
using formats::TIEBitmap;
using formats::TIEPixelFormat;
using formats::TIOParamsVals;

class PdfSaveTest : public ::testing::Test {
protected:
    std::string Path(const std::string& name) const { return (m_dir / name).string(); }
    // Counts whatever is in the folder, so a temporary file left behind by a save shows up as one
    // entry too many.
    std::size_t Entries() const {
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(m_dir), {}));
    }
    static std::string Contents(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        // The empty braces become an end-of-stream iterator. A file that cannot be opened gives an
        // empty string, not an error.
        return {std::istreambuf_iterator<char>(in), {}};
    }

    pagimo::test::TempFolder m_temp{"pagimo_pdfsave"};
    // Initialised from m_temp, so it has to stay declared after it: members are built in order of
    // declaration.
    fs::path m_dir = m_temp.path();
};

// A PDF's bytes up to its information dictionary, which with the metadata after it
// carries the date and the names the file was given: the pages and their tree.
std::string Undated(const std::string& pdf) {
    std::smatch info;
    // With no information dictionary there is nothing to cut, and the whole text is compared.
    if (!std::regex_search(pdf, info, std::regex("/Info (\\d+) 0 R"))) return pdf;
    // For "/Info 12 0 R" the text is cut before "\n12 0 obj\n". The leading newline keeps object 2
    // from matching inside "12 0 obj". If the object is not found, substr gets npos and returns
    // the whole text.
    return pdf.substr(0, pdf.find("\n" + info[1].str() + " 0 obj\n"));
}

TIEBitmap GreyPage(int width, int height) {
    TIEBitmap page;
    EXPECT_TRUE(page.Allocate(width, height, TIEPixelFormat::ie8g));
    for (int y = 0; y < height; ++y) {
        // Levels climb by 7 along a row and wrap at 256, so row 0 holds 126 at x = 18 and 133 at x
        // = 19, which puts values on both sides of the threshold of 128.
        for (int x = 0; x < width; ++x) page.Row(y)[x] = static_cast<std::uint8_t>((x * 7 + y) % 256);
    }
    return page;
}

TEST_F(PdfSaveTest, EmptyListReplacesTheFileWithAnEmptyOne) {
    const std::string path = Path("doc.pdf");
    // The unnamed stream is closed at the end of this statement, so the old content is on disk
    // before the save starts.
    std::ofstream(path) << "old content";
    PageList pages;
    SavePdfDocument(pages, path);
    EXPECT_EQ(fs::file_size(path), 0u);
    EXPECT_EQ(Entries(), 1u);
}

TEST_F(PdfSaveTest, UncreatableTargetFailsWithTheUsersTextAndLeavesNothing) {
    std::ofstream(Path("plain-file")) << "x";
    PageList pages;
    pages.InsertImage(testing::MakeBilevelPage(40, 40), {});
    // One path has a parent that does not exist, the other a parent that is a regular file, so the
    // target cannot be created in either.
    for (const std::string& path : {Path("missing-folder/doc.pdf"), Path("plain-file/doc.pdf")}) {
        SCOPED_TRACE(path);
        try {
            SavePdfDocument(pages, path);
            ADD_FAILURE() << "no failure";
        } catch (const Error& e) {
            EXPECT_EQ(std::string(e.what()).rfind("Cannot create file \"" + path + "\". ", 0), 0u) << e.what();
        }
        // The single entry is plain-file itself; the failed save may add nothing beside it.
        EXPECT_EQ(Entries(), 1u);
    }
}

TEST_F(PdfSaveTest, PageThatCannotBeEncodedLeavesTheOldFileWhole) {
    const std::string path = Path("doc.pdf");
    std::ofstream(path) << "old content";
    PageList pages;
    pages.InsertImage(testing::MakeBilevelPage(40, 40), {});
    // The empty bitmap comes second on purpose: the failure then arises after a good page, when
    // the save already has something to write.
    pages.InsertImage(TIEBitmap{}, {});
    EXPECT_THROW(SavePdfDocument(pages, path), Error);
    EXPECT_EQ(Contents(path), "old content");
    EXPECT_EQ(Entries(), 1u);
}

TEST_F(PdfSaveTest, ProgressIsReportedPerPageAndAbortStopsEarly) {
    PageList pages;
    for (int i = 0; i < 4; ++i) pages.InsertImage(testing::MakeBilevelPage(24, 24), {});
    std::vector<int> reports;
    bool abort = false;
    formats::ProgressRecord progress;
    progress.abort = &abort;
    progress.onProgress = [&](int percent) {
        reports.push_back(percent);
        // The flag is set from inside the second report, at 25 percent. The page being reported is
        // still written and the file is finished, so two of the four pages are in it and no
        // exception is raised.
        if (reports.size() == 2) abort = true;
    };
    const std::string path = Path("doc.pdf");
    SavePdfDocument(pages, path, progress);
    EXPECT_EQ(reports, (std::vector<int>{0, 25}));
    EXPECT_EQ(testing::PdfPageSizes(path).size(), 2u);
}

TEST_F(PdfSaveTest, PagesEncodedAheadLandInPageOrder) {
    // More pages than are encoded ahead, of different sizes and codings, give the same
    // file as adding them one by one.
    PageList pages;
    // Pages 0, 3, 6, 9 and 12 are colour with compression 4 and the rest are bilevel with
    // compression 2. Sizes and paper boxes grow with i, so two pages swapped in the output would
    // change the bytes.
    for (int i = 0; i < 13; ++i) {
        TIOParamsVals params;
        params.PDFCompression = static_cast<std::uint8_t>(i % 3 == 0 ? 4 : 2);
        params.PDFPaperWidth = 50 + i;
        params.PDFPaperHeight = 70 + i;
        pages.InsertImage(i % 3 == 0 ? testing::MakeColourPage(40 + i, 30 + i)
                                     : testing::MakeBilevelPage(60 + 7 * i, 40 + i, static_cast<unsigned>(i)),
                          params);
    }
    // Copied before the save, so the expected file is built from the list as it was handed over.
    PageList copy = pages;
    const std::string path = Path("doc.pdf");
    SavePdfDocument(pages, path);

    // The reference goes through the writer directly, one page after the other in index order,
    // with nothing encoded ahead.
    auto doc = formats::BeginPdfDocument();
    for (int i = 0; i < copy.ImageCount(); ++i) {
        ASSERT_EQ(formats::AddPdfPage(*doc, copy.Bitmap(i), copy.Params(i)), formats::Status::Ok);
    }
    formats::MemoryStream expected;
    ASSERT_EQ(formats::EndPdfDocument(std::move(doc), expected, copy.Params(0), {}), formats::Status::Ok);
    EXPECT_EQ(Undated(Contents(path)), Undated(std::string(expected.bytes().begin(), expected.bytes().end())));
}

// A scanned document as "Save Scan" writes it: black-and-white pages as fax, a grey page
// thresholded, a colour page as JPEG quality 80, each page box its size at 300 dpi.
TEST_F(PdfSaveTest, SaveScanDocumentReadsBackPageByPage) {
    PageList pages;
    pages.InsertImage(testing::MakeBilevelPage(1700, 2200), {});
    pages.InsertImage(formats::ConvertedCopy(testing::MakeBilevelPage(300, 200, 2), TIEPixelFormat::ie24RGB),
                      {});
    pages.InsertImage(GreyPage(120, 90), {});
    pages.InsertImage(testing::MakeColourPage(320, 240), {});
    // PreparePdfPage replaces the bitmaps in the list, so the pages are copied first for the
    // threshold and JPEG comparisons below.
    const std::vector<TIEBitmap> originals = {pages.Bitmap(0), pages.Bitmap(1), pages.Bitmap(2),
                                              pages.Bitmap(3)};
    for (int i = 0; i < pages.ImageCount(); ++i) PreparePdfPage(pages, i);

    // Box sides are pixels * 72 / 300, rounded to whole points: 1700 gives 408, 120 gives 28.8 and
    // so 29, and 90 gives 21.6 and so 22. The second page is stored as colour but holds black and
    // white only, and so is expected as fax.
    const struct {
        int compression, paperWidth, paperHeight;
    } expected[] = {{2, 408, 528}, {2, 72, 48}, {2, 29, 22}, {4, 77, 58}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const TIOParamsVals& p = pages.Params(i);
        EXPECT_EQ(p.PDFCompression, expected[i].compression);
        EXPECT_EQ(p.PDFPaperWidth, expected[i].paperWidth);
        EXPECT_EQ(p.PDFPaperHeight, expected[i].paperHeight);
        const bool bilevel = expected[i].compression == 2;
        EXPECT_EQ(pages.Bitmap(i).PixelFormat(), bilevel ? TIEPixelFormat::ie1g : TIEPixelFormat::ie24RGB);
        if (!bilevel) {
            EXPECT_EQ(p.JPEGQuality, 80);
        }
    }
    // The grey page is thresholded at 128, not at its mean.
    for (int x = 0; x < 120; ++x) {
        // A set bit is the bright side: in row 0 the level 126 at x = 18 must come out clear and
        // 133 at x = 19 set.
        EXPECT_EQ(pages.Bitmap(2).GetBit(x, 0), originals[2].Row(0)[x] >= 128) << x;
    }

    const std::string path = Path("scan.pdf");
    SavePdfDocument(pages, path);
    EXPECT_EQ(testing::QpdfProblems(path), "");
    EXPECT_EQ(testing::RenderProblems(path, m_dir.string()), "");
    const auto sizes = testing::PdfPageSizes(path);
    // These counts are asserted and not just expected, because the loop below indexes both lists
    // up to 3.
    ASSERT_EQ(sizes.size(), 4u);
    const auto images = testing::PdfImages(path, m_dir.string());
    ASSERT_EQ(images.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(sizes[static_cast<std::size_t>(i)].width, expected[i].paperWidth);
        // Fax coding loses nothing, so those pages must match the prepared bitmaps exactly. JPEG
        // does lose detail, so the colour page is allowed a mean difference of 3 levels from its
        // original.
        if (i < 3) {
            EXPECT_EQ(testing::MaxSampleDifference(images[static_cast<std::size_t>(i)], pages.Bitmap(i)), 0);
        } else {
            EXPECT_LE(testing::MeanSampleDifference(images[3], originals[3]), 3.0);
        }
    }
    const std::string pdf = Contents(path);
    // Local time and its offset from UTC.
    EXPECT_TRUE(std::regex_search(pdf, std::regex("/CreationDate \\(D:\\d{14}(Z|[-+]\\d\\d'\\d\\d')\\)")));
}

TEST(SaveScanTest, TinyImagesStillGetAPageBox) {
    PageList pages;
    // At 300 dpi, 2 pixels are 0.48 points and 1 pixel is 0.24, which would both round to 0. A
    // page box needs an area, so each side is raised to 1.
    pages.InsertImage(testing::MakeBilevelPage(2, 1), {});
    PreparePdfPage(pages, 0);
    EXPECT_EQ(pages.Params(0).PDFPaperWidth, 1);
    EXPECT_EQ(pages.Params(0).PDFPaperHeight, 1);
}

// The neutral colour page with one pixel's red changed by one level.
TIEBitmap WithOneColouredPixel(TIEBitmap neutral) {
    // Rows hold blue, green, red, so 3 * 11 + 2 is the red of pixel 11. Flipping the lowest bit
    // moves the level by one without overflow, even at 0 or 255. The page is taken by value, so
    // the caller's neutral one stays neutral.
    neutral.Row(7)[3 * 11 + 2] = static_cast<std::uint8_t>(neutral.Row(7)[3 * 11 + 2] ^ 1);
    return neutral;
}

TEST(SaveScanTest, ScannedTiffPagesAreBilevelGroup4UnlessColoured) {
    TIEBitmap neutral = formats::ConvertedCopy(GreyPage(50, 20), TIEPixelFormat::ie24RGB);
    const TIEBitmap coloured = WithOneColouredPixel(neutral);
    const struct {
        const char* name;
        TIEBitmap bitmap;
        int compression;
        TIEPixelFormat format;
    } cases[] = {
        {"neutral colour page", neutral, 4, TIEPixelFormat::ie1g},
        {"one coloured pixel", coloured, 5, TIEPixelFormat::ie24RGB},
        {"grey page", GreyPage(50, 20), 4, TIEPixelFormat::ie1g},
        {"bilevel page", testing::MakeBilevelPage(50, 20), 4, TIEPixelFormat::ie1g},
    };
    // The first two cases differ by a single level in a single sample, which pins the rule: a page
    // counts as colour as soon as any pixel's samples differ, with no tolerance.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PageList pages;
        pages.InsertImage(c.bitmap, {});
        PrepareScannedTiffPage(pages, 0);
        EXPECT_EQ(pages.Params(0).TIFFCompression, c.compression);
        EXPECT_EQ(pages.Bitmap(0).PixelFormat(), c.format);
        const bool bilevel = c.format == TIEPixelFormat::ie1g;
        // Bits are counted per sample, so a 24-bit page is 8 bits by 3 samples.
        EXPECT_EQ(pages.Params(0).BitsPerSample, bilevel ? 1 : 8);
        EXPECT_EQ(pages.Params(0).SamplesPerPixel, bilevel ? 1 : 3);
    }
}

// Kept grey, every page of grey only but a bilevel one is stored as 8-bit grey with its
// grey levels: in TIFF its pixels untouched (the writer codes them as one sample, LZW with
// the predictor), in a PDF made ie8g, as JPEG like colour pages or, for a scan, Flate.
// Coloured pages and formats with no grey of their own follow the rule.
TEST(SaveScanTest, KeptGreyPagesAreEightBitGreyAndTheOthersFollowTheRule) {
    const TIEBitmap grey = GreyPage(50, 20);
    const TIEBitmap neutral = formats::ConvertedCopy(grey, TIEPixelFormat::ie24RGB);
    const TIEBitmap coloured = WithOneColouredPixel(neutral);
    const struct {
        const char* name;
        TIEBitmap bitmap;
        bool kept;
    } cases[] = {
        {"grey page", grey, true},
        {"neutral colour page", neutral, true},
        {"neutral page with alpha", formats::ConvertedCopy(neutral, TIEPixelFormat::ie32RGB), true},
        {"neutral 48-bit page", formats::ConvertedCopy(neutral, TIEPixelFormat::ieRGB48), true},
        {"grey palette page", formats::ConvertedCopy(grey, TIEPixelFormat::ie8p), true},
        {"16-bit grey page", formats::ConvertedCopy(grey, TIEPixelFormat::ie16g), true},
        {"one coloured pixel", coloured, false},
        {"bilevel page", testing::MakeBilevelPage(50, 20), false},
        {"CMYK page", formats::ConvertedCopy(neutral, TIEPixelFormat::ieCMYK), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Stops if a conversion in the table gave no bitmap, since an empty page would say nothing
        // about the rule.
        ASSERT_FALSE(c.bitmap.Empty());
        EXPECT_EQ(KeepsGrey(c.bitmap, GreyPages::Keep), c.kept);
        EXPECT_FALSE(KeepsGrey(c.bitmap, GreyPages::Bilevel));
        // Each preparation changes its page in place, so each one gets a copy of its own. The page
        // named rule is prepared without the grey option and serves as the reference for pages
        // that are not kept grey.
        Page tiff{c.bitmap, {}}, pdf{c.bitmap, {}}, scan{c.bitmap, {}}, rule{c.bitmap, {}};
        PrepareScannedTiffPage(tiff, GreyPages::Keep);
        PrepareScannedTiffPage(rule);
        PreparePdfPage(pdf, GreyPages::Keep);
        PrepareScanPdfPage(scan, GreyPages::Keep);
        // Asking to keep grey must make no difference for these pages: the same pixels and
        // compression as rule, and no predictor.
        if (!c.kept) {
            EXPECT_TRUE(tiff.bitmap == rule.bitmap);
            EXPECT_EQ(tiff.params.TIFFCompression, rule.params.TIFFCompression);
            EXPECT_FALSE(tiff.params.TIFFGreyPredictor);
            continue;
        }
        EXPECT_TRUE(tiff.bitmap == c.bitmap) << "the pixels are the writer's to code";
        EXPECT_EQ(tiff.params.TIFFCompression, 5);
        EXPECT_TRUE(tiff.params.TIFFGreyPredictor);
        for (const Page* page : {&tiff, &pdf, &scan}) {
            EXPECT_EQ(page->params.SamplesPerPixel, 1);
            EXPECT_EQ(page->params.BitsPerSample, 8);
        }
        // Unlike the TIFF page, the PDF page is really converted, so a 48-bit or palette page
        // arrives as one byte per pixel.
        EXPECT_TRUE(pdf.bitmap == formats::ConvertedCopy(c.bitmap, TIEPixelFormat::ie8g));
        EXPECT_EQ(pdf.params.PDFCompression, 4);
        // The two PDF preparations agree on the pixels and part only in the compression, 4 against
        // 6.
        EXPECT_TRUE(scan.bitmap == pdf.bitmap);
        EXPECT_EQ(scan.params.PDFCompression, 6);
    }
}

// Grey and palette pages are thresholded at 128 straight into bilevel, pixel for pixel as
// the colour conversion and ConvertToBWThreshold do it, without the colour copy.
TEST(SaveScanTest, GreyAndPalettePagesThresholdAsThroughColour) {
    TIEBitmap ramp;
    // As 7 and 256 share no factor, 256 neighbouring pixels pass through all 256 levels, so each
    // row tests each of them. The width 259 is 32 * 8 + 3, so the last byte of a bilevel row is
    // only partly used.
    ASSERT_TRUE(ramp.Allocate(259, 3, TIEPixelFormat::ie8g));
    for (int y = 0; y < ramp.Height(); ++y)
        for (int x = 0; x < ramp.Width(); ++x) ramp.Row(y)[x] = static_cast<std::uint8_t>((x * 7 + y) % 256);
    TIEBitmap palette = ramp;
    // Converted just to get a bitmap of palette format; its indices and its palette are both
    // overwritten below.
    ASSERT_TRUE(formats::ConvertPixelFormat(palette, TIEPixelFormat::ie8p));
    // Neutral greys in an order of their own: index i shows grey 255 - i.
    for (int y = 0; y < palette.Height(); ++y)
        for (int x = 0; x < palette.Width(); ++x) palette.Row(y)[x] = ramp.Row(y)[x];
    for (std::size_t i = 0; i < 256; ++i) {
        const auto v = static_cast<std::uint8_t>(255 - i);
        // With the order reversed, a threshold on the index gives the wrong answer: index 200
        // shows grey 55 and must turn black, although 200 is above 128.
        palette.Palette()[i] = {v, v, v};
    }
    for (const TIEBitmap& page : {ramp, palette}) {
        SCOPED_TRACE(static_cast<int>(page.PixelFormat()));
        TIEBitmap expected = formats::ConvertedCopy(page, TIEPixelFormat::ie24RGB);
        // The processor works on expected through the pointer, so the bitmap itself is bilevel
        // after the threshold call and can be compared as it stands.
        ocr::TImageEnProc proc(&expected);
        proc.ConvertToBWThreshold(128);
        Page prepared{page, {}};
        PreparePdfPage(prepared);
        ASSERT_EQ(prepared.bitmap.PixelFormat(), TIEPixelFormat::ie1g);
        EXPECT_TRUE(prepared.bitmap == expected);
        EXPECT_EQ(prepared.params.PDFCompression, 2);
    }
}

TEST(SaveScanTest, TargetNameGetsTheExtensionUnlessItEndsInIt) {
    const struct {
        const char* name;
        bool pdf;
        const char* target;
    } cases[] = {
        {"document", true, "document.pdf"}, {"document.pdf", true, "document.pdf"},
        {"scan.PDF", true, "scan.PDF.pdf"}, {"document", false, "document.tif"},
        {"a.tif", false, "a.tif"},          {"a.tiff", false, "a.tiff.tif"},
        {"a.pdf", false, "a.pdf.tif"},      {"pdf", true, "pdf.pdf"},
    };
    // The match is on the exact ending, dot and case included: "scan.PDF" and "a.tiff" get a
    // second extension, and "pdf" without a dot counts as a plain name.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SaveTargetName(c.name, c.pdf), c.target);
    }
}

// A document of colour (LZW), bilevel (Group 4) and grey (PackBits) pages of several sizes.
std::string MakeDocument(const std::string& path) {
    PageList pages;
    for (int i = 0; i < 7; ++i) {
        TIOParamsVals params;
        TIEBitmap bitmap;
        // Pages 0, 3 and 6 are colour, 1 and 4 bilevel, 2 and 5 grey, so neighbouring pages differ
        // in both format and compression.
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
        // Resolutions run from 100 to 106, so parameters attached to the wrong page would change
        // the saved file.
        params.DpiX = params.DpiY = 100 + i;
        pages.InsertImage(std::move(bitmap), std::move(params));
    }
    SaveTiffDocument(pages, path);
    return path;
}

TEST_F(PdfSaveTest, StreamedSavesEqualThePageListSaves) {
    const std::string input = MakeDocument(Path("in.tif"));
    const struct {
        const char* name;
        bool pdf;
        // The two pointer types pick different overloads of the same name: one prepares page i of
        // a list, the other a single Page. Null leaves the pages as they were read.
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
        // The null test sits in the loop condition, so a case without a preparation runs the loop
        // zero times.
        for (int i = 0; c.prepareList && i < list.ImageCount(); ++i) c.prepareList(list, i);
        const std::string whole = Path(std::string("whole") + suffix);
        c.pdf ? SavePdfDocument(list, whole) : SaveTiffDocument(list, whole);

        DocumentPages document(input);
        // The streamed side prepares each page as it is read, where the list side had all seven in
        // memory first. Equal files show that the moment of preparation does not matter.
        ReadingFeed pages(document, [&](int, Page& page) {
            if (c.preparePage) c.preparePage(page);
        });
        const std::string streamed = Path(std::string("streamed") + suffix);
        c.pdf ? SavePdfPages(pages.feed(), streamed) : SaveTiffPages(pages.feed(), streamed);

        if (c.pdf) {
            // PDFs are compared up to the information dictionary, as the two saves may fall in
            // different seconds. The TIFFs must agree in all their bytes.
            EXPECT_EQ(Undated(Contents(streamed)), Undated(Contents(whole)));
            EXPECT_EQ(testing::QpdfProblems(streamed), "");
            EXPECT_EQ(testing::PdfPageSizes(streamed).size(), 7u);
        } else {
            EXPECT_EQ(Contents(streamed), Contents(whole));
            EXPECT_TRUE(
                testing::RunTool("tiffcmp " + testing::ShellQuote(streamed) + " " + testing::ShellQuote(whole))
                    .status == 0);
        }
    }
}

// A feed of one page over and over, stored as Group 4, counting the pixel bytes taken and
// not yet released.
class CountingFeed {
public:
    CountingFeed(int count, TIEBitmap page) : m_count(count), m_page(std::move(page)) {}
    // Both functions capture this, so the CountingFeed has to outlive the PageFeed and must not be
    // moved while a save is using it.
    PageFeed feed() {
        return {m_count,
                [this](int) {
                    // The save holds pointers into these pages while more are taken. A deque keeps
                    // references to the other elements valid on push_back and pop_front; a vector
                    // would move its elements as it grows.
                    m_held.push_back({m_page, {}});
                    m_held.back().params.TIFFCompression = 4;
                    PreparePdfPage(m_held.back());
                    m_bytes += m_page.Pixels().size();
                    // The peak is updated on taking a page, the one moment at which the held total
                    // can rise.
                    m_peak = std::max(m_peak, m_bytes);
                    return PageRef{&m_held.back().bitmap, &m_held.back().params};
                },
                [this](int) {
                    // The index is ignored and the oldest page is dropped, so the count is right
                    // only if pages are released in the order they were taken. The counters are
                    // plain integers, so taking and releasing must not overlap in time either.
                    m_bytes -= m_held.front().bitmap.Pixels().size();
                    m_held.pop_front();
                }};
    }
    std::size_t peak() const { return m_peak; }
    // What holding the whole document would cost, used in the failure message as a measure for the
    // peak.
    std::size_t document() const { return m_page.Pixels().size() * static_cast<std::size_t>(m_count); }

private:
    int m_count;
    TIEBitmap m_page;
    std::deque<Page> m_held;
    std::size_t m_bytes = 0;
    std::size_t m_peak = 0;
};

TEST_F(PdfSaveTest, SavesHoldAFewPagesWhateverThePageCount) {
    // Blank 16384 x 16384 fax pages: 32 MB each decoded, a few bytes each encoded.
    TIEBitmap blank;
    // A row is 16384 / 8 = 2048 bytes, so a page is 2048 * 16384 bytes, or 32 MB, and twelve pages
    // held together would take 384 MB.
    ASSERT_TRUE(blank.Allocate(16384, 16384, TIEPixelFormat::ie1g));
    std::fill(blank.Pixels().begin(), blank.Pixels().end(), std::uint8_t{0xFF});
    const std::size_t page = blank.Pixels().size();
    for (const bool pdf : {false, true}) {
        SCOPED_TRACE(pdf ? "pdf" : "tiff");
        CountingFeed pages(12, blank);
        const std::string path = Path(pdf ? "blank.pdf" : "blank.tif");
        pdf ? SavePdfPages(pages.feed(), path) : SaveTiffPages(pages.feed(), path);
        if (pdf) {
            EXPECT_EQ(testing::PdfPageSizes(path).size(), 12u);
            // PDF pages are encoded ahead, so several may be held at once, but four at most: 128
            // MB here. The TIFF save must release each page before it takes the next, which makes
            // its peak exactly one page.
            EXPECT_LE(pages.peak(), 4 * page) << "of " << pages.document();
        } else {
            EXPECT_EQ(DocumentPages(path).PageCount(), 12);
            EXPECT_EQ(pages.peak(), page);
        }
    }
}

// Bilevel PDF pages from stored fax data: a page that is the clean decode of one stored
// Group 3 or Group 4 strip is written with that strip as it stands, and renders exactly as
// the page coded again does; any other page is coded again.

std::vector<std::uint8_t> Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// ASSERT_EQ returns from the function it stands in, which therefore has to be void. A failed
// command is recorded, but the calling test carries on, and this holds for the two void helpers
// below as well.
void RunChange(const std::string& command) { ASSERT_EQ(testing::RunTool(command).status, 0) << command; }

// Clears 16 bytes in the middle of the first page's first strip.
void DamageStrip(const std::string& path) {
    std::vector<std::uint8_t> bytes = Bytes(path);
    const formats::TiffBytes data(bytes);
    const auto chain = formats::ReadTiffChain(data);
    ASSERT_TRUE(chain && chain->count() > 0);
    const auto dir = formats::LoadTiffDirectory(data, true, chain->directories[0]);
    formats::TiffFields fields;
    ASSERT_TRUE(dir && formats::ReadTiffFields(*dir, fields) == formats::Status::Ok);
    // With an offset of 8 and a count of 400, bytes 208 to 223 are cleared: the first rows still
    // decode and the break comes later. The strip needs about 32 bytes for the range to stay
    // inside it. The file keeps its length, so the offsets in the directory still hold.
    const std::size_t middle = fields.stripOffsets[0] + fields.stripByteCounts[0] / 2;
    std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(middle), 16, std::uint8_t{0});
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The first page as the reader gives it, turned by its Orientation tag.
void ReadTurned(const std::string& path, TIEBitmap& bitmap, TIOParamsVals& params) {
    const std::vector<std::uint8_t> bytes = Bytes(path);
    // Set before the read, because the reader turns the page while reading it.
    params.AdjustOrientation = true;
    bool aborted = false;
    formats::ProgressRecord progress;
    progress.abort = &aborted;
    formats::ReadTiffPage(bitmap, bytes, &params, progress);
    ASSERT_FALSE(aborted);
}

// A one-page PDF of the page as Save Scan prepares it.
std::string SavePdf(const TIEBitmap& bitmap, const TIOParamsVals& params, const std::string& path) {
    PageList pages;
    // The copy in the list keeps the bitmap's fax source if it has one; the fast path in the test
    // below depends on that.
    pages.InsertImage(bitmap, params);
    PreparePdfPage(pages, 0);
    SavePdfDocument(pages, path);
    const std::vector<std::uint8_t> bytes = Bytes(path);
    return {bytes.begin(), bytes.end()};
}

// A PDF save of the file reading its pages as stored strips where it can gives the same
// file as one decoding them first: a damaged strip is found when the page is encoded, and
// the page is read again, decoded, and coded again as the decoded page is.
void ExpectStripOnlySave(const std::string& tif, bool stripOnly) {
    DocumentPages document(tif);
    // StripOnly gives null for a page that was decoded, so this tells which of the two ways
    // ReadForPdf took.
    EXPECT_EQ(formats::StripOnly(document.ReadForPdf(0).bitmap) != nullptr, stripOnly);
    const auto save = [&](FeedRead read, const std::string& pdf) {
        // Each save builds a new feed over the same document, so the two runs differ in nothing
        // but the read mode.
        ReadingFeed pages(
            document, [](int, Page& page) { PreparePdfPage(page); }, read);
        SavePdfPages(pages.feed(), pdf);
        const std::vector<std::uint8_t> bytes = Bytes(pdf);
        return Undated({bytes.begin(), bytes.end()});
    };
    const std::string decoded = save(FeedRead::Pixels, tif + ".decoded.pdf");
    const std::string strips = save(FeedRead::StoredFaxForPdf, tif + ".strips.pdf");
    EXPECT_EQ(testing::QpdfProblems(tif + ".strips.pdf"), "");
    EXPECT_EQ(strips, decoded);
}

TEST_F(PdfSaveTest, CleanSingleStripFaxPagesAreCopiedAndRenderAsCodedAgain) {
    // 333 pixels: the last byte of each row holds bits past the width.
    const TIEBitmap original = testing::MakeBilevelPage(333, 217, 5);
    // The columns k and blackIs1 are the fax filter's parameters expected in the PDF. K is -1 for
    // Group 4, 0 for one-dimensional Group 3 and positive for two-dimensional Group 3, here the
    // 217 rows of the page. Both are left empty where no strip is copied, as they are then not
    // looked at.
    const struct {
        const char* name;
        int compression;  // TIFFCompression of the written file
        int fillOrder;
        std::string change;  // shell command run on the file ("%" is its path), or "damage"
        bool copied;
        bool samePixels;  // the page read equals the page written
        const char* k;
        const char* blackIs1;
        // A PDF save reads the page as its stored strip only, not decoding it: the save
        // does not turn pages, and a damaged strip is found only when it is encoded.
        bool stripOnly;
    } cases[] = {
        {"Group 4", 4, 1, "", true, true, "-1", "false", true},
        {"Group 3 1-D", 2, 1, "", true, true, "0", "false", true},
        {"Group 3 2-D", 3, 1, "", true, true, "217", "false", true},
        {"Group 4, FillOrder 2", 4, 2, "", true, true, "-1", "false", true},
        {"Group 3 2-D, FillOrder 2", 3, 2, "", true, true, "217", "false", true},
        {"Group 4 BlackIsZero", 4, 1, "tiffset -s 262 1 %", true, false, "-1", "true", true},
        {"Group 4 written by libtiff", 4, 1, "tiffcp -c g4 -r 1000 % %.t && mv %.t %", true, true, "-1",
         "false", true},
        {"turned by its Orientation tag", 4, 1, "tiffset -s 274 6 %", false, false, "", "", true},
        {"several strips", 4, 1, "tiffcp -c g4 -r 16 % %.t && mv %.t %", false, true, "", "", false},
        {"Group 3 with fill bits", 4, 1, "tiffcp -c g3:2d:fill -r 1000 % %.t && mv %.t %", false, true, "", "",
         false},
        {"modified Huffman", 1, 1, "", false, true, "", "", false},
        {"damaged strip", 4, 1, "damage", false, false, "", "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string tif = Path("page.tif");
        {
            PageList pages;
            TIOParamsVals params;
            params.BitsPerSample = 1;
            params.SamplesPerPixel = 1;
            params.TIFFCompression = static_cast<std::uint8_t>(c.compression);
            params.TIFFFillOrder = c.fillOrder;
            pages.InsertImage(original, params);
            SaveTiffDocument(pages, tif);
        }
        if (c.change == "damage") {
            DamageStrip(tif);
        } else if (!c.change.empty()) {
            // The path is quoted before it is put in, so "%.t" becomes a quoted path followed by
            // .t, which the shell joins into one word. The tiffcp cases write to that second file
            // and move it back over the first.
            RunChange(std::regex_replace(c.change, std::regex("%"), testing::ShellQuote(tif)));
        }
        TIEBitmap read;
        TIOParamsVals params;
        ReadTurned(tif, read, params);
        // A source is present exactly when the page is the undamaged, unturned decode of one strip
        // that can be copied.
        EXPECT_EQ(read.Source() != nullptr, c.copied);
        EXPECT_EQ(testing::MaxSampleDifference(read, original) == 0, c.samePixels);

        // Touching the pixels drops the source: the same page, coded again.
        TIEBitmap coded = read;
        // Called for its side effect alone: access that could write to the pixels drops the
        // source, since the strip might no longer match them. The page named read is a separate
        // bitmap and keeps its own.
        coded.Pixels();
        EXPECT_EQ(coded.Source(), nullptr);
        const std::string fast = SavePdf(read, params, Path("fast.pdf"));
        const std::string slow = SavePdf(coded, params, Path("slow.pdf"));
        EXPECT_EQ(testing::QpdfProblems(Path("fast.pdf")), "");
        const auto rendered = testing::RenderedPages(Path("fast.pdf"), 216, m_dir.string());
        ASSERT_EQ(rendered.size(), 1u);
        // The two files may code the page differently, so they are compared as rendered.
        EXPECT_EQ(rendered, testing::RenderedPages(Path("slow.pdf"), 216, m_dir.string()));
        const auto images = testing::PdfImages(Path("fast.pdf"), m_dir.string());
        ASSERT_EQ(images.size(), 1u);
        // Compared with the page as read and not with original, so the check also holds for the
        // damaged, turned and inverted cases.
        EXPECT_EQ(testing::MaxSampleDifference(images[0], read), 0);
        ExpectStripOnlySave(tif, c.stripOnly);
        // Without a source both saves had to code the pixels themselves, so even the bytes must
        // agree.
        if (!c.copied) {
            // Saved a moment apart, the two may differ in their creation time only.
            EXPECT_EQ(Undated(fast), Undated(slow));
            continue;
        }
        const std::vector<std::uint8_t>& strip = read.Source()->data;
        // Finding the strip's bytes in one piece proves that they were copied, which equal
        // rendering alone would not.
        EXPECT_NE(fast.find(std::string(strip.begin(), strip.end())), std::string::npos);
        EXPECT_NE(fast.find(std::string("/K ") + c.k + "\n/BlackIs1 " + c.blackIs1 + "\n/Columns 333\n"),
                  std::string::npos);
    }
}

TEST_F(PdfSaveTest, PagesReadFromADocumentKeepTheirSourceUntilChanged) {
    const std::string tif = Path("doc.tif");
    {
        PageList pages;
        for (int i = 0; i < 3; ++i) {
            Page page{testing::MakeBilevelPage(400 + i, 300, static_cast<unsigned>(i)), {}};
            // A bilevel page is given Group 4 here, the coding that the Source check below expects
            // after the round trip.
            PrepareScannedTiffPage(page);
            pages.InsertImage(std::move(page.bitmap), std::move(page.params));
        }
        SaveTiffDocument(pages, tif);
    }
    const TiffDocument document(tif);
    for (int i = 0; i < document.PageCount(); ++i) {
        Page page;
        document.ReadPage(i, page.bitmap, page.params);
        ASSERT_NE(page.bitmap.Source(), nullptr) << i;
        PreparePdfPage(page);
        // The page is already bilevel, so preparing it for PDF must set parameters only; any write
        // to the pixels would lose the source and force the page to be coded again.
        ASSERT_NE(page.bitmap.Source(), nullptr) << i;
        EXPECT_EQ(page.bitmap.Source()->coding, formats::FaxCoding::Group4);
        // Setting a bit drops the source whatever the bit held before, so a page is never written
        // from a strip that may differ from its pixels.
        page.bitmap.SetBit(0, 0, true);
        EXPECT_EQ(page.bitmap.Source(), nullptr) << i;
    }
}

}  // namespace
}  // namespace pagimo::app
