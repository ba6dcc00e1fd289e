/*
 * Checks the BMP writer by the bytes it produces. The helpers build a bitmap and its parameters,
 * write() runs WriteBmpStream into a memory stream, and u16 and u32 read header fields back from
 * the returned bytes at fixed offsets. The cases cover header forms, row padding, palette order
 * and pixel order, then refused depths and a stream that stops taking data. The last test goes
 * through SaveBmpFile and compares the file on disk with what write() returns for the same page.
 */
#include "ocr/bmp_writer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "formats/pixel_convert.h"
#include "platform/error.h"
#include "tests/ocr/bitmap_art.h"
#include "tests/support/temp_folder.h"

namespace pagimo::ocr {
namespace {

using formats::MemoryStream;
using formats::Status;
using formats::TIEBitmap;
using formats::TIEPixelFormat;
using formats::TIOParamsVals;
using test::randomBilevel;

// Reads four bytes as a little-endian number, from the highest byte down, so 3E 00 00 00 gives 62.
// The caller makes sure that four bytes exist from `at`.
std::uint32_t u32(const std::vector<std::uint8_t>& b, std::size_t at) {
    std::uint32_t v = 0;
    for (std::size_t i = 4; i-- > 0;) v = v << 8 | b[at + i];
    return v;
}
std::uint32_t u16(const std::vector<std::uint8_t>& b, std::size_t at) {
    return std::uint32_t{b[at]} | std::uint32_t{b[at + 1]} << 8;
}

// Both fields are needed for 1-bit output: parameters left at their defaults give a 24-bit file,
// as TwentyFourBitLayout shows.
TIOParamsVals oneBitParams() {
    TIOParamsVals p;
    p.BitsPerSample = 1;
    p.SamplesPerPixel = 1;
    return p;
}

// The position must end up at the end of the stream, even if the writer went back to fill in the
// header after the pixels.
std::vector<std::uint8_t> write(const TIEBitmap& image, const TIOParamsVals& params) {
    MemoryStream out;
    EXPECT_EQ(WriteBmpStream(out, image, params), Status::Ok);
    EXPECT_EQ(out.position(), out.size());
    return out.take();
}

// Takes the pixels row by row from the top, so pixel (1, 1) of a 3 x 2 image is entry 4 of the
// list. A PaletteEntry lists blue first, the same order as the bytes of a 24-bit row.
TIEBitmap rgbImage(int width, int height, const std::vector<formats::PaletteEntry>& pixels) {
    TIEBitmap b;
    EXPECT_TRUE(b.Allocate(width, height, TIEPixelFormat::ie24RGB));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const auto& c = pixels[static_cast<std::size_t>(y * width + x)];
            std::uint8_t* p = b.Row(y) + 3 * x;
            p[0] = c.blue;
            p[1] = c.green;
            p[2] = c.red;
        }
    return b;
}

TEST(BmpWriter, OneBitPageOf2480By3508) {
    TIEBitmap page = randomBilevel(2480, 3508, 10, 1);
    const auto bytes = write(page, oneBitParams());
    // 2480 pixels are 310 bytes, padded to a multiple of four: 312. The pixels start at 62, after
    // 14 bytes of file header, 40 of info header and two palette entries of four bytes.
    const std::uint32_t s = 312;
    ASSERT_EQ(bytes.size(), 62 + s * 3508);
    EXPECT_EQ(bytes[0], 'B');
    EXPECT_EQ(bytes[1], 'M');
    // Offset, size in bytes and expected value of each header field. The resolution is in pixels
    // per metre: 300 dpi / 0.0254 = 11811.02, stored as 11811. The palette at 54 and 58 is black,
    // then white.
    struct Field {
        std::size_t offset;
        int size;
        std::uint32_t value;
    } fields[] = {{2, 4, 62 + s * 3508}, {6, 4, 0},      {10, 4, 62}, {14, 4, 40}, {18, 4, 2480},
                  {22, 4, 3508},         {26, 2, 1},     {28, 2, 1},  {30, 4, 0},  {34, 4, s * 3508},
                  {38, 4, 11811},        {42, 4, 11811}, {46, 4, 2},  {50, 4, 2},  {54, 4, 0},
                  {58, 4, 0x00FFFFFF}};
    for (const Field& f : fields)
        EXPECT_EQ(f.size == 4 ? u32(bytes, f.offset) : u16(bytes, f.offset), f.value) << f.offset;
    // Bottom row first, copied from the row storage.
    EXPECT_TRUE(std::equal(bytes.begin() + 62, bytes.begin() + 62 + s, page.Row(3507)));
    EXPECT_TRUE(std::equal(bytes.end() - s, bytes.end(), page.Row(0)));
}

TEST(BmpWriter, RowLengthsAndResolution) {
    struct Case {
        int width, dpiX, dpiY;
        // Rows are padded to four bytes, so 32 pixels still fit in 4 and 33 need 8. The resolution
        // is rounded, not cut off: 72 dpi is 2834.65 pixels per metre and must be stored as 2835.
        std::uint32_t rowBytes, ppmX, ppmY;
    } cases[] = {{1, 300, 300, 4, 11811, 11811}, {32, 200, 100, 4, 7874, 3937}, {33, 72, 600, 8, 2835, 23622}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        TIOParamsVals params = oneBitParams();
        params.DpiX = c.dpiX;
        params.DpiY = c.dpiY;
        const auto bytes = write(randomBilevel(c.width, 3, 50, 2), params);
        EXPECT_EQ(bytes.size(), 62 + 3 * c.rowBytes);
        EXPECT_EQ(u32(bytes, 34), 3 * c.rowBytes);
        EXPECT_EQ(u32(bytes, 38), c.ppmX);
        EXPECT_EQ(u32(bytes, 42), c.ppmY);
    }
}

TEST(BmpWriter, HeaderForms) {
    const TIEBitmap page = randomBilevel(20, 3, 50, 4);
    struct Case {
        std::uint8_t form;
        // The offset is 14 + header size + palette: 14 + 40 + 8 = 62, 14 + 12 + 6 = 32 and 14 + 64
        // + 8 = 86. Forms 0 and 9 fall back to the 40-byte header.
        std::uint32_t headerSize, dataOffset;
    } cases[] = {{0, 40, 62}, {1, 40, 62}, {2, 12, 32}, {3, 64, 86}, {9, 40, 62}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.form));
        TIOParamsVals params = oneBitParams();
        params.BMPHeaderForm = c.form;
        const auto bytes = write(page, params);
        ASSERT_EQ(bytes.size(), c.dataOffset + 3 * 4);
        EXPECT_EQ(u32(bytes, 2), bytes.size());
        EXPECT_EQ(u32(bytes, 10), c.dataOffset);
        EXPECT_EQ(u32(bytes, 14), c.headerSize);
        // The 12-byte header keeps width, height, planes and bits per pixel as 16-bit fields from
        // offset 18, so the offsets used for the longer headers don't apply.
        if (c.headerSize == 12) {
            EXPECT_EQ(u16(bytes, 18), 20u);
            EXPECT_EQ(u16(bytes, 20), 3u);
            EXPECT_EQ(u16(bytes, 22), 1u);
            EXPECT_EQ(u16(bytes, 24), 1u);
            // Palette entries of three bytes: black, then white.
            EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 26, bytes.begin() + 32),
                      (std::vector<std::uint8_t>{0, 0, 0, 255, 255, 255}));
        } else {
            EXPECT_EQ(u32(bytes, 34), 12u);
            EXPECT_EQ(u32(bytes, 46), 2u);
            // Everything past the first 40 header bytes must be zero. With the 40-byte header this
            // range is empty and the check passes by itself.
            EXPECT_TRUE(std::all_of(bytes.begin() + 54, bytes.begin() + 14 + c.headerSize,
                                    [](std::uint8_t b) { return b == 0; }));
            EXPECT_EQ(u32(bytes, 14 + c.headerSize + 4), 0x00FFFFFFu);
        }
    }
}

