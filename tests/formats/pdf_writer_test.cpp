/*
 * Tests the PDF writer on two levels: the exact bytes of the objects, numbering and tables it
 * writes, and what outside readers make of the finished file. Input pages go through WritePdf,
 * which begins a document, adds each page and ends it into a memory stream. ObjectText then cuts
 * single objects out by number, while the PdfFileTest fixture stores the bytes on disk for the
 * reader checks. The object numbers expected throughout follow one layout: catalog 1, resources 2,
 * then image, contents and page for each page in turn, then the page tree, information dictionary
 * and metadata. Adding a page can change its params, so checks made after writing see the recorded
 * values and not the requested ones.
 */
#include "formats/pdf_writer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <string>

#include "formats/ccitt_encoder.h"
#include "formats/fax_source.h"
#include "formats/pdf_objects.h"
#include "formats/pixel_convert.h"
#include "tests/support/pdf_oracle.h"
#include "tests/support/temp_folder.h"

namespace pagimo::formats {
namespace {

namespace fs = std::filesystem;
using testing::MakeBilevelPage;
using testing::MakeColourPage;

// The last field, the offset from UTC, is left unset, so the date is written without a zone
// suffix: D:20260307090502. A fixed date keeps the whole output reproducible, which the byte
// comparisons need.
constexpr PdfDateTime kPinnedDate{2026, 3, 7, 9, 5, 2, {}};

// Bitmap and params stay together because the params are both input and output: the writer reads
// the requested coding from them and writes back what it recorded.
struct InputPage {
    TIEBitmap bitmap;
    TIOParamsVals params;
};

// A paper side of zero or less falls back to a third of the pixels, cut to a whole number: 1700 x
// 2200 gives 566 x 733. The sizes are read from page.bitmap because the argument has already been
// moved from.
InputPage Page(TIEBitmap bitmap, std::uint8_t compression, int paperWidth = 0, int paperHeight = 0) {
    InputPage page{std::move(bitmap), {}};
    page.params.PDFCompression = compression;
    page.params.PDFPaperWidth = paperWidth > 0 ? paperWidth : page.bitmap.Width() / 3;
    page.params.PDFPaperHeight = paperHeight > 0 ? paperHeight : page.bitmap.Height() / 3;
    return page;
}

// Takes the pages by non-const reference because AddPdfPage may change their params; a caller that
// needs the originals must copy them first. The information texts come from the first page's
// params, so the list must hold at least one page. The checks are EXPECT because ASSERT can't be
// used in a function that returns a value.
std::string WritePdf(std::vector<InputPage>& pages) {
    auto doc = BeginPdfDocument();
    for (auto& page : pages) {
        EXPECT_EQ(AddPdfPage(*doc, page.bitmap, page.params), Status::Ok);
    }
    MemoryStream out;
    EXPECT_EQ(EndPdfDocument(std::move(doc), out, pages.at(0).params, kPinnedDate), Status::Ok);
    return {out.bytes().begin(), out.bytes().end()};
}

// Gives the object's body alone, without the "n 0 obj" and "endobj" lines that surround it in a
// file.
std::string Serialised(const TIEPDFObject& object) {
    std::vector<std::uint8_t> out;
    object.WriteBody(out);
    return {out.begin(), out.end()};
}

// The body of "n 0 obj" up to its "endobj".
std::string ObjectText(const std::string& pdf, int number) {
    // The newline in front keeps a number from matching the tail of a longer one: 1 must not be
    // found inside "11 0 obj". An absent object gives an empty string, which tests use to show
    // that numbering has ended.
    const std::string head = "\n" + std::to_string(number) + " 0 obj\n";
    const auto start = pdf.find(head);
    if (start == std::string::npos) return {};
    const auto end = pdf.find("\nendobj\n", start);
    return pdf.substr(start + head.size(), end - start - head.size());
}

class PdfFileTest : public ::testing::Test {
protected:
    // The file name is fixed, so a second call in the same test replaces the first file. The
    // temporary stream is closed at the end of its statement, so the bytes are on disk before the
    // path is returned.
    std::string Store(const std::string& bytes) {
        const std::string path = (m_dir / "doc.pdf").string();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    // Every check a reader relies on: qpdf accepts the file, poppler renders each page,
    // reports each page size, and extracts each page's image (lossless exactly, JPEG
    // with a mean sample error within jpegMeanTolerance).
    void ExpectReadable(std::vector<InputPage>& pages, const std::string& path,
                        double jpegMeanTolerance = 3.0) {
        EXPECT_EQ(testing::QpdfProblems(path), "");
        EXPECT_EQ(testing::RenderProblems(path, m_dir.string()), "");
        const auto sizes = testing::PdfPageSizes(path);
        // The counts are asserted before the loop because it indexes sizes and images by page. A
        // failed ASSERT leaves this helper only; the calling test runs on.
        ASSERT_EQ(sizes.size(), pages.size());
        const auto images = testing::PdfImages(path, m_dir.string());
        ASSERT_EQ(images.size(), pages.size());
        for (std::size_t i = 0; i < pages.size(); ++i) {
            SCOPED_TRACE("page " + std::to_string(i + 1));
            EXPECT_EQ(sizes[i].width, pages[i].params.PDFPaperWidth);
            EXPECT_EQ(sizes[i].height, pages[i].params.PDFPaperHeight);
            const TIEBitmap& expected = pages[i].bitmap;
            TIEBitmap reference = expected;
            // A bilevel page is compared exactly even when JPEG was asked for, since the writer
            // gives such a page Group 3 coding, which loses nothing.
            const bool jpeg = pages[i].params.PDFCompression == 4 &&
                              expected.PixelFormat() != TIEPixelFormat::ie1g;
            if (jpeg && pages[i].params.JPEGColorSpace == 1) {
                // Stored grey: compare with the page's luminance in the extracted format.
                reference = ConvertedCopy(ConvertedCopy(expected, TIEPixelFormat::ie8g),
                                          images[i].PixelFormat());
            }
            if (jpeg) {
                const double mean = testing::MeanSampleDifference(images[i], reference);
                // The mean comes back negative when the two bitmaps can't be compared, and a
                // negative value would pass the upper limit below, so it is checked first.
                EXPECT_GE(mean, 0) << "format or size differs";
                EXPECT_LE(mean, jpegMeanTolerance);
            } else {
                EXPECT_EQ(testing::MaxSampleDifference(images[i], reference), 0);
            }
        }
    }

    // Must be declared before m_dir, which is initialised from it; members are initialised in the
    // order of declaration.
    pagimo::test::TempFolder m_temp{"pagimo_pdf"};
    fs::path m_dir = m_temp.path();
};

TEST(PdfObjectTest, NumbersUseTheShortestLocaleFreeForm) {
    // PDF has no exponent notation, so very large and very small values are written out in full.
    // Fifteen significant digits hide binary rounding: 0.1 + 0.2 is 0.30000000000000004 as a
    // double but is written as 0.3. Negative zero loses its sign.
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {1700, "1700"},
        {-1, "-1"},
        {0, "0"},
        {-0.0, "0"},
        {0.5, "0.5"},
        {0.1 + 0.2, "0.3"},
        {1.0 / 3, "0.333333333333333"},
        {1e20, "100000000000000000000"},
        {123456.75, "123456.75"},
        {2.5e-7, "0.00000025"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Serialised(TIEPDFNumericObject(c.value)), c.text);
    }
}

TEST(PdfObjectTest, NamesAndStringsEscapeSpecialBytes) {
    // In a name, delimiters, spaces, control bytes and bytes from 0x7F up become # and two
    // upper-case hex digits. The # itself is escaped too, as a reader would otherwise take it for
    // the start of an escape.
    const struct {
        std::string name;
        const char* text;
    } names[] = {
        {"Type", "/Type"},
        {"A B", "/A#20B"},
        {"a#b", "/a#23b"},
        {"x/y(z)", "/x#2Fy#28z#29"},
        {std::string("\x7f\xc8\t", 3), "/#7F#C8#09"},
    };
    for (const auto& c : names) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Serialised(TIEPDFNameObject(c.name)), c.text);
    }
    // Strings escape just parentheses, backslashes and the control characters that have a letter
    // form; other bytes, even NUL, stand as they are. The last case gives its lengths explicitly
    // because a plain C string would end at the NUL.
    const struct {
        std::string text;
        std::string written;
    } strings[] = {
        {"plain", "(plain)"},
        {"a(b)c\\d", "(a\\(b\\)c\\\\d)"},
        {"\b\t\n\f\r", "(\\b\\t\\n\\f\\r)"},
        {std::string("\xC8\0z", 3), std::string("(\xC8\0z)", 5)},
    };
    for (const auto& c : strings) {
        SCOPED_TRACE(c.written);
        EXPECT_EQ(Serialised(TIEPDFStringObject(c.text)), c.written);
    }
}

