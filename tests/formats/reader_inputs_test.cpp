// PCX, Targa, Netpbm, WBMP, icon, PNG and JPEG 2000 inputs built byte by byte: the
// layouts common tools do not write, and damaged files, each with the status it gives.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

#include <zlib.h>

#include "formats/ico_reader.h"
#include "formats/jpeg2000_reader.h"
#include "formats/pcx_reader.h"
#include "formats/png_reader.h"
#include "formats/pnm_reader.h"
#include "formats/tga_reader.h"
#include "formats/wbmp_reader.h"
#include "tests/support/temp_folder.h"
#include "tests/support/tool_oracle.h"

namespace pagimo::formats {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Copies by length, so zero bytes inside the string survive. A plain literal ends at its first
// zero byte when it becomes a std::string, which is why samples such as "\x01\x00" are built with
// an explicit length.
Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Writes the low byte first, as PCX, TGA and ICO headers expect: 150 becomes 0x96, 0x00. Both
// bytes must already exist in b, and bits above the sixteenth are dropped.
void put16(Bytes& b, std::size_t at, unsigned v) {
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

// Builds a 128-byte header followed by the coded bytes exactly as given, so a case can pass runs
// that are too short or inconsistent with the header. bytesPerLine counts one plane, not the whole
// row.
Bytes pcx(unsigned bits, unsigned planes, unsigned width, unsigned height, unsigned bytesPerLine,
          const Bytes& coded, unsigned paletteInfo = 1) {
    Bytes b(128, 0);
    b[0] = 10;
    b[1] = 5;
    b[2] = 1;
    b[3] = static_cast<std::uint8_t>(bits);
    // The header stores the last column and row, not the size: with the origin left at 0, a width
    // of 12 is written as 11.
    put16(b, 8, width - 1);
    put16(b, 10, height - 1);
    put16(b, 12, 150);
    put16(b, 14, 150);
    for (unsigned i = 0; i < 16; ++i) b[16 + 3 * i] = static_cast<std::uint8_t>(i * 16);  // red ramp
    b[65] = static_cast<std::uint8_t>(planes);
    put16(b, 66, bytesPerLine);
    put16(b, 68, paletteInfo);
    b.insert(b.end(), coded.begin(), coded.end());
    return b;
}

TEST(PcxReader, PlanesDepthsAndRuns) {
    struct Case {
        const char* name;
        Bytes file;
        TIEPixelFormat format;
        std::vector<int> firstRow;  // ie1g bits, or ie8p / ie8g values
    };
    // A byte with both top bits set is a run count, so the literal 0xC0 in the four-plane case has
    // to be written as a run of one, 0xC1 0xC0. Its planes start with bits 1010, 1100, 1000 and
    // 0000, giving the first pixel 1 + 2 + 4 = 7. In the packed case 0x1B is 00 01 10 11, read
    // from the high bits down. The grey case passes a paletteInfo of 2, which lets an 8-bit image
    // do without a trailing palette.
    const Case cases[] = {
        // 0xC3 0xF0: a run of three 0xF0 bytes, crossing from row 0 into row 1.
        {"1 bit mono, run across rows",
         pcx(1, 1, 12, 2, 2, {0xC3, 0xF0, 0x0F}),
         TIEPixelFormat::ie1g,
         {1, 1, 1, 1, 0, 0, 0, 0, 1, 1, 1, 1}},
        // Four planes of one bit: plane p gives bit p of the index.
        {"4 planes of 1 bit",
         pcx(1, 4, 4, 1, 2, {0xA0, 0, 0xC1, 0xC0, 0, 0x80, 0, 0x00, 0}),
         TIEPixelFormat::ie8p,
         {7, 2, 1, 0}},
        {"2 bits packed", pcx(2, 1, 4, 1, 2, {0x1B, 0}), TIEPixelFormat::ie8p, {0, 1, 2, 3}},
        {"8 bit grey without palette", pcx(8, 1, 3, 1, 4, {1, 2, 3, 0}, 2), TIEPixelFormat::ie8g, {1, 2, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TIEBitmap b;
        TIOParamsVals params;
        ASSERT_EQ(ReadPcx(c.file, b, params), Status::Ok);
        ASSERT_EQ(b.PixelFormat(), c.format);
        EXPECT_EQ(params.DpiX, 150);
        // firstRow lists just the visible pixels, so padding bytes at the end of a line go
        // unchecked.
        for (std::size_t x = 0; x < c.firstRow.size(); ++x) {
            const int v = c.format == TIEPixelFormat::ie1g ? b.GetBit(static_cast<int>(x), 0) : b.Row(0)[x];
            EXPECT_EQ(v, c.firstRow[x]) << x;
        }
    }
    TIEBitmap b;
    TIOParamsVals params;
    // Four planes of two bytes make one blank row of eight bytes; this file is read for its
    // palette and parameters.
    ASSERT_EQ(ReadPcx(pcx(1, 4, 4, 1, 2, Bytes(8, 0)), b, params), Status::Ok);
    // Entry 3 of the red ramp is 3 * 16 = 48.
    EXPECT_EQ(b.Palette()[3].red, 48);  // the header's 16-colour palette
    // The depth reported is the total over the planes, 4 * 1 bit.
    EXPECT_EQ(params.BitsPerSample, 4);
}

// Builds the 18-byte header; body must hold the colour map, if there is one, followed by the
// pixels. A mapLength of 0 leaves the map type and entry size at zero too. The body is not checked
// against the header, which lets the damaged cases declare more than they supply.
Bytes tga(unsigned type, unsigned depth, unsigned width, unsigned height, unsigned descriptor,
          const Bytes& body, unsigned mapLength = 0, unsigned mapFirst = 0, unsigned mapBits = 24) {
    Bytes b(18, 0);
    b[1] = mapLength > 0 ? 1 : 0;
    b[2] = static_cast<std::uint8_t>(type);
    put16(b, 3, mapFirst);
    put16(b, 5, mapLength);
    b[7] = static_cast<std::uint8_t>(mapLength > 0 ? mapBits : 0);
    put16(b, 12, width);
    put16(b, 14, height);
    b[16] = static_cast<std::uint8_t>(depth);
    b[17] = static_cast<std::uint8_t>(descriptor);
    b.insert(b.end(), body.begin(), body.end());
    return b;
}

TEST(TgaReader, OriginsDepthsAndMaps) {
    // Grey 2x2 stored as rows {1, 2} then {3, 4}.
    const Bytes grey = {1, 2, 3, 4};
    struct Case {
        const char* name;
        Bytes file;
        TIEPixelFormat format;
        std::vector<int> topRow;  // grey or index values, or the blue byte of each pixel
    };
    // Descriptor bit 0x20 puts the first stored row at the top, bit 0x10 stores pixels from right
    // to left, and the low four bits count alpha bits. In the run-length case 0x82 repeats 9 three
    // times, spilling into the second row, and 0x00 introduces one literal. The alpha case expects
    // 255 from a black, fully transparent pixel, so transparency is shown as white. With a map
    // starting at 2, the stored indices 2 and 3 keep their values. Images with 16-bit indices come
    // out as 24-bit colour.
    const Case cases[] = {
        {"bottom-up", tga(3, 8, 2, 2, 0x00, grey), TIEPixelFormat::ie8g, {3, 4}},
        {"top-down", tga(3, 8, 2, 2, 0x20, grey), TIEPixelFormat::ie8g, {1, 2}},
        {"right to left", tga(3, 8, 2, 2, 0x30, grey), TIEPixelFormat::ie8g, {2, 1}},
        {"rle packet across rows", tga(11, 8, 2, 2, 0x20, {0x82, 9, 0x00, 5}), TIEPixelFormat::ie8g, {9, 9}},
        {"grey with alpha", tga(3, 16, 1, 1, 0x28, {0, 0}), TIEPixelFormat::ie8g, {255}},
        {"15-bit colour", tga(2, 16, 1, 1, 0x20, {0x1F, 0x00}), TIEPixelFormat::ie24RGB, {255}},
        {"map starting at 2",
         tga(1, 8, 2, 1, 0x20, {0, 0, 9, 0, 0, 8, 2, 3}, 2, 2),
         TIEPixelFormat::ie8p,
         {2, 3}},
        {"16-bit indices",
         tga(1, 16, 2, 1, 0x20, {9, 0, 0, 8, 0, 0, 1, 0, 0, 0}, 2, 0),
         TIEPixelFormat::ie24RGB,
         {8, 9}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TIEBitmap b;
        TIOParamsVals params;
        ASSERT_EQ(ReadTga(c.file, b, params), Status::Ok);
        ASSERT_EQ(b.PixelFormat(), c.format);
        // For 24-bit results this steps from blue byte to blue byte.
        const std::size_t step = c.format == TIEPixelFormat::ie24RGB ? 3 : 1;
        for (std::size_t x = 0; x < c.topRow.size(); ++x) EXPECT_EQ(b.Row(0)[x * step], c.topRow[x]) << x;
        // The header built above carries no resolution, so 300 is the value the reader supplies by
        // itself.
        EXPECT_EQ(params.DpiX, 300);
    }
}

TEST(PnmReader, TextFormsCommentsAndMaxvals) {
    struct Case {
        const char* name;
        std::string file;
        TIEPixelFormat format;
        std::vector<int> row;  // grey values, or red values for colour; bits for bitmaps
    };
    // Netpbm bitmaps use 1 for black while ie1g uses 1 for white, so the bits come out inverted:
    // 0110 becomes 1, 0, 0, 1. Samples are scaled by 255 / maxval and rounded, so 2 of 4 is 127.5
    // and becomes 128. The nine-pixel raw bitmap checks that the last pixel is taken from the top
    // bit of the second byte.
    const Case cases[] = {
        {"plain bitmap without spaces", "P1\n4 1\n0110", TIEPixelFormat::ie1g, {1, 0, 0, 1}},
        {"comments in the header and data",
         "P2 # a\n#b\n3 1 #c\n4\n0 #d\n 2\n4",
         TIEPixelFormat::ie8g,
         {0, 128, 255}},
        {"maxval 1", std::string("P5 2 1 1\n\x01\x00", 11), TIEPixelFormat::ie8g, {255, 0}},
        {"raw 16 bit", std::string("P5 1 1 65535\n\xff\xff", 15), TIEPixelFormat::ie8g, {255}},
        {"raw bitmap", "P4 9 1\n\x80\x80", TIEPixelFormat::ie1g, {0, 1, 1, 1, 1, 1, 1, 1, 0}},
        {"plain pixmap", "P3 1 1 10 10 5 0", TIEPixelFormat::ie24RGB, {255}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TIEBitmap b;
        TIOParamsVals params;
        ASSERT_EQ(ReadPnm(text(c.file), b, params), Status::Ok);
        ASSERT_EQ(b.PixelFormat(), c.format);
        for (std::size_t x = 0; x < c.row.size(); ++x) {
            // For colour, offset 2 is the red byte, as pixels are stored blue first.
            const int v = c.format == TIEPixelFormat::ie1g   ? b.GetBit(static_cast<int>(x), 0)
                          : c.format == TIEPixelFormat::ie8g ? b.Row(0)[x]
                                                             : b.Row(0)[3 * x + 2];
            EXPECT_EQ(v, c.row[x]) << x;
        }
    }
}

TEST(WbmpReader, MultiByteSizes) {
    // Sizes are stored seven bits per byte, with the high bit marking that more follow: 0x81 0x48
    // is 1 * 128 + 72 = 200.
    Bytes file = {0, 0, 0x81, 0x48, 1};  // width 200, height 1
    // 200 pixels at one bit each take 25 bytes, all white to begin with.
    file.resize(file.size() + 25, 0xFF);
    // The header is five bytes long, so this is the first raster byte; clearing its top bit makes
    // pixel 0 black. Unlike Netpbm, a set bit is white here, so nothing is inverted.
    file[5] = 0x7F;
    TIEBitmap b;
    TIOParamsVals params;
    ASSERT_EQ(ReadWbmp(file, b, params), Status::Ok);
    EXPECT_EQ(b.Width(), 200);
    EXPECT_FALSE(b.GetBit(0, 0));
    EXPECT_TRUE(b.GetBit(1, 0));
    EXPECT_TRUE(b.GetBit(199, 0));
    EXPECT_EQ(params.BitsPerSample, 1);
    EXPECT_EQ(params.SamplesPerPixel, 1);
}

// An icon directory of entries (width, height, bits, data) with the data laid out after it.
Bytes ico(const std::vector<std::pair<std::array<int, 3>, Bytes>>& entries, unsigned type = 1) {
    // Reserves the 6-byte header and all 16-byte entries up front, so that the image data can be
    // appended behind them while the entries are filled in.
    Bytes b(6 + 16 * entries.size(), 0);
    put16(b, 2, type);
    put16(b, 4, static_cast<unsigned>(entries.size()));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const auto& [size, data] = entries[i];
        const std::size_t at = 6 + 16 * i;
        // The declared size is written as given and not compared with the image data, so an entry
        // can claim dimensions its image does not have.
        b[at] = static_cast<std::uint8_t>(size[0]);
        b[at + 1] = static_cast<std::uint8_t>(size[1]);
        put16(b, at + 6, static_cast<unsigned>(size[2]));
        // Must be read before the data is appended: the current end of the buffer is where this
        // image will start, counted from the beginning of the file.
        const std::size_t offset = b.size();
        for (int k = 0; k < 4; ++k)
            b[at + 8 + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(data.size() >> (8 * k));
        for (int k = 0; k < 4; ++k)
            b[at + 12 + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(offset >> (8 * k));
        b.insert(b.end(), data.begin(), data.end());
    }
    return b;
}

// A 2x2 8-bit icon image: indices {1, 2 / 3, 1} (bottom row first), AND mask with the
// top-right pixel transparent.
Bytes iconDib(std::uint8_t marker) {
    // Just the low bytes of the header fields are set, which is enough for values this small. With
    // the 1024-byte palette and two 8-byte pixel blocks, the image is 1080 bytes long.
    Bytes d(40, 0);
    d[0] = 40;
    // The height field covers the colour rows and the mask rows together, so two rows of each give
    // 4.
    d[4] = 2;
    d[8] = 4;  // doubled height
    d[12] = 1;
    d[14] = 8;
    Bytes palette(1024, 0);
    // Palette entries are four bytes, blue, green, red and one spare, so entry 1 has its red at 4
    // + 2. The marker tells the caller which of several otherwise equal images was decoded.
    palette[4 + 2] = marker;  // entry 1 red = marker
    palette[8 + 1] = 200;     // entry 2 green
    palette[12] = 100;        // entry 3 blue
    d.insert(d.end(), palette.begin(), palette.end());
    // Rows are padded to a multiple of four bytes: two indices, then two zeros. The mask takes one
    // bit per pixel with the same padding, so 0x40 marks the second pixel of the upper row.
    d.insert(d.end(), {3, 1, 0, 0, 1, 2, 0, 0});        // colour rows, bottom first
    d.insert(d.end(), {0x00, 0, 0, 0, 0x40, 0, 0, 0});  // mask rows, bottom first
    return d;
}

TEST(IcoReader, ChoosesTheLargestEntryAndAppliesTheMask) {
    // The first entry claims 1x1 but carries a full image with marker 10, so reading 250 later
    // proves that the second entry was chosen.
    const Bytes file = ico({{{1, 1, 8}, iconDib(10)}, {{2, 2, 8}, iconDib(250)}, {{64, 64, 32}, Bytes(10, 0)}});
    // The third entry claims more pixels but its data is not an image: it is chosen only
    // when the others lose, so cut its data out of range to leave the 2x2 entry best.
    Bytes cut = file;
    // The third entry starts at 6 + 2 * 16 and its offset field is 12 bytes in. Writing the low
    // two bytes gives 65535, far past the end of a file of some two thousand bytes, so the entry
    // drops out of the choice.
    put16(cut, 6 + 32 + 12, 0xFFFF);
    TIEBitmap b;
    TIOParamsVals params;
    ASSERT_EQ(ReadIco(cut, b, params), Status::Ok);
    ASSERT_EQ(b.PixelFormat(), TIEPixelFormat::ie24RGB);
    ASSERT_EQ(b.Width(), 2);
    EXPECT_EQ(b.Row(0)[2], 250);  // top-left: entry 1, red
    // The palette would give green 200 here; 255 in blue and green shows that the mask replaced
    // the colour rather than blending with it.
    EXPECT_EQ(b.Row(0)[3], 255);  // top-right: masked, white
    EXPECT_EQ(b.Row(0)[4], 255);
    EXPECT_EQ(b.Row(1)[1], 0);  // bottom-left: entry 3, blue only
    EXPECT_EQ(b.Row(1)[0], 100);
    // Here the third entry's data lies within the file, so the entry stays in the running. Once
    // chosen, its failure is final: the reader does not fall back to the intact 2x2 image.
    EXPECT_NE(ReadIco(file, b, params), Status::Ok);  // the broken 64x64 entry wins and fails
}

TEST(Readers, DamagedInputsGiveTheirStatus) {
    // Each input goes to the full reader and to the header reader of its format, and status is
    // what the full read must return.
    struct Case {
        const char* name;
        ImageReader reader;
        ImageHeaderReader header;
        Bytes data;
        Status status;
    };
    // The sizes decide which check answers. 60000 x 60000 in three planes is refused as TooLarge
    // whatever the data. 16000 x 16000 is Truncated, since two coded bytes cannot produce 768 MB
    // of rows. A width of 9 needs 9 bytes per plane, so a line of 4 contradicts the header itself.
    // The five-byte WBMP integer starts with 0x9F, whose five value bits above 28 others make 33
    // bits. The single-entry icon is the one case that succeeds and guards against readers that
    // refuse everything.
    const Case cases[] = {
        {"pcx no data", ReadPcx, ReadPcxHeader, pcx(8, 1, 2, 2, 2, {}), Status::Truncated},
        {"pcx signature", ReadPcx, ReadPcxHeader, Bytes(128, 0), Status::BadHeader},
        {"pcx 3 bits", ReadPcx, ReadPcxHeader, pcx(3, 1, 2, 2, 2, {0, 0}), Status::Unsupported},
        {"pcx line too short", ReadPcx, ReadPcxHeader, pcx(8, 3, 9, 1, 4, Bytes(12, 0)), Status::BadHeader},
        {"pcx huge", ReadPcx, ReadPcxHeader, pcx(8, 3, 60000, 60000, 60000, {0xC1, 0}), Status::TooLarge},
        {"pcx rows cut", ReadPcx, ReadPcxHeader, pcx(8, 3, 4, 4, 4, {1, 2, 3}), Status::Truncated},
        {"pcx data cannot hold the rows", ReadPcx, ReadPcxHeader, pcx(8, 3, 16000, 16000, 16000, {0xC1, 0}),
         Status::Truncated},
        {"pcx colour palette missing", ReadPcx, ReadPcxHeader, pcx(8, 1, 2, 1, 2, {1, 2}), Status::Truncated},
        {"tga type 0", ReadTga, ReadTgaHeader, tga(0, 8, 1, 1, 0, {0}), Status::BadHeader},
        {"tga huffman", ReadTga, ReadTgaHeader, tga(32, 8, 1, 1, 0, {0}), Status::BadHeader},
        {"tga depth 12", ReadTga, ReadTgaHeader, tga(2, 12, 1, 1, 0, {0, 0}), Status::Unsupported},
        {"tga map past end", ReadTga, ReadTgaHeader, tga(1, 8, 1, 1, 0, {0}, 200), Status::Truncated},
        {"tga rle huge", ReadTga, ReadTgaHeader, tga(10, 24, 65535, 4000, 0, {0xFF, 1, 2, 3}),
         Status::Truncated},
        {"tga pixels cut", ReadTga, ReadTgaHeader, tga(2, 24, 2, 2, 0, Bytes(11, 0)), Status::Truncated},
        {"pnm P7", ReadPnm, ReadPnmHeader, text("P7 1 1 255\n\x01"), Status::BadHeader},
        {"pnm maxval 0", ReadPnm, ReadPnmHeader, text("P5 1 1 0\n\x00"), Status::BadHeader},
        {"pnm sample over maxval", ReadPnm, ReadPnmHeader, text("P5 1 1 10\n\x0b"), Status::BadCode},
        {"pnm text garbage", ReadPnm, ReadPnmHeader, text("P2 2 1 255 12 abc"), Status::BadCode},
        {"pnm header cut", ReadPnm, ReadPnmHeader, text("P6 12"), Status::Truncated},
        {"pnm raster cut", ReadPnm, ReadPnmHeader, text("P6 100 100 255\n\x01\x02"), Status::Truncated},
        {"pnm past the limits", ReadPnm, ReadPnmHeader, text("P6 100000 100000 255\n"), Status::TooLarge},
        {"pnm no space after maxval", ReadPnm, ReadPnmHeader, text("P5 1 1 255x"), Status::BadHeader},
        {"wbmp type 1", ReadWbmp, ReadWbmpHeader, Bytes{1, 0, 1, 1, 0}, Status::BadHeader},
        {"wbmp extension headers", ReadWbmp, ReadWbmpHeader, Bytes{0, 0x80, 1, 1, 0}, Status::BadHeader},
        {"wbmp integer past 32 bits", ReadWbmp, ReadWbmpHeader, Bytes{0, 0, 0x9F, 0xFF, 0xFF, 0xFF, 0x7F, 1, 0},
         Status::BadHeader},
        {"wbmp rows cut", ReadWbmp, ReadWbmpHeader, Bytes{0, 0, 16, 4, 0xFF}, Status::Truncated},
        {"ico reserved", ReadIco, ReadIcoHeader, Bytes{1, 0, 1, 0, 1, 0}, Status::BadHeader},
        {"ico type 3", ReadIco, ReadIcoHeader, Bytes{0, 0, 3, 0, 1, 0}, Status::BadHeader},
        {"ico no entries", ReadIco, ReadIcoHeader, Bytes{0, 0, 1, 0, 0, 0}, Status::BadHeader},
        {"ico single entry", ReadIco, ReadIcoHeader, ico({{{2, 2, 8}, iconDib(1)}}), Status::Ok},
        {"png signature only", ReadPng, ReadPngHeader, Bytes{0x89, 'P', 'N', 'G', 13, 10, 26, 10},
         Status::Truncated},
        {"png signature cut", ReadPng, ReadPngHeader, Bytes{0x89, 'P', 'N'}, Status::Truncated},
        {"png not a png", ReadPng, ReadPngHeader, text("GIF89a......"), Status::BadHeader},
        {"j2k garbage", ReadJpeg2000, ReadJpeg2000Header, text("this is not a codestream"), Status::BadHeader},
        {"j2k markers only", ReadJpeg2000, ReadJpeg2000Header, Bytes{0xFF, 0x4F, 0xFF, 0x51, 0, 0x29},
         Status::Truncated},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TIEBitmap b;
        TIOParamsVals params;
        // Default arguments do not apply when calling through the ImageReader type, so the last
        // argument, left out in direct calls, is passed as {} here.
        EXPECT_EQ(c.reader(c.data, b, params, {}), c.status);
        // The bitmap must be empty exactly when the read fails, so a caller cannot mistake a
        // partly decoded page for a result.
        EXPECT_EQ(b.Empty(), c.status != Status::Ok);
        // The header read sees what the headers declare, not damage in the pixels.
        TIEPixelFormat format{};
        // A std::string makes the comparisons below compare text; on the const char* they would
        // compare addresses.
        const std::string name = c.name;
        // Other cut files, such as "pnm raster cut" and "tga pixels cut", still fail in the header
        // read, so the header readers also have to compare the length of the data with what the
        // header requires.
        const bool pixelDamage = name == "pcx rows cut" || name == "pnm sample over maxval" ||
                                 name == "pnm text garbage";
        EXPECT_EQ(c.header(c.data, params, format, {}), pixelDamage ? Status::Ok : c.status);
    }
    // The entry's offset moved past the end: no entry is whole.
    Bytes moved = ico({{{2, 2, 8}, iconDib(1)}});
    // The directory is well formed, but its one entry points outside the file. That gives
    // Truncated, whereas a directory with no entries gives BadHeader.
    put16(moved, 6 + 12, 0xFFFF);
    TIEBitmap b;
    TIOParamsVals params;
    EXPECT_EQ(ReadIco(moved, b, params), Status::Truncated);
}

// A PNG whose IHDR announces 16000 x 16000 pixels, followed by the IDAT of a 1x1 image:
// refused before any pixel buffer is allocated, since so little data cannot inflate to
// that many rows.
TEST(Readers, HugeDeclaredPngIsRefusedBeforeAllocation) {
    // The base image comes from ImageMagick, so without that tool the test is skipped instead of
    // failing.
    if (!oracle::toolAvailable(oracle::kConvert)) {
        GTEST_SKIP() << "ImageMagick not installed";
    }
    pagimo::test::TempFolder temp;
    const std::string small = temp.file("s.png");
    ASSERT_TRUE(oracle::run(std::string(oracle::kConvert) + " -size 1x1 xc:white -depth 8 PNG24:" + small));
    Bytes png = oracle::readBytes(small);
    // 8 signature bytes and a 25-byte IHDR chunk make 33; the edits below stay within that range.
    ASSERT_GT(png.size(), 33u);
    // Width and height are four-byte fields at 16 and 20. Their upper two bytes are already zero
    // in a 1x1 image, so changing the lower two is enough.
    for (std::size_t at : {16u, 20u}) {
        png[at + 2] = 0x3E;  // 16000 = 0x3E80, big endian
        png[at + 3] = 0x80;
    }
    // The checksum has to match the edited sizes; otherwise the file could be refused as corrupt
    // and the size check would not be what is tested.
    const auto crc = static_cast<std::uint32_t>(crc32(0, png.data() + 12, 17));  // "IHDR" and its 13 bytes
    // PNG stores the checksum with the high byte first, right after the 13 data bytes, at offset
    // 29.
    for (std::size_t i = 0; i < 4; ++i) png[29 + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
    TIEBitmap b;
    TIOParamsVals params;
    // Note the status: a PCX file with the same dimensions and too little data gives Truncated,
    // while PNG reports TooLarge.
    EXPECT_EQ(ReadPng(png, b, params), Status::TooLarge);
    EXPECT_TRUE(b.Empty());
}

}  // namespace
}  // namespace pagimo::formats