TEST(BmpWriter, TwentyFourBitLayout) {
    const TIEBitmap image = rgbImage(
        3, 2, {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}, {13, 14, 15}, {16, 17, 18}});
    const auto bytes = write(image, TIOParamsVals{});
    // There is no palette, so the pixels start at 14 + 40 = 54. A row of three pixels is 9 bytes,
    // padded to 12.
    ASSERT_EQ(bytes.size(), 54u + 2 * 12);
    EXPECT_EQ(u32(bytes, 10), 54u);
    EXPECT_EQ(u16(bytes, 28), 24u);
    EXPECT_EQ(u32(bytes, 34), 24u);
    EXPECT_EQ(u32(bytes, 46), 0u);
    // The "important colours" field holds 2 to the power 24, while the "colours used" field before
    // it stays 0.
    EXPECT_EQ(u32(bytes, 50), 16777216u);
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 54, bytes.begin() + 63),
              (std::vector<std::uint8_t>{10, 11, 12, 13, 14, 15, 16, 17, 18}));

    // A bilevel page asked for 24 bits is expanded to black and white pixels.
    TIEBitmap bilevel = test::bilevelFromArt({"#.", ".#"});
    const auto expanded = write(bilevel, TIOParamsVals{});
    // Two pixels are 6 bytes, padded to 8. The first row stored is the bottom one, ".#", hence
    // white and then black.
    ASSERT_EQ(expanded.size(), 54u + 2 * 8);
    EXPECT_EQ(std::vector<std::uint8_t>(expanded.begin() + 54, expanded.begin() + 60),
              (std::vector<std::uint8_t>{255, 255, 255, 0, 0, 0}));
}

