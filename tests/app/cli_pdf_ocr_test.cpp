// pagimo-cli ocr on a PDF with the real engine: a scanned page, a page another program
// made searchable and a JPEG page. --pdf keeps every page, image and the document's outline,
// metadata and annotations, adds our words where no text was, and leaves the searchable
// page alone (unless --force); --text and --page read the pages as they show.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "app/assets/sample_text.h"
#include "app/assets/text_render.h"
#include "app/core/document_io.h"
#include "tests/app/cli_run.h"
#include "tests/support/pdf_oracle.h"
#include "tests/support/temp_folder.h"
#include "tests/support/text_metrics.h"
#include "tests/support/tool_oracle.h"

namespace pagimo::app {
namespace {

namespace fs = std::filesystem;
using testing::RunTool;
using testing::ShellQuote;

std::string SampleText(std::size_t index) {
    const assets::SamplePage& sample = assets::kSamplePages.at(index);
    return std::string(sample.heading) + "\n" + std::string(sample.body);
}

QImage SamplePage(std::size_t index) {
    const assets::SamplePage& sample = assets::kSamplePages.at(index);
    return assets::renderTextPage(sample.heading, sample.body);
}

std::string PageText(const std::string& pdf, int page) {
    return RunTool("pdftotext -f " + std::to_string(page) + " -l " + std::to_string(page) + " " +
                   ShellQuote(pdf) + " -")
        .output;
}

// The files pdfimages -all extracts from a PDF, in order, as bytes.
std::vector<std::vector<std::uint8_t>> StoredImages(const std::string& pdf, const fs::path& folder) {
    fs::create_directories(folder);
    RunTool("pdfimages -all " + ShellQuote(pdf) + " " + ShellQuote((folder / "i").string()));
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder)) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    std::vector<std::vector<std::uint8_t>> images;
    for (const fs::path& file : files) images.push_back(formats::oracle::readBytes(file.string()));
    return images;
}

class CliPdfOcrTest : public ::testing::Test {
protected:
    // doc.pdf: sample page 0 scanned (Group 4), the same page made searchable by ocrmypdf,
    // sample page 2 as a JPEG; with a title, an outline entry and a link on page 1.
    static void SetUpTestSuite() {
        s_temp.emplace("pagimo_cli_pdf_ocr");
        s_dir = s_temp->path();
        fs::create_directories(s_dir / "temp");
        PageList pages;
        formats::TIOParamsVals params;
        params.BitsPerSample = 1;
        params.SamplesPerPixel = 1;
        params.TIFFCompression = 4;
        pages.InsertImage(assets::toBilevel(SamplePage(0)), params);
        SaveTiffDocument(pages, Path("scan.tif"));
        formats::oracle::writeNetpbm(assets::toColour(SamplePage(2)), Path("colour.ppm"));
        ASSERT_TRUE(Run(std::string(formats::oracle::kConvert) + " " + Q("colour.ppm") +
                        " -quality 85 -density 300 -units PixelsPerInch " + Q("colour.jpg")));
        ASSERT_TRUE(Run("img2pdf " + Q("scan.tif") + " -o " + Q("scan.pdf")));
        ASSERT_TRUE(Run("img2pdf " + Q("colour.jpg") + " -o " + Q("colour.pdf")));
        ASSERT_TRUE(
            Run("OMP_THREAD_LIMIT=1 ocrmypdf -q --output-type pdf " + Q("scan.pdf") + " " + Q("ocrd.pdf")));
        ASSERT_TRUE(Run("qpdf --empty --pages " + Q("scan.pdf") + " " + Q("ocrd.pdf") + " " + Q("colour.pdf") +
                        " -- " + Q("plain.pdf")));
        // pikepdf (qpdf's Python binding, which ocrmypdf brings) adds what a reader's
        // document has besides its pages.
        std::ofstream(Path("extras.py"))
            << "import sys, pikepdf\n"
               "pdf = pikepdf.open(sys.argv[1])\n"
               "pdf.docinfo['/Title'] = 'A kept title'\n"
               "with pdf.open_outline() as outline:\n"
               "    outline.root.append(pikepdf.OutlineItem('Chapter one', 0))\n"
               "link = pikepdf.Dictionary(Type=pikepdf.Name.Annot, Subtype=pikepdf.Name.Link,\n"
               "    Rect=[10, 10, 100, 40], A=pikepdf.Dictionary(S=pikepdf.Name.URI, URI='https://example.org/'))\n"
               "pdf.pages[0].Annots = pdf.make_indirect(pikepdf.Array([pdf.make_indirect(link)]))\n"
               "pdf.save(sys.argv[2])\n";
        ASSERT_TRUE(Run("/usr/bin/python3 " + Q("extras.py") + " " + Q("plain.pdf") + " " + Q("doc.pdf")));
    }
    static void TearDownTestSuite() { s_temp.reset(); }

    static std::string Path(const std::string& name) { return (s_dir / name).string(); }
    static std::string Q(const std::string& name) { return ShellQuote(Path(name)); }
    static bool Run(const std::string& command) { return RunTool(command).status == 0; }
    static CliResult Cli(const std::string& arguments) {
        return RunCli(PAGIMO_CLI_PATH, arguments, Path("stderr.txt"), "TEMP=" + Q("temp"));
    }

