// A scan saved as its pages arrive: the TIFF byte for byte what the save of the whole
// page list writes, the PDF with the same pages and images, the old target kept until
// the end and whenever a page cannot be written.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "app/core/document_io.h"
#include "app/core/save_scan.h"
#include "app/core/scan_file.h"
#include "app/core/scan_store.h"
#include "formats/pixel_convert.h"
#include "platform/error.h"
#include "tests/app/scan_pages.h"
#include "tests/support/pdf_oracle.h"
#include "tests/support/temp_folder.h"

namespace pagimo::app {
namespace {

namespace fs = std::filesystem;
using test::PageKind;
using test::scannedPage;

// Saves the same four pages in two ways and compares the results: one at a time through ScanFile
// (Open, AddPage for each, then Finish), and as a whole PageList through SaveTiffDocument or
// SavePdfDocument. The extension of the target decides between TIFF and PDF. Both sides build
// their pages from this list, with the index as the page number, so equal output also proves the
// order. Until Finish the target must stay as it was, and a failed save must leave it so.
const std::vector<PageKind> kKinds = {PageKind::Grey, PageKind::Colour, PageKind::Bilevel, PageKind::Colour};

class ScanFileTest : public ::testing::Test {
protected:
    // The second argument makes the new folder take over the permissions of m_root.
    void SetUp() override { fs::create_directory(m_root / "stores", m_root); }
    std::string path(const std::string& name) const { return (m_root / name).string(); }
    std::string stores() const { return path("stores"); }

    // The pages as the page list the command used to hold.
    static PageList pageList() {
        // The pages go in as scanned; a test that needs the scan's codings prepares them in the
        // list before saving.
        PageList pages;
        for (std::size_t i = 0; i < kKinds.size(); ++i) {
            Page page = scannedPage(kKinds[i], static_cast<int>(i));
            pages.InsertImage(std::move(page.bitmap), page.params);
        }
        return pages;
    }
    static void addAll(ScanFile& file) {
        for (std::size_t i = 0; i < kKinds.size(); ++i) {
            Page page = scannedPage(kKinds[i], static_cast<int>(i));
            // AddPage returns the page's index from zero. The bitmap is moved into it, so a page
            // is generated afresh for every use.
            EXPECT_EQ(file.AddPage(std::move(page.bitmap), page.params), static_cast<int>(i));
        }
    }