TEST(BmpWriter, TwoColourImagesPutTheDarkerColourFirst) {
    const formats::PaletteEntry black{0, 0, 0}, white{255, 255, 255};
    const formats::PaletteEntry darkBlue{120, 0, 0}, yellow{0, 230, 230};
    struct Case {
        const char* name;
        std::vector<formats::PaletteEntry> pixels;  // 3 x 2
        std::uint32_t entry0, entry1;
        // A set bit picks entry 1, the lighter colour. Yellow, dark blue, yellow gives 101, which
        // is 0xA0 in the top three bits; black, white, white gives 011, which is 0x60.
        std::uint8_t topRowBits;  // most significant bits: pixels 0..2
    } cases[] = {
        {"black first", {black, white, white, black, black, white}, 0x000000, 0xFFFFFF, 0x60},
        {"white first is inverted", {white, black, white, black, black, white}, 0x000000, 0xFFFFFF, 0xA0},
        {"dark blue and yellow",
         {yellow, darkBlue, yellow, darkBlue, darkBlue, darkBlue},
         0x000078,
         0xE6E600,
         0xA0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto bytes = write(rgbImage(3, 2, c.pixels), oneBitParams());
        ASSERT_EQ(bytes.size(), 62u + 8);
        EXPECT_EQ(u32(bytes, 54), c.entry0);
        EXPECT_EQ(u32(bytes, 58), c.entry1);
        // Byte 66 is 62 plus one row of four bytes. The mask keeps the three real pixels and
        // ignores the padding bits.
        EXPECT_EQ(bytes[66] & 0xE0, c.topRowBits);  // top row is stored last
    }
}

TEST(BmpWriter, ManyColoursGoThroughTheBilevelConversion) {
    TIEBitmap photo;
    ASSERT_TRUE(photo.Allocate(16, 4, TIEPixelFormat::ie24RGB));
    // The bytes run from 0 to 47 * 5 + 3 = 238 without wrapping, which gives far more than two
    // colours, so the two-colour palette can't be used.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 48; ++x) photo.Row(y)[x] = static_cast<std::uint8_t>(x * 5 + y);
    const auto bytes = write(photo, oneBitParams());
    EXPECT_EQ(u32(bytes, 54), 0x000000u);
    EXPECT_EQ(u32(bytes, 58), 0x00FFFFFFu);
    const TIEBitmap expected = formats::BilevelConversion(photo);
    // Row y is stored as row 3 - y, and 16 pixels take 2 bytes padded to 4. The first byte, eight
    // pixels, is compared for each row.
    for (int y = 0; y < 4; ++y)
        EXPECT_EQ(bytes[62 + 4 * static_cast<std::size_t>(3 - y)], expected.Row(y)[0]) << y;
}

TEST(BmpWriter, RefusesDepthsThatAreNotProduced) {
    TIOParamsVals grey;
    grey.SamplesPerPixel = 1;
    TIOParamsVals four = oneBitParams();
    four.BitsPerSample = 4;
    TIEBitmap alpha;
    ASSERT_TRUE(alpha.Allocate(2, 2, TIEPixelFormat::ie32RGB));
    TIOParamsVals core = oneBitParams();
    core.BMPHeaderForm = 2;
    TIEBitmap wide;
    // 70000 is more than 65535, the largest width the 16-bit field of the 12-byte header can hold.
    ASSERT_TRUE(wide.Allocate(70000, 1, TIEPixelFormat::ie1g));
    const std::pair<const TIEBitmap*, TIOParamsVals> cases[] = {
        {&alpha, grey}, {&alpha, four}, {&alpha, TIOParamsVals{}}, {&wide, core}};
    for (const auto& [image, params] : cases) {
        MemoryStream out;
        EXPECT_EQ(WriteBmpStream(out, *image, params), Status::Unsupported);
        // A refusal has to come before the first byte is written.
        EXPECT_EQ(out.size(), 0u);
    }
}

// Accepts only the first `limit` bytes.
class ShortStream final : public formats::Stream {
public:
    explicit ShortStream(std::size_t limit) : m_limit(limit) {}
    std::size_t read(std::span<std::uint8_t> b) override { return m_inner.read(b); }
    std::size_t write(std::span<const std::uint8_t> data) override {
        // The comparison comes first because the subtraction is unsigned and would wrap once the
        // position is past the limit. With a limit of 82 and the position at 72, a write of 16
        // bytes stores 10 and returns 10, which is how the writer learns of the failure.
        const std::size_t room = m_inner.position() < m_limit ? m_limit - m_inner.position() : 0;
        return m_inner.write(data.first(std::min(room, data.size())));
    }
    bool seek(std::uint64_t p) override { return m_inner.seek(p); }
    std::uint64_t position() const override { return m_inner.position(); }
    std::uint64_t size() const override { return m_inner.size(); }
    const std::vector<std::uint8_t>& bytes() const { return m_inner.bytes(); }

private:
    MemoryStream m_inner;
    std::size_t m_limit;
};

TEST(BmpWriter, ShortWriteSetsTheAbortFlagAndLeavesZeroSizes) {
    // Room for the 62 bytes before the pixels and five of the ten rows; eight pixels take one
    // byte, padded to four. The sixth row fails, so the last progress reported is 50 percent.
    ShortStream out(62 + 4 * 5);
    bool abort = false;
    int lastPercent = -1;
    formats::ProgressRecord progress{[&](int p) { lastPercent = p; }, &abort};
    EXPECT_EQ(WriteBmpStream(out, randomBilevel(8, 10, 50, 3), oneBitParams(), progress), Status::WriteFailed);
    EXPECT_TRUE(abort);
    EXPECT_EQ(lastPercent, 50);
    // These fields are still zero because the real header values had not been filled in when the
    // row failed.
    EXPECT_EQ(u32(out.bytes(), 2), 0u);
    EXPECT_EQ(u32(out.bytes(), 10), 0u);
    EXPECT_EQ(u16(out.bytes(), 28), 0u);
}

TEST(BmpWriter, SaveBmpFile) {
    const pagimo::test::TempFolder folder("pagimo_bmp");
    const std::filesystem::path& dir = folder.path();
    const std::string path = (dir / "input.bmp").string();
    TIOParamsVals params = oneBitParams();
    const TIEBitmap page = randomBilevel(40, 6, 50, 8);
    ASSERT_EQ(SaveBmpFile(path, page, params), Status::Ok);
    // SaveBmpFile writes the path into the parameters it is given, which is why the comparison
    // below starts from fresh ones.
    EXPECT_EQ(params.FileName, path);
    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    EXPECT_EQ(bytes, write(page, oneBitParams()));

    // A refused depth leaves the file from before.
    TIOParamsVals grey;
    grey.SamplesPerPixel = 1;
    EXPECT_EQ(SaveBmpFile(path, page, grey), Status::Unsupported);
    EXPECT_EQ(std::filesystem::file_size(path), bytes.size());

    const std::string missing = (dir / "no-such-folder" / "input.bmp").string();
    try {
        // A file that can't be created is reported by an exception, unlike a refused depth, which
        // comes back as a status.
        SaveBmpFile(missing, page, params);
        ADD_FAILURE() << "no error";
    } catch (const pagimo::Error& e) {
        // rfind with position 0 tests whether the message starts with this text. What follows is
        // printed on failure but not compared.
        EXPECT_EQ(std::string(e.what()).rfind("Cannot create file \"" + missing + "\". ", 0), 0u) << e.what();
    }
}

}  // namespace
}  // namespace pagimo::ocr
