// BMP layouts no common tool writes: every information header size, top-down rows,
// bit fields, RLE escapes, palette bounds and packed DIBs, built byte by byte.
#include "formats/bmp_reader.h"

#include <gtest/gtest.h>

#include "formats/stream.h"
#include "ocr/bmp_writer.h"

#include <vector>

#include "tests/support/tool_oracle.h"

namespace pagimo::formats {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Stores the low 16 bits, low byte first, as BMP does. The buffer has to hold both bytes already:
// nothing is grown here.
void put16(Bytes& b, std::size_t at, unsigned v) {
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void put32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (std::size_t i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Describes one file to build. The defaults with kRgbPixels make a valid 3 x 2 image of 24 bits,
// so a test sets only the fields it is about. Nothing checks the fields against each other, which
// lets the same type describe damaged files.
struct BmpSpec {
    std::uint32_t headerSize = 40;
    std::int32_t width = 3;
    std::int32_t height = 2;
    unsigned bits = 24;
    std::uint32_t compression = 0;
    std::vector<std::uint32_t> masks;  // inside the header (52+) or after a 40-byte one
    Bytes palette;                     // entries as stored (3 or 4 bytes each)
    std::uint32_t colorsUsed = 0;
    std::uint32_t pixelsPerMetre = 0;
    Bytes pixels;
    bool fileHeader = true;
};

// Puts the parts in file order: file header, information header, masks, palette, pixels. The
// information header is built first since its length, masks included, decides where the pixels
// start. Without the file header the result is a packed DIB.
Bytes buildBmp(const BmpSpec& s) {
    Bytes info(s.headerSize, 0);
    put32(info, 0, s.headerSize);
    // The 12-byte header has 16-bit sizes and so earlier offsets for what follows them; it has no
    // compression, density or colour count, and those fields of the spec are ignored.
    if (s.headerSize == 12) {
        put16(info, 4, static_cast<unsigned>(s.width));
        put16(info, 6, static_cast<unsigned>(s.height));
        put16(info, 8, 1);
        put16(info, 10, s.bits);
    } else {
        put32(info, 4, static_cast<std::uint32_t>(s.width));
        put32(info, 8, static_cast<std::uint32_t>(s.height));
        put16(info, 12, 1);
        put16(info, 14, s.bits);
        // Each later field is written only where the header reaches past it; a write beyond would
        // run over the end of info. The 16-byte form stops after the bit count.
        if (s.headerSize >= 20) put32(info, 16, s.compression);
        if (s.headerSize >= 32) put32(info, 24, s.pixelsPerMetre), put32(info, 28, s.pixelsPerMetre);
        if (s.headerSize >= 36) put32(info, 32, s.colorsUsed);
        // Three masks need a header of at least 52 bytes and four at least 56, as the fourth
        // starts at 40 + 4 * 3 = 52.
        for (std::size_t i = 0; i < s.masks.size() && s.headerSize > 40; ++i)
            put32(info, 40 + 4 * i, s.masks[i]);
    }
    // After a 40-byte header the masks are extra data in front of the palette. They lengthen info
    // but not the size stored in its first field.
    if (s.headerSize == 40)
        for (std::uint32_t m : s.masks) {
            info.resize(info.size() + 4);
            put32(info, info.size() - 4, m);
        }
    Bytes out;
    if (s.fileHeader) {
        out.assign(14, 0);
        out[0] = 'B';
        out[1] = 'M';
        // The start of the pixels, counted from the start of the file: 14 + 40 = 54 for a plain
        // 24-bit file.
        put32(out, 10, static_cast<std::uint32_t>(14 + info.size() + s.palette.size()));
    }
    out.insert(out.end(), info.begin(), info.end());
    out.insert(out.end(), s.palette.begin(), s.palette.end());
    out.insert(out.end(), s.pixels.begin(), s.pixels.end());
    if (s.fileHeader) put32(out, 2, static_cast<std::uint32_t>(out.size()));
    return out;
}

// 3x2 24-bit rows, bottom row first, each padded to 12 bytes.
const Bytes kRgbPixels = {
    1,  2,  3,  4,  5,  6,  7,  8,  9,  0, 0, 0,  // bottom row
    10, 11, 12, 13, 14, 15, 16, 17, 18, 0, 0, 0,  // top row
};

Status read(const Bytes& file, TIEBitmap& bitmap, TIOParamsVals* params = nullptr) {
    TIOParamsVals local;
    return ReadBmp(file, bitmap, params != nullptr ? *params : local);
}

TEST(BmpReader, EveryHeaderSizeReadsTheSamePixels) {
    for (std::uint32_t size : {12u, 16u, 40u, 52u, 56u, 64u, 108u, 124u}) {
        SCOPED_TRACE(size);
        BmpSpec spec;
        spec.headerSize = size;
        spec.pixels = kRgbPixels;
        TIEBitmap b;
        ASSERT_EQ(read(buildBmp(spec), b), Status::Ok);
        ASSERT_EQ(b.PixelFormat(), TIEPixelFormat::ie24RGB);
        EXPECT_EQ(b.Row(0)[0], 10);  // top row stored last
        EXPECT_EQ(b.Row(1)[8], 9);
    }
}

TEST(BmpReader, TopDownRowsAndPackedDib) {
    BmpSpec spec;
    spec.height = -2;
    spec.pixels = kRgbPixels;
    TIEBitmap topDown, packed;
    ASSERT_EQ(read(buildBmp(spec), topDown), Status::Ok);
    EXPECT_EQ(topDown.Height(), 2);
    // A negative height means that the first stored row is the top one, so the 1 is now in row 0.
    EXPECT_EQ(topDown.Row(0)[0], 1);
    // With no file header there is no stored offset, and the reader has to find the pixels from
    // the information header.
    spec.fileHeader = false;
    ASSERT_EQ(read(buildBmp(spec), packed), Status::Ok);
    EXPECT_EQ(packed, topDown);
}

TEST(BmpReader, BitFieldsAndSixteenBitDefaults) {
    struct Case {
        const char* name;
        std::uint32_t headerSize;
        unsigned bits;
        std::uint32_t compression;
        std::vector<std::uint32_t> masks;
        Bytes pixel;  // one pixel, padded to 4 bytes
        std::uint8_t blue, green, red;
    };
    // Five or six bits are stretched to the full range: in the first case the word is 0x7C7F,
    // green is 3, and 3 * 255 / 31 = 24.7 gives 25. The swapped masks take red from the first
    // byte, so 1, 2, 3 comes out as red 1, green 2, blue 3. Black at alpha 128 over white leaves
    // 255 - 128 = 127.
    const Case cases[] = {
        {"555 default", 40, 16, 0, {}, {0x7F, 0x7C, 0, 0}, 255, 25, 255},  // r 31, g 3, b 31
        {"565 after header", 40, 16, 3, {0xF800, 0x07E0, 0x001F}, {0x00, 0xF8, 0, 0}, 0, 0, 255},
        {"565 inside header", 56, 16, 3, {0xF800, 0x07E0, 0x001F, 0}, {0xE0, 0x07, 0, 0}, 0, 255, 0},
        {"32 rgb ignores the fourth byte", 40, 32, 0, {}, {1, 2, 3, 77}, 1, 2, 3},
        {"32 swapped masks", 108, 32, 3, {0x000000FF, 0x0000FF00, 0x00FF0000, 0}, {1, 2, 3, 0}, 3, 2, 1},
        {"32 half alpha over white",
         124,
         32,
         3,
         {0xFF0000, 0xFF00, 0xFF, 0xFF000000},
         {0, 0, 0, 128},
         127,
         127,
         127},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BmpSpec spec;
        spec.headerSize = c.headerSize;
        spec.width = 1;
        spec.height = 1;
        spec.bits = c.bits;
        spec.compression = c.compression;
        spec.masks = c.masks;
        spec.pixels = c.pixel;
        TIEBitmap b;
        ASSERT_EQ(read(buildBmp(spec), b), Status::Ok);
        ASSERT_EQ(b.PixelFormat(), TIEPixelFormat::ie24RGB);
        EXPECT_EQ(b.Row(0)[0], c.blue);
        EXPECT_EQ(b.Row(0)[1], c.green);
        EXPECT_EQ(b.Row(0)[2], c.red);
    }
}

// The index plane of an ie8p result, top row first.
std::vector<std::vector<int>> indices(const TIEBitmap& b) {
    std::vector<std::vector<int>> rows(static_cast<std::size_t>(b.Height()));
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x) rows[static_cast<std::size_t>(y)].push_back(b.Row(y)[x]);
    return rows;
}

TEST(BmpReader, RunLengthEscapes) {
    struct Case {
        const char* name;
        unsigned bits;
        std::int32_t width, height;
        Bytes data;
        std::vector<std::vector<int>> expected;  // top row first
    };
    // Rows are stored bottom first, so the data starts with the last expected row. In the first
    // case 3, 1 writes three ones; 0, 2, 1, 1 moves one right and one up to column 4, leaving
    // index 0 in the skipped pixels; 2, 2 writes two twos; 0, 0 ends the row; 0, 3 copies 5, 6, 7
    // and is followed by a filler byte that makes the count even; 0, 1 ends the image.
    const Case cases[] = {
        {"rle8 run, delta, end of line, absolute, end",
         8,
         6,
         3,
         {3, 1, 0, 2, 1, 1, 2, 2, 0, 0, 0, 3, 5, 6, 7, 0, 0, 1},
         {{5, 6, 7, 0, 0, 0}, {0, 0, 0, 0, 2, 2}, {1, 1, 1, 0, 0, 0}}},
        {"rle8 runs clipped at the right edge", 8, 2, 1, {5, 9, 0, 1}, {{9, 9}}},
        {"rle4 alternating nibbles and absolute run",
         4,
         5,
         2,
         {5, 0x12, 0, 0, 0, 3, 0x34, 0x50, 0, 1},
         {{3, 4, 5, 0, 0}, {1, 2, 1, 2, 1}}},
        {"rle4 odd absolute run padded", 4, 5, 1, {0, 5, 0x12, 0x34, 0x50, 0, 0, 1}, {{1, 2, 3, 4, 5}}},
        {"end of data after the last row", 8, 2, 1, {2, 4, 0, 0}, {{4, 4}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BmpSpec spec;
        spec.width = c.width;
        spec.height = c.height;
        spec.bits = c.bits;
        spec.compression = c.bits == 8 ? 1 : 2;
        // A full palette of black, 4 bytes an entry: 1024 bytes for 8 bits, 64 for 4. Only the
        // indices are compared.
        spec.palette.assign(4u << c.bits, 0);
        spec.pixels = c.data;
        TIEBitmap b;
        ASSERT_EQ(read(buildBmp(spec), b), Status::Ok);
        ASSERT_EQ(b.PixelFormat(), TIEPixelFormat::ie8p);
        EXPECT_EQ(indices(b), c.expected);
    }
}

TEST(BmpReader, PalettesAndBilevelImages) {
    struct Case {
        const char* name;
        Bytes palette;
        std::uint32_t colorsUsed;
        TIEPixelFormat format;
        bool firstPixelWhite;  // ie1g
    };
    // A palette of just black and white, in either order, gives a bilevel page whose bits hold the
    // colour and not the index; the coloured ones keep their indices in ie8p. A count of a million
    // with two entries stored still has to read as those two.
    const Case cases[] = {
        {"black then white", {0, 0, 0, 0, 255, 255, 255, 0}, 2, TIEPixelFormat::ie1g, false},
        {"white then black", {255, 255, 255, 0, 0, 0, 0, 0}, 2, TIEPixelFormat::ie1g, true},
        {"coloured", {0, 0, 255, 0, 255, 255, 255, 0}, 2, TIEPixelFormat::ie8p, false},
        {"white, then a missing entry (black)", {255, 255, 255, 0}, 1, TIEPixelFormat::ie1g, true},
        {"coloured second entry", {0, 0, 0, 0, 255, 0, 0, 0}, 2, TIEPixelFormat::ie8p, false},
        {"count far past the data", {0, 0, 0, 0, 255, 255, 255, 0}, 1000000, TIEPixelFormat::ie1g, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BmpSpec spec;
        spec.width = 9;
        spec.height = 1;
        spec.bits = 1;
        spec.palette = c.palette;
        spec.colorsUsed = c.colorsUsed;
        spec.pixels = {0x7F, 0x80, 0, 0};  // pixel 0 index 0, pixels 1..8 index 1
        TIEBitmap b;
        ASSERT_EQ(read(buildBmp(spec), b), Status::Ok);
        ASSERT_EQ(b.PixelFormat(), c.format);
        if (c.format == TIEPixelFormat::ie1g) {
            EXPECT_EQ(b.GetBit(0, 0), c.firstPixelWhite);
            EXPECT_EQ(b.GetBit(8, 0), !c.firstPixelWhite);
        } else {
            EXPECT_EQ(b.Row(0)[0], 0);
            EXPECT_EQ(b.Row(0)[8], 1);
        }
    }
}

TEST(BmpReader, DensityAndParameters) {
    BmpSpec spec;
    spec.pixels = kRgbPixels;
    // 11811 pixels per metre times 0.0254 is 299.9994 per inch, and 3937 gives 99.9998, so the
    // result has to be rounded; cutting it would give 299 and 99.
    spec.pixelsPerMetre = 11811;
    TIEBitmap b;
    TIOParamsVals params;
    params.TIFFCompression = 4;
    params.ImageIndex = 2;
    ASSERT_EQ(read(buildBmp(spec), b, &params), Status::Ok);
    EXPECT_EQ(params.DpiX, 300);
    EXPECT_EQ(params.DpiY, 300);
    EXPECT_EQ(params.Width, 3);
    EXPECT_EQ(params.Height, 2);
    EXPECT_EQ(params.BitsPerSample, 8);
    EXPECT_EQ(params.SamplesPerPixel, 3);
    EXPECT_EQ(params.TIFFCompression, 0);  // a fresh record
    EXPECT_EQ(params.ImageIndex, 2);       // the caller's input kept
    spec.pixelsPerMetre = 0;
    ASSERT_EQ(read(buildBmp(spec), b, &params), Status::Ok);
    EXPECT_EQ(params.DpiX, 300);
    spec.pixelsPerMetre = 3937;
    ASSERT_EQ(read(buildBmp(spec), b, &params), Status::Ok);
    EXPECT_EQ(params.DpiX, 100);
}

TEST(BmpReader, DamagedFilesFailWithAReason) {
    // Each file is a valid one but for what the change does, so the status can be traced to it.
    const auto with = [](auto change) {
        BmpSpec spec;
        spec.pixels = kRgbPixels;
        change(spec);
        return buildBmp(spec);
    };
    struct Case {
        const char* name;
        Bytes file;
        Status status;
    };
    const Case cases[] = {
        {"file header only", Bytes{'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0}, Status::Truncated},
        {"unknown header size", with([](BmpSpec& s) { s.headerSize = 100; }), Status::BadHeader},
        {"zero width", with([](BmpSpec& s) { s.width = 0; }), Status::BadHeader},
        {"bit count 7", with([](BmpSpec& s) { s.bits = 7; }), Status::BadHeader},
        {"rle8 at 4 bits", with([](BmpSpec& s) {
             s.bits = 4;
             s.compression = 1;
         }),
         Status::BadHeader},
        {"embedded JPEG", with([](BmpSpec& s) { s.compression = 4; }), Status::Unsupported},
        {"OS/2 Huffman", with([](BmpSpec& s) {
             s.headerSize = 64;
             // In a 64-byte header 3 means Huffman coding, while in the 40-byte one it means bit
             // fields, so the value can be read only together with the header size.
             s.compression = 3;
         }),
         Status::Unsupported},
        {"missing row", with([](BmpSpec& s) { s.pixels.resize(12); }), Status::Truncated},
        {"huge with little data", with([](BmpSpec& s) {
             // Unpacked rows have a known length: 45000 * 15000 = 675000000 bytes against the 24
             // present, which makes this Truncated and not TooLarge.
             s.width = 15000;
             s.height = 15000;
         }),
         Status::Truncated},
        {"huge rle", with([](BmpSpec& s) {
             // With run lengths a short file can stand for a large image, so the amount of data
             // settles nothing and 256 million pixels are refused for their size.
             s.width = 16000;
             s.height = 16000;
             s.bits = 8;
             s.compression = 1;
         }),
         Status::TooLarge},
        {"rle without end", with([](BmpSpec& s) {
             s.bits = 8;
             s.compression = 1;
             // One row of three and an end of line, but the image has two rows. In
             // RunLengthEscapes the same ending is accepted because the last row was already done.
             s.pixels = {3, 1, 0, 0};
         }),
         Status::Truncated},
        {"rle cut in an absolute run", with([](BmpSpec& s) {
             s.bits = 8;
             s.compression = 1;
             s.pixels = {0, 5, 1, 2};
         }),
         Status::Truncated},
        {"height INT_MIN", with([](BmpSpec& s) { s.height = INT32_MIN; }), Status::TooLarge},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TIEBitmap b;
        EXPECT_EQ(read(c.file, b), c.status);
        // A failed read leaves no half-filled page behind.
        EXPECT_TRUE(b.Empty());
    }
}

// The files our own BMP writer makes for the recognition engine read back unchanged, in
// every header form it offers.
TEST(BmpReader, ReadsWhatOurWriterWrites) {
    TIEBitmap bilevel, colour;
    ASSERT_TRUE(bilevel.Allocate(37, 5, TIEPixelFormat::ie1g));
    ASSERT_TRUE(colour.Allocate(37, 5, TIEPixelFormat::ie24RGB));
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 37; ++x) {
            // Both patterns vary along x and y, so misplaced rows or columns show up. 37 pixels
            // leave padding at the row ends in both formats: 5 bytes stored as 8, and 111 as 112.
            bilevel.SetBit(x, y, (x * y + x) % 3 == 0);
            for (int c = 0; c < 3; ++c)
                colour.Row(y)[3 * x + c] = static_cast<std::uint8_t>(x * 7 + y * 31 + c * 50);
        }
    for (const TIEBitmap* image : {&bilevel, &colour})
        for (const int form : {1, 2, 3}) {
            SCOPED_TRACE(static_cast<int>(image->PixelFormat()) * 10 + form);
            TIOParamsVals params;
            params.BMPHeaderForm = static_cast<std::uint8_t>(form);
            params.BitsPerSample = image == &bilevel ? 1 : 8;
            params.SamplesPerPixel = image == &bilevel ? 1 : 3;
            // Different densities for the two directions, so that an exchange of them would show.
            params.DpiX = 200;
            params.DpiY = 150;
            MemoryStream stream;
            ASSERT_EQ(ocr::WriteBmpStream(stream, *image, params), Status::Ok);
            TIEBitmap back;
            TIOParamsVals read;
            // The name read is the parameter record here and hides the helper above, hence the
            // direct call.
            ASSERT_EQ(ReadBmp(stream.bytes(), back, read), Status::Ok);
            ASSERT_EQ(back.PixelFormat(), image->PixelFormat());
            for (int y = 0; y < 5; ++y)
                for (int x = 0; x < 37; ++x) {
                    if (image == &bilevel) {
                        ASSERT_EQ(back.GetBit(x, y), bilevel.GetBit(x, y)) << x << "," << y;
                    } else {
                        for (int c = 0; c < 3; ++c) ASSERT_EQ(back.Row(y)[3 * x + c], colour.Row(y)[3 * x + c]);
                    }
                }
            // The core header has no resolution fields.
            EXPECT_EQ(read.DpiX, form == 2 ? 300 : 200);
            EXPECT_EQ(read.DpiY, form == 2 ? 300 : 150);
        }
}

}  // namespace
}  // namespace pagimo::formats
