// pagimo-cli ocr --pdf and --text run as processes with the real engine on rendered A4
// pages, the PDF checked by qpdf and poppler's tools; stand-in engines for the pages the
// engine fails on.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "app/assets/sample_text.h"
#include "app/assets/text_render.h"
#include "app/core/document_io.h"
#include "formats/pixel_convert.h"
#include "ocr/skew.h"
#include "tests/app/cli_run.h"
#include "tests/app/searchable_oracle.h"
#include "tests/app/turned_document.h"
#include "tests/support/fake_engine.h"
#include "tests/support/pdf_oracle.h"
#include "tests/support/processes.h"
#include "tests/support/temp_folder.h"
#include "tests/support/text_metrics.h"

namespace pagimo::app {
namespace {

namespace fs = std::filesystem;
using testing::RunTool;
using testing::ShellQuote;

// Pairs a page image with the text it was rendered from, so that what is read back can be scored
// against a known answer. A default-made one has empty text and a bitmap with no pixels yet; the
// white page starts that way.
struct RenderedPage {
    std::string text;  // heading and body as rendered
    formats::TIEBitmap page;
};

// The index goes through at(), so one outside the sample table throws instead of reading past it.
// Heading and body are joined by a newline for the reference text, while the renderer gets them as
// two arguments.
RenderedPage SamplePage(std::size_t index) {
    const assets::SamplePage& sample = assets::kSamplePages.at(index);
    return {std::string(sample.heading) + "\n" + std::string(sample.body),
            assets::toBilevel(assets::renderTextPage(sample.heading, sample.body))};
}

// Pages count from 1. Giving the same number as first and last page limits pdftotext to that page,
// and "-" sends the text to standard output. pdftotext ends a page with a form feed, so callers
// that expect no text fold the whitespace before comparing.
std::string PageText(const std::string& pdf, int page) {
    return RunTool("pdftotext -f " + std::to_string(page) + " -l " + std::to_string(page) + " " +
                   ShellQuote(pdf) + " -")
        .output;
}

// The tests share one input document and one folder, made once for the suite because rendering is
// the same for each of them. A test must leave doc.tif and s_pages alone and pick output names no
// other test uses, or work in a subfolder of its own.
class CliSearchableTest : public ::testing::Test {
protected:
    // doc.tif: two rendered A4 pages of text at 300 dpi around a white page.
    static void SetUpTestSuite() {
        // The folder comes first: Path() builds on s_dir, and both the save below and the tests go
        // through Path().
        s_temp.emplace("pagimo_cli_spdf");
        s_dir = s_temp->path();
        fs::create_directories(s_dir / "temp");
        // Entry i is page i + 1 of doc.tif. The middle entry has no text, which is what the tests
        // expect to read back from it, and its bitmap is filled in below.
        s_pages = {SamplePage(0), {}, SamplePage(2)};
        // A4 at 300 dpi: 210 mm / 25.4 * 300 is about 2480 pixels and 297 mm / 25.4 * 300 about
        // 3508, the size the page size checks count on.
        ASSERT_TRUE(s_pages[1].page.Allocate(2480, 3508, formats::TIEPixelFormat::ie1g));
        // At one bit a pixel each 0xFF byte sets eight pixels at once, including any padding bits
        // at the end of a row.
        std::fill(s_pages[1].page.Pixels().begin(), s_pages[1].page.Pixels().end(), std::uint8_t{0xFF});
        PageList pages;
        formats::TIOParamsVals params;
        params.BitsPerSample = 1;
        params.SamplesPerPixel = 1;
        params.TIFFCompression = 4;
        // Insertion order becomes page order, so the tests can match page numbers to entries of
        // s_pages.
        for (const auto& p : s_pages) pages.InsertImage(p.page, params);
        SaveTiffDocument(pages, Path("doc.tif"));
    }
    // Ends the TempFolder's life with the suite instead of leaving it to the destruction of static
    // objects at program exit.
    static void TearDownTestSuite() { s_temp.reset(); }

    // Valid only once SetUpTestSuite has set s_dir; before that the result would be relative to
    // the current folder.
    static std::string Path(const std::string& name) { return (s_dir / name).string(); }