TEST(PdfObjectTest, ContainersKeepOrderAndEndLines) {
    TIEPDFArrayObject box;
    // Each element is followed by a space, the last one included, so the closing bracket comes
    // after a blank.
    for (const double v : {0.0, 0.0, 566.0, 733.0}) box.Add(PdfNumber(v));
    EXPECT_EQ(Serialised(box), "[0 0 566 733 ]");

    TIEPDFDictionaryObject dict;
    dict.Add("B", PdfBoolean(true));
    // Insert at 0 puts A before the B already there, and the later Set replaces B's value in
    // place. B therefore stays second instead of moving behind C.
    dict.Insert(0, "A", PdfRef(5));
    dict.Add("C", PdfName("Z"));
    dict.Set("B", PdfBoolean(false));
    EXPECT_EQ(Serialised(dict), "<< /A 5 0 R\n/B false\n/C /Z\n>>");

    TIEPDFStreamObject stream;
    // Filter is added before the data is set, yet Length comes first in the output and takes its
    // value, 3, from the data.
    stream.dictionary().Add("Filter", PdfName("X"));
    stream.SetData({'a', 'b', 'c'});
    EXPECT_EQ(Serialised(stream), "<< /Length 3\n/Filter /X\n>>\nstream\nabc\nendstream");
}

