// Moving a written page into a multi-page file: the same bytes AddPage writes, and files
// that are damaged or hold data the move cannot follow refused without being read past.
#include "formats/tiff_page_move.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "formats/byte_order.h"
#include "formats/stream.h"
#include "formats/tiff_reader.h"
#include "formats/tiff_tags.h"
#include "formats/tiff_writer.h"

namespace pagimo::formats {
namespace {

// A page of several LZW strips (its strip offsets out of the directory) or one.
TIEBitmap page(int height, std::uint8_t seed) {
    TIEBitmap bitmap;
    EXPECT_TRUE(bitmap.Allocate(700, height, TIEPixelFormat::ie24RGB));
    std::uint32_t state = seed;
    // The generator wraps modulo 2^32 and gives the same pixels for the same seed. The top byte is
    // taken because the low bits of such a generator repeat after a few steps; noise of this kind
    // keeps LZW from shrinking the page.
    for (std::uint8_t& b : bitmap.Pixels()) {
        state = state * 1103515245u + 12345u;
        b = static_cast<std::uint8_t>(state >> 24);
    }
    return bitmap;
}

TIOParamsVals lzw() {
    TIOParamsVals params;
    params.TIFFCompression = 5;
    params.DpiX = params.DpiY = 300;
    return params;
}

// Writes the page as a document of its own, with the same settings the direct AddPage calls use; a
// moved page can equal an added one byte for byte only if both were coded alike.
std::vector<std::uint8_t> singlePage(const TIEBitmap& bitmap) {
    MemoryStream stream;
    TiffDocumentWriter writer(stream);
    TIOParamsVals params = lzw();
    EXPECT_TRUE(writer.AddPage(bitmap, params, {}));
    return stream.take();
}

TEST(TiffPageMove, MovedPagesMakeTheFileAddPageMakes) {
    // Short and tall pages alternate, so pages with one strip and with several are moved behind
    // each other and both forms of strip table get new offsets.
    const TIEBitmap pages[] = {page(40, 1), page(600, 2), page(40, 3), page(600, 4)};
    MemoryStream direct, moved;
    TiffDocumentWriter directWriter(direct), movedWriter(moved);
    for (const TIEBitmap& p : pages) {
        TIOParamsVals params = lzw();
        ASSERT_TRUE(directWriter.AddPage(p, params, {}));
        ASSERT_TRUE(movedWriter.AddWrittenPage(singlePage(p)));
    }
    EXPECT_EQ(movedWriter.PageCount(), 4);
    EXPECT_TRUE(moved.bytes() == direct.bytes());
}

// A page file of odd length (a byte past its data) is followed by a page on an even
// offset: the next page is taken too, and the reader follows both.
TEST(TiffPageMove, APageAfterAFileOfOddLengthStartsOnAWord) {
    std::vector<std::uint8_t> odd = singlePage(page(40, 5));
    // A file of even size gets one more byte, so the length is odd either way and, without
    // padding, the next page would begin at an odd offset.
    if (odd.size() % 2 == 0) odd.push_back(0);
    MemoryStream stream;
    TiffDocumentWriter writer(stream);
    ASSERT_TRUE(writer.AddWrittenPage(odd));
    ASSERT_TRUE(writer.AddWrittenPage(odd));
    ASSERT_TRUE(writer.AddWrittenPage(singlePage(page(600, 6))));
    TIEBitmap bitmap;
    // Null parameters choose no page; the return value is the page count, which is 3 only if the
    // links lead through all the pages.
    EXPECT_EQ(ReadTiffPage(bitmap, stream.bytes(), nullptr, {}), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        TIOParamsVals params;
        params.ImageIndex = i;
        bool aborted = false;
        ProgressRecord progress;
        progress.abort = &aborted;
        ReadTiffPage(bitmap, stream.bytes(), &params, progress);
        EXPECT_FALSE(aborted);
        EXPECT_EQ(bitmap.Height(), i < 2 ? 40 : 600);
    }
}

std::uint32_t le32(const std::vector<std::uint8_t>& file, std::size_t at) {
    // The lower three bytes fit an int after their shifts. The fourth is made unsigned first, as a
    // value of 0x80 or more shifted by 24 would not fit.
    return static_cast<std::uint32_t>(file[at] | file[at + 1] << 8 | file[at + 2] << 16) |
           static_cast<std::uint32_t>(file[at + 3]) << 24;
}

std::uint32_t directoryOf(const std::vector<std::uint8_t>& file) { return le32(file, 4); }

// Where entry `tag` of the file's directory is, or 0.
std::size_t entryOf(const std::vector<std::uint8_t>& file, std::uint16_t t) {
    // A directory is a 2-byte entry count and then entries of 12 bytes, each starting with its
    // tag; entry 2, for instance, is at dir + 26. Offset 0 lies in the header, so it can stand for
    // a missing tag.
    const std::size_t dir = directoryOf(file);
    const int n = file[dir] | file[dir + 1] << 8;
    for (int i = 0; i < n; ++i) {
        const std::size_t at = dir + 2 + 12 * static_cast<std::size_t>(i);
        if ((file[at] | file[at + 1] << 8) == t) return at;
    }
    return 0;
}

TEST(TiffPageMove, DamagedPagesAreRefused) {
    const std::vector<std::uint8_t> good = singlePage(page(600, 5));
    ASSERT_TRUE(MoveTiffPage(good, 8));
    // Without this entry entryOf would give 0, and the rows that patch it would damage the header
    // instead of the strip table.
    ASSERT_NE(entryOf(good, tiff::tag::StripOffsets), 0u);
    using Damage = std::function<void(std::vector<std::uint8_t>&)>;
    const auto set32 = [](std::vector<std::uint8_t>& f, std::size_t at, std::uint32_t v) {
        StoreLe32(f.data() + at, v);
    };
    const struct {
        const char* what;
        Damage damage;
    } rows[] = {
        {"big-endian header", [](auto& f) { f[0] = f[1] = 'M'; }},
        {"cut short", [](auto& f) { f.resize(f.size() - 3); }},
        {"only a header", [](auto& f) { f.resize(8); }},
        {"directory past the end", [&](auto& f) { set32(f, 4, static_cast<std::uint32_t>(f.size())); }},
        {"a second page", [&](auto& f) { set32(f, f.size() - 4, 8); }},
        {"entry count past the end",
         [](auto& f) {
             // 0x7FFF entries of 12 bytes would need 393,204 bytes, while the directory stands at
             // the end of the file, its link to the next one being the last four bytes.
             f[directoryOf(f)] = 0xFF;
             f[directoryOf(f) + 1] = 0x7F;
         }},
        {"unknown field type", [](auto& f) { f[entryOf(f, tiff::tag::ImageWidth) + 2] = 99; }},
        {"strip table outside",
         [&](auto& f) { set32(f, entryOf(f, tiff::tag::StripOffsets) + 8, 0xFFFFFF00u); }},
        {"strip count huge", [&](auto& f) { set32(f, entryOf(f, tiff::tag::StripOffsets) + 4, 0x40000000u); }},
        {"strip past the end",
         [&](auto& f) { set32(f, le32(f, entryOf(f, tiff::tag::StripByteCounts) + 8), 0x7FFFFFFFu); }},
        {"an EXIF directory",
         [](auto& f) {
             // Only the two tag bytes change, low byte first; the type, count and value stay those
             // of the width.
             const std::size_t at = entryOf(f, tiff::tag::ImageWidth);
             f[at] = static_cast<std::uint8_t>(tiff::tag::ExifIfd & 0xFF);
             f[at + 1] = static_cast<std::uint8_t>(tiff::tag::ExifIfd >> 8);
         }},
    };
    for (const auto& r : rows) {
        // Each row damages a fresh copy, so the faults do not add up.
        std::vector<std::uint8_t> file = good;
        r.damage(file);
        EXPECT_FALSE(MoveTiffPage(file, 8)) << r.what;
        MemoryStream stream;
        TiffDocumentWriter writer(stream);
        // A refused page must leave the stream empty and the writer usable, so the whole page has
        // to be checked before its first byte is written.
        EXPECT_FALSE(writer.AddWrittenPage(file)) << r.what;
        EXPECT_EQ(stream.size(), 0u) << r.what << ": nothing written";
        EXPECT_TRUE(writer.AddWrittenPage(good)) << r.what << ": the writer goes on";
    }
    EXPECT_FALSE(MoveTiffPage(good, 9)) << "an odd place";
    // Offsets in a classic file have 32 bits, so a page placed at 2^32 could not be addressed.
    EXPECT_FALSE(MoveTiffPage(good, std::uint64_t{1} << 32)) << "past 4 GiB";
}

}  // namespace
}  // namespace pagimo::formats
