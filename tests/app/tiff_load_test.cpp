/*
 * Checks how TIFF files are read: whole into a PageList through LoadDocument, or a page at a time
 * through LoadTiffPage and TiffDocument. The tests make their files in a TempFolder, by running
 * tiffcp or convert or by putting bytes together, then compare the pages read, or the message of
 * the error, with what is expected. errorText turns a thrown pagimo::Error into a string, so that
 * failures compare by their whole text. Tests of memory cost do the read in a lambda under
 * test::WithinMemory, which hands the verdict back as a bool.
 */
#include <gtest/gtest.h>
#include <tiffio.h>

#include <zlib.h>

#include <filesystem>
#include <new>
#include <string>

#include "app/core/document_io.h"
#include "app/core/read_guard.h"
#include "platform/error.h"
#include "tests/support/temp_folder.h"
#include "tests/support/tiff_test_files.h"

namespace pagimo::app {
namespace {

namespace test = formats::test;

// The base page is 40 wide and 30 high. threePages adds the page number to the width, giving 40,
// 41 and 42, so ImageWidth alone tells a test which page it got.
constexpr test::Source kPage{40, 30, 1, 1, PHOTOMETRIC_MINISWHITE};

// A three-page G4 document whose pages differ in width.
std::string threePages(const pagimo::test::TempFolder& folder, const std::string& name) {
    // Each path is added with a space before it, ready to stand between the options and the output
    // name. The paths go into the command unquoted, so neither the folder nor the file name may
    // contain a space.
    std::string sources;
    for (std::uint32_t i = 0; i < 3; ++i) {
        const std::string source = folder.file("page" + std::to_string(i) + ".tif");
        test::WriteSource(source, {kPage.width + i, kPage.height, 1, 1, PHOTOMETRIC_MINISWHITE});
        sources += " " + source;
    }
    const std::string path = folder.file(name);
    // EXPECT is used because the ASSERT macros return without a value, which a function returning
    // a string cannot do.
    EXPECT_EQ(test::Run("tiffcp -c g4" + sources + " " + path), 0);
    return path;
}

// Runs f and returns the message of the pagimo::Error it throws, or "no error" if it returns
// normally. Exceptions of other types pass through and fail the test, so a match also proves that
// the failure arrived as a pagimo::Error.
std::string errorText(const std::function<void()>& f) {
    try {
        f();
    } catch (const pagimo::Error& e) {
        return e.what();
    }
    return "no error";
}

TEST(TiffLoad, LoadDocumentAddsEveryPageInFileOrder) {
    pagimo::test::TempFolder folder;
    // The content is the same TIFF each time and only the name changes, once with its extension in
    // capitals. The single-page sources are written over on each pass.
    for (const char* name : {"doc.tif", "doc.TIFF", "doc.fax", "doc.g3f", "doc.g3n", "doc.xif"}) {
        SCOPED_TRACE(name);
        const std::string path = threePages(folder, name);
        PageList pages;
        LoadDocument(pages, path);
        ASSERT_EQ(pages.ImageCount(), 3);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(pages.Params(i).ImageIndex, i);
            EXPECT_EQ(pages.ImageWidth(i), 40 + i);
            // 4 is the TIFF compression code for Group 4, which tiffcp was told to write.
            EXPECT_EQ(pages.Params(i).TIFFCompression, 4);
            EXPECT_EQ(pages.Params(i).FileName, path);
        }
    }
}

TEST(TiffLoad, LoadDocumentInsertsAtTheSelectedPage) {
    pagimo::test::TempFolder folder;
    const std::string path = threePages(folder, "doc.tif");
    PageList pages;
    for (int w : {5, 6}) {
        formats::TIEBitmap b;
        ASSERT_TRUE(b.Allocate(w, 5, formats::TIEPixelFormat::ie8g));
        pages.InsertImage(std::move(b), {});
    }
    // New pages go in before the selected one: with widths 5 and 6 and index 1 selected, the three
    // pages land between them, giving 5, 40, 41, 42, 6.
    pages.SelectImage(1);
    LoadDocument(pages, path);
    ASSERT_EQ(pages.ImageCount(), 5);
    const int widths[] = {5, 40, 41, 42, 6};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(pages.ImageWidth(i), widths[i]) << i;

    // A name made up of blanks counts as no file: the call throws nothing and leaves the list
    // alone.
    LoadDocument(pages, "  \t ");
    EXPECT_EQ(pages.ImageCount(), 5);
}

TEST(TiffLoad, LoadTiffPageReadsTheIndexedPageAndCountsPages) {
    pagimo::test::TempFolder folder;
    const std::string path = threePages(folder, "doc.tif");
    formats::TIEBitmap bitmap;
    formats::TIOParamsVals params;
    // ImageIndex is an input here and counts from zero, so 2 asks for the third page, 42 wide. The
    // return value is the number of pages in the file, not the index read.
    params.ImageIndex = 2;
    EXPECT_EQ(LoadTiffPage(path, bitmap, params), 3);
    EXPECT_EQ(bitmap.Width(), 42);
    EXPECT_EQ(bitmap.PixelFormat(), formats::TIEPixelFormat::ie1g);
    EXPECT_EQ(params.FileName, path);
    EXPECT_EQ(params.DpiX, 300);
}

TEST(TiffLoad, FailuresNameTheFileAndTheReason) {
    pagimo::test::TempFolder folder;
    const std::string missing = folder.file("missing.tif");
    const std::string notTiff = folder.file("x.tif");
    // A 1 x 1 PBM image under a .tif name, so the refusal must come from the content and not from
    // the extension.
    test::WriteBytes(notTiff, {'P', '4', '\n', '1', ' ', '1', '\n', 0});
    const std::string damaged = folder.file("damaged.tif");
    test::FileBuilder b;
    // The page is declared as 8 x 4 with 8-bit samples and LZW compression, 32 bytes once decoded.
    // Its strip starts with the 9-bit code 511, which stands for a table entry that does not exist
    // yet, so decoding fails at once.
    const std::uint32_t strip = b.data({0xFF, 0xFF, 0xFF, 0xFF});
    b.directory(test::PageEntries(8, 4, 8, strip, 4, 5));
    test::WriteBytes(damaged, b.bytes());
    const std::string doc = threePages(folder, "doc.tif");

    formats::TIEBitmap bitmap;
    formats::TIOParamsVals params;
    const std::string missingText = errorText([&] { LoadTiffPage(missing, bitmap, params); });
    // rfind with position 0 tests for a prefix. The wording of the reason is left open for a
    // missing file, and the next check asks just that some reason follows.
    EXPECT_EQ(missingText.rfind("Cannot open file \"" + missing + "\". ", 0), 0u) << missingText;
    EXPECT_GT(missingText.size(), ("Cannot open file \"" + missing + "\". ").size());
    EXPECT_EQ(errorText([&] { LoadTiffPage(notTiff, bitmap, params); }),
              "Cannot open file \"" + notTiff + "\". Not a TIFF file.");
    EXPECT_EQ(errorText([&] { LoadTiffPage(damaged, bitmap, params); }),
              "Cannot open file \"" + damaged + "\". The page data is damaged.");
    // The index counts from zero and the message from one: index 3 in a three-page file is
    // reported as page 4.
    params.ImageIndex = 3;
    EXPECT_EQ(errorText([&] { LoadTiffPage(doc, bitmap, params); }),
              "Cannot open file \"" + doc + "\". The file has no page 4.");
    // The same bitmap went through all four failed reads, so this shows that none of them left a
    // partly read image behind.
    EXPECT_TRUE(bitmap.Empty());

    PageList pages;
    EXPECT_EQ(errorText([&] { LoadDocument(pages, missing); }).rfind("Cannot open file", 0), 0u);
    EXPECT_EQ(errorText([&] { LoadDocument(pages, damaged); }),
              "Cannot open file \"" + damaged + "\". The page data is damaged.");
    // Neither failed load added a page to the list.
    EXPECT_EQ(pages.ImageCount(), 0);
}

}  // namespace
}  // namespace pagimo::app