    // The default for temp is evaluated at each call, so it sees s_dir as set up. Each call writes
    // the same stderr.txt and reads it back before returning, so calls must follow one another and
    // never overlap.
    static CliResult Cli(const std::string& arguments, const std::string& cli = PAGIMO_CLI_PATH,
                         const std::string& temp = Path("temp")) {
        return RunCli(cli, arguments, Path("stderr.txt"), "TEMP=" + ShellQuote(temp));
    }

    // The engine's own text and word boxes for a page.
    static std::pair<std::string, std::vector<formats::TextLine>> EngineOwn(const formats::TIEBitmap& page) {
        return EngineOwnReading(page, Path("own"));
    }

    // An optional, so that the folder is made in SetUpTestSuite and not during static
    // initialisation.
    static inline std::optional<pagimo::test::TempFolder> s_temp;
    static inline fs::path s_dir;
    static inline std::vector<RenderedPage> s_pages;
};

// The engine misreads some characters itself, so text and positions are held against the engine's
// own reading of the same bitmap. What is tested is the way from engine to PDF, not the quality of
// recognition.
TEST_F(CliSearchableTest, PdfHasTheScanImagesAndTheEnginesWordsWhereTheyStand) {
    const std::string pdf = Path("out.pdf");
    // Cleanup is set to 0, and the stored images are then compared with the scan with no
    // difference allowed.
    const CliResult r =
        Cli("ocr " + ShellQuote(Path("doc.tif")) + " --pdf " + ShellQuote(pdf) + " --jobs 2 --cleanup 0");
    ASSERT_EQ(r.status, 0) << r.err;
    // The white page does not count as recognised, yet it is no failure: the status is 0 and the
    // PDF still has three pages.
    EXPECT_EQ(r.out, "2 of 3 pages recognised\n");
    EXPECT_EQ(testing::QpdfProblems(pdf), "");
    EXPECT_EQ(testing::RenderProblems(pdf, s_dir.string()), "");

    // A4 pages at 300 dpi are A4 pages, their images the scan's pixels.
    const auto sizes = testing::PdfPageSizes(pdf);
    // 2480 pixels / 300 * 72 is 595.2 points and 3508 / 300 * 72 is 841.9, hence 595 by 842 below.
    ASSERT_EQ(sizes.size(), 3u);
    for (const auto& size : sizes) {
        EXPECT_EQ(size.width, 595);
        EXPECT_EQ(size.height, 842);
    }
    const auto images = testing::PdfImages(pdf, (s_dir / "images").string());
    // Must stop the test on a mismatch, since the loop uses the image index to look into s_pages.
    ASSERT_EQ(images.size(), 3u);
    for (std::size_t i = 0; i < images.size(); ++i)
        EXPECT_EQ(testing::MaxSampleDifference(images[i], s_pages[i].page), 0) << "page " << i + 1;

    EXPECT_EQ(test::foldWhitespace(PageText(pdf, 2)), "") << "the white page has no text";
    for (const int page : {1, 3}) {
        SCOPED_TRACE("page " + std::to_string(page));
        // Page numbers start at 1 and s_pages at 0, so page 3 is s_pages[2].
        const RenderedPage& rendered = s_pages[static_cast<std::size_t>(page - 1)];
        const auto [ownText, ownLines] = EngineOwn(rendered.page);
        // The engine's own error rate is the baseline. If it is 0.010, the PDF's text may reach
        // 0.015; more means that text was lost or changed on its way into the file.
        const double ownRate = test::characterErrorRate(ownText, rendered.text);
        const double pdfRate = test::characterErrorRate(PageText(pdf, page), rendered.text);
        EXPECT_LE(pdfRate, ownRate + 0.005) << PageText(pdf, page);

        // Each word over its box: 595 / 2480 points a pixel.
        const double scale = 595.0 / 2480.0;
        const auto words = PdfWords(pdf, page);
        // Keeps the position check from passing on a handful of words. With the scale of about
        // 0.24 points a pixel, a box starting at pixel 1000 belongs at about 240 points.
        EXPECT_GT(words.size(), 100u);
        ExpectWordsOverTheirBoxes(words, ownLines, scale);
    }
}

// The text layer's font is embedded, so poppler, MuPDF and Ghostscript read the same
// text, and still do after Ghostscript has rewritten the file; the information dictionary
// and the XMP packet name the document alike.
TEST_F(CliSearchableTest, EveryReaderReadsTheTextAndTheMetadataAgrees) {
    const std::string pdf = Path("agree.pdf");
    const CliResult r = Cli("ocr " + ShellQuote(Path("doc.tif")) + " --pdf " + ShellQuote(pdf) + " --jobs 2");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string fonts = RunTool("pdffonts " + ShellQuote(pdf)).output;
    // One row of the pdffonts table, matched with its column padding. The last three columns say
    // embedded: yes, subset: no, Unicode map: yes.
    EXPECT_NE(fonts.find("GlyphLessFont                        CID TrueType      Identity-H       yes no  yes"),
              std::string::npos)
        << fonts;

    const std::string rewritten = Path("agree-gs.pdf");
    // The loop below reads the rewritten file, so a failed rewrite ends the test here.
    ASSERT_EQ(RunTool("gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pdfwrite -sOutputFile=" +
                      ShellQuote(rewritten) + " " + ShellQuote(pdf))
                  .status,
              0);
    // What pdftotext makes of the first file becomes the yardstick. It may differ from the
    // rendered text by 5 percent, which leaves room for recognition errors; the readers are then
    // compared with it, so those errors do not count against them.
    const std::string reference = test::foldWhitespace(PageText(pdf, 1));
    EXPECT_LE(test::characterErrorRate(reference, s_pages[0].text), 0.05) << reference;
    for (const std::string& file : {pdf, rewritten}) {
        const std::string q = ShellQuote(file);
        // Each command prints page 1 only. The && matters for mutool: agree.txt is reused for the
        // second file, and if mutool failed there, cat would otherwise show the text of the first.
        const std::pair<const char*, std::string> readers[] = {
            {"pdftotext", "pdftotext -f 1 -l 1 " + q + " -"},
            // mutool warns on its standard output; its text goes to a file.
            {"mutool", "mutool draw -F txt -o " + ShellQuote(Path("agree.txt")) + " " + q +
                           " 1 >/dev/null && cat " + ShellQuote(Path("agree.txt"))},
            {"txtwrite", "gs -q -dNOPAUSE -dBATCH -dSAFER -dFirstPage=1 -dLastPage=1 -sDEVICE=txtwrite "
                         "-sOutputFile=- " +
                             q},
        };
        for (const auto& [name, command] : readers) {
            SCOPED_TRACE(file + " through " + name);
            const std::string text = test::foldWhitespace(RunTool(command).output);
            // Searched for on its own because a few NULs would fit in the error allowance: in 2000
            // characters, 0.005 lets 10 pass.
            EXPECT_EQ(text.find('\0'), std::string::npos);
            EXPECT_LE(test::characterErrorRate(text, reference), 0.005) << text;
        }
    }

    const std::string info = RunTool("pdfinfo " + ShellQuote(pdf)).output;
    const std::string xmp = RunTool("pdfinfo -meta " + ShellQuote(pdf)).output;
    // The title is the output's file name without its extension. The newline is part of each
    // pattern, so a longer value such as "agree-gs" would not match. The version macro is joined
    // in at compile time and follows the build.
    for (const char* line : {"Title:           agree\n", "Creator:         pagimo-cli\n",
                             "Producer:        Pagimo " PAGIMO_VERSION "\n", "Metadata Stream: yes\n"})
        EXPECT_NE(info.find(line), std::string::npos) << line << info;
    // For the creation date only the opening tag is looked for, as its value changes with each
    // run.
    for (const char* part : {">agree</rdf:li>", "<xmp:CreatorTool>pagimo-cli</xmp:CreatorTool>",
                             "<pdf:Producer>Pagimo " PAGIMO_VERSION "</pdf:Producer>", "<xmp:CreateDate>"})
        EXPECT_NE(xmp.find(part), std::string::npos) << part << xmp;
    EXPECT_EQ(testing::QpdfProblems(pdf), "");
}

// Form feeds stand between pages, not after each: three pages have two of them. A trailing one
// would give a fourth piece and fail the count.
TEST_F(CliSearchableTest, TextHasEveryPageSeparatedByFormFeeds) {
    const CliResult r = Cli("ocr " + ShellQuote(Path("doc.tif")) + " --text " + ShellQuote(Path("out.txt")));
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string text = ReadAll(Path("out.txt"));
    std::vector<std::string> pages;
    std::size_t start = 0;
    // Cuts at each form feed and keeps empty pieces. "A\f\fC" gives "A" and "" here, and the rest,
    // "C", is added after the loop.
    for (std::size_t end; (end = text.find('\f', start)) != std::string::npos; start = end + 1)
        pages.push_back(text.substr(start, end - start));
    pages.push_back(text.substr(start));
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_LE(test::characterErrorRate(pages[0], s_pages[0].text), 0.02) << pages[0];
    EXPECT_EQ(test::foldWhitespace(pages[1]), "");
    EXPECT_LE(test::characterErrorRate(pages[2], s_pages[2].text), 0.02) << pages[2];
}

// Shell lines that write the word boxes of one line holding the word "partial".
constexpr const char* kPartialWords =
    "printf 'level\\tpage_num\\tblock_num\\tpar_num\\tline_num\\tword_num\\tleft\\ttop\\t"
    "width\\theight\\tconf\\ttext\\n' > output.tsv; "
    "printf '4\\t1\\t1\\t1\\t1\\t0\\t10\\t10\\t200\\t40\\t-1\\t\\n' >> output.tsv; "
    "printf '5\\t1\\t1\\t1\\t1\\t1\\t10\\t10\\t80\\t40\\t90\\tpartial\\n' >> output.tsv; "
    "printf 'partial\\n' > output.txt";

// Engines that fail, write nothing or write damaged or oversized output: every page is
// still in the file, without text; each page is named with the reason on standard error,
// the exit status says the file is incomplete, and no engine is left running.
TEST_F(CliSearchableTest, PagesTheEngineFailsOnAreKeptWithoutText) {
    // A std::string, so that the table can append further shell commands with +.
    const std::string partial = kPartialWords;
    // Several scripts write a good "partial" word before they fail, which shows that output of a
    // failed run is not used. The outliving ones leave a background child as well as the engine
    // itself, and both must be gone afterwards; the odd 4713 makes them easy to find. A FIFO would
    // block a reader that simply opened it. The off-page box is 9999 pixels wide on a page of
    // 2480. The text cases fail on output.txt where the PDF cases fail on output.tsv.
    const struct {
        const char* name;
        const char* mode;
        std::string script;
        std::string reason;
    } cases[] = {
        {"writes nothing", "--pdf", "exit 0", "the engine wrote no word boxes"},
        {"crashes", "--pdf", "kill -SEGV $$", "the engine crashed (signal 11, Segmentation fault)"},
        {"crashes after writing", "--pdf", partial + "; kill -KILL $$",
         "the engine crashed (signal 9, Killed)"},
        {"fails after writing", "--pdf", partial + "; exit 1", "the engine failed (exit status 1)"},
        {"outlives the wait", "--pdf", "sleep 4713 & " + partial + "; exec sleep 4713",
         "the engine ran longer than 500 ms and was stopped"},
        {"leaves a FIFO", "--pdf", "mkfifo output.tsv", "the engine's output.tsv is not a regular file"},
        {"writes more than a page holds", "--pdf", partial + "; yes | head -c 5000000 >> output.tsv",
         "the engine's output.tsv is larger than 4 MB, more than a page holds"},
        {"damaged words", "--pdf",
         "printf 'text\\n' > output.txt; printf 'level\\tpage_num\\n5\\t1\\n' > output.tsv",
         "the engine's word boxes are damaged"},
        {"words off the page", "--pdf",
         "printf 'text\\n' > output.txt; printf 'level\\tpage_num\\tblock_num\\tpar_num\\tline_num\\t"
         "word_num\\tleft\\ttop\\twidth\\theight\\tconf\\ttext\\n4\\t1\\t1\\t1\\t1\\t0\\t0\\t0\\t9999\\t"
         "9999\\t-1\\t\\n' > output.tsv",
         "the engine's word boxes are damaged"},
        {"text: crashes after writing", "--text", partial + "; kill -SEGV $$",
         "the engine crashed (signal 11, Segmentation fault)"},
        {"text: outlives the wait", "--text", "sleep 4713 & " + partial + "; exec sleep 4713",
         "the engine ran longer than 500 ms and was stopped"},
        {"text: leaves a FIFO", "--text", "mkfifo output.txt", "the engine's output.txt is not a regular file"},
        {"text: writes more than a page holds", "--text", "truncate -s 300M output.txt",
         "the engine's output.txt is larger than 4 MB, more than a page holds"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The case name is also its folder name, so names must be unique: copying the program onto
        // an existing file would throw.
        const fs::path root = s_dir / c.name;
        const std::string cli = StandInProgram(PAGIMO_CLI_PATH, root, c.script.c_str());
        const bool pdf = std::string(c.mode) == "--pdf";
        const std::string out = (root / (pdf ? "out.pdf" : "out.txt")).string();
        // Calls RunCli directly because a second variable is needed: it sets the engine wait to
        // 500 ms, the figure the expected messages quote.
        const CliResult r = RunCli(
            cli, "ocr " + ShellQuote(Path("doc.tif")) + " " + c.mode + " " + ShellQuote(out) + " --jobs 2",
            Path("stderr.txt"),
            "TEMP=" + ShellQuote((root / "temp").string()) + " PAGIMO_TEST_ENGINE_WAIT_MS=500");
        EXPECT_EQ(r.status, 3) << r.err;
        EXPECT_EQ(r.out, "0 of 3 pages recognised\n");
        // All three pages fail for the same reason and must be reported as one range. The exact
        // match also rules out extra or repeated lines when two jobs run side by side. The white
        // page is in the range, so it is given to the engine too.
        EXPECT_EQ(r.err, "pagimo-cli: pages 1-3: " + c.reason + "\n");
        if (pdf) {
            EXPECT_EQ(testing::QpdfProblems(out), "");
            EXPECT_EQ(testing::PdfPageSizes(out).size(), 3u);
            const std::string text = RunTool("pdftotext " + ShellQuote(out) + " -").output;
            EXPECT_EQ(test::foldWhitespace(text), "");
        } else {
            EXPECT_EQ(ReadAll(out), "\f\f") << "three pages, none with text";
        }
        // The folder itself may stay, but nothing in it. is_empty throws if the folder does not
        // exist, so this also needs the program to have made it.
        EXPECT_TRUE(fs::is_empty(root / "temp/Tarnvik")) << "work folders are removed";
        EXPECT_EQ(test::RunningProcesses("sleep 4713"), std::vector<std::string>{});
    }
}

// A PDF needs only the word boxes: a text file that is far too large is never read.
TEST_F(CliSearchableTest, PdfReadsOnlyTheWordBoxes) {
    const fs::path root = s_dir / "words only";
    // The joined script is a temporary; its c_str() stays valid until this call returns, which is
    // as long as it is needed.
    const std::string cli = StandInProgram(
        PAGIMO_CLI_PATH, root, (std::string(kPartialWords) + "; truncate -s 300M output.txt").c_str());
    const std::string pdf = (root / "out.pdf").string();
    const CliResult r = Cli("ocr " + ShellQuote(Path("doc.tif")) + " --pdf " + ShellQuote(pdf), cli,
                            (root / "temp").string());
    // The same oversized output.txt makes a --text run end with status 3, so success here means
    // that its size was not held against the page.
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "3 of 3 pages recognised\n");
    EXPECT_EQ(test::foldWhitespace(PageText(pdf, 2)), "partial");
}

// A page of grey only goes into the PDF as a bilevel fax image, or with --keep-grey as the
// 8-bit grey image it is.
TEST_F(CliSearchableTest, KeepGreyStoresGreyPagesAsGreyImages) {
    const fs::path root = s_dir / "grey";
    const std::string cli = StandInProgram(PAGIMO_CLI_PATH, root, kPartialWords);
    const std::string grey = (root / "grey.tif").string();
    // A gradient has many grey levels, so the two ways of storing the page give clearly different
    // images.
    const auto made =
        testing::RunTool("convert -size 600x400 radial-gradient:gray95-gray10 -depth 8 -density 200 "
                         "-units PixelsPerInch -compress lzw " +
                         ShellQuote(grey));
    ASSERT_EQ(made.status, 0) << made.output;
    const struct {
        // Starts with a space because it is appended straight after the quoted file name; the
        // empty one tests the default.
        const char* option;
        const char* image;  // pdfimages -list: type, width, height, colour, components, bits, coding
    } cases[] = {
        {"", "image 600 400 gray 1 1 ccitt"},
        {" --keep-grey", "image 600 400 gray 1 8 jpeg"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option);
        // Both passes write the same out.pdf, so the second run also has to replace an existing
        // file.
        const std::string pdf = (root / "out.pdf").string();
        const CliResult r = Cli("ocr " + ShellQuote(grey) + " --pdf " + ShellQuote(pdf) + c.option, cli,
                                (root / "temp").string());
        ASSERT_EQ(r.status, 0) << r.err;
        // The first two lines of the listing are the heading and a rule, so row 3 is the first
        // image. Fields 3 to 9 leave out page and image number, and awk reduces the column padding
        // to single spaces.
        const auto list = testing::RunTool("pdfimages -list " + ShellQuote(pdf) +
                                           " | awk 'NR==3 {print $3, $4, $5, $6, $7, $8, $9}'");
        EXPECT_EQ(list.output, std::string(c.image) + "\n");
    }
}

// What an engine writes is cleaned before it reaches either file: invalid UTF-8 replaced,
// NUL, CR, the byte order mark and a right-to-left override dropped.
TEST_F(CliSearchableTest, HostileEngineTextIsCleanedInBothFiles) {
    const fs::path root = s_dir / "hostile text";
    // The backslashes are doubled so that the shell's printf, not the C++ compiler, turns the
    // octal escapes into bytes. That is how a NUL gets into the files, which a C string holding
    // the script could not carry.
    const std::string cli = StandInProgram(
        PAGIMO_CLI_PATH, root,
        "printf '\\357\\273\\277a\\000b\\342\\200\\256fdp.exe\\r\\nc\\377\\n' > output.txt\n"
        "printf 'level\\tpage_num\\tblock_num\\tpar_num\\tline_num\\tword_num\\tleft\\ttop\\t"
        "width\\theight\\tconf\\ttext\\n4\\t1\\t1\\t1\\t1\\t0\\t10\\t10\\t400\\t40\\t-1\\t\\n"
        "5\\t1\\t1\\t1\\t1\\t1\\t10\\t10\\t300\\t40\\t90\\t\\342\\200\\256fdp\\000.exe\\r\\n' "
        "> output.tsv");
    const std::string text = (root / "out.txt").string();
    const std::string pdf = (root / "out.pdf").string();
    const std::string doc = "ocr " + ShellQuote(Path("doc.tif")) + " --jobs 1 ";
    ASSERT_EQ(Cli(doc + "--text " + ShellQuote(text), cli, (root / "temp").string()).status, 0);
    ASSERT_EQ(Cli(doc + "--pdf " + ShellQuote(pdf), cli, (root / "temp").string()).status, 0);
    // What is left of output.txt: the dropped characters close up, so "a", NUL, "b" becomes "ab",
    // and the one invalid byte turns into U+FFFD. Line feeds stay.
    const std::string page = "abfdp.exe\nc\uFFFD\n";
    EXPECT_EQ(ReadAll(text), page + "\f" + page + "\f" + page);
    // The PDF has "fdp.exe" and not "abfdp.exe" because its text comes from the word boxes in
    // output.tsv, where the word has no "ab".
    EXPECT_EQ(test::foldWhitespace(PageText(pdf, 1)), "fdp.exe");
}

// A page fed 3 degrees crooked, read in German and English: the PDF holds the page turned
// level, and the words lie where the engine finds them on that stored image.
TEST_F(CliSearchableTest, DeskewAndLanguagesGoWithThePdf) {
    if (!fs::exists("/usr/share/tesseract-ocr/5/tessdata/deu.traineddata"))
        GTEST_SKIP() << "tesseract-ocr-deu is not installed";
    // Index 2 is the sample behind s_pages[2], so that entry's text serves as the reference below.
    test::saveTurnedSampleDocument(Path("turned.tif"), 2, -3.0);
    const std::string pdf = Path("level.pdf");
    const CliResult r = Cli("ocr " + ShellQuote(Path("turned.tif")) + " --pdf " + ShellQuote(pdf) +
                            " --deskew --lang deu+eng --jobs 1");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "1 of 1 pages recognised\n");
    EXPECT_EQ(testing::QpdfProblems(pdf), "");
    EXPECT_LE(test::characterErrorRate(PageText(pdf, 1), s_pages[2].text), 0.01) << PageText(pdf, 1);