    pagimo::test::TempFolder m_temp{"scan-file"};
    fs::path m_root = m_temp.path();
};

TEST_F(ScanFileTest, TiffEqualsTheSaveOfTheWholeListAndReplacesTheTargetOnlyAtTheEnd) {
    PageList pages = pageList();
    // Brings the list's pages to the codings that ScanFile chooses by itself as each page arrives;
    // without this step the two files could not be equal.
    for (int i = 0; i < pages.ImageCount(); ++i) PrepareScannedTiffPage(pages, i);
    SaveTiffDocument(pages, path("list.tif"));

    // The old target has contents and a mode of its own: the contents must last until Finish, the
    // mode beyond it.
    std::ofstream(path("out.tif")) << "old";
    ::chmod(path("out.tif").c_str(), 0640);
    // The link's text is relative, so it has to be resolved from the folder of the link and not
    // from the working directory.
    fs::create_symlink("out.tif", m_root / "link.tif");
    auto file = ScanFile::Open(path("link.tif"), stores());
    addAll(*file);
    EXPECT_EQ(file->PageCount(), 4);
    // All four pages have been accepted by now, yet the target still has its three old bytes.
    EXPECT_EQ(test::fileBytes(path("out.tif")), std::vector<std::uint8_t>({'o', 'l', 'd'}));
    file->Finish();
    EXPECT_TRUE(fs::is_symlink(m_root / "link.tif")) << "written through the link";
    EXPECT_TRUE(test::fileBytes(path("out.tif")) == test::fileBytes(path("list.tif")));
    // The replacing file takes over 0640 from the old one; a new file's default mode would show
    // here.
    EXPECT_EQ(fs::status(path("out.tif")).permissions(), fs::perms(0640));
}

TEST_F(ScanFileTest, PdfHasThePagesTheWholeListsPdfHasAndLeavesNoStore) {
    PageList pages;
    for (std::size_t i = 0; i < kKinds.size(); ++i) {
        Page page = scannedPage(kKinds[i], static_cast<int>(i));
        // The PDF has a preparation of its own, done before the page enters the list; ScanFile
        // gets the unprepared pages.
        PrepareScanPdfPage(page);
        pages.InsertImage(std::move(page.bitmap), page.params);
    }
    SavePdfDocument(pages, path("list.pdf"));

    auto file = ScanFile::Open(path("out.pdf"), stores());
    addAll(*file);
    EXPECT_FALSE(fs::exists(path("out.pdf")));
    file->Finish();
    // The object is destroyed before the stores folder is looked at, as the pages' store need only
    // be gone once its owner is.
    file.reset();
    EXPECT_EQ(testing::QpdfProblems(path("out.pdf")), "");
    const auto sizes = testing::PdfPageSizes(path("out.pdf"));
    const auto expectedSizes = testing::PdfPageSizes(path("list.pdf"));
    ASSERT_EQ(sizes.size(), 4u);
    ASSERT_EQ(expectedSizes.size(), 4u);
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        EXPECT_EQ(sizes[i].width, expectedSizes[i].width) << i;
        EXPECT_EQ(sizes[i].height, expectedSizes[i].height) << i;
    }
    fs::create_directory(m_root / "images");
    const auto images = testing::PdfImages(path("out.pdf"), path("images"));
    const auto expected = testing::PdfImages(path("list.pdf"), path("images"));
    ASSERT_EQ(images.size(), 4u);
    ASSERT_EQ(expected.size(), 4u);
    // Compares the decoded images, not the bytes of the two PDF files, which are not required to
    // be equal.
    for (std::size_t i = 0; i < images.size(); ++i) EXPECT_TRUE(images[i] == expected[i]) << i;
    EXPECT_TRUE(fs::is_empty(stores())) << "the pages' store is gone";
}

// Kept grey, the grey page is 8-bit grey in both files: in the TIFF as the whole list's
// save codes it, in the PDF a DeviceGray Flate image with the page's pixels; the other
// pages are coded as without the choice.
TEST_F(ScanFileTest, KeptGreyPagesAreEightBitGreyInTheTiffAndThePdf) {
    PageList pages = pageList();
    for (int i = 0; i < pages.ImageCount(); ++i) PrepareScannedTiffPage(pages, i, GreyPages::Keep);
    SaveTiffDocument(pages, path("list.tif"));
    auto tiff = ScanFile::Open(path("out.tif"), stores(), GreyPages::Keep);
    addAll(*tiff);
    tiff->Finish();
    EXPECT_TRUE(test::fileBytes(path("out.tif")) == test::fileBytes(path("list.tif")));

    auto pdf = ScanFile::Open(path("out.pdf"), stores(), GreyPages::Keep);
    addAll(*pdf);
    pdf->Finish();
    pdf.reset();
    EXPECT_EQ(testing::QpdfProblems(path("out.pdf")), "");
    const std::string listing =
        testing::RunTool("pdfimages -list " + testing::ShellQuote(path("out.pdf"))).output;
    // Matches one row of the pdfimages table: group 1 is the page, 2 the colour space, 3 the
    // components, 4 the bits per component, 5 the encoding. A row has to start with a newline and
    // a number, which passes over the heading. The grey page thus gives "gray 1 8 image".
    const std::regex row(R"(\n +(\d+) +\d+ image +\d+ +\d+ +(\w+) +(\d+) +(\d+) +(\w+))");
    std::vector<std::string> kinds;
    for (auto it = std::sregex_iterator(listing.begin(), listing.end(), row); it != std::sregex_iterator();
         ++it)
        kinds.push_back((*it)[2].str() + " " + (*it)[3].str() + " " + (*it)[4].str() + " " + (*it)[5].str());
    EXPECT_EQ(kinds,
              (std::vector<std::string>{"gray 1 8 image", "rgb 3 8 image", "gray 1 1 ccitt", "rgb 3 8 image"}))
        << listing;
    fs::create_directory(m_root / "images");
    const auto images = testing::PdfImages(path("out.pdf"), path("images"));
    ASSERT_EQ(images.size(), 4u);
    // The expected image is made from the scanned page itself, not taken from the other file, so
    // an error common to both saves would still show.
    const formats::TIEBitmap grey = formats::ConvertedCopy(scannedPage(PageKind::Grey, 0).bitmap,
                                                           formats::TIEPixelFormat::ie8g);
    EXPECT_TRUE(images[0] == grey) << "the grey page exactly";
}

TEST_F(ScanFileTest, APageThatCannotBeWrittenFailsTheSaveAndKeepsTheOldTarget) {
    std::ofstream(path("out.tif")) << "old";
    auto file = ScanFile::Open(path("out.tif"), stores());
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    // Writing past the limit raises SIGXFSZ, which would end the test program; ignored, the write
    // fails with EFBIG instead.
    const auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit is lowered, so the process may raise it again without privileges.
    rlimit small = old;
    small.rlim_cur = 20000;  // the first page fits, the second does not
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string message;
    try {
        // The error may come out of AddPage or only out of Finish; both are in the block, as
        // either is a proper place for it.
        addAll(*file);
        file->Finish();
    } catch (const Error& e) {
        message = e.what();
    }
    ::setrlimit(RLIMIT_FSIZE, &old);
    ::signal(SIGXFSZ, oldHandler);
    // The checks wait until the limit is lifted, since it holds for every file the process writes.
    // rfind from position 0 tests for a prefix.
    EXPECT_EQ(message.rfind("Cannot create file \"" + path("out.tif") + "\".", 0), 0u) << message;
    EXPECT_NE(message.find("File too large"), std::string::npos) << message;
    file.reset();
    EXPECT_EQ(test::fileBytes(path("out.tif")), std::vector<std::uint8_t>({'o', 'l', 'd'}));
    // What remains is the stores folder and the old target.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_root), fs::directory_iterator()), 2)
        << "no file left behind";
}

TEST_F(ScanFileTest, ATargetThatCannotBeWrittenIsRefusedBeforeTheScan) {
    for (const std::string& target : {path("missing/out.tif"), path("missing/out.pdf")}) {
        // Open itself must throw, before a page has been scanned that would then have nowhere to
        // go.
        EXPECT_THROW(ScanFile::Open(target, stores()), Error) << target;
    }
    EXPECT_TRUE(fs::is_empty(stores()));
}

}  // namespace
}  // namespace pagimo::app