TEST(PdfStructureTest, OnePageDocumentNumberingAndKeyOrder) {
    std::vector<InputPage> pages;
    pages.push_back(Page(MakeBilevelPage(1700, 2200), 0));
    const std::string pdf = WritePdf(pages);

    // Searching backwards from position 0 can match at the very start only. The comment line with
    // four bytes above 127 follows the PDF convention for telling transfer tools that the file is
    // binary.
    ASSERT_EQ(pdf.rfind("%PDF-1.4\n%\xC8\xD2\xF0\xFE\n", 0), 0u);
    EXPECT_EQ(ObjectText(pdf, 1), "<< /Type /Catalog\n/Pages 6 0 R\n/Metadata 8 0 R\n>>");
    EXPECT_EQ(ObjectText(pdf, 2), "<< /ProcSet [/PDF /ImageB ]\n/XObject << /lm1 3 0 R\n>>\n>>");
    const std::string image = ObjectText(pdf, 3);
    // Rows are padded to whole bytes: 1700 pixels need 213 bytes, and 213 x 2200 rows gives the
    // length 468600.
    EXPECT_EQ(image.substr(0, image.find("stream\n")),
              "<< /Type /XObject\n/Subtype /Image\n/Length 468600\n/ColorSpace /DeviceGray\n"
              "/BitsPerComponent 1\n/Width 1700\n/Height 2200\n>>\n");
    // The image is scaled to the paper width, so its height is 2200 x 566 / 1700, or 732 rounded.
    // The box is 733 high, and the one unit left over lifts the image to the top edge. Length 30
    // counts from the first q to Q, without the newline before endstream.
    EXPECT_EQ(ObjectText(pdf, 4), "<< /Length 30\n>>\nstream\nq\n566 0 0 732 0 1 cm\n/lm1 Do\nQ\nendstream");
    EXPECT_EQ(ObjectText(pdf, 5), "<< /Type /Page\n/Resources 2 0 R\n/MediaBox [0 0 566 733 ]\n"
                                  "/Contents 4 0 R\n/Parent 6 0 R\n>>");
    EXPECT_EQ(ObjectText(pdf, 6), "<< /Type /Pages\n/Kids [5 0 R ]\n/Count 1\n>>");
    EXPECT_EQ(ObjectText(pdf, 7), "<< /CreationDate (D:20260307090502)\n>>");
    const std::string metadata = ObjectText(pdf, 8);
    EXPECT_NE(metadata.find("/Type /Metadata\n/Subtype /XML\n>>\nstream\n<?xpacket"), std::string::npos);
    EXPECT_EQ(ObjectText(pdf, 9), "");
    // Size is one more than the highest object number, because the table's entry 0 counts too.
    EXPECT_NE(pdf.find("trailer\n<< /Size 9\n/Root 1 0 R\n/Info 7 0 R\n>>\nstartxref\n"), std::string::npos);
}

TEST(PdfStructureTest, CrossReferenceEntriesPointAtEachObject) {
    // Different sizes and codings give the objects different lengths, so offsets that merely
    // follow a regular step would not pass.
    std::vector<InputPage> pages;
    pages.push_back(Page(MakeBilevelPage(64, 40), 0));
    pages.push_back(Page(MakeColourPage(50, 30), 5));
    pages.push_back(Page(MakeBilevelPage(33, 17, 3), 1));
    const std::string pdf = WritePdf(pages);

    // The match holds iterators into pdf and no copy of the text, so pdf must stay alive and
    // unchanged for as long as tail is used.
    const std::smatch tail = [&] {
        std::smatch m;
        static const std::regex re("startxref\n(\\d+)\n%%EOF\n$");
        EXPECT_TRUE(std::regex_search(pdf, m, re));
        return m;
    }();
    const std::size_t xref = std::stoul(tail[1]);
    ASSERT_EQ(pdf.substr(xref, 5), "xref\n");
    // Three objects for each of the three pages, plus catalog, resources, page tree, information
    // and metadata, plus the free entry 0: 15 in all.
    const int count = 3 * 3 + 6;
    const std::string header = "xref\n0 " + std::to_string(count) + "\n";
    ASSERT_EQ(pdf.substr(xref, header.size()), header);
    std::size_t entry = xref + header.size();
    // Every table entry is exactly 20 bytes, the blank before the newline included. Readers find
    // an entry by multiplying, and the loop below relies on it when it steps by 20.
    EXPECT_EQ(pdf.substr(entry, 20), "0000000000 65535 f \n");
    for (int n = 1; n < count; ++n) {
        entry += 20;
        SCOPED_TRACE("object " + std::to_string(n));
        const std::string line = pdf.substr(entry, 20);
        ASSERT_TRUE(std::regex_match(line, std::regex("\\d{10} 00000 n \n")));
        const std::size_t offset = std::stoul(line.substr(0, 10));
        // The 6 added to the number's digits is the length of " 0 obj". The offset must point at
        // the first digit, not at the newline before it.
        EXPECT_EQ(pdf.substr(offset, std::to_string(n).size() + 6), std::to_string(n) + " 0 obj");
    }
    EXPECT_EQ(pdf.substr(entry + 20, 8), "trailer\n");
    EXPECT_NE(pdf.find("/Size " + std::to_string(count) + "\n"), std::string::npos);
    // Each page object is the third of its page's three objects, and the first page starts at 3;
    // hence 5, 8 and 11.
    EXPECT_NE(pdf.find("/Kids [5 0 R 8 0 R 11 0 R ]\n/Count 3"), std::string::npos);
}

TEST(PdfStructureTest, InformationTextsComeFromTheFirstPageInOrder) {
    std::vector<InputPage> pages;
    pages.push_back(Page(MakeBilevelPage(16, 16), 0, 100, 100));
    pages.push_back(Page(MakeBilevelPage(16, 16), 0, 100, 100));
    pages[0].params.PDFTitle = "Report (draft)";
    pages[0].params.PDFKeywords = "a\\b";
    pages[0].params.PDFProducer = "Pagimo";
    pages[1].params.PDFAuthor = "ignored";
    const std::string pdf = WritePdf(pages);
    // With two pages the information dictionary is object 10. The whole text is compared, so an
    // Author entry taken from the second page would make this fail.
    EXPECT_EQ(ObjectText(pdf, 10), "<< /Title (Report \\(draft\\))\n/Keywords (a\\\\b)\n"
                                   "/Producer (Pagimo)\n/CreationDate (D:20260307090502)\n>>");
}