namespace pagimo::app {
namespace {

std::string writeFile(const pagimo::test::TempFolder& folder, const std::string& name,
                      const std::vector<std::uint8_t>& bytes) {
    const std::string path = folder.file(name);
    test::WriteBytes(path, bytes);
    return path;
}

// Adds up the six metadata blocks over the pages. A block that several pages hold counts once for
// each of them, so the sum shows what copies would cost.
std::uint64_t metadataBytes(const PageList& pages) {
    std::uint64_t total = 0;
    for (int i = 0; i < pages.ImageCount(); ++i) {
        const formats::MetadataBlocks& m = pages.Params(i).Metadata;
        total += m.iptc.size() + m.xmp.size() + m.annotations.size() + m.icc.size() + m.exif.size() +
                 m.gps.size();
    }
    return total;
}

// Documents whose pages once cost far more than the file: each is read or refused
// within 512 MB.
TEST(TiffLoadCost, DocumentsAreReadOrRefusedWithinTheirMeans) {
    pagimo::test::TempFolder folder;
    const std::string shared = writeFile(folder, "metadata.tif", test::PagesSharingMetadata());
    // The sum over 3000 pages must stay within the size of the file, which a large block copied
    // into each page would soon exceed.
    EXPECT_TRUE(test::WithinMemory([&] {
        PageList pages;
        LoadDocument(pages, shared);
        return pages.ImageCount() == 3000 && metadataBytes(pages) <= std::filesystem::file_size(shared);
    }));
    const std::string damaged = "The page data is damaged.";
    // The files are built and written outside WithinMemory, so the lambda does nothing but the
    // read.
    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
    } refused[] = {
        {"zero_counts.tif", test::StripsCountedAgain(true)},
        {"overlapping.tif", test::StripsCountedAgain(false)},
        {"old_jpeg.tif", test::OldJpegDeclaringAHugePage()},
        {"shared_deflate.tif", test::PagesSharingADeflateStrip()},
        {"shared_fax.tif", test::PagesSharingAFaxStrip()},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        const std::string path = writeFile(folder, c.name, c.bytes);
        // The whole message has to match. A read that merely ran out of memory would carry a
        // different reason and fail here, so the refusal must come from recognising the damage.
        EXPECT_TRUE(test::WithinMemory([&] {
            PageList pages;
            return errorText([&] { LoadDocument(pages, path); }) == cannotOpenText(path, damaged);
        }));
    }
}

TEST(TiffLoadCost, ADocumentBeyondTheMemoryBudgetIsRefusedWithAMessage) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the budget follows the address space limit, which AddressSanitizer cannot have";
#endif
    // 40 Group 4 pages of 16 MB each, each with its own strip; 512 MB of address space
    // gives a budget of 256 MB.
    pagimo::test::TempFolder folder;
    test::FileBuilder b;
    std::uint32_t previous = 0;
    // At one bit a pixel, 16384 x 8192 is 16 MB, so 40 pages need 640 MB, while a budget of 256 MB
    // is used up by 16 of them.
    for (int i = 0; i < 40; ++i) {
        // In Group 4 a single 1 bit can code a row that repeats the one above, and the first row
        // is compared with white. The 8192 white rows therefore take 8192 bits, exactly these 1024
        // bytes.
        const std::uint32_t strip = b.data(std::vector<std::uint8_t>(1024, 0xFF));
        const std::uint32_t at = b.directory(test::PageEntries(16384, 8192, 1, strip, 1024, 4));
        // Chains each directory to the one before it. The first has no predecessor, so linking
        // starts at the second page.
        if (i > 0) b.link(previous, at);
        previous = at;
    }
    const std::string path = writeFile(folder, "pages.tif", b.bytes());
    EXPECT_TRUE(test::WithinMemory([&] {
        PageList pages;
        return errorText([&] { LoadDocument(pages, path); }) ==
               cannotOpenText(path, "The document needs more memory than is available.");
    }));
}