    static inline std::optional<pagimo::test::TempFolder> s_temp;
    static inline fs::path s_dir;
};

TEST_F(CliPdfOcrTest, SearchablePdfKeepsThePagesAndAddsWordsWhereThereWereNone) {
    const std::string out = Path("out.pdf");
    const CliResult r = Cli("ocr " + Q("doc.pdf") + " --pdf " + ShellQuote(out) + " --jobs 2");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "2 of 2 pages recognised\nPage 2 already has text and is left as it is.\n");
    EXPECT_EQ(testing::QpdfProblems(out), "");
    EXPECT_EQ(StoredImages(out, s_dir / "out-images"), StoredImages(Path("doc.pdf"), s_dir / "doc-images"));
    const auto before = testing::PdfPageSizes(Path("doc.pdf"));
    const auto after = testing::PdfPageSizes(out);
    ASSERT_EQ(after.size(), 3u);
    for (std::size_t i = 0; i < after.size(); ++i) {
        EXPECT_EQ(after[i].width, before[i].width);
        EXPECT_EQ(after[i].height, before[i].height);
    }
    EXPECT_LE(test::characterErrorRate(PageText(out, 1), SampleText(0)), 0.03) << PageText(out, 1);
    EXPECT_EQ(PageText(out, 2), PageText(Path("doc.pdf"), 2));
    EXPECT_LE(test::characterErrorRate(PageText(out, 3), SampleText(2)), 0.03) << PageText(out, 3);

    // The heading's first word lies over its letters: the page is A4 at 300 dpi and the
    // heading starts an inch from the left, its line about an inch from the top.
    const auto boxes = RunTool("pdftotext -bbox -f 1 -l 1 " + ShellQuote(out) + " -").output;
    std::smatch first;
    ASSERT_TRUE(std::regex_search(boxes, first, std::regex(R"re(xMin="([0-9.]+)" yMin="([0-9.]+)")re")));
    EXPECT_NEAR(std::stod(first[1]), 72, 12);
    EXPECT_NEAR(std::stod(first[2]), 72, 24);

    // Our text layer's font goes in embedded; the rest of the document, its own title
    // among it, is there as it was.
    const std::string fonts = RunTool("pdffonts " + ShellQuote(out)).output;
    EXPECT_NE(fonts.find("GlyphLessFont                        CID TrueType      Identity-H       yes no  yes"),
              std::string::npos)
        << fonts;
    EXPECT_NE(RunTool("pdfinfo " + ShellQuote(out)).output.find("A kept title"), std::string::npos);
    const auto outline = RunTool("/usr/bin/python3 -c \"import pikepdf, sys; p = pikepdf.open(sys.argv[1]); "
                                 "print([i.title for i in p.open_outline().root], len(p.pages[0].Annots))\" " +
                                 ShellQuote(out));
    EXPECT_EQ(outline.output, "['Chapter one'] 1\n");
}

TEST_F(CliPdfOcrTest, ForceReplacesTheInvisibleTextOfPagesThatHadSome) {
    const std::string out = Path("forced.pdf");
    const CliResult r = Cli("ocr " + Q("doc.pdf") + " --pdf " + ShellQuote(out) + " --force --jobs 3");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "3 of 3 pages recognised\n");
    EXPECT_EQ(testing::QpdfProblems(out), "");
    // Page 2 holds one copy of its words, as page 1 (the same scan) does.
    const std::string heading = assets::kSamplePages[0].heading;
    const auto count = [&](const std::string& text) {
        std::size_t n = 0;
        for (std::size_t at = text.find("Printed"); at != std::string::npos; at = text.find("Printed", at + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(count(PageText(out, 2)), count(PageText(out, 1)));
    EXPECT_GE(count(PageText(out, 1)), 1u) << heading;
    EXPECT_EQ(StoredImages(out, s_dir / "forced-images"), StoredImages(Path("doc.pdf"), s_dir / "doc-images2"));
}

TEST_F(CliPdfOcrTest, TextAndPageModesReadThePagesAsShown) {
    CliResult r = Cli("ocr " + Q("doc.pdf") + " --text " + Q("all.txt") + " --jobs 3");
    ASSERT_EQ(r.status, 0) << r.err;
    std::ifstream in(Path("all.txt"));
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    std::vector<std::string> pages;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\f', start)) != std::string::npos; start = end + 1)
        pages.push_back(text.substr(start, end - start));
    pages.push_back(text.substr(start));
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_LE(test::characterErrorRate(pages[0], SampleText(0)), 0.03);
    EXPECT_LE(test::characterErrorRate(pages[1], SampleText(0)), 0.03);
    EXPECT_LE(test::characterErrorRate(pages[2], SampleText(2)), 0.03);

    r = Cli("ocr " + Q("doc.pdf") + " --page 3 --rejection 0");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_LE(test::characterErrorRate(r.out, SampleText(2)), 0.03) << r.out;
}

}  // namespace
}  // namespace pagimo::app