// The XMP packet says what the information dictionary says; text beyond ASCII goes to the
// dictionary as UTF-16 and to the packet as UTF-8, markup characters escaped.
TEST(PdfStructureTest, MetadataStreamRepeatsTheInformationTexts) {
    std::vector<InputPage> pages;
    pages.push_back(Page(MakeBilevelPage(16, 16), 0, 100, 100));
    // The literal is split because a hex escape takes in every hex digit that follows; written in
    // one piece, the c of "cke" would become part of the escape.
    pages[0].params.PDFTitle = "Br\xC3\xBC"
                               "cke <A&B>";
    pages[0].params.PDFCreator = "pagimo-cli";
    pages[0].params.PDFProducer = "Pagimo 0.1";
    auto doc = BeginPdfDocument();
    ASSERT_EQ(AddPdfPage(*doc, pages[0].bitmap, pages[0].params), Status::Ok);
    MemoryStream out;
    // The offset is given in minutes: 60 appears as +01'00' in the dictionary and as +01:00 in the
    // packet. WritePdf can't be used here since it fixes the date without an offset.
    ASSERT_EQ(EndPdfDocument(std::move(doc), out, pages[0].params, {2026, 3, 7, 9, 5, 2, 60}), Status::Ok);
    const std::string pdf(out.bytes().begin(), out.bytes().end());
    // The UTF-16 text starts with the byte order mark FE FF, then has the high byte of each
    // character first. It contains NUL bytes, so the string is built from the array size less its
    // final terminator. Plain ASCII values such as the creator stay single-byte.
    static constexpr char kTitle[] = "<< /Title (\xFE\xFF\0B\0r\0\xFC\0c\0k\0e\0 \0<\0A\0&\0B\0>)\n";
    EXPECT_EQ(ObjectText(pdf, 7), std::string(kTitle, sizeof kTitle - 1) +
                                      "/Creator (pagimo-cli)\n/Producer (Pagimo 0.1)\n"
                                      "/CreationDate (D:20260307090502+01'00')\n>>");
    const std::string xmp = ObjectText(pdf, 8);
    for (const char* part : {
             "<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">Br\xC3\xBC"
             "cke &lt;A&amp;B&gt;</rdf:li>",
             "<xmp:CreatorTool>pagimo-cli</xmp:CreatorTool>",
             "<pdf:Producer>Pagimo 0.1</pdf:Producer>",
             "<xmp:CreateDate>2026-03-07T09:05:02+01:00</xmp:CreateDate>",
         })
        EXPECT_NE(xmp.find(part), std::string::npos) << part << "\n" << xmp;
    EXPECT_EQ(xmp.find("dc:creator"), std::string::npos) << "no author, no dc:creator";
}

TEST(PdfStructureTest, DateTextIsFixedWidth) {
    EXPECT_EQ(PdfDateText({2026, 12, 31, 23, 59, 58, {}}), "D:20261231235958");
    // A year below 1000 is padded to four digits, so 987 becomes 0987 and the later fields keep
    // their places.
    EXPECT_EQ(PdfDateText({987, 1, 2, 0, 0, 0, {}}), "D:09870102000000");
    // The offset from UTC where it is known.
    EXPECT_EQ(PdfDateText({2026, 1, 5, 1, 2, 3, 0}), "D:20260105010203Z");
    EXPECT_EQ(PdfDateText({2026, 1, 5, 1, 2, 3, 60}), "D:20260105010203+01'00'");
    // Minus 570 minutes is 9 hours 30 minutes behind UTC; the sign is written once and both parts
    // are positive.
    EXPECT_EQ(PdfDateText({2026, 1, 5, 1, 2, 3, -570}), "D:20260105010203-09'30'");
}

TEST(PdfPageBoxTest, RealSizeFromAStatedResolutionElseAThirdOfThePixels) {
    // With a plausible resolution a side is pixels x 72 / dpi, rounded to nearest: 3508 at 300 is
    // 841.92, so 842. Without one it is a third of the pixels, cut down: 2480 gives 826. One
    // implausible axis discards both, which is why 2200 pixels at a good 300 dpi still give 733
    // and not 528. A result of zero is raised to one.
    const struct {
        int width, height, dpiX, dpiY;
        bool stated;
        int paperWidth, paperHeight;
    } cases[] = {
        {2480, 3508, 300, 300, true, 595, 842},    // A4 at 300 dpi
        {1654, 2339, 200, 200, true, 595, 842},    // A4 at 200 dpi
        {1700, 2200, 200, 200, true, 612, 792},    // Letter at 200 dpi
        {1728, 2200, 204, 196, true, 610, 808},    // fax resolution, not square
        {1, 1, 600, 600, true, 1, 1},              // never below one point
        {2480, 3508, 300, 300, false, 826, 1169},  // no resolution in the file
        {1700, 2200, 0, 300, true, 566, 733},      // implausible resolutions count as none
        {1700, 2200, 300, 100000, true, 566, 733},
        {1700, 2200, 9, 300, true, 566, 733},
        {2, 2, 0, 0, false, 1, 1},
    };
    for (const auto& c : cases) {
        TIOParamsVals params;
        params.DpiX = c.dpiX;
        params.DpiY = c.dpiY;
        params.DpiStated = c.stated;
        SetPdfPageBox(params, c.width, c.height);
        EXPECT_EQ(params.PDFPaperWidth, c.paperWidth) << c.width << "@" << c.dpiX;
        EXPECT_EQ(params.PDFPaperHeight, c.paperHeight) << c.height << "@" << c.dpiY;
    }
}

