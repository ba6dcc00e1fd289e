#include <gtest/gtest.h>
#include <tiffio.h>

#include <string>

#include "app/core/document_io.h"
#include "platform/error.h"
#include "tests/formats/tiff_test_files.h"

namespace pagimo::app {
namespace {

namespace test = formats::test;

constexpr test::Source kPage{40, 30, 1, 1, PHOTOMETRIC_MINISWHITE};

// A three-page G4 document whose pages differ in width.
std::string threePages(const test::TempFolder& folder, const std::string& name) {
    std::string sources;
    for (std::uint32_t i = 0; i < 3; ++i) {
        const std::string source = folder.path("page" + std::to_string(i) + ".tif");
        test::WriteSource(source, {kPage.width + i, kPage.height, 1, 1, PHOTOMETRIC_MINISWHITE});
        sources += " " + source;
    }
    const std::string path = folder.path(name);
    EXPECT_EQ(test::Run("tiffcp -c g4" + sources + " " + path), 0);
    return path;
}

std::string errorText(const std::function<void()>& f) {
    try {
        f();
    } catch (const pagimo::Error& e) {
        return e.what();
    }
    return "no error";
}

TEST(TiffLoad, LoadDocumentAddsEveryPageInFileOrder) {
    test::TempFolder folder;
    for (const char* name : {"doc.tif", "doc.TIFF", "doc.fax", "doc.g3f", "doc.g3n", "doc.xif"}) {
        SCOPED_TRACE(name);
        const std::string path = threePages(folder, name);
        PageList pages;
        LoadDocument(pages, path);
        ASSERT_EQ(pages.ImageCount(), 3);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(pages.Params(i).ImageIndex, i);
            EXPECT_EQ(pages.ImageWidth(i), 40 + i);
            EXPECT_EQ(pages.Params(i).TIFFCompression, 4);
            EXPECT_EQ(pages.Params(i).FileName, path);
        }
    }
}

TEST(TiffLoad, LoadDocumentInsertsAtTheSelectedPage) {
    test::TempFolder folder;
    const std::string path = threePages(folder, "doc.tif");
    PageList pages;
    for (int w : {5, 6}) {
        formats::TIEBitmap b;
        ASSERT_TRUE(b.Allocate(w, 5, formats::TIEPixelFormat::ie8g));
        pages.InsertImage(std::move(b), {});
    }
    pages.SelectImage(1);
    LoadDocument(pages, path);
    ASSERT_EQ(pages.ImageCount(), 5);
    const int widths[] = {5, 40, 41, 42, 6};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(pages.ImageWidth(i), widths[i]) << i;

    LoadDocument(pages, "  \t ");
    EXPECT_EQ(pages.ImageCount(), 5);
}

TEST(TiffLoad, LoadTiffPageReadsTheIndexedPageAndCountsPages) {
    test::TempFolder folder;
    const std::string path = threePages(folder, "doc.tif");
    formats::TIEBitmap bitmap;
    formats::TIOParamsVals params;
    params.ImageIndex = 2;
    EXPECT_EQ(LoadTiffPage(path, bitmap, params), 3);
    EXPECT_EQ(bitmap.Width(), 42);
    EXPECT_EQ(bitmap.PixelFormat(), formats::TIEPixelFormat::ie1g);
    EXPECT_EQ(params.FileName, path);
    EXPECT_EQ(params.DpiX, 300);
}

TEST(TiffLoad, FailuresNameTheFileAndTheReason) {
    test::TempFolder folder;
    const std::string missing = folder.path("missing.tif");
    const std::string notTiff = folder.path("x.tif");
    test::WriteBytes(notTiff, {'P', '4', '\n', '1', ' ', '1', '\n', 0});
    const std::string damaged = folder.path("damaged.tif");
    test::FileBuilder b;
    const std::uint32_t strip = b.data({0xFF, 0xFF, 0xFF, 0xFF});
    b.directory(test::PageEntries(8, 4, 8, strip, 4, 5));
    test::WriteBytes(damaged, b.bytes());
    const std::string doc = threePages(folder, "doc.tif");

    formats::TIEBitmap bitmap;
    formats::TIOParamsVals params;
    const std::string missingText = errorText([&] { LoadTiffPage(missing, bitmap, params); });
    EXPECT_EQ(missingText.rfind("Cannot open file \"" + missing + "\". ", 0), 0u) << missingText;
    EXPECT_GT(missingText.size(), ("Cannot open file \"" + missing + "\". ").size());
    EXPECT_EQ(errorText([&] { LoadTiffPage(notTiff, bitmap, params); }),
              "Cannot open file \"" + notTiff + "\". Not a TIFF file.");
    EXPECT_EQ(errorText([&] { LoadTiffPage(damaged, bitmap, params); }),
              "Cannot open file \"" + damaged + "\". The page data is damaged.");
    params.ImageIndex = 3;
    EXPECT_EQ(errorText([&] { LoadTiffPage(doc, bitmap, params); }),
              "Cannot open file \"" + doc + "\". The file has no page 4.");
    EXPECT_TRUE(bitmap.Empty());

    PageList pages;
    EXPECT_EQ(errorText([&] { LoadDocument(pages, missing); }).rfind("Cannot open file", 0), 0u);
    EXPECT_EQ(errorText([&] { LoadDocument(pages, damaged); }),
              "Cannot open file \"" + damaged + "\". The page data is damaged.");
    EXPECT_EQ(pages.ImageCount(), 0);
}

}  // namespace
}  // namespace pagimo::app
