// The two converters of the transfers on crafted data: the packed bitmap of a native
// transfer, and the strips of a memory transfer.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "scan/native_dib.h"
#include "scan/strip_copy.h"

namespace pagimo::scan {
namespace {

using formats::Status;
using formats::TIEBitmap;
using formats::TIEPixelFormat;

// Appends the value low byte first, the order a bitmap header uses: 40 becomes 0x28, 0, 0, 0.
void put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// A 40-byte header, then `extra` (colour table or masks), then rows.
std::vector<std::uint8_t> Dib(int width, int height, int bits, std::uint32_t compression,
                              const std::vector<std::uint8_t>& extra, const std::vector<std::uint8_t>& rows,
                              std::uint32_t colours = 0) {
    // The pushes below must add up to the 40 bytes the first field announces. Rows are appended as
    // given, so the caller pads each to a multiple of four bytes.
    std::vector<std::uint8_t> b;
    put32(b, 40);
    put32(b, static_cast<std::uint32_t>(width));
    // A negative height survives the cast as two's complement: -2 is stored as FE FF FF FF, which
    // marks rows running top down.
    put32(b, static_cast<std::uint32_t>(height));
    // Planes and depth are 16-bit fields, hence a low byte and a zero high byte for each.
    b.push_back(1);
    b.push_back(0);
    b.push_back(static_cast<std::uint8_t>(bits));
    b.push_back(0);
    put32(b, compression);
    // Image size and the two resolutions stay zero, so a conversion that succeeds here does not
    // depend on them.
    for (int i = 0; i < 3; ++i) put32(b, 0);
    put32(b, colours);
    put32(b, 0);
    b.insert(b.end(), extra.begin(), extra.end());
    b.insert(b.end(), rows.begin(), rows.end());
    return b;
}

// Eight pixels need one byte, padded to four, so 0xF0 starts the first stored row, which is the
// bottom one and ends up as Row(1). The table calls bit 0 white and bit 1 black; following it
// would invert both bytes.
TEST(NativeDib, OneBitRowsAreCopiedBottomUpIgnoringTheColourTable) {
    const std::vector<std::uint8_t> table{255, 255, 255, 0, 0, 0, 0, 0};  // reversed on purpose
    const auto dib = Dib(8, 2, 1, 0, table, {0xF0, 0, 0, 0, 0x0F, 0, 0, 0}, 2);
    TIEBitmap page;
    ASSERT_EQ(ConvertPackedDib(dib, page), Status::Ok);
    EXPECT_EQ(page.PixelFormat(), TIEPixelFormat::ie1g);
    EXPECT_EQ(page.Row(0)[0], 0x0F);
    EXPECT_EQ(page.Row(1)[0], 0xF0);
}

TEST(NativeDib, DepthsBecomeBlueGreenRed) {
    struct Row {
        const char* name;
        std::vector<std::uint8_t> dib;
        std::array<std::uint8_t, 3> first;  // top-left pixel, blue green red
    };
    // Entries are four bytes in blue, green, red, unused order, so colour 7 starts at byte 28. The
    // 4-bit case takes the first 16 entries (64 bytes) and finds 7 in the high half of 0x70, the
    // left pixel.
    std::vector<std::uint8_t> palette(256 * 4, 0);
    palette[4 * 7] = 10;
    palette[4 * 7 + 1] = 20;
    palette[4 * 7 + 2] = 30;
    // Little-endian masks for red, green and blue: 0xF800, 0x07E0 and 0x001F. The pixel 0x001F is
    // therefore full blue, and its five bits must widen from 31 to 255.
    const std::vector<std::uint8_t> masks{0, 0xF8, 0, 0, 0xE0, 0x07, 0, 0, 0x1F, 0, 0, 0};  // 5-6-5
    // The 5-5-5 pixel is 0x7C00, red at 31 of 31, so the last channel reads 255. The 8-bit case
    // passes a colour count of 0, which stands for the full 256 entries. In the 32-bit cases the
    // fourth byte, 99, must not reach the page.
    const Row rows[] = {
        {"8-bit palette", Dib(1, 1, 8, 0, palette, {7, 0, 0, 0}), {10, 20, 30}},
        {"4-bit palette",
         Dib(2, 1, 4, 0, std::vector<std::uint8_t>(palette.begin(), palette.begin() + 64), {0x70, 0, 0, 0}, 16),
         {10, 20, 30}},
        {"16-bit 5-5-5", Dib(1, 1, 16, 0, {}, {0x00, 0x7C, 0, 0}), {0, 0, 255}},
        {"16-bit masks", Dib(1, 1, 16, 3, masks, {0x1F, 0x00, 0, 0}), {255, 0, 0}},
        {"24-bit", Dib(1, 1, 24, 0, {}, {1, 2, 3, 0}), {1, 2, 3}},
        {"32-bit", Dib(1, 1, 32, 0, {}, {4, 5, 6, 99}), {4, 5, 6}},
        {"32-bit masks", Dib(1, 1, 32, 3, std::vector<std::uint8_t>(12, 0), {7, 8, 9, 99}), {7, 8, 9}},
    };
    for (const Row& r : rows) {
        TIEBitmap page;
        ASSERT_EQ(ConvertPackedDib(r.dib, page), Status::Ok) << r.name;
        ASSERT_EQ(page.PixelFormat(), TIEPixelFormat::ie24RGB) << r.name;
        EXPECT_EQ(page.Row(0)[0], r.first[0]) << r.name;
        EXPECT_EQ(page.Row(0)[1], r.first[1]) << r.name;
        EXPECT_EQ(page.Row(0)[2], r.first[2]) << r.name;
    }
}

TEST(NativeDib, LyingOrStrangeHeadersAreRefusedBeforeAllocating) {
    struct Row {
        const char* name;
        std::vector<std::uint8_t> dib;
        Status status;
    };
    // The two big cases sit on either side of the size limit: 200000 x 200000 at three bytes a
    // pixel is 120 GB and too large, while 100000 x 100000 is 30 GB, passes the limit and fails
    // only because no rows follow. "More rows than data" claims 1000 rows of 4 bytes and brings
    // one; the colour count of 200 needs 800 bytes where 4 remain.
    const Row rows[] = {
        {"too short", {40, 0, 0}, Status::Truncated},
        {"more rows than data", Dib(8, 1000, 1, 0, {}, {0, 0, 0, 0}), Status::Truncated},
        {"huge", Dib(200000, 200000, 24, 0, {}, {}), Status::TooLarge},
        {"large, with no rows behind it", Dib(100000, 100000, 24, 0, {}, {}), Status::Truncated},
        {"zero width", Dib(0, 1, 24, 0, {}, {0, 0, 0, 0}), Status::BadHeader},
        {"run-length", Dib(1, 1, 8, 1, {}, {0, 0, 0, 0}), Status::Unsupported},
        {"odd depth", Dib(1, 1, 7, 0, {}, {0, 0, 0, 0}), Status::Unsupported},
        {"header size beyond data",
         [] {
             // Only the low byte of the header size changes, so the header claims 200 bytes in a
             // block of 44.
             auto d = Dib(1, 1, 24, 0, {}, {0, 0, 0, 0});
             d[0] = 200;
             return d;
         }(),
         Status::BadHeader},
        {"colour count beyond data", Dib(1, 1, 8, 0, {}, {0, 0, 0, 0}, 200), Status::Truncated},
    };
    for (const Row& r : rows) {
        TIEBitmap page;
        EXPECT_EQ(ConvertPackedDib(r.dib, page), r.status) << r.name;
        // A refusal must also leave the page unallocated, so callers never see a blank page of the
        // claimed size.
        EXPECT_TRUE(page.Empty()) << r.name;
    }
}

TEST(NativeDib, TopDownRowsKeepTheirOrder) {
    // Each row is one 3-byte pixel plus a padding byte. With height -2 the first stored row is the
    // top one, and the page still has two rows.
    const auto dib = Dib(1, -2, 24, 0, {}, {1, 1, 1, 0, 2, 2, 2, 0});
    TIEBitmap page;
    ASSERT_EQ(ConvertPackedDib(dib, page), Status::Ok);
    EXPECT_EQ(page.Row(0)[0], 1);
    EXPECT_EQ(page.Row(1)[0], 2);
}

TW_IMAGEMEMXFER Strip(std::uint32_t bytesPerRow, std::uint32_t columns, std::uint32_t rows,
                      std::uint32_t bytesWritten, std::uint32_t x = 0, std::uint32_t y = 0) {
    // Fields not set below, the memory description among them, stay zero; the tests hand the bytes
    // to CopyBuffer separately.
    TW_IMAGEMEMXFER s{};
    s.BytesPerRow = bytesPerRow;
    s.Columns = columns;
    s.Rows = rows;
    s.XOffset = x;
    s.YOffset = y;
    s.BytesWritten = bytesWritten;
    return s;
}

TEST(CopyBuffer, PlacesRowsAndClipsToThePage) {
    TIEBitmap page;
    ASSERT_TRUE(page.Allocate(4, 3, TIEPixelFormat::ie24RGB));
    // Two rows of 16 bytes: four pixels in red, green, blue order, then four bytes of padding that
    // must not be taken for pixels.
    const std::vector<std::uint8_t> data{1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 0, 0, 0, 0,
                                         21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 0, 0, 0, 0};
    StripPlacement at;
    // With top at 2 the first strip row fills the page's last row and the second would be row 3,
    // which does not exist. The first pixel 1, 2, 3 is stored as 3, 2, 1 because the page keeps
    // blue first.
    at.top = 2;
    at.bitsPerPixel = 24;
    EXPECT_EQ(CopyBuffer(Strip(16, 4, 2, 32), data, at, page), StripResult::ClippedToPage);
    EXPECT_EQ(page.Row(2)[0], 3);
    EXPECT_EQ(page.Row(2)[2], 1);
    at.top = 0;
    EXPECT_EQ(CopyBuffer(Strip(16, 2, 1, 16, 3), data, at, page), StripResult::ClippedToPage)
        << "columns beyond the width";
    // The strip starts at column 3 and is two columns wide, so only its first pixel fits; its blue
    // byte sits at 3 * 3 = 9.
    EXPECT_EQ(page.Row(0)[9], 3);
}

TEST(CopyBuffer, GreyAndOneBitStrips) {
    TIEBitmap grey;
    ASSERT_TRUE(grey.Allocate(3, 1, TIEPixelFormat::ie24RGB));
    StripPlacement at;
    at.bitsPerPixel = 8;
    EXPECT_EQ(CopyBuffer(Strip(4, 3, 1, 4), std::vector<std::uint8_t>{9, 8, 7, 0}, at, grey),
              StripResult::Complete);
    // Bytes 3 to 5 are the second pixel, whose single grey level 8 is repeated in blue, green and
    // red.
    EXPECT_EQ(grey.Row(0)[3], 8);
    EXPECT_EQ(grey.Row(0)[5], 8);
    TIEBitmap bits;
    ASSERT_TRUE(bits.Allocate(16, 1, TIEPixelFormat::ie1g));
    at.bitsPerPixel = 1;
    // 0xA0 starts with the bits 1, 0, 1, 0, which go to columns 6 to 9. The run crosses from the
    // first page byte into the second, so copying whole bytes would misplace it.
    EXPECT_EQ(CopyBuffer(Strip(4, 4, 1, 4, 6), std::vector<std::uint8_t>{0xA0, 0, 0, 0}, at, bits),
              StripResult::Complete);
    EXPECT_TRUE(bits.GetBit(6, 0));
    EXPECT_FALSE(bits.GetBit(7, 0));
    EXPECT_TRUE(bits.GetBit(8, 0));
}

// The strips fit the 4 x 4 page, so clipping cannot explain a refusal. What fails is the
// arithmetic against the 32-byte buffer: a row needs 4 * 3 = 12 bytes but 8 are claimed, or three
// rows of 16 need 48.
TEST(CopyBuffer, StripsThatDoNotHoldWhatTheyClaimAreDamaged) {
    TIEBitmap page;
    ASSERT_TRUE(page.Allocate(4, 4, TIEPixelFormat::ie24RGB));
    const std::vector<std::uint8_t> data(32, 5);
    StripPlacement at;
    at.bitsPerPixel = 24;
    struct Row {
        const char* name;
        TW_IMAGEMEMXFER strip;
    };
    // BytesWritten is tested in both directions: 20 is too few for two rows of 16, and 1 << 30
    // must not make up for a buffer that holds only two of the four rows.
    for (const Row& r : {Row{"BytesPerRow smaller than the row", Strip(8, 4, 2, 16)},
                         Row{"more rows than the buffer", Strip(16, 4, 3, 48)},
                         Row{"BytesWritten short of the rows", Strip(16, 4, 2, 20)},
                         Row{"BytesWritten beyond the buffer, rows beyond it too", Strip(16, 4, 4, 1 << 30)}}) {
        EXPECT_EQ(CopyBuffer(r.strip, data, at, page), StripResult::Damaged) << r.name;
    }
    // Depth is matched against the page's format: 8 bits can be widened to colour, 1 bit cannot,
    // even though the strip is otherwise the same.
    at.bitsPerPixel = 8;
    EXPECT_EQ(CopyBuffer(Strip(4, 4, 1, 4), data, at, page), StripResult::Complete)
        << "grey strips fill an ie24RGB page";
    at.bitsPerPixel = 1;
    EXPECT_EQ(CopyBuffer(Strip(4, 4, 1, 4), data, at, page), StripResult::Damaged)
        << "a depth that is not the page's";
}

}  // namespace
}  // namespace pagimo::scan