TEST(PdfStructureTest, PagesAreFittedIntoTheirBoxAtTheTopLeft) {
    // The smaller of the two scales is used, so the image keeps its shape. PDF measures from the
    // bottom, so the last number of the matrix is the box height less the image height: 400 x 100
    // in a 100 x 400 box becomes 100 x 25, raised by 375. A side that would round to zero is drawn
    // one unit high, as with 1000 x 1.
    const struct {
        int width, height, paperWidth, paperHeight;
        const char* matrix;
    } cases[] = {
        {1700, 2200, 566, 733, "566 0 0 732 0 1 cm"}, {2480, 3508, 826, 1169, "826 0 0 1168 0 1 cm"},
        {100, 100, 595, 842, "595 0 0 595 0 247 cm"}, {400, 100, 100, 400, "100 0 0 25 0 375 cm"},
        {100, 400, 400, 100, "25 0 0 100 0 0 cm"},    {1000, 1, 10, 10, "10 0 0 1 0 9 cm"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.matrix);
        std::vector<InputPage> pages;
        pages.push_back(Page(MakeBilevelPage(c.width, c.height), 0, c.paperWidth, c.paperHeight));
        EXPECT_NE(ObjectText(WritePdf(pages), 4).find(std::string("q\n") + c.matrix + "\n/lm1 Do\nQ"),
                  std::string::npos);
    }
}

// A page box over the 14400 units a page may measure is given in larger units: the box
// and the content scaled down by a whole factor, that factor as the page's UserUnit.
TEST_F(PdfFileTest, PagesOverTheSizeLimitAreGivenInLargerUnits) {
    // The unit is the longer side divided by 14400, rounded up: 14400 itself needs none, 14401
    // needs 2 and 40000 needs 3. Both sides are divided by it, even when just one is too long. The
    // pixel sizes have the same proportions as the paper, or nearly so, so the image fills the
    // box.
    const struct {
        int width, height;  // of the bilevel page, in pixels
        int paperWidth, paperHeight;
        int unit;  // 1: no UserUnit
    } cases[] = {
        {300, 90, 14400, 4320, 1},
        {300, 90, 14401, 4320, 2},
        {90, 300, 4500, 15000, 2},
        {400, 300, 40000, 30000, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.paperWidth) + " x " + std::to_string(c.paperHeight));
        std::vector<InputPage> pages;
        pages.push_back(Page(MakeBilevelPage(c.width, c.height), 2, c.paperWidth, c.paperHeight));
        const std::string pdf = WritePdf(pages);
        const std::string path = Store(pdf);
        EXPECT_EQ(testing::QpdfProblems(path), "");
        EXPECT_EQ(testing::RenderProblems(path, m_dir.string()), "");
        // ExpectReadable isn't used here because it compares the page size with the paper size
        // directly, and these sizes are scaled down by the unit.
        const auto sizes = testing::PdfPageSizes(path);
        ASSERT_EQ(sizes.size(), 1u);
        EXPECT_LE(std::max(sizes[0].width, sizes[0].height), 14400);
        // pdfinfo gives a point to a tenth or so.
        EXPECT_NEAR(sizes[0].width * c.unit, c.paperWidth, 0.5);
        EXPECT_NEAR(sizes[0].height * c.unit, c.paperHeight, 0.5);
        const std::string page = ObjectText(pdf, 5);
        EXPECT_EQ(page.find("/UserUnit") != std::string::npos, c.unit > 1) << page;
        // The newline after the number makes it match as a whole, so a unit of 2 can't be
        // satisfied by 20 or 2.5.
        if (c.unit > 1) {
            EXPECT_NE(page.find("/UserUnit " + std::to_string(c.unit) + "\n"), std::string::npos) << page;
        }
        // The image still fills the page as drawn, and its pixels are there.
        const auto images = testing::PdfImages(path, m_dir.string());
        ASSERT_EQ(images.size(), 1u);
        EXPECT_EQ(testing::MaxSampleDifference(images[0], pages[0].bitmap), 0);
    }
}

TEST(PdfStructureTest, StreamWriteFailureIsReported) {
    // Accepts 100 bytes in total and then reports short writes: with 60 taken, a block of 70
    // returns 40, and each later one returns 0. The short count is the sole sign of failure, so
    // the writer has to compare it with what it handed over.
    class FullStream final : public Stream {
    public:
        std::size_t read(std::span<std::uint8_t>) override { return 0; }
        std::size_t write(std::span<const std::uint8_t> data) override {
            const std::size_t n = std::min<std::size_t>(data.size(), 100 - std::min<std::size_t>(100, m_size));
            m_size += n;
            return n;
        }
        bool seek(std::uint64_t) override { return false; }
        std::uint64_t position() const override { return m_size; }
        std::uint64_t size() const override { return m_size; }

    private:
        std::size_t m_size = 0;
    };
    auto doc = BeginPdfDocument();
    TIOParamsVals params;
    params.PDFCompression = 0;
    // Adding a page touches no stream, so it succeeds. The 64 x 64 page is 512 bytes unencoded,
    // well over what the stream takes, so the failure has to show when the document is ended.
    ASSERT_EQ(AddPdfPage(*doc, MakeBilevelPage(64, 64), params), Status::Ok);
    FullStream out;
    EXPECT_EQ(EndPdfDocument(std::move(doc), out, params, kPinnedDate), Status::WriteFailed);
}

