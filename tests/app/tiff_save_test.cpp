/*
 * Checks SaveTiffDocument by writing page lists into a temporary folder and examining the result
 * with libtiff, tiffinfo or plain file access. The helpers make bitmaps with a known byte pattern,
 * wrap them in parameters and list what a folder holds. Successful saves are judged by the colours
 * libtiff reads back, failed ones by the old file staying as it was with nothing new beside it.
 */
#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/core/document_io.h"
#include "formats/pixel_convert.h"
#include "platform/error.h"
#include "tests/support/temp_folder.h"
#include "tests/support/tiff_test_files.h"
#include "tests/support/tool_oracle.h"

namespace pagimo::app {
namespace {

namespace fs = std::filesystem;
using formats::TIEBitmap;
using formats::TIOParamsVals;
using F = formats::TIEPixelFormat;

TIEBitmap pattern(F format, int w, int h) {
    TIEBitmap b;
    EXPECT_TRUE(b.Allocate(w, h, format));
    for (int y = 0; y < h; ++y) {
        for (std::size_t i = 0; i < b.RowLength(); ++i) {
            // Neighbouring bytes differ by 5 and neighbouring rows by 3, modulo 256, so swapped
            // colours or shifted rows show up. Byte 4 of row 2, for example, is 4 * 5 + 2 * 3 =
            // 26.
            b.Row(y)[i] = static_cast<std::uint8_t>(i * 5 + static_cast<std::size_t>(y) * 3);
        }
    }
    return b;
}

void addPage(PageList& pages, TIEBitmap bitmap, int bits, int samples, int code) {
    TIOParamsVals params;
    params.BitsPerSample = bits;
    params.SamplesPerPixel = samples;
    params.TIFFCompression = static_cast<std::uint8_t>(code);
    // 42 matches no position in these lists, so a test that later finds 0, 1 and 2 knows the index
    // was set afresh.
    params.ImageIndex = 42;
    pages.InsertImage(std::move(bitmap), std::move(params));
}

// The order of a directory listing is unspecified, so comparing the result with a fixed list works
// for folders of one entry, as here.
std::vector<std::string> folderEntries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    return names;
}

// What tiffinfo -D says on stderr, leaving out its notes on the fax option tags that it
// reads only with the other fax compression.
std::string tiffinfoProblems(const std::string& path) {
    // The order of the redirections matters: stderr is first sent to the pipe, then stdout is
    // dropped. The other way round, both would be dropped.
    const std::string cmd = "tiffinfo -D '" + path + "' 2>&1 >/dev/null | grep -v 'tag 29[23] '";
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[256];
        while (std::fgets(buf, sizeof buf, p)) out += buf;
        pclose(p);
    }
    return out;
}

TEST(SaveTiffDocument, EmptyListGivesAnEmptyFileInPlaceOfTheOld) {
    pagimo::test::TempFolder dir;
    const std::string path = dir.file("doc.tif");
    formats::oracle::writeBytes(path, std::vector<std::uint8_t>(100, 1));
    PageList pages;
    SaveTiffDocument(pages, path);
    EXPECT_EQ(fs::file_size(path), 0u);
    // The file standing alone shows that the save left no temporary file next to it.
    EXPECT_EQ(folderEntries(fs::path(path).parent_path().string()), std::vector<std::string>{"doc.tif"});
}

TEST(SaveTiffDocument, ThreePagesInOrderReadByLibtiff) {
    pagimo::test::TempFolder dir;
    const std::string path = dir.file("doc.tif");
    PageList pages;
    // The last argument is the TIFF compression code: 4 is Group 4, 5 is LZW and 8 is Deflate. All
    // three are lossless, so the pixels can be compared exactly.
    addPage(pages, pattern(F::ie1g, 120, 50), 1, 1, 4);
    addPage(pages, pattern(F::ie24RGB, 61, 40), 8, 3, 5);
    addPage(pages, pattern(F::ie8g, 33, 20), 8, 1, 8);
    std::vector<int> progress;
    bool abort = false;
    SaveTiffDocument(pages, path, {[&](int p) { progress.push_back(p); }, &abort});
    // One value comes for each page, its index * 100 / 3 rounded down, with no closing 100.
    EXPECT_EQ(progress, (std::vector<int>{0, 33, 66}));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(pages.Params(i).ImageIndex, i);

    EXPECT_EQ(tiffinfoProblems(path), "");
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // libtiff returns RGBA whatever the page's format, so the page is brought to 24-bit colour
        // for the comparison.
        const TIEBitmap expected = formats::ConvertedCopy(pages.Bitmap(i), F::ie24RGB);
        const auto rgba = formats::test::LibtiffRgba(path, i);
        ASSERT_EQ(rgba.size(), static_cast<std::size_t>(expected.Width() * expected.Height()));
        for (int y = 0; y < expected.Height(); ++y) {
            for (int x = 0; x < expected.Width(); ++x) {
                const std::uint32_t p = rgba[static_cast<std::size_t>(y * expected.Width() + x)];
                // Bitmap rows hold blue, green, red, three bytes a pixel, so red is compared with
                // e[2].
                const std::uint8_t* e = expected.Row(y) + 3 * x;
                ASSERT_EQ(TIFFGetR(p), e[2]) << x << "," << y;
                ASSERT_EQ(TIFFGetG(p), e[1]) << x << "," << y;
                ASSERT_EQ(TIFFGetB(p), e[0]) << x << "," << y;
            }
        }
    }
    // There is no fourth page: the file ends after the three that were saved.
    EXPECT_TRUE(formats::test::LibtiffRgba(path, 3).empty());
}