TEST(TiffLoadCost, SixtyFiveThousandOnePixelPagesLoad) {
    pagimo::test::TempFolder folder;
    // 65536 is one more than 16 bits can hold: a page count kept in 16 bits would wrap to 0.
    const std::string path = writeFile(folder, "pages.tif", test::OnePixelPages(65536));
    PageList pages;
    LoadDocument(pages, path);
    ASSERT_EQ(pages.ImageCount(), 65536);
    EXPECT_EQ(pages.Params(65535).ImageIndex, 65535);
    EXPECT_EQ(pages.Bitmap(65535).PixelFormat(), formats::TIEPixelFormat::ie24RGB);
    // The first byte of a page is its index modulo 256, so page 300 holds 44 and page 65535 holds
    // 255. This tells pages apart that are alike in size and format.
    EXPECT_EQ(pages.Bitmap(300).Row(0)[0], 300 % 256);
    // Reads the last page again through TiffDocument, which can go to it without the test asking
    // for the pages before it.
    const TiffDocument document(path);
    EXPECT_EQ(document.PageCount(), 65536);
    formats::TIEBitmap bitmap;
    formats::TIOParamsVals params;
    document.ReadPage(65535, bitmap, params);
    EXPECT_EQ(bitmap.Row(0)[0], 255);
}