TEST(PdfStructureTest, StreamWriterWritesThePagesAsTheyCome) {
    // The stream writer gives the collected document's bytes, and hands them to the stream
    // in blocks as the pages come: a page larger than a block is in the stream once added.
    std::vector<InputPage> pages;
    pages.push_back(Page(MakeBilevelPage(64, 40), 2));
    pages.push_back(Page(MakeColourPage(50, 30), 4));
    pages.push_back(Page(MakeBilevelPage(4096, 2400, 5), 0));  // 1.2 MB unencoded
    pages.push_back(Page(MakeBilevelPage(33, 17, 3), 1));
    // WritePdf may change the params, so it works on a copy and the stream writer starts from the
    // same requests.
    std::vector<InputPage> collected = pages;
    const std::string expected = WritePdf(collected);

    MemoryStream out;
    // The page count is needed up front because each page object names the page tree as its
    // parent, and the tree is numbered after all the pages. With four pages it is object 15, which
    // the first page must state before the others exist.
    PdfStreamWriter writer(out, static_cast<int>(pages.size()));
    std::size_t images = 0;
    for (auto& page : pages) {
        PdfPageImage image;
        ASSERT_EQ(EncodePdfPage(page.bitmap, page.params, image), Status::Ok);
        // The size is taken before the image is moved into the writer.
        images += image.image->data().size();
        ASSERT_EQ(writer.AddPage(std::move(image), page.params.PDFPaperWidth, page.params.PDFPaperHeight),
                  Status::Ok);
        // Small pages may still be waiting in an unfinished block, so the check is made just after
        // the large one. The stream must then hold more than the image data of all pages so far,
        // as object headers and contents are written too.
        if (page.bitmap.Width() == 4096) {
            EXPECT_GT(out.bytes().size(), images);
        }
    }
    ASSERT_EQ(writer.Finish(pages[0].params, kPinnedDate), Status::Ok);
    EXPECT_EQ(std::string(out.bytes().begin(), out.bytes().end()), expected);
}

TEST(PdfStructureTest, StreamWriterHoldsToTheAnnouncedPageCount) {
    TIOParamsVals params;
    params.PDFCompression = 0;
    // AddPage takes its image by move, so each call needs a freshly encoded one.
    const auto encoded = [&] {
        PdfPageImage image;
        EXPECT_EQ(EncodePdfPage(MakeBilevelPage(8, 8), params, image), Status::Ok);
        return image;
    };
    MemoryStream early;
    PdfStreamWriter unfinished(early, 2);
    EXPECT_EQ(unfinished.AddPage(encoded(), 2, 2), Status::Ok);
    // The page tree and its number were fixed for two pages, so finishing after one is an error
    // instead of a file with a missing page.
    EXPECT_EQ(unfinished.Finish(params, kPinnedDate), Status::Internal);

    MemoryStream out;
    PdfStreamWriter writer(out, 1);
    EXPECT_EQ(writer.AddPage(encoded(), 2, 2), Status::Ok);
    // The extra page is refused without spoiling the writer: Finish still succeeds and the page
    // tree lists the one page announced.
    EXPECT_EQ(writer.AddPage(encoded(), 2, 2), Status::Internal);
    EXPECT_EQ(writer.Finish(params, kPinnedDate), Status::Ok);
    const std::string pdf(out.bytes().begin(), out.bytes().end());
    EXPECT_NE(pdf.find("/Kids [5 0 R ]\n/Count 1"), std::string::npos);
}

TEST(PdfPageTest, EmptyBitmapIsRefusedAndLeavesTheDocumentUnchanged) {
    auto doc = BeginPdfDocument();
    TIOParamsVals params;
    EXPECT_EQ(AddPdfPage(*doc, TIEBitmap{}, params), Status::Unsupported);
    EXPECT_TRUE(doc->pages.empty());
}

TEST(PdfPageTest, RecordFollowsTheBitmapFormat) {
    const struct {
        TIEBitmap bitmap;
        int bitsPerSample, samplesPerPixel;
    } cases[] = {
        {MakeBilevelPage(20, 20), 1, 1},
        {MakeColourPage(20, 20), 8, 3},
    };
    for (const auto& c : cases) {
        auto doc = BeginPdfDocument();
        TIOParamsVals params;
        // Values that fit neither bitmap, so the checks below pass only if adding the page
        // overwrote them.
        params.BitsPerSample = 4;
        params.SamplesPerPixel = 2;
        params.PDFCompression = 0;
        ASSERT_EQ(AddPdfPage(*doc, c.bitmap, params), Status::Ok);
        EXPECT_EQ(params.BitsPerSample, c.bitsPerSample);
        EXPECT_EQ(params.SamplesPerPixel, c.samplesPerPixel);
    }
}

struct CodingCase {
    const char* name;
    bool colour;
    // As the cases show: 0 stores the samples raw, 1 is run length, 2 Group 4, 3 Group 3 with K 1,
    // 4 JPEG, 5 LZW and 6 Flate. An unknown value on a bilevel page is stored raw.
    std::uint8_t compression;
    const char* filter;  // expected filter text in the image dictionary, "" for none
    std::uint8_t jpegColourSpace = 2;
};

class PdfCodingTest : public PdfFileTest, public ::testing::WithParamInterface<CodingCase> {};

