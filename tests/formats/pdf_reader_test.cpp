// The PDF reader on files other programs wrote in the test run (img2pdf, tiff2pdf,
// ImageMagick, Ghostscript, ocrmypdf, qpdf's encryption) and on hand-made hostile files:
// single-image pages read exactly as their source images, other pages rendered, damage
// and lies refused with clear results.
#include "formats/pdf_reader.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "formats/fax_source.h"
#include "formats/pixel_convert.h"
#include "formats/stored_image.h"
#include "formats/pdf_text_layer.h"
#include "tests/formats/mini_pdf.h"
#include "tests/support/pdf_oracle.h"
#include "tests/support/temp_folder.h"
#include "tests/support/tool_oracle.h"

namespace pagimo::formats {
namespace {

using pagimo::test::TempFolder;
using testing::ShellQuote;

// Opens PDFs made at run time by command-line tools, or assembled in memory by a small PDF
// builder, and compares what the reader gives with source images, with what other tools extract,
// or with an expected refusal. The suite's setup writes the images and two base PDFs into a shared
// folder, and the tests derive further files from them there. Data flows from a tool or builder to
// OpenFile or OpenBytes, and from there to readPage or describePage. The result of opening has to
// be checked first, since a refused file can leave no reader to call.
struct Read {
    PdfResult open;
    std::unique_ptr<PdfFile> file;
    std::vector<std::uint8_t> bytes;  // outlives the file
};

// The bytes are moved into the Read before OpenPdf is called, so the file is opened on the kept
// buffer and not on the parameter, which is gone on return. A failed open is not reported here:
// callers look at read->open before they use read->file.
std::unique_ptr<Read> OpenBytes(std::vector<std::uint8_t> bytes, const PdfReadLimits& limits = {}) {
    auto read = std::make_unique<Read>();
    read->bytes = std::move(bytes);
    read->open = OpenPdf(read->bytes, limits, read->file);
    return read;
}

std::unique_ptr<Read> OpenFile(const std::string& path, const PdfReadLimits& limits = {}) {
    return OpenBytes(oracle::readBytes(path), limits);
}

// The folder and bitmaps are built once for the suite and shared by its tests. Tests only read the
// files made in the setup and write under names of their own, so they do not depend on the order
// they run in; a new test needs new file names as well.
class PdfReaderTest : public ::testing::Test {
protected:
    // The steps build on each other: the Netpbm files come first, the TIFF, JPEG and PNG files are
    // converted from them, and the two PDFs wrap the finished TIFF and JPEG. The densities given
    // here, 300, 150 and 200, are the resolutions later expected of the pages.
    static void SetUpTestSuite() {
        s_dir = std::make_unique<TempFolder>();
        s_bilevel = testing::MakeBilevelPage(1700, 2200, 7);
        s_colour = testing::MakeColourPage(1200, 900);
        s_grey = ConvertedCopy(s_colour, TIEPixelFormat::ie8g);
        oracle::writeNetpbm(s_bilevel, Path("bilevel.pgm"));
        oracle::writeNetpbm(s_colour, Path("colour.ppm"));
        oracle::writeNetpbm(s_grey, Path("grey.pgm"));
        const std::string convert = oracle::kConvert;
        // Group 4 codes only black and white, so the 8-bit PGM is thresholded. The page is bilevel
        // to begin with, which is why bilevel.pgm can serve as an exact reference for the Group 4
        // cases.
        ASSERT_TRUE(oracle::run(convert + " " + Q("bilevel.pgm") +
                                " -threshold 50% -density 300 -units PixelsPerInch"
                                " -compress group4 " +
                                Q("g4.tif")));
        ASSERT_TRUE(oracle::run(convert + " " + Q("colour.ppm") +
                                " -quality 90 -density 150 -units PixelsPerInch " + Q("photo.jpg")));
        // JPEG is lossy, so colour.ppm cannot be the reference for the photo. The JPEG decoded
        // again can, leaving only the difference between two decoders to tolerate.
        ASSERT_TRUE(oracle::run(convert + " " + Q("photo.jpg") + " " + Q("photo.ppm")));
        ASSERT_TRUE(
            oracle::run(convert + " " + Q("grey.pgm") + " -density 200 -units PixelsPerInch " + Q("grey.png")));
        ASSERT_TRUE(oracle::run(convert + " " + Q("colour.ppm") + " -density 200 -units PixelsPerInch " +
                                Q("colour.png")));
        ASSERT_TRUE(oracle::run("img2pdf " + Q("g4.tif") + " -o " + Q("img2pdf_g4.pdf")));
        ASSERT_TRUE(oracle::run("img2pdf " + Q("photo.jpg") + " -o " + Q("img2pdf_jpeg.pdf")));
    }
    static void TearDownTestSuite() { s_dir.reset(); }