TEST(TiffLoad, HeadersOtherThanClassicTiffAreRefused) {
    pagimo::test::TempFolder folder;
    auto bytes = test::OnePixelPages(1);
    const struct {
        std::uint8_t version;
        const char* reason;
    } cases[] = {{43, "BigTIFF is not supported."}, {44, "The file header is damaged."}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        // Byte 2 is the low byte of the version number that follows the two byte-order letters: 42
        // means classic TIFF and 43 BigTIFF, while 44 is neither.
        bytes[2] = c.version;
        const std::string path = writeFile(folder, "v" + std::to_string(c.version) + ".tif", bytes);
        const std::string expected = cannotOpenText(path, c.reason);
        formats::TIEBitmap bitmap;
        formats::TIOParamsVals params;
        PageList pages;
        // The three ways of reading must refuse the file with the same text. IsTiffFile answers
        // false instead of throwing.
        EXPECT_EQ(errorText([&] { LoadTiffPage(path, bitmap, params); }), expected);
        EXPECT_EQ(errorText([&] { LoadDocument(pages, path); }), expected);
        EXPECT_EQ(errorText([&] { TiffDocument document(path); }), expected);
        EXPECT_FALSE(IsTiffFile(path));
    }
}

// The document is read in parts while it is open: a file cut short meanwhile reads as
// damaged, and does not bring the program down.
TEST(TiffLoad, AFileCutShortWhileOpenFailsCleanly) {
    pagimo::test::TempFolder folder;
    // Three uncompressed pages of 100 KB, each directory after its strip.
    test::FileBuilder b;
    std::uint32_t previous = 0;
    for (int i = 0; i < 3; ++i) {
        const std::uint32_t strip = b.data(std::vector<std::uint8_t>(400 * 256, static_cast<std::uint8_t>(i)));
        const std::uint32_t at = b.directory(test::PageEntries(400, 256, 8, strip, 400 * 256));
        if (i > 0) b.link(previous, at);
        previous = at;
    }
    const std::string path = writeFile(folder, "doc.tif", b.bytes());
    EXPECT_TRUE(IsTiffFile(path));
    const TiffDocument document(path);
    // The document has to be open before the cut, or opening it would be what fails. The 16 bytes
    // left hold the 8-byte header but no directory, as each one comes after a strip of 102400
    // bytes.
    std::filesystem::resize_file(path, 16);
    formats::TIEBitmap bitmap;
    formats::TIOParamsVals params;
    int failed = 0;
    for (int i = 0; i < 3; ++i) {
        // What was read before the cut may still serve; the rest reads as zeros.
        const std::string text = errorText([&] { document.ReadPage(i, bitmap, params); });
        if (text == "no error") continue;
        ++failed;
        EXPECT_EQ(text, cannotOpenText(path, "The file was cut short while it was read."));
    }
    // Without this the test would also pass if the cut went unnoticed and each page read without
    // an error.
    EXPECT_GT(failed, 0);
}