    const auto images = testing::PdfImages(pdf, (s_dir / "level-images").string());
    ASSERT_EQ(images.size(), 1u);
    const ocr::SkewEstimate skew = ocr::findSkew(images[0]);
    // Checked apart from the angle, because an estimate that found nothing could still hold an
    // angle near 0.
    EXPECT_TRUE(skew.found);
    EXPECT_NEAR(skew.angle, 0.0, 0.1) << "the stored page is the level one";
    // The engine reads the image taken out of the PDF, not the rendered page: turning moves the
    // words, so only boxes from the stored image can be compared.
    const auto [ownText, ownLines] = EngineOwn(images[0]);
    const auto words = PdfWords(pdf, 1);
    // Both lists must have entries before front() is used on them.
    ASSERT_FALSE(ownLines.empty());
    ASSERT_FALSE(words.empty());
    const double scale = 595.0 / images[0].Width();
    const formats::TextWord& first = ownLines.front().words.front();
    EXPECT_EQ(test::foldWhitespace(words.front().text), first.text);
    // Two points are about 8 pixels at a width of 2480, enough for rounding but not for a word
    // placed by the boxes of the crooked page.
    EXPECT_NEAR(words.front().xMin, first.box.left * scale, 2.0);
    EXPECT_NEAR(words.front().xMax, (first.box.left + first.box.width) * scale, 2.0);
}

// The languages and the word boxes reach the engine together, one thread each.
TEST_F(CliSearchableTest, EngineIsGivenTheLanguagesAndAskedForWords) {
    if (!fs::exists("/usr/share/tesseract-ocr/5/tessdata/deu.traineddata"))
        GTEST_SKIP() << "tesseract-ocr-deu is not installed";
    const fs::path root = s_dir / "arguments";
    fs::create_directories(root / "program/ocr/tessdata");
    fs::create_directories(root / "temp");
    fs::copy_file(PAGIMO_CLI_PATH, root / "program/pagimo-cli");
    const std::string log = (root / "arguments.txt").string();
    // printf repeats its format for each argument, so the log gets every argument followed by a
    // bar, then the two variables. Each run appends in two steps, and --jobs 1 keeps runs from
    // mixing their lines. The word boxes come last so that the program sees a successful engine.
    pagimo::test::WriteFakeEngine(root / "program/ocr/tesseract",
                                  "printf '%s|' \"$@\" >> " + ShellQuote(log) +
                                      "\necho \"$TESSDATA_PREFIX $OMP_THREAD_LIMIT\" >> " + ShellQuote(log) +
                                      "\n" + kPartialWords);
    const CliResult r = Cli("ocr " + ShellQuote(Path("doc.tif")) + " --pdf " +
                                ShellQuote((root / "out.pdf").string()) + " --lang deu+eng --deskew --jobs 1",
                            (root / "program/pagimo-cli").string(), (root / "temp").string());
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string line = "input.bmp|output|-l|deu+eng|-c|tessedit_create_txt=1|-c|tessedit_create_tsv=1|"
                             "/usr/share/tesseract-ocr/5/tessdata 1\n";
    // Comparing the whole log also proves that the engine ran exactly three times, with the same
    // arguments each time.
    EXPECT_EQ(ReadAll(log), line + line + line) << "each of the three pages";
}

// The input file is valid in each case, so only the options can be at fault. Status 2 is kept
// apart from 3, which stands for an incomplete output file.
TEST_F(CliSearchableTest, BadCommandLinesAreUsageErrors) {
    for (const char* args :
         {"--pdf", "--pdf a.pdf --text a.txt", "--pdf a.pdf --page 2", "--pdf a.pdf --jobs 0", "--jobs 2",
          "--pdf a.pdf --rejection 0", "--text a.txt --rect 0,0,5,5"}) {
        SCOPED_TRACE(args);
        // args stays unquoted so that the shell splits it into separate arguments.
        const CliResult r = Cli("ocr " + ShellQuote(Path("doc.tif")) + " " + args);
        EXPECT_EQ(r.status, 2) << r.err;
    }
}

}  // namespace
}  // namespace pagimo::app