TEST_P(PdfCodingTest, ReadersGetThePagePixels) {
    const CodingCase& c = GetParam();
    std::vector<InputPage> pages;
    // Odd widths leave padding bits in the last byte of each row.
    for (const auto& [w, h] : {std::pair{203, 157}, std::pair{64, 48}}) {
        // The paper size equals the pixel size, so one pixel is one unit. A bilevel row of 203
        // pixels takes 26 bytes with 5 padding bits, while 64 pixels fill 8 bytes exactly.
        pages.push_back(Page(c.colour ? MakeColourPage(w, h) : MakeBilevelPage(w, h), c.compression, w, h));
        pages.back().params.JPEGColorSpace = c.jpegColourSpace;
    }
    const std::string pdf = WritePdf(pages);
    // An empty text is found in any string, so a case without a filter has to be checked by the
    // absence of the key.
    if (*c.filter != '\0') {
        EXPECT_NE(ObjectText(pdf, 3).find(c.filter), std::string::npos) << ObjectText(pdf, 3).substr(0, 200);
    } else {
        EXPECT_EQ(ObjectText(pdf, 3).find("/Filter"), std::string::npos);
    }
    ExpectReadable(pages, Store(pdf));
}

// The filter text runs on into the keys that follow where these matter, so it also fixes the
// colour space. Object 3 is the first page's image, hence 203 columns and 157 rows. With JPEG,
// colour space 1 gives DeviceGray, while 0, 2 and 3 give DeviceRGB.
const CodingCase kCodingCases[] = {
    {"BilevelNone", false, 0, ""},
    {"BilevelRunLength", false, 1, "/Filter [/RunLengthDecode ]\n"},
    {"BilevelGroup4", false, 2,
     "/Filter /CCITTFaxDecode\n/DecodeParms << /K -1\n/BlackIs1 true\n/Columns 203\n/Rows 157\n"
     "/EndOfLine false\n/Uncompressed true\n/EncodedByteAlign false\n/EndOfBlock false\n>>\n"
     "/ColorSpace /DeviceGray\n/BitsPerComponent 1\n/Width 203\n/Height 157\n>>"},
    {"BilevelGroup3TwoD", false, 3, "/Filter /CCITTFaxDecode\n/DecodeParms << /K 1\n"},
    {"BilevelJpegRequestIsGroup3", false, 4, "/Filter /CCITTFaxDecode\n/DecodeParms << /K 1\n"},
    {"BilevelLzw", false, 5, "/Filter /LZWDecode\n/ColorSpace /DeviceGray\n"},
    {"BilevelUnknownValue", false, 9, ""},
    {"ColourNone", true, 0, ""},
    {"ColourLzw", true, 5, "/Filter /LZWDecode\n/ColorSpace /DeviceRGB\n"},
    {"ColourJpeg", true, 4, "/Filter /DCTDecode\n/ColorSpace /DeviceRGB\n"},
    {"ColourJpegRgb", true, 4, "/Filter /DCTDecode\n/ColorSpace /DeviceRGB\n", 0},
    {"ColourJpegGrey", true, 4, "/Filter /DCTDecode\n/ColorSpace /DeviceGray\n", 1},
    {"ColourJpegCmykRequest", true, 4, "/Filter /DCTDecode\n/ColorSpace /DeviceRGB\n", 3},
    {"ColourFlate", true, 6, "/Filter /FlateDecode\n/ColorSpace /DeviceRGB\n"},
};

// The case name becomes part of the test name, so it must be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Codings, PdfCodingTest, ::testing::ValuesIn(kCodingCases),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

// A page held as its stored strip only is passed on as it stands when the strip is a
// clean coding of exactly its rows; otherwise it is refused as BadCode, for the caller to
// read it with its pixels.
TEST(PdfPageTest, StripOnlyPageIsTakenOnlyWhenItsStripIsClean) {
    const TIEBitmap page = MakeBilevelPage(203, 157);
    std::vector<std::uint8_t> coded;
    ASSERT_EQ(encodeFaxStrip(page.Pixels(), page.RowLength(), 203, 157, {}, coded), Status::Ok);
    // Each case damages its own copy of one good strip or misstates its height. The last leaves
    // the bytes intact and declares 158 rows for 157 coded ones, so the row count itself must be
    // checked and not just the codes.
    const struct {
        const char* name;
        std::function<void(std::vector<std::uint8_t>&)> change;
        int height;
        Status status;
    } cases[] = {
        {"clean", [](auto&) {}, 157, Status::Ok},
        {"cut short", [](auto& d) { d.resize(d.size() / 2); }, 157, Status::BadCode},
        {"a flipped bit", [](auto& d) { d[d.size() / 3] ^= 0x10; }, 157, Status::BadCode},
        {"bytes after the rows",
         [](auto& d) {
             d.insert(d.end(), {0x55, 0xAA});
         },
         157, Status::BadCode},
        {"more rows declared than coded", [](auto&) {}, 158, Status::BadCode},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto strip = std::make_shared<FaxSource>();
        strip->width = 203;
        strip->height = c.height;
        strip->blackIs1 = true;
        strip->data = coded;
        c.change(strip->data);
        TIEBitmap stripOnly;
        // The bitmap gets the strip but no pixels, so there is nothing to encode afresh when the
        // strip is refused.
        stripOnly.SetSource(strip);
        TIOParamsVals params;
        PdfPageImage image;
        ASSERT_EQ(EncodePdfPage(stripOnly, params, image), c.status);
        if (c.status == Status::Ok) {
            // Equal bytes show that the strip was handed through and not decoded and coded again.
            EXPECT_EQ(image.image->data(), strip->data);
        }
    }
}

TEST(PdfPageTest, BilevelJpegRequestIsRecordedAsGroup3) {
    auto doc = BeginPdfDocument();
    TIOParamsVals params;
    params.PDFCompression = 4;
    ASSERT_EQ(AddPdfPage(*doc, MakeBilevelPage(30, 30), params), Status::Ok);
    // The change is made in the caller's own params, so the caller can tell which coding was
    // really used.
    EXPECT_EQ(params.PDFCompression, 3);
}