TEST(TiffLoad, AFailedAllocationIsReportedAsTooLarge) {
    pagimo::test::TempFolder folder;
    const std::string path = folder.file("x.tif");
    // errorText catches nothing but pagimo::Error, so a match proves that GuardedRead turned the
    // std::bad_alloc into one.
    EXPECT_EQ(errorText([&] { GuardedRead(path, []() -> int { throw std::bad_alloc(); }); }),
              cannotOpenText(path, "The image is too large."));
    // A PNG declaring 16000 x 16000 RGB (768 MB for the bitmap) with one short IDAT.
    const std::string png = folder.file("big.png");
    std::vector<std::uint8_t> bytes = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // Appends one PNG chunk: length, type, data and checksum, with the numbers written high byte
    // first.
    const auto chunk = [&bytes](const std::string& type, std::vector<std::uint8_t> data) {
        const auto put32 = [&bytes](std::uint32_t v) {
            for (int shift : {24, 16, 8, 0}) bytes.push_back(static_cast<std::uint8_t>(v >> shift));
        };
        // The length counts the data alone, so it must be written before the type is put in front
        // of the data. The checksum covers both, so it is taken afterwards.
        put32(static_cast<std::uint32_t>(data.size()));
        data.insert(data.begin(), type.begin(), type.end());
        bytes.insert(bytes.end(), data.begin(), data.end());
        put32(static_cast<std::uint32_t>(crc32(0, data.data(), static_cast<uInt>(data.size()))));
    };
    // 0x3E80 is 16000, for both width and height, followed by 8 bits a sample and colour type 2,
    // which is RGB.
    chunk("IHDR", {0, 0, 0x3E, 0x80, 0, 0, 0x3E, 0x80, 8, 2, 0, 0, 0});
    std::vector<std::uint8_t> idat(128);
    // compress takes the room available in idatSize and puts the length written there. 128 bytes
    // are enough, as zlib needs at most 113 for 100 bytes of input.
    uLongf idatSize = static_cast<uLongf>(idat.size());
    const std::vector<std::uint8_t> row(100, 0);
    compress(idat.data(), &idatSize, row.data(), static_cast<uLong>(row.size()));
    idat.resize(idatSize);
    chunk("IDAT", idat);
    chunk("IEND", {});
    test::WriteBytes(png, bytes);
    // The 768 MB bitmap cannot fit in 256 MB, so the allocation fails and must be reported as
    // such, not as a fault in the short pixel data.
    EXPECT_TRUE(test::WithinMemory(
        [&] {
            formats::TIEBitmap bitmap;
            formats::TIOParamsVals params;
            const std::string text = errorText([&] { LoadImageFile(png, bitmap, params); });
            return text == cannotOpenText(png, "The image is too large.");
        },
        std::uint64_t{256} << 20));
}

}  // namespace
}  // namespace pagimo::app

namespace pagimo::app {
namespace {

// The parameters-only read announces the pixel format, width and height the decoded
// page has, for files of every kind ImageMagick and tiffcp write.
TEST(TiffLoad, ParametersOnlyReadsAnnounceTheDecodedFormat) {
    pagimo::test::TempFolder folder;
    // Each command stops short of its output name, which the loop appends together with the
    // /usr/bin/ prefix.
    const struct {
        const char* name;
        const char* command;
    } cases[] = {
        {"rgb.tif", "convert -size 64x48 gradient:red-blue -type TrueColor"},
        {"grey.tif", "convert -size 64x48 gradient:white-black -type Grayscale -depth 8"},
        {"grey4.tif", "convert -size 64x48 gradient:white-black -type Grayscale -depth 4"},
        {"palette.tif", "convert -size 64x48 gradient:red-blue -type Palette"},
        {"rgba.tif", "convert -size 64x48 gradient:red-blue -alpha set -channel A -evaluate set 50%"},
        {"rgb16.tif", "convert -size 64x48 gradient:red-blue -depth 16"},
        {"cmyk.tif", "convert -size 64x48 gradient:red-blue -colorspace CMYK"},
        {"jpeg.tif", "convert -size 64x48 gradient:red-blue -compress JPEG"},
        {"tiled.tif", "convert -size 64x48 gradient:red-blue -define tiff:tile-geometry=16x16"},
        {"planar.tif", "convert -size 64x48 gradient:red-blue -interlace Plane"},
        {"g4.tif", "convert -size 200x120 xc:white -fill black -draw 'rectangle 10,10 60,40' "
                   "-monochrome -compress Group4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.file(c.name);
        ASSERT_EQ(test::Run(std::string("/usr/bin/") + c.command + " " + path), 0);
        PageList pages;
        LoadDocument(pages, path);
        const TiffDocument document(path);
        // The two readers must agree on the count first, since the loop uses one index for both.
        ASSERT_EQ(document.PageCount(), pages.ImageCount());
        for (int i = 0; i < pages.ImageCount(); ++i) {
            formats::TIOParamsVals params;
            formats::TIEPixelFormat format{};
            document.ReadParams(i, params, format);
            EXPECT_EQ(format, pages.Bitmap(i).PixelFormat());
            EXPECT_EQ(params.Width, pages.ImageWidth(i));
            EXPECT_EQ(params.Height, pages.ImageHeight(i));
        }
    }
}

}  // namespace
}  // namespace pagimo::app