// A document with an alpha sample, loaded and written back as plix applies its changes:
// libtiff reads the same colours and the same transparency, associated or not.
TEST(SaveTiffDocument, PagesKeepTheirAlphaWrittenBack) {
    if (!formats::oracle::toolAvailable(formats::oracle::kConvert)) GTEST_SKIP() << "no ImageMagick";
    const pagimo::test::TempFolder dir;
    // The alpha rises from left to right as i / w, so at column 20 of 40 it is one half.
    const std::string made =
        std::string(formats::oracle::kConvert) +
        " -size 40x30 gradient:red-blue -depth 8 -alpha set -channel A -fx 'i/w' +channel ";
    // The associated case sets tag 338, ExtraSamples, to 1 after the file is made. The samples
    // stay the same, but are now read as already multiplied by alpha.
    const struct {
        const char* name;
        std::string command;  // "%" is the file
    } cases[] = {
        {"unassociated, LZW", made + "-compress LZW %"},
        {"unassociated, uncompressed", made + "-compress None %"},
        {"associated", made + "-compress None % && tiffset -s 338 1 %"},
        {"grey and alpha", std::string(formats::oracle::kConvert) +
                               " -size 40x30 gradient:white-black -colorspace Gray -depth 8 -alpha set "
                               "-channel A -fx 'j/h' +channel -compress LZW %"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string source = dir.file("alpha.tif");
        const std::string written = dir.file("written.tif");
        std::string command = c.command;
        // The associated command names the file twice, so replacing goes on until no percent sign
        // is left. The path put in must not contain one itself.
        for (std::size_t at; (at = command.find('%')) != std::string::npos;) command.replace(at, 1, source);
        ASSERT_EQ(formats::test::Run(command), 0) << command;
        PageList pages;
        LoadDocument(pages, source);
        ASSERT_EQ(pages.ImageCount(), 1);
        SaveTiffDocument(pages, written);
        const auto expected = formats::test::LibtiffRgba(source, 0);
        // Two empty results would compare equal, so the source must be shown to be readable first.
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(formats::test::LibtiffRgba(written, 0), expected);
    }
}

TEST(SaveTiffDocument, FailuresLeaveTheOldFileAndNoPartialFile) {
    pagimo::test::TempFolder dir;
    PageList pages;
    addPage(pages, pattern(F::ie24RGB, 10, 10), 8, 3, 5);
    const std::string missing = dir.file("no-such-folder/doc.tif");
    try {
        SaveTiffDocument(pages, missing);
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()).rfind("Cannot create file \"" + missing + "\". ", 0), 0u) << e.what();
    }
    EXPECT_FALSE(fs::exists(missing));

    // A page that cannot be written (an empty bitmap) fails the save after the first page.
    const std::string path = dir.file("doc.tif");
    const std::vector<std::uint8_t> old(64, 7);
    formats::oracle::writeBytes(path, old);
    pages.InsertImage(TIEBitmap{}, TIOParamsVals{});
    EXPECT_THROW(SaveTiffDocument(pages, path), Error);
    // The first page could be written, yet the old bytes are still there: a failed save must not
    // touch the existing file.
    EXPECT_EQ(formats::oracle::readBytes(path), old);
    EXPECT_EQ(folderEntries(dir.file("")), std::vector<std::string>{"doc.tif"});
}

}  // namespace
}  // namespace pagimo::app