TEST_F(PdfFileTest, FullSizeFaxPagesOfEveryCoding) {
    std::vector<InputPage> pages;
    // The coding number also serves as the third argument of MakeBilevelPage. All three pages
    // share one document, so each large image has to leave the offsets of the next intact.
    for (const int compression : {2, 3, 1}) {
        pages.push_back(Page(MakeBilevelPage(2480, 3508, static_cast<unsigned>(compression)),
                             static_cast<std::uint8_t>(compression)));
    }
    ExpectReadable(pages, Store(WritePdf(pages)));
}

TEST_F(PdfFileTest, LargeLzwPagesPassTheCodeWidthChanges) {
    // Enough distinct data to fill the code table several times over.
    std::vector<InputPage> pages;
    // 900 x 700 pixels of three bytes are 1,890,000 bytes. LZW codes grow from 9 to 12 bits and
    // the table holds at most 4096 entries, so it must be cleared and refilled many times; writer
    // and reader lose step if a width changes one code early or late.
    pages.push_back(Page(MakeColourPage(900, 700), 5, 300, 233));
    pages.push_back(Page(MakeBilevelPage(2480, 300, 7), 5, 826, 100));
    ExpectReadable(pages, Store(WritePdf(pages)));
}

TEST_F(PdfFileTest, GreyPageIsStoredAsColourUnlessTheRecordSaysBilevel) {
    TIEBitmap grey;
    ASSERT_TRUE(grey.Allocate(40, 30, TIEPixelFormat::ie8g));
    for (int y = 0; y < 30; ++y) {
        // The steepest value is 39 x 6 = 234, so the ramp fits a byte without wrapping.
        for (int x = 0; x < 40; ++x) grey.Row(y)[x] = static_cast<std::uint8_t>(x * 6);
    }
    std::vector<InputPage> pages;
    pages.push_back(Page(grey, 0, 40, 30));
    pages.push_back(Page(grey, 0, 40, 30));
    // For a grey bitmap the record is an input: one sample of one bit asks for a bilevel image.
    // The first page keeps its default record and becomes colour.
    pages[1].params.BitsPerSample = 1;
    pages[1].params.SamplesPerPixel = 1;
    const std::string pdf = WritePdf(pages);
    EXPECT_NE(ObjectText(pdf, 3).find("/DeviceRGB"), std::string::npos);
    EXPECT_NE(ObjectText(pdf, 6).find("/DeviceGray\n/BitsPerComponent 1"), std::string::npos);
    // The bitmaps are replaced after writing, because ExpectReadable compares against them and the
    // readers return the converted pixels. Replacing them earlier would hand the writer pages that
    // are already converted.
    pages[0].bitmap = ConvertedCopy(grey, TIEPixelFormat::ie24RGB);
    pages[1].bitmap = BilevelConversion(grey);
    ExpectReadable(pages, Store(pdf));
}

// A grey photograph with text on it: the colour page's luminance, with the bilevel
// page's strokes drawn dark over it.
TIEBitmap GreyPhotoPage(int width, int height) {
    TIEBitmap grey = ConvertedCopy(MakeColourPage(width, height), TIEPixelFormat::ie8g);
    const TIEBitmap text = MakeBilevelPage(width, height, 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // A clear bit counts as part of a stroke. Dividing by 4 darkens the photograph instead
            // of blacking it out, so 200 becomes 50 and the strokes keep some of its variation.
            if (!text.GetBit(x, y)) grey.Row(y)[x] = static_cast<std::uint8_t>(grey.Row(y)[x] / 4);
        }
    }
    return grey;
}

// A grey page whose record asks for one 8-bit sample (a page kept grey) is an 8-bit
// DeviceGray image in every coding, its pixels exact unless JPEG; without that record
// it stays colour (above).
TEST_F(PdfFileTest, GreyPageWithAGreyRecordIsEightBitDeviceGray) {
    // Run length, value 1, appears without a filter here: an 8-bit grey page asked for in that
    // coding is stored raw, unlike a bilevel one.
    const struct {
        std::uint8_t compression;
        const char* filter;  // "" for none
    } cases[] = {{0, ""},
                 {1, ""},
                 {5, "/Filter /LZWDecode\n"},
                 {6, "/Filter /FlateDecode\n"},
                 {4, "/Filter /DCTDecode\n"}};
    for (const auto& c : cases) {
        SCOPED_TRACE("PDFCompression " + std::to_string(c.compression));
        std::vector<InputPage> pages;
        pages.push_back(Page(GreyPhotoPage(203, 157), c.compression));
        // One sample of 8 bits must be set before writing, as it is what keeps the page grey.
        pages[0].params.SamplesPerPixel = 1;
        pages[0].params.BitsPerSample = 8;
        const std::string pdf = WritePdf(pages);
        const std::string image = ObjectText(pdf, 3);
        EXPECT_NE(image.find(std::string(c.filter) + "/ColorSpace /DeviceGray\n/BitsPerComponent 8\n"),
                  std::string::npos)
            << image.substr(0, 200);
        // With an empty filter the search above proves just the colour space and depth, so the
        // absence of a filter is checked apart.
        if (*c.filter == '\0') {
            EXPECT_EQ(image.find("/Filter"), std::string::npos);
        }
        // The record must still say one sample after writing, and not the three of a page turned
        // into colour.
        EXPECT_EQ(pages[0].params.SamplesPerPixel, 1);
        // pdfimages gives the grey image as it is stored.
        ExpectReadable(pages, Store(pdf));
    }
}

}  // namespace
}  // namespace pagimo::formats
