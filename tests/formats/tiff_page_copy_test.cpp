// A page of a multi-page file as a file of its own: libtiff's files in every coding and
// both byte orders give pages that decode as in the original, keep their stored strips
// byte for byte and go into a new document unchanged; damaged and unfollowable pages
// are refused without reading outside the file.
#include "formats/tiff_page_copy.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/stream.h"
#include "formats/tiff_reader.h"
#include "formats/tiff_tags.h"
#include "formats/tiff_writer.h"
#include "tests/support/temp_folder.h"
#include "tests/support/tiff_test_files.h"

namespace pagimo::formats {
namespace {

using test::FileBuilder;

// Reads page `index` straight from the file's bytes. A failed read shows in the abort flag, not in
// the result: EXPECT_FALSE records it, but the bitmap is still returned, so a caller must not take
// two equal results as proof that either page was read.
TIEBitmap decode(const std::vector<std::uint8_t>& file, int index) {
    TIEBitmap bitmap;
    TIOParamsVals params;
    params.ImageIndex = index;
    bool aborted = false;
    ProgressRecord progress;
    progress.abort = &aborted;
    ReadTiffPage(bitmap, file, &params, progress);
    EXPECT_FALSE(aborted);
    return bitmap;
}

TEST(TiffPageCopy, EveryCodingAndByteOrderCopiesAsStored) {
    pagimo::test::TempFolder folder;
    const std::string colour = folder.file("colour.tif"), grey = folder.file("grey.tif"),
                      bilevel = folder.file("bilevel.tif");
    test::WriteSource(colour, {300, 200, 3, 8, 2});
    test::WriteSource(grey, {301, 97, 1, 8, 1});
    // A width of 1701 pixels is 212 whole bytes and 5 bits, so the bilevel rows end in a partly
    // used byte.
    test::WriteSource(bilevel, {1701, 220, 1, 1, 0});
    const std::string all = colour + " " + grey + " " + bilevel;
    // JPEG codes 8-bit samples only, the fax codings bilevel pages only.
    const struct {
        const char* options;
        std::string pages;
    } cases[] = {{"-c jpeg:75 -r 16", colour + " " + grey},
                 {"-B -c jpeg:75 -r 16", grey + " " + colour},
                 {"-c g4", bilevel + " " + bilevel},
                 {"-B -c g3:2d", bilevel + " " + bilevel},
                 {"-c lzw -r 40", all},
                 {"-B -c zip", all},
                 {"-c packbits", all},
                 {"-B -c none -r 7", all}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        const std::string path = folder.file("document.tif");
        ASSERT_EQ(test::Run("tiffcp " + std::string(c.options) + " " + c.pages + " " + path), 0);
        const std::vector<std::uint8_t> file = test::ReadBytes(path);
        const auto chain = ReadTiffChain(TiffBytes(file));
        ASSERT_TRUE(chain.has_value());
        const int count = chain->count();
        // With at least two pages, the loop also copies a page that the header does not point to
        // directly.
        ASSERT_GE(count, 2);
        const auto strips = test::LibtiffRawStrips(path);
        MemoryStream joined;
        TiffDocumentWriter writer(joined);
        for (int i = 0; i < count; ++i) {
            SCOPED_TRACE(i);
            // The page is named by its directory's offset, taken from the chain, and the byte
            // order comes from the file's header, so the files made with -B are followed as
            // big-endian.
            const auto copy = CopyTiffPage(TiffBytes(file), chain->header.littleEndian,
                                           chain->directories[static_cast<std::size_t>(i)]);
            ASSERT_TRUE(copy.has_value());
            const std::string single = folder.file("page.tif");
            test::WriteBytes(single, *copy);
            // The copy holds a single page, so its raw strips are entry 0. Comparing the coded
            // bytes shows that nothing was decoded and coded again, which JPEG would otherwise
            // reveal only as slightly changed pixels.
            EXPECT_EQ(test::LibtiffRawStrips(single).at(0), strips[static_cast<std::size_t>(i)]);
            const TIEBitmap decoded = decode(file, i);
            // Two failed reads would both give an empty bitmap and compare equal, so the original
            // page must have pixels first.
            EXPECT_FALSE(decoded.Empty());
            EXPECT_EQ(decode(*copy, 0), decoded);
            // The writer outlives the loop over the pages, so each copy lands behind the ones
            // before it and needs its offsets moved to the new place.
            EXPECT_TRUE(writer.AddWrittenPage(*copy));
        }
        // The pages placed one after the other make a document libtiff reads as the original.
        const std::string rebuilt = folder.file("rebuilt.tif");
        test::WriteBytes(rebuilt, joined.bytes());
        EXPECT_EQ(test::LibtiffRawStrips(rebuilt), strips);
        for (int i = 0; i < count; ++i) {
            // An empty image on both sides would satisfy the next comparison, so libtiff must have
            // read the original.
            EXPECT_FALSE(test::LibtiffRgba(path, i).empty()) << i;
            EXPECT_EQ(test::LibtiffRgba(rebuilt, i), test::LibtiffRgba(path, i)) << i;
        }
    }
}

TEST(TiffPageCopy, DamagedOrUnfollowablePagesAreRefused) {
    const std::vector<std::uint8_t> pixels(40, 0xAA);
    // Builds a one-page file whose pixels are sound and whose entries pass through `change` before
    // the directory is written. A 32 x 10 bilevel page takes 4 bytes a row, so the 40 bytes fill
    // it exactly and a table row differs from the good page by its change alone.
    const auto build = [&](const std::function<void(std::vector<FileBuilder::Entry>&)>& change) {
        FileBuilder builder;
        const std::uint32_t strip = builder.data(pixels);
        std::vector<FileBuilder::Entry> entries = test::PageEntries(32, 10, 1, strip, 40);
        change(entries);
        builder.directory(entries);
        return builder.bytes();
    };
    // The tag and value are captured by copy because the returned function runs after this call
    // has ended. A tag the directory lacks would leave the page unchanged.
    const auto setValue = [](std::uint16_t tag, std::uint32_t value) {
        return [=](std::vector<FileBuilder::Entry>& entries) {
            for (auto& e : entries)
                if (e.tag == tag) e.values = {value};
        };
    };
    const auto add = [](FileBuilder::Entry entry) {
        return [=](std::vector<FileBuilder::Entry>& entries) { entries.push_back(entry); };
    };
    namespace tag = tiff::tag;
    const struct {
        const char* what;
        std::function<void(std::vector<FileBuilder::Entry>&)> change;
        bool copied;
    } cases[] = {
        {"a good page", [](auto&) {}, true},
        {"a strip past the end", setValue(tag::StripByteCounts, 4000), false},
        {"a strip offset past the end", setValue(tag::StripOffsets, 1u << 30), false},
        {"tiles", add({tag::TileOffsets, 4, {8}, {}}), false},
        {"an EXIF directory", add({tag::ExifIfd, 4, {8}, {}}), false},
        {"an old-style JPEG stream", add({tag::JPEGInterchangeFormat, 4, {8}, {}}), false},
        {"free space, left out", add({288, 4, {8}, {}}), true},
    };
    for (const auto& c : cases) {
        const std::vector<std::uint8_t> file = build(c.change);
        const auto header = ReadTiffHeader(TiffBytes(file));
        ASSERT_TRUE(header.has_value()) << c.what;
        const auto copy = CopyTiffPage(TiffBytes(file), true, header->firstDirectory);
        EXPECT_EQ(copy.has_value(), c.copied) << c.what;
        if (copy) {
            // Equal pixels show that leaving out an entry such as 288 costs no image data.
            EXPECT_EQ(decode(*copy, 0), decode(file, 0)) << c.what;
        }
    }
    const std::vector<std::uint8_t> good = build([](auto&) {});
    // The directory is said to start two bytes before the end: its entry count would still fit
    // there, its entries would not.
    EXPECT_FALSE(CopyTiffPage(TiffBytes(good), true, static_cast<std::uint32_t>(good.size()) - 2).has_value());
    // Every prefix of the file gives a page or nothing, never a read outside it.
    for (std::size_t n = 0; n < good.size(); ++n) {
        // Each prefix is a vector of its own, so a read past n leaves the allocation, where a
        // memory checker can see it, instead of finding the rest of the good file. The copy's
        // result is ignored, since either outcome is allowed.
        const std::vector<std::uint8_t> prefix(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n));
        const auto header = ReadTiffHeader(TiffBytes(prefix));
        if (header) CopyTiffPage(TiffBytes(prefix), true, header->firstDirectory);
    }
}

}  // namespace
}  // namespace pagimo::formats