    static std::string Path(const std::string& name) { return s_dir->file(name); }
    // The path quoted for the shell, for use inside command lines. Functions that open a file
    // themselves take Path instead, as quotes would become part of the name.
    static std::string Q(const std::string& name) { return ShellQuote(Path(name)); }

    static inline std::unique_ptr<TempFolder> s_dir;
    static inline TIEBitmap s_bilevel;
    static inline TIEBitmap s_colour;
    static inline TIEBitmap s_grey;
};

// What one readPage call fills in, kept together so that a test can look at the outputs of a
// failed read as well as of a good one.
struct ReadPage {
    PdfResult result;
    TIEBitmap bitmap;
    TIOParamsVals params;
    PdfPageInfo info;
};

// Needs a file that opened, since read.file is used unchecked. The result is handed back without
// an assertion because some tests expect the read to fail.
ReadPage ReadFirst(Read& read) {
    ReadPage page;
    page.result = read.file->readPage(0, page.bitmap, page.params, page.info);
    return page;
}

// Every producer's single-image page is read as its source, pixel for pixel (JPEG within
// the one step two decoders' rounding may differ by), with the source's resolution.
TEST_F(PdfReaderTest, SingleImagePagesOfOtherProgramsReadAsTheirSources) {
    const std::string convert = oracle::kConvert;
    // ImageMagick's PDF coder is refused by Debian's security policy under the name PDF,
    // not under EPDF, which writes the same file.
    const struct {
        const char* name;
        // A shell command with the mark %OUT% where the quoted path of the PDF goes. Only the
        // first mark is replaced, and a command without one would make the replace below throw.
        std::string command;
        PdfPageCoding coding;
        // A file in the suite's folder, or null where the producer codes the JPEG anew, so that
        // its pixels no longer match the source photo.
        const char* reference;
        int dpi;
        // The largest difference allowed between two samples: 0 for lossless codings, 1 for JPEG.
        int tolerance;
    } cases[] = {
        {"img2pdf, Group 4", "cp " + Q("img2pdf_g4.pdf") + " %OUT%", PdfPageCoding::Fax, "bilevel.pgm", 300, 0},
        {"tiff2pdf, Group 4", "tiff2pdf -o %OUT% " + Q("g4.tif"), PdfPageCoding::Fax, "bilevel.pgm", 300, 0},
        {"ImageMagick, Group 4", convert + " " + Q("g4.tif") + " -compress Group4 EPDF:%OUT%",
         PdfPageCoding::Fax, "bilevel.pgm", 300, 0},
        {"Ghostscript, Group 4",
         "gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pdfwrite -sOutputFile=%OUT% " + Q("img2pdf_g4.pdf"),
         PdfPageCoding::Fax, "bilevel.pgm", 300, 0},
        {"img2pdf, JPEG", "cp " + Q("img2pdf_jpeg.pdf") + " %OUT%", PdfPageCoding::Jpeg, "photo.ppm", 150, 1},
        {"ImageMagick, JPEG", convert + " " + Q("photo.jpg") + " -compress JPEG -quality 92 EPDF:%OUT%",
         PdfPageCoding::Jpeg, nullptr, 150, 1},
        {"Ghostscript, JPEG",
         "gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pdfwrite -sOutputFile=%OUT% " + Q("img2pdf_jpeg.pdf"),
         PdfPageCoding::Jpeg, nullptr, 150, 1},
        {"img2pdf, grey Flate", "img2pdf " + Q("grey.png") + " -o %OUT%", PdfPageCoding::Pixels, "grey.pgm",
         200, 0},
        {"img2pdf, colour Flate", "img2pdf " + Q("colour.png") + " -o %OUT%", PdfPageCoding::Pixels,
         "colour.ppm", 200, 0},
        {"ImageMagick, uncompressed", convert + " " + Q("colour.png") + " -compress None EPDF:%OUT%",
         PdfPageCoding::Pixels, "colour.ppm", 200, 0},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string pdf = Path("case" + std::to_string(n++) + ".pdf");
        std::string command = c.command;
        // The 5 is the length of %OUT% and has to change with the mark.
        command.replace(command.find("%OUT%"), 5, ShellQuote(pdf));
        ASSERT_TRUE(oracle::run(command)) << command;
        auto read = OpenFile(pdf);
        ASSERT_TRUE(read->open.ok()) << statusText(read->open.status);
        ASSERT_EQ(read->file->pageCount(), 1);
        ReadPage page = ReadFirst(*read);
        ASSERT_TRUE(page.result.ok()) << PdfProblemText(page.result.problem);
        EXPECT_EQ(page.info.coding, c.coding);
        EXPECT_FALSE(page.info.hasText);
        EXPECT_EQ(page.params.DpiX, c.dpi);
        EXPECT_EQ(page.params.DpiY, c.dpi);
        // A JPEG coded again by the producer is compared with its stream as poppler's tool
        // extracts it, decoded by ImageMagick.
        std::string referencePath = c.reference ? Path(c.reference) : Path("extracted.ppm");
        if (!c.reference) {
            // Both recoding cases write the same extracted files. That works because each case
            // reads its reference before the next one overwrites it.
            ASSERT_TRUE(oracle::run("pdfimages -all " + ShellQuote(pdf) + " " + Q("extracted")));
            ASSERT_TRUE(oracle::run(convert + " " + Q("extracted-000.jpg") + " " + Q("extracted.ppm")));
        }
        const auto reference = oracle::readNetpbm(referencePath);
        ASSERT_TRUE(reference);
        EXPECT_LE(oracle::maxDifference(page.bitmap, *reference), c.tolerance);
        // maxDifference gives a negative number for bitmaps of different sizes, which would pass
        // the upper bound above. This lower bound is what catches a page of the wrong size.
        EXPECT_GE(oracle::maxDifference(page.bitmap, *reference), 0) << "sizes differ";
        if (c.coding == PdfPageCoding::Fax) {
            EXPECT_EQ(page.bitmap.PixelFormat(), TIEPixelFormat::ie1g);
            EXPECT_NE(page.bitmap.Source(), nullptr) << "a clean Group 4 page keeps its strip";
            EXPECT_NE(StoredOfKind(page.bitmap, StoredImage::Kind::Fax), nullptr);
        }
        if (c.coding == PdfPageCoding::Jpeg) {
            EXPECT_NE(StoredOfKind(page.bitmap, StoredImage::Kind::Jpeg), nullptr);
        }
    }
}

// The stored JPEG stream is the file's, byte for byte (as pdfimages -all extracts it).
TEST_F(PdfReaderTest, AJpegPageKeepsItsStream) {
    auto read = OpenFile(Path("img2pdf_jpeg.pdf"));
    ASSERT_TRUE(read->open.ok());
    ReadPage page = ReadFirst(*read);
    ASSERT_TRUE(page.result.ok());
    const StoredImage* stored = StoredOfKind(page.bitmap, StoredImage::Kind::Jpeg);
    ASSERT_NE(stored, nullptr);
    // img2pdf puts the JPEG file into the PDF unchanged, so photo.jpg itself is the expected
    // stream.
    EXPECT_EQ(stored->data, oracle::readBytes(Path("photo.jpg")));
    EXPECT_EQ(stored->components, 3);
    EXPECT_TRUE(stored->ycbcr);
    EXPECT_EQ(page.params.TIFFCompression, 7);
}

// A page turned by /Rotate is read as shown: the image turned with it, its data no longer
// the page's as it stands.
TEST_F(PdfReaderTest, RotatedPagesAreReadAsShown) {
    for (const int angle : {90, 180, 270}) {
        SCOPED_TRACE(angle);
        const std::string pdf = Path("rotated" + std::to_string(angle) + ".pdf");
        // The plus sign adds the angle to the rotation page 1 already has. As the base PDF's page
        // is not turned, the reader has to report exactly this angle.
        ASSERT_TRUE(oracle::run("qpdf --rotate=+" + std::to_string(angle) + ":1 " + Q("img2pdf_g4.pdf") + " " +
                                ShellQuote(pdf)));
        auto read = OpenFile(pdf);
        ASSERT_TRUE(read->open.ok());
        ReadPage page = ReadFirst(*read);
        ASSERT_TRUE(page.result.ok());
        EXPECT_EQ(page.info.rotate, angle);
        EXPECT_EQ(page.info.coding, PdfPageCoding::Fax);
        // The coding is still reported as Fax, because it tells how the page's image is coded in
        // the file, while the turned bitmap no longer matches that data and so carries none of it.
        EXPECT_EQ(page.bitmap.Stored(), nullptr);
        const int w = s_bilevel.Width();
        const int h = s_bilevel.Height();
        // Quarter turns swap the sides: the 1700 x 2200 page becomes 2200 wide at 90 and 270
        // degrees and stays 1700 wide at 180.
        ASSERT_EQ(page.bitmap.Width(), angle == 180 ? w : h);
        // Mismatches are counted and checked once, so a wrongly turned page gives one failure and
        // not one for each of millions of pixels.
        int wrong = 0;
        for (int y = 0; y < page.bitmap.Height(); ++y)
            for (int x = 0; x < page.bitmap.Width(); ++x) {
                // Finds the source pixel shown at (x, y) after a clockwise turn. The shown corner
                // (0, 0) comes from the source's bottom left (0, 2199) at 90 degrees, from its
                // bottom right (1699, 2199) at 180 and from its top right (1699, 0) at 270.
                const int sx = angle == 90 ? y : angle == 180 ? w - 1 - x : w - 1 - y;
                const int sy = angle == 90 ? h - 1 - x : angle == 180 ? h - 1 - y : x;
                wrong += page.bitmap.GetBit(x, y) != s_bilevel.GetBit(sx, sy);
            }
        EXPECT_EQ(wrong, 0);
    }
}

// An image drawn upside down (a negative height in its matrix) is read as drawn.
TEST_F(PdfReaderTest, AnImageDrawnFlippedIsReadAsDrawn) {
    // Eight one-bit pixels fill one byte, so each row is a single character and needs no padding.
    std::string rows;
    for (int y = 0; y < 4; ++y) rows += static_cast<char>(y == 0 ? 0x00 : 0xFF);  // top row black
    const auto bytes = [&](const std::string& matrix) {
        return testing::MiniPdf::OneImagePage("[0 0 8 4]", "q " + matrix + " cm /I Do Q",
                                              "/Width 8 /Height 4 /ColorSpace /DeviceGray /BitsPerComponent 1",
                                              rows);
    };
    // PDF draws an image into the unit square with its first row at y = 1. The first matrix takes
    // y = 1 to 4, the top of the page, so the black row stays row 0. The second takes it to -4 + 4
    // = 0, the bottom, so it becomes row 3.
    for (const auto& [matrix, blackRow] :
         {std::pair<std::string, int>{"8 0 0 4 0 0", 0}, {"8 0 0 -4 0 4", 3}}) {
        SCOPED_TRACE(matrix);
        auto read = OpenBytes(bytes(matrix));
        ASSERT_TRUE(read->open.ok());
        ReadPage page = ReadFirst(*read);
        ASSERT_TRUE(page.result.ok());
        EXPECT_EQ(page.info.coding, PdfPageCoding::Pixels);
        // Eight pixels across eight points make one pixel per point, which is 72 to the inch.
        EXPECT_EQ(page.params.DpiX, 72);
        for (int y = 0; y < 4; ++y) EXPECT_EQ(page.bitmap.GetBit(0, y), y != blackRow) << "row " << y;
    }
}

// A JPEG stream libjpeg refuses (two start markers, as one converter writes them) is
// rendered, showing what a viewer shows, instead of failing the page.
TEST_F(PdfReaderTest, AnImageItsDecoderRefusesIsRenderedInstead) {
    const std::vector<std::uint8_t> jpeg = oracle::readBytes(Path("photo.jpg"));
    // The photo already begins with a start marker, so putting another in front gives two in a
    // row. Neither byte is zero, so the literal is taken whole.
    const std::string data = "\xFF\xD8" + std::string(jpeg.begin(), jpeg.end());
    auto read = OpenBytes(testing::MiniPdf::OneImagePage(
        "[0 0 576 432]", "q 576 0 0 432 0 0 cm /I Do Q",
        "/Width 1200 /Height 900 /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /DCTDecode", data));
    ASSERT_TRUE(read->open.ok());
    ReadPage page = ReadFirst(*read);
    ASSERT_TRUE(page.result.ok()) << PdfProblemText(page.result.problem);
    EXPECT_EQ(page.info.coding, PdfPageCoding::Rendered);
    // The page is 576 points wide, or 8 inches, and rendering at 300 dpi makes that 2400 pixels. A
    // width of 1200 would mean that the image had been decoded and not the page rendered.
    EXPECT_EQ(page.bitmap.Width(), 2400);
    EXPECT_EQ(page.bitmap.Stored(), nullptr);
}

// Vector text is rendered at 300 dpi as poppler's own tool renders it; the page shows text.
TEST_F(PdfReaderTest, PagesThatAreNotOneImageAreRendered) {
    // The stream is a temporary, closed at the end of this statement, so the whole program is on
    // disk before Ghostscript reads it.
    std::ofstream(Path("text.ps"))
        << "%!PS\n/Helvetica findfont 40 scalefont setfont 72 700 moveto (Rendered page) show\n"
           "0 0 1 setrgbcolor 72 400 200 100 rectfill showpage\n";
    ASSERT_TRUE(oracle::run("gs -q -dNOPAUSE -dBATCH -dSAFER -sPAPERSIZE=a4 -sDEVICE=pdfwrite -sOutputFile=" +
                            Q("vector.pdf") + " " + Q("text.ps")));
    auto read = OpenFile(Path("vector.pdf"));
    ASSERT_TRUE(read->open.ok());
    ReadPage page = ReadFirst(*read);
    ASSERT_TRUE(page.result.ok());
    EXPECT_EQ(page.info.coding, PdfPageCoding::Rendered);
    EXPECT_TRUE(page.info.hasText);
    EXPECT_FALSE(page.info.textIsInvisible);
    EXPECT_EQ(page.params.DpiX, 300);
    EXPECT_EQ(page.bitmap.PixelFormat(), TIEPixelFormat::ie24RGB);
    ASSERT_TRUE(oracle::run("pdftoppm -r 300 -aa yes -aaVector yes -singlefile " + Q("vector.pdf") + " " +
                            Q("vector_ref")));
    const auto reference = oracle::readNetpbm(Path("vector_ref.ppm"));
    ASSERT_TRUE(reference);
    // A4 is not a whole number of pixels at 300 dpi (842 points are 3508.33), so the two renderers
    // may round a side differently by one.
    EXPECT_NEAR(page.bitmap.Width(), reference->width, 1);
    EXPECT_NEAR(page.bitmap.Height(), reference->height, 1);
    // The blue block is where poppler's tool paints it.
    EXPECT_EQ(oracle::sampleOf(page.bitmap, 700, 3508 - 450 * 300 / 72, 2), 255);
    // Column 700 is 168 points from the left, within the block's 72 to 272. Row 3508 - 1875 = 1633
    // is 450 points up, within its 400 to 500. White paper also has 255 in the blue sample, so it
    // is the zero in the red one that proves the block is there.
    EXPECT_EQ(oracle::sampleOf(page.bitmap, 700, 3508 - 450 * 300 / 72, 0), 0);
}

// An empty user password lets anyone open the file, yet its streams are still encrypted, so
// reading the exact pixels shows that they were decrypted. With a real user password the open
// itself is refused, and no file object is handed out.
TEST_F(PdfReaderTest, EncryptedFilesOpenOnlyWithoutAUserPassword) {
    ASSERT_TRUE(oracle::run("qpdf --encrypt '' owner 256 -- " + Q("img2pdf_g4.pdf") + " " + Q("open.pdf")));
    ASSERT_TRUE(oracle::run("qpdf --encrypt user owner 256 -- " + Q("img2pdf_g4.pdf") + " " + Q("locked.pdf")));
    auto open = OpenFile(Path("open.pdf"));
    ASSERT_TRUE(open->open.ok());
    ReadPage page = ReadFirst(*open);
    ASSERT_TRUE(page.result.ok());
    const auto reference = oracle::readNetpbm(Path("bilevel.pgm"));
    EXPECT_EQ(oracle::maxDifference(page.bitmap, *reference), 0);
    auto locked = OpenFile(Path("locked.pdf"));
    EXPECT_EQ(locked->open.status, Status::BadHeader);
    EXPECT_EQ(locked->open.problem, PdfProblem::NeedsPassword);
    EXPECT_EQ(locked->file, nullptr);
}

// A scan made searchable by another program is still one image, with invisible text.
TEST_F(PdfReaderTest, AnOcrdPageIsOneImageWithInvisibleText) {
    ASSERT_TRUE(oracle::run(std::string(oracle::kConvert) +
                            " -size 1700x800 xc:white -font DejaVu-Sans -pointsize 60 -draw \"text 100,300 "
                            "'Recognised by another program'\" -monochrome -density 300 -units PixelsPerInch "
                            "-compress group4 " +
                            Q("words.tif")));
    ASSERT_TRUE(oracle::run("img2pdf " + Q("words.tif") + " -o " + Q("words.pdf")));
    // The output type pdf keeps ocrmypdf from converting to PDF/A, and one OpenMP thread keeps the
    // recognition from taking up every core.
    ASSERT_TRUE(oracle::run("OMP_THREAD_LIMIT=1 ocrmypdf -q --output-type pdf " + Q("words.pdf") + " " +
                            Q("ocrd.pdf")));
    auto read = OpenFile(Path("ocrd.pdf"));
    ASSERT_TRUE(read->open.ok());
    PdfPageInfo info;
    // describePage alone is enough here, as only the page's coding and text are in question and
    // not its pixels.
    ASSERT_TRUE(read->file->describePage(0, info).ok());
    EXPECT_TRUE(info.hasText);
    EXPECT_TRUE(info.textIsInvisible);
    EXPECT_EQ(info.coding, PdfPageCoding::Fax);
}

// A text layer added over a page: the file stays sound, the image stays the file's own
// bytes, and a text extractor finds the word where its box is.
TEST_F(PdfReaderTest, ATextLayerGoesOverThePageAndNothingElseChanges) {
    auto read = OpenFile(Path("img2pdf_g4.pdf"));
    ASSERT_TRUE(read->open.ok());
    TextLine line;
    line.box = {170, 220, 600, 100};
    line.words.push_back({"Searchable", {170, 220, 600, 100}});
    // The content is laid out in a box with one unit per pixel of the scan, and the layer states
    // that size so that it can be fitted to the page, which is 408 x 528 points at 300 dpi.
    PdfTextLayer layer{PdfTextLayerContent({line}, 1700, 2200, 1700, 2200), 1700, 2200};
    ASSERT_TRUE(read->file->addTextLayer(0, layer, false).ok());
    MemoryStream out;
    ASSERT_TRUE(read->file->write(out).ok());
    oracle::writeBytes(Path("layered.pdf"), out.bytes());
    EXPECT_EQ(testing::QpdfProblems(Path("layered.pdf")), "");
    // pdfimages does not create folders, so both have to exist before the images are extracted.
    // Separate folders let the two sets keep the same file names.
    ASSERT_TRUE(oracle::run("mkdir -p " + Q("in") + " " + Q("out")));
    ASSERT_TRUE(oracle::run("pdfimages -all " + Q("img2pdf_g4.pdf") + " " + Q("in/i")));
    ASSERT_TRUE(oracle::run("pdfimages -all " + Q("layered.pdf") + " " + Q("out/i")));
    // The extracted fax data is compared as coded bytes, which would show an image coded again
    // even if its pixels had stayed the same.
    EXPECT_EQ(oracle::readBytes(Path("in/i-000.ccitt")), oracle::readBytes(Path("out/i-000.ccitt")));
    const auto words = testing::RunTool("pdftotext -bbox " + Q("layered.pdf") + " -").output;
    // 170 pixels at 300 dpi are 40.8 points.
    EXPECT_NE(words.find("xMin=\"40.8"), std::string::npos) << words;
    EXPECT_NE(words.find(">Searchable</word>"), std::string::npos) << words;

    // Read again, the page is still one image, now with invisible text.
    auto again = OpenBytes(out.take());
    ASSERT_TRUE(again->open.ok());
    PdfPageInfo info;
    ASSERT_TRUE(again->file->describePage(0, info).ok());
    EXPECT_EQ(info.coding, PdfPageCoding::Fax);
    EXPECT_TRUE(info.textIsInvisible);

    // Replacing the invisible text leaves one copy of the words, not two.
    PdfTextLayer other{PdfTextLayerContent({line}, 1700, 2200, 1700, 2200), 1700, 2200};
    ASSERT_TRUE(again->file->addTextLayer(0, other, true).ok());
    MemoryStream replaced;
    ASSERT_TRUE(again->file->write(replaced).ok());
    oracle::writeBytes(Path("replaced.pdf"), replaced.bytes());
    const std::string text = testing::RunTool("pdftotext " + Q("replaced.pdf") + " -").output;
    // The first and last places found are equal when the word occurs once, but also when it does
    // not occur at all. The next check rules that out.
    EXPECT_EQ(text.find("Searchable"), text.rfind("Searchable")) << text;
    EXPECT_NE(text.find("Searchable"), std::string::npos) << text;
}

// Hostile files: each refused with its own problem, none read beyond the limits.
TEST_F(PdfReaderTest, HostileFilesAreRefusedClearly) {
    using testing::MiniPdf;
    // The names here only label the entries; the expected results are in opened below and are
    // matched by position, so both lists need the same order.
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> files;
    {
        MiniPdf pdf;  // the page tree's node is its own grandchild
        // Adding an empty object first reserves its number, so that two objects can refer to each
        // other before either has its content. The catalog's fixed reference to object 1 relies on
        // the page tree being added first.
        const int a = pdf.add("");
        const int b = pdf.add("");
        pdf.set(a, "<< /Type /Pages /Kids [" + std::to_string(b) + " 0 R] /Count 1 >>");
        pdf.set(b, "<< /Type /Pages /Kids [" + std::to_string(a) + " 0 R] /Count 1 >>");
        files.emplace_back("page tree loop", pdf.bytes(pdf.add("<< /Type /Catalog /Pages 1 0 R >>")));
    }
    {
        MiniPdf pdf;  // 100000 pages, all the same page object
        const int pages = pdf.add("");
        const int page = pdf.add("<< /Type /Page /Parent 1 0 R /MediaBox [0 0 612 792] >>");
        std::string kids;
        // One page object listed 100000 times keeps the file small while the tree still has 100000
        // leaves. It is not a loop, so the page limit has to stop it.
        for (int i = 0; i < 100000; ++i) kids += std::to_string(page) + " 0 R ";
        pdf.set(pages, "<< /Type /Pages /Kids [" + kids + "] /Count 100000 >>");
        files.emplace_back("100000 pages", pdf.bytes(pdf.add("<< /Type /Catalog /Pages 1 0 R >>")));
    }
    files.emplace_back("not a PDF", std::vector<std::uint8_t>(4096, 'x'));
    const struct {
        const char* name;
        Status status;
        PdfProblem problem;
    } opened[] = {
        {"page tree loop", Status::BadCode, PdfProblem::PageTreeLoop},
        {"100000 pages", Status::TooLarge, PdfProblem::TooManyPages},
        {"not a PDF", Status::BadHeader, PdfProblem::NotPdf},
    };
    for (std::size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(opened[i].name);
        auto read = OpenBytes(files[i].second);
        EXPECT_EQ(read->open.status, opened[i].status);
        EXPECT_EQ(read->open.problem, opened[i].problem);
    }

    const auto imagePage = [](const std::string& imageEntries, const std::string& data) {
        return MiniPdf::OneImagePage("[0 0 612 792]", "q 612 0 0 792 0 0 cm /I Do Q", imageEntries, data);
    };
    // These files have a sound structure and open normally; the refusal comes when the page is
    // read. The second image needs 2550 x 3300 = 8415000 bytes and inflates to 1000. The third
    // would need 1.25 GB and holds one byte, but is expected to be refused for its size and not
    // for its short data.
    const struct {
        const char* name;
        std::vector<std::uint8_t> file;
        Status status;
        PdfProblem problem;
    } pages[] = {
        {"a 200000 x 200000 page box", MiniPdf::OnePage("[0 0 200000 200000]", "0 0 100 100 re f"),
         Status::TooLarge, PdfProblem::PageTooLarge},
        {"an image of more pixels than its data holds",
         imagePage("/Width 2550 /Height 3300 /ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /FlateDecode",
                   testing::Deflated(std::string(1000, '\x7f'))),
         Status::Truncated, PdfProblem::ImageDataShort},
        {"an image of 100000 x 100000 pixels",
         imagePage("/Width 100000 /Height 100000 /ColorSpace /DeviceGray /BitsPerComponent 1", "x"),
         Status::TooLarge, PdfProblem::ImageTooLarge},
    };
    for (const auto& c : pages) {
        SCOPED_TRACE(c.name);
        auto read = OpenBytes(c.file);
        ASSERT_TRUE(read->open.ok());
        ReadPage page = ReadFirst(*read);
        EXPECT_EQ(page.result.status, c.status);
        EXPECT_EQ(page.result.problem, c.problem);
        // A refused page must leave the bitmap empty, so a caller never receives a partly filled
        // image along with an error.
        EXPECT_EQ(page.result.ok(), !page.bitmap.Empty());
    }
}

// A content stream that inflates to a gigabyte stops at the content limit.
TEST_F(PdfReaderTest, ADecompressionBombStopsAtTheLimit) {
    testing::MiniPdf pdf;
    // The count is 2 to the power of 30, or 1073741824 zero bytes, which deflate to a small
    // fraction of that, so the test file itself stays manageable.
    const int contents = pdf.addStream("/Filter /FlateDecode", testing::DeflatedZeros(std::uint64_t{1} << 30));
    const int pages = pdf.add("");
    const int page = pdf.add("<< /Type /Page /Parent " + std::to_string(pages) +
                             " 0 R /MediaBox [0 0 612 792] /Contents " + std::to_string(contents) + " 0 R >>");
    pdf.set(pages, "<< /Type /Pages /Kids [" + std::to_string(page) + " 0 R] /Count 1 >>");
    auto read = OpenBytes(pdf.bytes(pdf.add("<< /Type /Catalog /Pages " + std::to_string(pages) + " 0 R >>")));
    // Opening succeeds because the limit concerns the page's content stream, which comes into play
    // only when the page is described or read.
    ASSERT_TRUE(read->open.ok());
    PdfPageInfo info;
    const PdfResult described = read->file->describePage(0, info);
    EXPECT_EQ(described.status, Status::TooLarge);
    EXPECT_EQ(described.problem, PdfProblem::StreamTooLarge);
    // The same open file is used after the refusal, so readPage has to stop at the limit for
    // itself and give the same problem.
    ReadPage read0 = ReadFirst(*read);
    EXPECT_EQ(read0.result.problem, PdfProblem::StreamTooLarge);
}

// Every prefix of a real file gives a result and no crash.
TEST_F(PdfReaderTest, EveryPrefixOfAFileGivesAResult) {
    const std::vector<std::uint8_t> whole = oracle::readBytes(Path("img2pdf_g4.pdf"));
    // Takes about 200 evenly spaced lengths, starting with the empty file: 10000 bytes would be
    // cut every 50. The lower bound of 1 matters for files under 200 bytes, where the division
    // gives 0 and the loop would not advance.
    for (std::size_t size = 0; size <= whole.size(); size += std::max<std::size_t>(1, whole.size() / 200)) {
        auto read = OpenBytes({whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size)});
        // Refusing a cut file is a valid result. Where a prefix does open, each page it claims to
        // have is read.
        if (!read->open.ok()) continue;
        for (int i = 0; i < read->file->pageCount(); ++i) {
            TIEBitmap bitmap;
            TIOParamsVals params;
            PdfPageInfo info;
            const PdfResult r = read->file->readPage(i, bitmap, params, info);
            // Damage in the input has to be reported as a fault of the file; an Internal status
            // would mean that the reader itself had got into an unexpected state.
            EXPECT_NE(r.status, Status::Internal);
            EXPECT_EQ(r.ok(), !bitmap.Empty());
        }
    }
}

}  // namespace
}  // namespace pagimo::formats
