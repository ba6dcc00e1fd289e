// Where the scan window's Save puts the scanned document, and the save of the strip's
// pages: codings as scanned pages are stored, pixels of the strip left as they were.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "app/core/document_io.h"
#include "app/core/scan_document.h"
#include "platform/error.h"
#include "tests/support/temp_folder.h"

namespace pagimo::app {
namespace {

namespace fs = std::filesystem;

// Runs the choice of the scan's file name and the save of the strip against a throwaway folder
// tree. The fixture builds a temp folder with a private Tarnvik folder inside it, and the tests
// widen or narrow their permissions to steer ScanDocumentPlace from one to the other. The save
// tests fill a PageList, pass it to SaveScannedPages, then compare the file with the list, which
// must come out of the save unchanged in its pixels.
class ScanDocumentTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(m_root / "temp/Tarnvik");
        fs::permissions(m_root / "temp/Tarnvik", fs::perms::owner_all);
    }

    // The scan folder is passed with a trailing slash and the private one without, so both
    // spellings go through the path building.
    ScanPlaces places(bool first) const {
        return {(m_root / "temp").string() + "/", (m_root / "temp/Tarnvik").string(), first, ::geteuid()};
    }

    // Must stay declared before m_root, which is initialised from its path.
    pagimo::test::TempFolder m_temp{"scan-document"};
    fs::path m_root = m_temp.path();
};

TEST_F(ScanDocumentTest, FirstInstanceWritesTessScanAndAnotherReservesItsOwnName) {
    ScanDocumentPlace first;
    EXPECT_EQ(first.Path(places(true)), (m_root / "temp/TessScan.tif").string());
    EXPECT_FALSE(fs::exists(m_root / "temp/TessScan.tif")) << "nothing is written before the save";

    ScanDocumentPlace second;
    const std::string own = second.Path(places(false));
    EXPECT_TRUE(std::regex_match(fs::path(own).filename().string(), std::regex(R"(TessScan-\w{6}\.tif)")))
        << own;
    EXPECT_EQ(fs::path(own).parent_path(), m_root / "temp");
    // Path has already created the file here, so the name is taken on disk and not just chosen.
    // The mask drops the file type and leaves the permission bits.
    struct stat info {};
    ASSERT_EQ(::stat(own.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    EXPECT_EQ(second.Path(places(false)), own) << "kept for the run";
    ScanDocumentPlace third;
    EXPECT_NE(third.Path(places(false)), own);
}

TEST_F(ScanDocumentTest, AFolderOthersCanWriteGivesWayToThePrivateFolder) {
    // Mode 01777, as /tmp usually has: the sticky bit alone does not make the folder private
    // enough.
    fs::permissions(m_root / "temp", fs::perms::all | fs::perms::sticky_bit);
    ScanDocumentPlace place;
    EXPECT_EQ(place.Path(places(true)), (m_root / "temp/Tarnvik/TessScan.tif").string());
    // Private again: the folder is the scan folder once more.
    fs::permissions(m_root / "temp", fs::perms::owner_all);
    // The same object now answers differently, so the folder's permissions are looked at on each
    // call and the earlier answer is not kept.
    EXPECT_EQ(place.Path(places(true)), (m_root / "temp/TessScan.tif").string());

    ScanPlaces none = places(true);
    none.scanTempFolder.clear();
    EXPECT_EQ(place.Path(none), (m_root / "temp/Tarnvik/TessScan.tif").string());
    // Neither folder private: refused.
    fs::permissions(m_root / "temp/Tarnvik", fs::perms::all);
    EXPECT_THROW(place.Path(none), Error);
    none.privateFolder.clear();
    EXPECT_THROW(place.Path(none), Error);
}

formats::TIEBitmap filled(int width, int height, formats::TIEPixelFormat format, std::uint8_t value) {
    formats::TIEBitmap page;
    EXPECT_TRUE(page.Allocate(width, height, format));
    for (std::uint8_t& byte : page.Pixels()) byte = value;
    return page;
}

TEST_F(ScanDocumentTest, SavedPagesAreCodedAsScannedPagesAndTheStripKeepsItsPixels) {
    PageList pages;
    pages.InsertImage(filled(40, 30, formats::TIEPixelFormat::ie24RGB, 100), {});  // neutral grey
    pages.InsertImage(filled(50, 30, formats::TIEPixelFormat::ie1g, 0xF0), {});
    formats::TIEBitmap colour = filled(60, 30, formats::TIEPixelFormat::ie24RGB, 100);
    // Byte 7 of a 24-bit row is the middle byte of pixel 2 (7 / 3 = 2), which becomes 100, 200,
    // 100. One such pixel makes the whole page a colour page.
    colour.Row(3)[7] = 200;
    pages.InsertImage(colour, {});
    std::vector<std::string> calls;
    const std::string path = (m_root / "temp/TessScan.tif").string();
    SaveScannedPages(
        pages, path, [&](int i) { calls.push_back("page " + std::to_string(i)); },
        [&] { calls.push_back("writing"); });
    EXPECT_EQ(calls, (std::vector<std::string>{"page 0", "page 1", "page 2", "writing"}));
    // The neutral grey page shares the 1-bit page's coding; only the page with the odd pixel gets
    // the other one.
    const int compressions[] = {4, 4, 5};
    for (int i = 0; i < 3; ++i) {
        formats::TIEBitmap read;
        formats::TIOParamsVals params;
        params.ImageIndex = i;
        // The return value is the number of pages in the file, whichever page ImageIndex asks for.
        ASSERT_EQ(LoadTiffPage(path, read, params), 3);
        EXPECT_EQ(params.TIFFCompression, compressions[i]) << i;
        if (i > 0) {
            EXPECT_EQ(pages.Params(i).TIFFCompression, compressions[i]) << "set in the strip";
        }
    }
    EXPECT_EQ(pages.Bitmap(0).PixelFormat(), formats::TIEPixelFormat::ie24RGB)
        << "grey stays grey in the strip";
    EXPECT_EQ(pages.Bitmap(0).Row(5)[5], 100);
    EXPECT_EQ(pages.Bitmap(1).Row(0)[0], 0xF0);
}

TEST_F(ScanDocumentTest, AFailedSaveLeavesThePagesAndNoFile) {
    PageList pages;
    pages.InsertImage(filled(40, 30, formats::TIEPixelFormat::ie24RGB, 90), {});
    const fs::path target = m_root / "temp/TessScan.tif";
    // A directory under the target's name cannot be replaced by a file, so the save fails whatever
    // the user's rights are, root included.
    fs::create_directory(target);
    EXPECT_THROW(SaveScannedPages(pages, target.string(), {}, {}), Error);
    EXPECT_TRUE(fs::is_directory(target));
    EXPECT_EQ(pages.Bitmap(0).PixelFormat(), formats::TIEPixelFormat::ie24RGB);
    EXPECT_EQ(pages.Bitmap(0).Row(0)[0], 90);
    // The two entries are Tarnvik from SetUp and the directory standing in the target's place.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_root / "temp"), fs::directory_iterator()), 2)
        << "no temporary file is left";
}

}  // namespace
}  // namespace pagimo::app
