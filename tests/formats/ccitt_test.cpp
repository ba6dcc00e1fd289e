/*
 * Tests a fax strip encoder and decoder for the four CCITT codings: against each other, against
 * bit strings written by hand, and against libtiff. Small generated bilevel images go through
 * encode() and decode() with matching options, and pixels, status, warnings and the clean verdict
 * are compared. Decoder repairs are tested with coded data spelled out as text, which bytesOf()
 * packs and rowString() makes readable again. The libtiff tests put one strip into a temporary
 * TIFF and read it back, either decoded by libtiff or as raw coded bytes. Test data comes from
 * fixed seeds, and no test depends on another having run.
 */
#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "formats/ccitt_decoder.h"
#include "formats/ccitt_encoder.h"
#include "formats/ccitt_tables.h"
#include "tests/support/temp_folder.h"

namespace pagimo::formats {
namespace {

// A bilevel test image: rows packed most significant bit first, 1 = black.
struct Image {
    std::string name;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> bits;

    // Rows start on byte boundaries, so a width of 333 takes (333 + 7) / 8 = 42 bytes. The width
    // is widened first so that adding 7 cannot wrap in 32 bits.
    std::size_t stride() const { return (std::size_t{width} + 7) / 8; }
    // Pixel x lives in byte x / 8 of its row, counted from the top bit: x = 10 is byte 1 with mask
    // 0x80 >> 2 = 0x20. There is no bounds check, so x and y must lie inside the image and bits
    // must already have its full size.
    void set(std::uint32_t x, std::uint32_t y, bool black) {
        auto& byte = bits[y * stride() + x / 8];
        const auto mask = static_cast<std::uint8_t>(0x80u >> (x % 8));
        byte = static_cast<std::uint8_t>(black ? byte | mask : byte & ~mask);
    }
    bool get(std::uint32_t x, std::uint32_t y) const { return (bits[y * stride() + x / 8] >> (7 - x % 8)) & 1; }
};

// Asks pixel(x, y) once for each pixel, row by row and left to right. randomImage depends on that
// order, because its pixel function ignores the coordinates and takes the next random draw. The
// result is converted to bool, so x % 2 works as a colour too.
template <typename Pixel>
Image makeImage(std::string name, std::uint32_t width, std::uint32_t height, Pixel pixel) {
    Image image{std::move(name), width, height, {}};
    // Starting from zeros leaves the unused bits at the end of each row white, since set() is
    // called only for x below the width.
    image.bits.assign(image.stride() * height, 0);
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x) image.set(x, y, pixel(x, y));
    return image;
}

Image randomImage(std::string name, std::uint32_t width, std::uint32_t height, double black, unsigned seed) {
    std::mt19937 rng(seed);
    std::bernoulli_distribution coin(black);
    // The generator and the distribution are captured by reference, so each pixel advances the
    // same sequence. With the same seed and standard library the image is the same at each run.
    return makeImage(std::move(name), width, height, [&](auto, auto) { return coin(rng); });
}

// Blocks of random size and colour: long runs on both sides of every make-up boundary.
Image blockImage(std::string name, std::uint32_t width, std::uint32_t height, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<std::vector<std::uint32_t>> rowRuns(height);
    Image image = makeImage(std::move(name), width, height, [](auto, auto) { return false; });
    for (std::uint32_t y = 0; y < height; ++y) {
        // Each row draws its own first colour. A row that starts black makes the encoder begin
        // with a white run of length 0.
        bool black = rng() % 2 == 0;
        // The inner loop advances x, so this loop has no step of its own. It ends because a run is
        // at least 1 pixel long.
        for (std::uint32_t x = 0; x < width;) {
            // About one run in four is drawn from 1 to 6000 pixels and the rest from 1 to 200, so
            // a row mixes runs that need several make-up codes with runs that need one or none.
            const auto run = static_cast<std::uint32_t>(1 + rng() % (rng() % 4 == 0 ? 6000 : 200));
            for (std::uint32_t i = 0; i < run && x < width; ++i, ++x) image.set(x, y, black);
            black = !black;
        }
    }
    return image;
}

// Shapes that change slowly from row to row, as text does: mostly vertical modes.
Image textLikeImage(std::string name, std::uint32_t width, std::uint32_t height) {
    return makeImage(std::move(name), width, height, [](std::uint32_t x, std::uint32_t y) {
        // The pattern repeats every 37 columns and 23 rows. Columns 5 to 8 form an upright bar in
        // rows 0 to 17, and rows 7 to 9 form a crossbar over columns 0 to 29. The pixels where cx
        // + cy is a multiple of 17 move one column left per row, which gives edges with an offset
        // of one.
        const std::uint32_t cx = x % 37, cy = y % 23;
        return (cx > 4 && cx < 9 && cy < 18) || (cy > 6 && cy < 10 && cx < 30) ||
               ((cx + cy) % 17 == 0 && cy > 2);
    });
}

// The images shared by the round-trip and libtiff tests. Each stresses something different: widths
// that are not a multiple of 8, a width of 1, rows of one colour, a colour change at each pixel,
// and runs longer than the largest make-up code. The seeds are fixed, so repeated calls return the
// same set.
std::vector<Image> testImages() {
    std::vector<Image> images;
    images.push_back(randomImage("random", 333, 40, 0.5, 1));
    images.push_back(randomImage("sparse", 1728, 30, 0.03, 2));
    images.push_back(makeImage("white", 2480, 6, [](auto, auto) { return false; }));
    images.push_back(makeImage("black", 2480, 6, [](auto, auto) { return true; }));
    images.push_back(randomImage("width 1", 1, 50, 0.5, 3));
    images.push_back(makeImage("width 1 black", 1, 4, [](auto, auto) { return true; }));
    images.push_back(randomImage("width 13", 13, 25, 0.4, 4));
    images.push_back(
        makeImage("alternating", 1001, 8, [](std::uint32_t x, std::uint32_t y) { return (x + y) % 2 == 0; }));
    images.push_back(makeImage("stripes", 64, 9, [](std::uint32_t x, auto) { return x % 2; }));
    images.push_back(blockImage("long runs", 9000, 24, 5));
    // Even rows hold a white run of 2561 = 2560 + 1 and a black run of 2639 = 2560 + 64 + 15. Odd
    // rows start with 5200 black pixels = 2560 + 2560 + 64 + 16, so the largest make-up code has
    // to be repeated within one run.
    images.push_back(makeImage("runs past 2560", 7000, 4, [](std::uint32_t x, std::uint32_t y) {
        return y % 2 == 0 ? x >= 2561 && x < 5200 : x < 5200;
    }));
    images.push_back(textLikeImage("text-like", 1700, 120));
    return images;
}

std::vector<std::uint8_t> encode(const Image& image, const FaxEncodeOptions& options) {
    std::vector<std::uint8_t> out;
    const Status s = encodeFaxStrip(image.bits, image.stride(), image.width, image.height, options, out);
    // EXPECT rather than ASSERT, because the ASSERT macros return without a value and cannot be
    // used in a function that returns one. After a failure the caller still gets whatever was
    // written to out.
    EXPECT_EQ(s, Status::Ok);
    return out;
}

FaxDecodeResult decode(std::span<const std::uint8_t> data, const Image& like, const FaxDecodeOptions& options,
                       std::vector<std::uint8_t>& out) {
    // The buffer is filled with a pattern that is neither all white nor all black, so a row the
    // decoder fails to write shows up as wrong pixels instead of passing for a white one.
    out.assign(like.stride() * like.height, 0xA5);
    return decodeFaxStrip(data, like.width, like.height, options, {}, out, like.stride());
}

// Compares the pixels within the width, then the padding bits (white).
void expectSamePixels(const Image& expected, const std::vector<std::uint8_t>& actual) {
    // Checked first because get() indexes without a bounds check. A codec that returned too few
    // bytes, or none, stops here.
    ASSERT_EQ(actual.size(), expected.bits.size());
    // Copying the expected image gives the decoded bytes the same width, height and stride, so
    // both sides are read with the same get(). FAIL leaves the function at the first difference,
    // which keeps a broken image from printing thousands of lines, but the calling test goes on.
    Image got = expected;
    got.bits = actual;
    for (std::uint32_t y = 0; y < expected.height; ++y)
        for (std::uint32_t x = 0; x < expected.width; ++x)
            if (expected.get(x, y) != got.get(x, y)) FAIL() << "first difference at x " << x << ", y " << y;
}

// The names use only letters, digits and underscores because caseName builds googletest names from
// them, and googletest accepts nothing else there.
std::string codingName(FaxCoding coding) {
    switch (coding) {
    case FaxCoding::ModifiedHuffman: return "MH";
    case FaxCoding::Group3OneD: return "G3_1D";
    case FaxCoding::Group3TwoD: return "G3_2D";
    case FaxCoding::Group4: return "G4";
    }
    return "?";
}

struct CodingCase {
    FaxCoding coding;
    FaxFillOrder fillOrder;
    // Goes to the encoder only. The decoder needs no such value, since in two-dimensional Group 3
    // data the tag bit after each EOL tells how the next row is coded.
    std::uint32_t k;
};

// Builds the suffix of each test name, such as G3_2D_lsb_k2 for Group3TwoD, LsbFirst, 2. The k
// part is needed because two cases differ in nothing else, and googletest requires the names
// within a suite to be unique.
std::string caseName(const testing::TestParamInfo<CodingCase>& info) {
    const CodingCase& c = info.param;
    return codingName(c.coding) + (c.fillOrder == FaxFillOrder::LsbFirst ? "_lsb" : "_msb") +
           (c.k > 0 ? "_k" + std::to_string(c.k) : "");
}

// Each coding appears in both fill orders. Only Group3TwoD has cases with a k above 0. A new entry
// must differ from the others in coding, fill order or k, or its name would repeat.
const CodingCase kCodingCases[] = {
    {FaxCoding::ModifiedHuffman, FaxFillOrder::MsbFirst, 0},
    {FaxCoding::ModifiedHuffman, FaxFillOrder::LsbFirst, 0},
    {FaxCoding::Group3OneD, FaxFillOrder::MsbFirst, 0},
    {FaxCoding::Group3OneD, FaxFillOrder::LsbFirst, 0},
    {FaxCoding::Group3TwoD, FaxFillOrder::MsbFirst, 0},
    {FaxCoding::Group3TwoD, FaxFillOrder::MsbFirst, 4},
    {FaxCoding::Group3TwoD, FaxFillOrder::LsbFirst, 2},
    {FaxCoding::Group4, FaxFillOrder::MsbFirst, 0},
    {FaxCoding::Group4, FaxFillOrder::LsbFirst, 0},
};

class FaxCodingTest : public testing::TestWithParam<CodingCase> {
protected:
    // The pixel sense is left at its default, which for the encoder is 1 = black, as in Image.
    FaxEncodeOptions encodeOptions() const {
        const CodingCase& c = GetParam();
        FaxEncodeOptions o;
        o.coding = c.coding;
        o.fillOrder = c.fillOrder;
        o.k = c.k;
        return o;
    }
    FaxDecodeOptions decodeOptions() const {
        FaxDecodeOptions o;
        o.coding = GetParam().coding;
        o.fillOrder = GetParam().fillOrder;
        // Has to be set, unlike in encodeOptions: the decoder's default output is 1 = white, which
        // would invert each pixel compared with Image.
        o.sense = FaxPixelSense::BlackIsOne;
        return o;
    }
};

TEST_P(FaxCodingTest, RoundTripsEveryImage) {
    for (const Image& image : testImages()) {
        SCOPED_TRACE(image.name);
        // The same coded bytes go through the full decode and through the scan, which takes no
        // output buffer. Both must find the strip clean: all rows present, no damage, and nothing
        // unexpected behind the last row.
        const std::vector<std::uint8_t> coded = encode(image, encodeOptions());
        std::vector<std::uint8_t> decoded;
        const FaxDecodeResult r = decode(coded, image, decodeOptions(), decoded);
        EXPECT_EQ(r.status, Status::Ok);
        EXPECT_EQ(r.rowsDecoded, image.height);
        EXPECT_EQ(r.damagedRows, 0u);
        EXPECT_TRUE(r.warnings.empty());
        expectSamePixels(image, decoded);
        EXPECT_TRUE(isCleanFaxDecode(r, image.height, GetParam().coding));
        const FaxDecodeResult scanned = scanFaxStrip(coded, image.width, image.height, decodeOptions());
        EXPECT_TRUE(isCleanFaxDecode(scanned, image.height, GetParam().coding));
    }
}

// Rows given one at a time, and several strips through one encoder, give the same bytes
// as whole strips coded separately.
TEST_P(FaxCodingTest, RowByRowAndStripByStripMatchWholeStrips) {
    const Image image = randomImage("random", 150, 12, 0.3, 9);
    // 150 pixels take 19 bytes per row, so the first six rows end at byte 114 and the cut falls on
    // a row boundary.
    const std::size_t half = image.stride() * 6;
    Image top = image, bottom = image;
    top.height = bottom.height = 6;
    top.bits.resize(half);
    bottom.bits.erase(bottom.bits.begin(), bottom.bits.begin() + static_cast<long>(half));
    // The expected bytes are the two halves coded on their own and joined. The second half is
    // therefore coded without any knowledge of the row above it.
    std::vector<std::uint8_t> expected = encode(top, encodeOptions());
    const std::vector<std::uint8_t> second = encode(bottom, encodeOptions());
    expected.insert(expected.end(), second.begin(), second.end());

    // One encoder serves both strips. The comparison holds only if encodeRow and finish append to
    // out, and if finish resets the encoder so that row 6 is coded like the first row of a new
    // strip.
    FaxEncoder encoder(image.width, encodeOptions());
    std::vector<std::uint8_t> out;
    for (std::uint32_t y = 0; y < image.height; ++y) {
        ASSERT_EQ(encoder.encodeRow(std::span(image.bits).subspan(y * image.stride(), image.stride()), out),
                  Status::Ok);
        // Row 5 is the sixth row, the last one of the top half. The second strip is closed by the
        // finish call after the loop.
        if (y == 5) {
            ASSERT_EQ(encoder.finish(out), Status::Ok);
        }
    }
    ASSERT_EQ(encoder.finish(out), Status::Ok);
    EXPECT_EQ(out, expected);
}

// Every prefix of a strip decodes without reading past it; rows the data no longer holds
// come back white with a DataEnded warning.
TEST_P(FaxCodingTest, EveryPrefixDecodesCleanly) {
    const Image image = textLikeImage("text-like", 300, 30);
    const std::vector<std::uint8_t> coded = encode(image, encodeOptions());
    // Starts with no data at all and stops one byte short of the full strip, which
    // RoundTripsEveryImage covers.
    for (std::size_t n = 0; n < coded.size(); ++n) {
        SCOPED_TRACE(n);
        // The prefix is copied into a vector of its own, with exactly n bytes. A view into the
        // full strip would hide a read past the end, because valid bytes would follow there.
        const std::vector<std::uint8_t> prefix(coded.begin(), coded.begin() + static_cast<long>(n));
        std::vector<std::uint8_t> decoded;
        const FaxDecodeResult r = decode(prefix, image, decodeOptions(), decoded);
        const FaxDecodeResult scanned = scanFaxStrip(prefix, image.width, image.height, decodeOptions());
        // A prefix is clean only when it lacks no more than the end codes.
        EXPECT_EQ(isCleanFaxDecode(scanned, image.height, GetParam().coding),
                  isCleanFaxDecode(r, image.height, GetParam().coding));
        // Missing rows are not an error status: the result stays Ok, and the last warning reports
        // that the data ended. The ASSERT on the warnings guards the back() call, which needs a
        // non-empty vector.
        if (r.rowsDecoded < image.height) {
            EXPECT_FALSE(isCleanFaxDecode(r, image.height, GetParam().coding));
            EXPECT_EQ(r.status, Status::Ok);
            ASSERT_FALSE(r.warnings.empty());
            EXPECT_EQ(r.warnings.back().damage, FaxDamage::DataEnded);
            // rowsDecoded is also the index of the first missing row. From there on each byte must
            // be 0, meaning white here, although decode() filled the buffer with 0xA5 before the
            // call.
            for (std::size_t i = (r.rowsDecoded) * image.stride(); i < decoded.size(); ++i)
                ASSERT_EQ(decoded[i], 0);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Codings, FaxCodingTest, testing::ValuesIn(kCodingCases), caseName);

// Bit strings of coded data, first bit first, for comparing with the standard's codes.
std::string bitString(const std::vector<std::uint8_t>& bytes) {
    // Writes each byte from its top bit down, so 0x35 becomes 00110101 and the text reads in the
    // order of an MSB-first bit stream.
    std::string s;
    for (const std::uint8_t b : bytes)
        for (int i = 7; i >= 0; --i) s += ((b >> i) & 1) ? '1' : '0';
    return s;
}

// Adds zeros up to the next multiple of 8: 11 becomes 11000000. An empty string or one that
// already fills its bytes is returned unchanged.
std::string padToBytes(std::string bits) {
    while (bits.size() % 8 != 0) bits += '0';
    return bits;
}

// The end-of-line code as text, eleven zeros and a one. Two in a row form the EOFB that closes a
// Group 4 strip. The table test uses ccitt::kEol instead, which holds the code as a value and a
// length.
const std::string kEol = "000000000001";

TEST(FaxEncoderTest, CodesTheStandardsBitPatterns) {
    struct Case {
        std::string name;
        Image image;
        FaxEncodeOptions options;
        std::string bits;
    };
    FaxEncodeOptions mh, g31, g32, g4;
    mh.coding = FaxCoding::ModifiedHuffman;
    g31.coding = FaxCoding::Group3OneD;
    g32.coding = FaxCoding::Group3TwoD;
    g4.coding = FaxCoding::Group4;
    const auto white = [](std::uint32_t width, std::uint32_t rows) {
        return makeImage("white", width, rows, [](auto, auto) { return false; });
    };
    // Each string is the complete output, end codes and padding included, so an extra or missing
    // code fails as well. For the white row of 5200 pixels the codes take 12 + 12 + 5 + 6 = 35
    // bits, padded to 40, which is five bytes.
    const Case cases[] = {
        // An all-white row against the all-white reference is one V0; then EOFB.
        {"G4 white row", white(2480, 1), g4, padToBytes("1" + kEol + kEol)},
        // 2561 = make-up 2560 + terminating 1 (white 1 = 000111).
        {"MH white 2561", white(2561, 1), mh,
         padToBytes("000000011111"
                    "000111")},
        // 5200 = 2560 + 2560 + 64 + 16 (white 64 = 11011, white 16 = 101010).
        {"MH white 5200", white(5200, 1), mh,
         padToBytes("000000011111"
                    "000000011111"
                    "11011"
                    "101010")},
        // Two MH rows of 3 white pixels (1000): each padded to its own byte, no EOL.
        {"MH rows byte-aligned", white(3, 2), mh,
         "10000000"
         "10000000"},
        // Group 3 1-D: EOL before each row, rows bit to bit.
        {"G3 1-D", white(3, 2), g31, padToBytes(kEol + "1000" + kEol + "1000")},
        // Group 3 2-D: EOL + tag 1 + 1-D row, then EOL + tag 0 + V0, then one EOL.
        {"G3 2-D", white(3, 2), g32, padToBytes(kEol + "1" + "1000" + kEol + "0" + "1" + kEol)},
        // A row starting black: white run 0 (00110101), black 2 (11), white 1 (000111).
        {"MH black start", makeImage("b", 3, 1, [](std::uint32_t x, auto) { return x < 2; }), mh,
         padToBytes("00110101"
                    "11"
                    "000111")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(bitString(encode(c.image, c.options)), c.bits);
    }
}

TEST(FaxEncoderTest, LsbFillOrderReversesEveryByte) {
    const Image image = randomImage("random", 77, 9, 0.5, 11);
    for (FaxCoding coding : {FaxCoding::ModifiedHuffman, FaxCoding::Group3TwoD, FaxCoding::Group4}) {
        SCOPED_TRACE(codingName(coding));
        FaxEncodeOptions msb, lsb;
        msb.coding = lsb.coding = coding;
        lsb.fillOrder = FaxFillOrder::LsbFirst;
        const auto a = encode(image, msb), b = encode(image, lsb);
        ASSERT_EQ(a.size(), b.size());
        for (std::size_t i = 0; i < a.size(); ++i) {
            // Bit 0 moves to bit 7, bit 1 to bit 6 and so on: 0x35 = 00110101 becomes 10101100 =
            // 0xAC. Only the order within a byte changes; the bytes keep their places, so the
            // padding is reversed too.
            std::uint8_t reversed = 0;
            for (int bit = 0; bit < 8; ++bit)
                reversed |= static_cast<std::uint8_t>(((a[i] >> bit) & 1) << (7 - bit));
            ASSERT_EQ(b[i], reversed) << "byte " << i;
        }
    }
}

TEST(FaxEncoderTest, WhiteIsOneInputIsTheInverse) {
    const Image image = randomImage("random", 500, 10, 0.2, 12);
    Image inverted = image;
    // The complement also flips the padding. A row of 500 pixels takes 63 bytes and leaves 4 spare
    // bits, which are 0 in one input and 1 in the other. Equal output therefore also shows that
    // bits past the width do not reach the coded data.
    for (auto& b : inverted.bits) b = static_cast<std::uint8_t>(~b);
    FaxEncodeOptions options;
    FaxEncodeOptions whiteIsOne = options;
    whiteIsOne.sense = FaxPixelSense::WhiteIsOne;
    EXPECT_EQ(encode(image, options), encode(inverted, whiteIsOne));
}

TEST(FaxEncoderTest, RejectsBadSizes) {
    // Ten bytes of pixels are the measure for the calls below. A width of 16 needs a stride of 2,
    // so a stride of 1 is refused. Six rows would need 12 bytes and are Truncated, while five rows
    // need exactly 10 and pass.
    std::vector<std::uint8_t> out, pixels(10);
    FaxEncodeOptions options;
    EXPECT_EQ(encodeFaxStrip(pixels, 2, 0, 1, options, out), Status::BadHeader);
    EXPECT_EQ(encodeFaxStrip(pixels, 1, 16, 1, options, out), Status::BadHeader);
    EXPECT_EQ(encodeFaxStrip(pixels, 2, 16, 6, options, out), Status::Truncated);
    EXPECT_EQ(encodeFaxStrip(pixels, 2, 16, 5, options, out), Status::Ok);
    // A constructor cannot return a Status, so a refused width is reported through status()
    // instead.
    EXPECT_EQ(FaxEncoder(kMaxFaxEncodeWidth + 1, options).status(), Status::BadHeader);
}

// Each colour's run codes, and the mode codes, form a prefix-free set, and the lookup
// tables give every code back.
TEST(FaxTablesTest, CodesArePrefixFreeAndLookUpToThemselves) {
    using ccitt::FaxCode;
    // Cuts the longer code down to the shorter one's length and compares: 10100 against 1011 gives
    // 1010, which differs. Pairs where the first code is longer are skipped because they come up
    // again with i and j swapped. Codes of equal length are shifted by 0, so a duplicate is caught
    // as well.
    auto prefixFree = [](const std::vector<FaxCode>& codes) {
        for (std::size_t i = 0; i < codes.size(); ++i)
            for (std::size_t j = 0; j < codes.size(); ++j) {
                if (i == j || codes[i].length > codes[j].length) continue;
                if ((codes[j].value >> (codes[j].length - codes[i].length)) == codes[i].value) return false;
            }
        return true;
    };
    // Index 0 is white and 1 is black, in the code arrays as well as in the choice of lookup table
    // below.
    for (unsigned colour = 0; colour < 2; ++colour) {
        SCOPED_TRACE(colour);
        std::vector<FaxCode> codes(ccitt::kTerminatingCodes[colour].begin(),
                                   ccitt::kTerminatingCodes[colour].end());
        codes.insert(codes.end(), ccitt::kMakeUpCodes[colour].begin(), ccitt::kMakeUpCodes[colour].end());
        // The end-of-line code joins the set because a decoder must tell it from any run code. It
        // has to go in last: the loop below leaves out the final element, as EOL is not a run.
        codes.push_back(ccitt::kEol);
        EXPECT_TRUE(prefixFree(codes));
        const int bits = colour == 0 ? ccitt::kWhiteLookupBits : ccitt::kBlackLookupBits;
        for (std::size_t i = 0; i + 1 < codes.size(); ++i) {
            // The tables are indexed by the next bits of the stream, so a code sits at the top of
            // the index with zeros below it. A 4-bit code in a 12-bit table, for instance, would
            // be shifted left by 8. This looks up the first of the entries that start with the
            // code.
            const auto index = static_cast<std::size_t>(codes[i].value) << (bits - codes[i].length);
            const ccitt::RunEntry e = colour == 0 ? ccitt::kWhiteRunTable[index] : ccitt::kBlackRunTable[index];
            EXPECT_EQ(e.length, codes[i].length);
            // The first 64 entries are the terminating codes for runs 0 to 63, and the make-up
            // codes follow in steps of 64. Index 64 is a run of (64 - 63) * 64 = 64, and index 103
            // is a run of 2560.
            EXPECT_EQ(e.run, i < 64 ? i : (i - 63) * 64);
            EXPECT_EQ(e.kind, i < 64 ? ccitt::RunKind::Terminating : ccitt::RunKind::MakeUp);
        }
    }
    // Index 27 is the run (27 + 1) * 64 = 1792, where the make-up codes shared by both colours
    // begin.
    EXPECT_EQ(ccitt::kMakeUpCodes[0][27].value, ccitt::kMakeUpCodes[1][27].value);
    std::vector<FaxCode> modes(ccitt::kModeCodes.begin(), ccitt::kModeCodes.end());
    EXPECT_TRUE(prefixFree(modes));
}

// Coded data built by hand from bit strings.
std::vector<std::uint8_t> bytesOf(const std::string& bits) {
    // The last byte is filled up with zeros, so hand-written data ends in zero bits unless it
    // fills its bytes. For example, 1011 10 10100 has 11 bits and becomes 0xBA 0x80.
    const std::string padded = padToBytes(bits);
    std::vector<std::uint8_t> bytes(padded.size() / 8);
    for (std::size_t i = 0; i < padded.size(); ++i)
        if (padded[i] == '1') bytes[i / 8] |= static_cast<std::uint8_t>(0x80u >> (i % 8));
    return bytes;
}

// Draws 1 bits as B and 0 bits as a dot, so the data must have been decoded with BlackIsOne. The
// stride is taken to be the smallest that holds the width.
std::string rowString(const std::vector<std::uint8_t>& rows, std::uint32_t width, std::uint32_t row) {
    std::string s;
    const std::size_t stride = (width + 7) / 8;
    for (std::uint32_t x = 0; x < width; ++x)
        s += ((rows[row * stride + x / 8] >> (7 - x % 8)) & 1) ? 'B' : '.';
    return s;
}

// Damaged and unusual data, decoded 16 pixels wide: the rows produced and the warnings.
TEST(FaxDecoderTest, RepairsDamagedRows) {
    struct Case {
        std::string name;
        FaxCoding coding;
        std::string bits;
        // The expected picture, and also the number of rows asked of the decoder. Listing more
        // rows than the data holds is how a case tests data that ends early.
        std::vector<std::string> rows;
        // The kinds of damage in the order reported. An empty list means that the decoder must
        // accept the data without a warning.
        std::vector<FaxDamage> damage;
    };
    // white 2 = 0111, white 4 = 1011, white 9 = 10100, white 16 = 101010, black 3 = 10,
    // black 12 = 0000111, black 13 = 00000100.
    const Case cases[] = {
        {"EOL before the first row is ignored",
         FaxCoding::Group3OneD,
         kEol + "1011"
                "10"
                "10100",
         {"....BBB........."},
         {}},
        {"G3 1-D without EOLs",
         FaxCoding::Group3OneD,
         "1011"
         "10"
         "10100"
         "101010",
         {"....BBB.........", "................"},
         {}},
        {"EOL while black paints black to the end",
         FaxCoding::Group3OneD,
         kEol +
             "1011"
             "10"
             "0111" +
             kEol + "101010",
         {"....BBB..BBBBBBB", "................"},
         {FaxDamage::ShortRow}},
        {"run past the width is cut",
         FaxCoding::ModifiedHuffman,
         "1011"
         "00000100",
         {"....BBBBBBBBBBBB"},
         {FaxDamage::RunPastWidth}},
        {"invalid bits are skipped",
         FaxCoding::Group3OneD,
         kEol + "1011"
                "10"
                "000000001"
                "10100",
         {"....BBB........."},
         {FaxDamage::BadCode}},
        {"fill zeros before EOLs",
         FaxCoding::Group3OneD,
         "0000000" + kEol +
             "101010"
             "00000" +
             kEol +
             "1011"
             "0000111",
         {"................", "....BBBBBBBBBBBB"},
         {}},
        {"RTC before the rows expected",
         FaxCoding::Group3OneD,
         kEol + "101010" + kEol + kEol + kEol + "1011",
         {"................", "................"},
         {FaxDamage::DataEnded}},
        {"EOFB before the rows expected",
         FaxCoding::Group4,
         "1" + kEol + kEol + "1",
         {"................", "................"},
         {FaxDamage::DataEnded}},
        // VL3 from the row's end starts black at 13; the EOL ends the row black.
        {"G4 EOL inside a row",
         FaxCoding::Group4,
         "0000010" + kEol +
             "1"
             "1",
         {".............BBB", ".............BBB"},
         {FaxDamage::ShortRow}},
        {"G4 vertical past the width is cut",
         FaxCoding::Group4,
         "0000011",
         {"................"},
         {FaxDamage::RunPastWidth}},
        // Horizontal white 4 black 3, then V0: white to the end; next row VR1 at 5.
        {"G4 modes",
         FaxCoding::Group4,
         "001"
         "1011"
         "10"
         "1"
         "011"
         "1"
         "1",
         {"....BBB.........", ".....BB........."},
         {}},
        // Uncompressed mode: 01 (white, black), 1 (black), exit 0000001 + tag 0, then V0.
        {"G4 uncompressed mode",
         FaxCoding::Group4,
         "0000001111"
         "01"
         "1"
         "0000001"
         "0"
         "1",
         {".BB............."},
         {}},
        {"G3 2-D row after a 1-D row",
         FaxCoding::Group3TwoD,
         kEol +
             "1"
             "1011"
             "10"
             "10100" +
             kEol +
             "0"
             "1"
             "1"
             "1",
         {"....BBB.........", "....BBB........."},
         {}},
    };
    // Two examples. White 4, black 3 and white 2 reach pixel 9 with black due next, so an EOL
    // there leaves pixels 9 to 15 black and counts as a ShortRow. White 4 and black 13 make 17
    // pixels, so the black run is cut at 16 and reported as RunPastWidth.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FaxDecodeOptions options;
        options.coding = c.coding;
        options.sense = FaxPixelSense::BlackIsOne;
        const auto data = bytesOf(c.bits);
        const auto rows = static_cast<std::uint32_t>(c.rows.size());
        // Two bytes per row hold the 16 pixels. The fill value alternates black and white pixels,
        // which no expected row does, so an unwritten row is noticed.
        std::vector<std::uint8_t> out(2 * rows, 0x5A);
        const FaxDecodeResult r = decodeFaxStrip(data, 16, rows, options, {}, out, 2);
        EXPECT_EQ(r.status, Status::Ok);
        for (std::uint32_t y = 0; y < rows; ++y) EXPECT_EQ(rowString(out, 16, y), c.rows[y]) << y;
        std::vector<FaxDamage> damage;
        for (const FaxWarning& w : r.warnings) damage.push_back(w.damage);
        EXPECT_EQ(damage, c.damage);
    }
}

// Which data scanFaxStrip and a full decode find a clean coding of exactly the rows, 16
// pixels wide: what a reader could be given as it stands.
TEST(FaxDecoderTest, TellsCleanCodingsFromDamagedOnes) {
    struct Case {
        std::string name;
        FaxCoding coding;
        std::string bits;
        std::uint32_t rows;
        // The one verdict that both the full decode and the scan must reach.
        bool clean;
    };
    // white 4 = 1011, white 9 = 10100, white 16 = 101010, black 3 = 10.
    const std::string row = "1011"
                            "10"
                            "10100";
    // Clean asks for more than a decode without warnings. Group 3 rows that lack their EOLs and
    // uncompressed mode both decode without a warning in RepairsDamagedRows, yet count as not
    // clean here. The row count matters too: the same Group 4 data with EOFB is clean for one row
    // and not for two. End codes and zero fill behind the last row are allowed, but the code of a
    // further row is not.
    const Case cases[] = {
        {"G3 1-D rows after EOLs", FaxCoding::Group3OneD, kEol + row + kEol + "101010", 2, true},
        {"G3 1-D with RTC and fill", FaxCoding::Group3OneD,
         kEol + row + kEol + kEol + kEol + kEol + kEol + kEol + "0000", 1, true},
        {"G3 row without its EOL", FaxCoding::Group3OneD, kEol + row + "101010", 2, false},
        {"G3 2-D rows with tag bits", FaxCoding::Group3TwoD,
         kEol + "1" + row + kEol +
             "0"
             "111" +
             kEol + "1" + kEol + "1",
         2, true},
        {"G4 row with EOFB", FaxCoding::Group4,
         "001"
         "1011"
         "10"
         "1" +
             kEol + kEol,
         1, true},
        {"G4 rows and zero fill", FaxCoding::Group4,
         "001"
         "1011"
         "10"
         "1"
         "111"
         "0000000",
         2, true},
        {"fewer rows than the page", FaxCoding::Group4,
         "001"
         "1011"
         "10"
         "1" +
             kEol + kEol,
         2, false},
        {"bits after the rows", FaxCoding::Group4,
         "001"
         "1011"
         "10"
         "1"
         "011"
         "1",
         1, false},
        {"an invalid code", FaxCoding::Group3OneD,
         kEol + "1011"
                "10"
                "000000001"
                "10100",
         1, false},
        {"a run past the width", FaxCoding::Group4, "0000011", 1, false},
        {"uncompressed mode", FaxCoding::Group4,
         "0000001111"
         "01"
         "1"
         "0000001"
         "0"
         "1",
         1, false},
        {"no data", FaxCoding::Group4, "", 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The pixel sense stays at its default because only the verdicts are compared, not the
        // pixels.
        FaxDecodeOptions options;
        options.coding = c.coding;
        const auto data = bytesOf(c.bits);
        std::vector<std::uint8_t> out(2 * c.rows);
        const FaxDecodeResult decoded = decodeFaxStrip(data, 16, c.rows, options, {}, out, 2);
        EXPECT_EQ(isCleanFaxDecode(decoded, c.rows, c.coding), c.clean);
        const FaxDecodeResult scanned = scanFaxStrip(data, 16, c.rows, options);
        // Damaged and even empty data still scans with status Ok. The status reports unusable
        // parameters, such as the width of 0 below, and damage has to be read from
        // isCleanFaxDecode.
        EXPECT_EQ(scanned.status, Status::Ok);
        EXPECT_EQ(isCleanFaxDecode(scanned, c.rows, c.coding), c.clean);
    }
    EXPECT_EQ(scanFaxStrip(bytesOf(row), 0, 1, {}).status, Status::BadHeader);
}

TEST(FaxDecoderTest, WhiteIsOneOutputIsTheDefault) {
    const auto data = bytesOf("1011"
                              "10"
                              "10100");
    FaxDecodeOptions options;
    options.coding = FaxCoding::ModifiedHuffman;
    std::vector<std::uint8_t> out(2);
    ASSERT_EQ(decodeFaxStrip(data, 16, 1, options, {}, out, 2).status, Status::Ok);
    // The row is four white, three black and nine white pixels. With 1 = white that is 11110001
    // 11111111, or 0xF1 0xFF.
    EXPECT_EQ(out, (std::vector<std::uint8_t>{0xF1, 0xFF}));
}

TEST(FaxDecoderTest, ChecksSizesBeforeWriting) {
    const std::vector<std::uint8_t> data(4, 0);
    std::vector<std::uint8_t> out(8, 0x77);
    FaxDecodeLimits limits;
    limits.maxWidth = 64;
    struct Case {
        std::uint32_t width, rows;
        std::size_t stride;
        Status status;
    };
    // With 8 bytes of output and a width limit of 64: width 65 is one too many, 16 pixels do not
    // fit a stride of 1, and five rows of 2 bytes exceed the buffer while four fill it exactly.
    // The last case is Ok although the data is nothing but zeros, since bad data does not change
    // the status.
    const Case cases[] = {{0, 1, 1, Status::BadHeader},  {65, 1, 9, Status::BadHeader},
                          {16, 0, 2, Status::BadHeader}, {16, 1, 1, Status::BadHeader},
                          {16, 5, 2, Status::Overflow},  {16, 4, 2, Status::Ok}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        const auto r = decodeFaxStrip(data, c.width, c.rows, {}, limits, out, c.stride);
        EXPECT_EQ(r.status, c.status);
    }
}

TEST(FaxDecoderTest, GarbageNeverHangsOrOverruns) {
    std::mt19937 rng(77);
    for (int round = 0; round < 200; ++round) {
        std::vector<std::uint8_t> data(1 + rng() % 300);
        // About one byte in four is forced to zero, which makes long runs of zeros, and with them
        // patterns close to EOL and fill, far more frequent than in plain random data.
        for (auto& b : data) b = static_cast<std::uint8_t>(rng() % 4 == 0 ? 0 : rng());
        const auto width = static_cast<std::uint32_t>(1 + rng() % 200);
        for (FaxCoding coding :
             {FaxCoding::ModifiedHuffman, FaxCoding::Group3OneD, FaxCoding::Group3TwoD, FaxCoding::Group4}) {
            FaxDecodeOptions options;
            options.coding = coding;
            const std::size_t stride = (width + 7) / 8;
            // Exactly 20 rows and not a byte more, so that a write past the last row leaves the
            // buffer and can be caught by a memory checker.
            std::vector<std::uint8_t> out(stride * 20);
            const auto r = decodeFaxStrip(data, width, 20, options, {}, out, stride);
            EXPECT_EQ(r.status, Status::Ok);
            // Each damaged spot may add a warning, so the list must stay within the default limit
            // however bad the input is.
            EXPECT_LE(r.warnings.size(), FaxDecodeLimits{}.maxWarnings);
        }
    }
}


// --- libtiff as an independent codec ---------------------------------------------------

struct TiffCoding {
    std::string name;
    FaxCoding coding;
    std::uint16_t compression;
    std::uint32_t t4Options;
};

// The Group 4 tests below pick their entry by position, as kTiffCodings[5], so new entries belong
// at the end.
const TiffCoding kTiffCodings[] = {
    {"MH", FaxCoding::ModifiedHuffman, COMPRESSION_CCITTRLE, 0},
    {"G3 1-D", FaxCoding::Group3OneD, COMPRESSION_CCITTFAX3, 0},
    {"G3 1-D fill bits", FaxCoding::Group3OneD, COMPRESSION_CCITTFAX3, GROUP3OPT_FILLBITS},
    {"G3 2-D", FaxCoding::Group3TwoD, COMPRESSION_CCITTFAX3, GROUP3OPT_2DENCODING},
    {"G3 2-D fill bits", FaxCoding::Group3TwoD, COMPRESSION_CCITTFAX3,
     GROUP3OPT_2DENCODING | GROUP3OPT_FILLBITS},
    {"G4", FaxCoding::Group4, COMPRESSION_CCITTFAX4, 0},
};

// The values of the TIFF FillOrder tag. The tests cast them straight to FaxFillOrder, so its
// enumerators must keep the same numbers.
const std::uint16_t kFillOrders[] = {FILLORDER_MSB2LSB, FILLORDER_LSB2MSB};

// Owns the folder that holds one TIFF. The object has to stay alive until the strip has been read
// back, which is why the tests keep it in a named variable.
class TempTiff {
public:
    std::string path() const { return m_folder.file("fax.tif"); }

private:
    pagimo::test::TempFolder m_folder{"pagimo_fax"};
};

// Writes a one-strip WhiteIsZero TIFF with libtiff: the coded strip `raw` as it is, or,
// when raw is empty, the image's pixels coded by libtiff.
void writeTiff(const std::string& path, const Image& image, const TiffCoding& coding, std::uint16_t fillOrder,
               const std::vector<std::uint8_t>& raw) {
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    // Leaves only this function. The calling test goes on and then fails on the empty result from
    // readStrip.
    ASSERT_NE(tif, nullptr);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, image.width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, image.height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    // With MINISWHITE a 1 bit is black, as in Image, so pixels pass in both directions without
    // being inverted.
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    // Must come before GROUP3OPTIONS: libtiff knows that tag only once the compression scheme it
    // belongs to has been chosen.
    TIFFSetField(tif, TIFFTAG_COMPRESSION, coding.compression);
    // Concerns the coded bytes only. The pixels given to libtiff and read back from it are MSB
    // first in either case.
    TIFFSetField(tif, TIFFTAG_FILLORDER, fillOrder);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, image.height);
    // TIFFSetField is variadic and reads a double for this tag, so the value has to be written as
    // 300.0. An int would be read wrongly.
    TIFFSetField(tif, TIFFTAG_XRESOLUTION, 300.0);
    TIFFSetField(tif, TIFFTAG_YRESOLUTION, 300.0);
    TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    if (coding.compression == COMPRESSION_CCITTFAX3) TIFFSetField(tif, TIFFTAG_GROUP3OPTIONS, coding.t4Options);
    tmsize_t written = 0;
    // An empty raw is the signal to let libtiff do the coding, so a test that wants its own strip
    // stored must pass at least one byte.
    if (raw.empty()) {
        // libtiff takes a non-const pointer and may change the buffer while writing, so it gets a
        // copy instead of the caller's image.
        std::vector<std::uint8_t> pixels = image.bits;
        written = TIFFWriteEncodedStrip(tif, 0, pixels.data(), static_cast<tmsize_t>(pixels.size()));
    } else {
        std::vector<std::uint8_t> bytes = raw;
        written = TIFFWriteRawStrip(tif, 0, bytes.data(), static_cast<tmsize_t>(bytes.size()));
    }
    EXPECT_GT(written, 0);
    TIFFClose(tif);
}

// Returns the strip as stored when raw is set, otherwise the pixels decoded by libtiff. A file
// that does not open and a failed read, which libtiff reports as a negative count, both give an
// empty vector, so failures surface in the caller's comparison.
std::vector<std::uint8_t> readStrip(const std::string& path, bool raw) {
    TIFF* tif = TIFFOpen(path.c_str(), "r");
    if (tif == nullptr) return {};
    std::vector<std::uint8_t> out(
        static_cast<std::size_t>(raw ? TIFFRawStripSize(tif, 0) : TIFFStripSize(tif)));
    const tmsize_t n = raw ? TIFFReadRawStrip(tif, 0, out.data(), static_cast<tmsize_t>(out.size()))
                           : TIFFReadEncodedStrip(tif, 0, out.data(), static_cast<tmsize_t>(out.size()));
    out.resize(n < 0 ? 0 : static_cast<std::size_t>(n));
    TIFFClose(tif);
    return out;
}

class LibtiffOracleTest : public testing::Test {
protected:
    // The handler is global to the process, so setting it once for the suite is enough. It
    // silences warnings only; libtiff still prints errors.
    static void SetUpTestSuite() { TIFFSetWarningHandler(nullptr); }
};

// Our encoder writes EOLs without fill bits, so only the codings that declare none apply.
TEST_F(LibtiffOracleTest, LibtiffDecodesOurStrips) {
    for (const TiffCoding& coding : kTiffCodings) {
        if ((coding.t4Options & GROUP3OPT_FILLBITS) != 0) continue;
        for (const std::uint16_t fillOrder : kFillOrders)
            for (const Image& image : testImages()) {
                SCOPED_TRACE(coding.name + " fill order " + std::to_string(fillOrder) + " " + image.name);
                FaxEncodeOptions options;
                options.coding = coding.coding;
                options.fillOrder = static_cast<FaxFillOrder>(fillOrder);
                const TempTiff file;
                writeTiff(file.path(), image, coding, fillOrder, encode(image, options));
                expectSamePixels(image, readStrip(file.path(), false));
            }
    }
}

TEST_F(LibtiffOracleTest, WeDecodeLibtiffsStrips) {
    for (const TiffCoding& coding : kTiffCodings)
        for (const std::uint16_t fillOrder : kFillOrders)
            for (const Image& image : testImages()) {
                SCOPED_TRACE(coding.name + " fill order " + std::to_string(fillOrder) + " " + image.name);
                const TempTiff file;
                // The empty last argument makes libtiff code the pixels itself. The fill-bit
                // variants are included here, so the decoder must also accept zeros in front of an
                // EOL without a warning.
                writeTiff(file.path(), image, coding, fillOrder, {});
                const std::vector<std::uint8_t> raw = readStrip(file.path(), true);
                FaxDecodeOptions options;
                options.coding = coding.coding;
                options.fillOrder = static_cast<FaxFillOrder>(fillOrder);
                options.sense = FaxPixelSense::BlackIsOne;
                std::vector<std::uint8_t> decoded;
                const FaxDecodeResult r = decode(raw, image, options, decoded);
                EXPECT_EQ(r.status, Status::Ok);
                EXPECT_TRUE(r.warnings.empty());
                expectSamePixels(image, decoded);
                EXPECT_TRUE(isCleanFaxDecode(r, image.height, coding.coding));
            }
}

// Group 4 coding has one right answer: our strips match libtiff's byte for byte.
TEST_F(LibtiffOracleTest, Group4MatchesLibtiffByteForByte) {
    // Entry 5 is G4.
    const TiffCoding& g4 = kTiffCodings[5];
    for (const Image& image : testImages()) {
        SCOPED_TRACE(image.name);
        const TempTiff file;
        writeTiff(file.path(), image, g4, FILLORDER_MSB2LSB, {});
        // Default options on our side, so this also pins the encoder's defaults to Group 4, MSB
        // first and 1 = black.
        EXPECT_EQ(encode(image, {}), readStrip(file.path(), true));
    }
}

// Renders a page of text with ImageMagick as a PBM (1 = black, rows packed MSB first).
bool renderTextPage(const std::string& pbmPath, std::uint32_t width, std::uint32_t height) {
    std::string text;
    std::mt19937 rng(3);
    // The modulus below must equal the number of words, 14. The text ends up between single quotes
    // in a shell command, so no word may contain an apostrophe.
    const char* words[] = {"scan", "document", "page",        "capture", "fax",   "group", "text",
                           "the",  "of",       "recognition", "quick",   "brown", "fox",   "lazy"};
    for (int line = 0; line < 40; ++line) {
        for (int w = 0; w < 12; ++w) text += std::string(words[rng() % 14]) + " ";
        text += "\n";
    }
    const std::string command = "/usr/bin/convert -size " + std::to_string(width) + "x" +
                                std::to_string(height) +
                                " xc:white -font DejaVu-Sans -pointsize 22 -fill black"
                                " -annotate +40+50 '" +
                                text + "' -threshold 50% -monochrome pbm:" + pbmPath + " 2>/dev/null";
    return std::system(command.c_str()) == 0;
}

bool readPbm(const std::string& path, Image& image) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    in >> magic >> image.width >> image.height;
    // Exactly one whitespace byte separates the header from the pixels. It is taken with get()
    // because >> would skip further bytes that happen to look like whitespace but are pixels.
    in.get();
    if (magic != "P4" || !in) return false;
    // Reads raw bytes through the stream buffer, so no whitespace is dropped. The size check then
    // demands exactly the pixels of the header's size: 1240 x 900 needs 155 * 900 = 139500 bytes.
    image.bits.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return image.bits.size() == image.stride() * image.height;
}

TEST_F(LibtiffOracleTest, Group4OfATextPageIsNoLargerThanLibtiffs) {
    if (!std::filesystem::exists("/usr/bin/convert")) GTEST_SKIP() << "no ImageMagick";
    const pagimo::test::TempFolder folder("pagimo_fax_text");
    const std::string pbm = folder.file("page.pbm");
    ASSERT_TRUE(renderTextPage(pbm, 1240, 900));
    Image page{"text page", 0, 0, {}};
    ASSERT_TRUE(readPbm(pbm, page));
    std::filesystem::remove(pbm);
    const TempTiff file;
    writeTiff(file.path(), page, kTiffCodings[5], FILLORDER_MSB2LSB, {});
    const std::vector<std::uint8_t> theirs = readStrip(file.path(), true);
    const std::vector<std::uint8_t> ours = encode(page, {});
    // Makes sure that libtiff really produced a page's worth of data. Without it, two empty strips
    // would count as equal.
    ASSERT_GT(theirs.size(), 1000u);
    // Allows 1 percent: for 1000 bytes from libtiff, at most 1010 from us. The equality check that
    // follows is stricter.
    EXPECT_LE(ours.size() * 100, theirs.size() * 101);
    EXPECT_EQ(ours, theirs);
    std::vector<std::uint8_t> decoded;
    // Only the sense is given, so the decoder's default coding must be Group 4, matching the
    // encoder's default used for ours.
    EXPECT_EQ(decode(ours, page, {.sense = FaxPixelSense::BlackIsOne}, decoded).status, Status::Ok);
    expectSamePixels(page, decoded);
}

}  // namespace
}  // namespace pagimo::formats
