/*
 * Checks the LZW, PackBits, Deflate and horizontal predictor codecs in three ways: data is coded
 * and decoded again, results are compared with hand-worked bytes, and streams are exchanged with
 * libtiff through small TIFF files. The exchange matters because a mistake made alike in an
 * encoder and its decoder would survive a round trip. Cut, damaged and size-limited input is
 * decoded too, and there both the returned status and the bytes produced so far are checked.
 */
#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "formats/deflate.h"
#include "formats/lzw_decoder.h"
#include "formats/lzw_encoder.h"
#include "formats/packbits.h"
#include "formats/predictor.h"
#include "tests/support/temp_folder.h"

namespace pagimo::formats {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The fixed seed makes a failure repeatable, but the distribution's mapping may differ between
// standard libraries, so compare with the generated data and not with stored bytes. alphabet must
// lie in 1 to 256 for each value to fit a byte; a small one gives more repeats and so longer LZW
// strings.
Bytes randomBytes(std::size_t n, unsigned seed, int alphabet = 256) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> dist(0, alphabet - 1);
    Bytes b(n);
    for (auto& v : b) v = static_cast<std::uint8_t>(dist(rng));
    return b;
}

// Inputs that exercise every code width, the table reset and the repeat-string case.
struct Sample {
    const char* name;
    Bytes data;
};

// The 100000 random bytes hold few repeats, so the 4096-entry table fills many times over. The
// 5000 equal bytes make the encoder send codes whose table entry the decoder has yet to complete.
std::vector<Sample> samples() {
    Bytes ramp(70000);
    // Integer division gives 0, 2, 4, 7, 9, 11, 14, and so on modulo 256. The pattern repeats
    // after 768 bytes, because 768 * 7 / 3 = 1792 = 7 * 256.
    for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<std::uint8_t>(i * 7 / 3);
    Bytes runs;
    for (int r = 0; r < 300; ++r)
        runs.insert(runs.end(), static_cast<std::size_t>(r % 137 + 1), static_cast<std::uint8_t>(r));
    return {
        {"empty", {}},
        {"one byte", {42}},
        {"two equal", {9, 9}},
        {"kwkwk", Bytes(5000, 0xAB)},
        {"random", randomBytes(100000, 1)},
        {"small alphabet", randomBytes(200000, 2, 4)},
        {"ramp", ramp},
        {"runs", runs},
    };
}

TEST(Lzw, RoundTripsEverySample) {
    for (const auto& s : samples()) {
        SCOPED_TRACE(s.name);
        Bytes coded;
        ASSERT_EQ(LzwEncode(s.data, coded), Status::Ok);
        Bytes decoded;
        // The limit is 10 bytes above the real size, so the decoder has to stop at the End code; a
        // surplus byte would show in decoded.
        EXPECT_EQ(LzwDecode(coded, s.data.size() + 10, decoded), Status::Ok);
        EXPECT_EQ(decoded, s.data);
    }
}

TEST(Lzw, KnownVector) {
    // "ABABABA": Clear, 'A', 'B', 258 ("AB"), 260 ("ABA"), End, 9-bit codes.
    const Bytes in = {'A', 'B', 'A', 'B', 'A', 'B', 'A'};
    Bytes coded;
    LzwEncode(in, coded);
    const std::uint32_t codes[] = {256, 'A', 'B', 258, 260, 257};
    // Six 9-bit codes take 54 bits, rounded up to 7 bytes; the last 2 bits stay 0 as padding.
    Bytes expected((6 * 9 + 7) / 8, 0);
    int bit = 0;
    for (std::uint32_t c : codes) {
        for (int k = 8; k >= 0; --k, ++bit) {
            if ((c >> k) & 1u)
                expected[static_cast<std::size_t>(bit / 8)] |= static_cast<std::uint8_t>(0x80u >> (bit % 8));
        }
    }
    EXPECT_EQ(coded, expected);
}

TEST(Lzw, PiecewiseEncodingEqualsWholeEncoding) {
    const Bytes data = randomBytes(50000, 3, 16);
    Bytes whole;
    LzwEncode(data, whole);
    // begin and finish frame the stream once, while the string being matched has to carry over
    // from one encode call to the next. Ending it at each 333-byte boundary would emit extra
    // codes.
    LzwEncoder encoder;
    Bytes pieces;
    encoder.begin(pieces);
    for (std::size_t i = 0; i < data.size(); i += 333) {
        encoder.encode(std::span(data).subspan(i, std::min<std::size_t>(333, data.size() - i)), pieces);
    }
    encoder.finish(pieces);
    EXPECT_EQ(pieces, whole);
}

TEST(Lzw, DecoderStopsAtExpectedAndReportsDamage) {
    const Bytes data = randomBytes(20000, 4, 8);
    Bytes coded;
    LzwEncode(data, coded);
    Bytes out;
    // Reaching the expected size is success even though later codes stay unread. out is reused by
    // the decodes below, so each one has to replace its content and not append.
    EXPECT_EQ(LzwDecode(coded, 1234, out), Status::Ok);
    EXPECT_EQ(out, Bytes(data.begin(), data.begin() + 1234));

    // A limit that falls inside a long string (runs code into strings of up to ~100
    // bytes) cuts the string exactly there.
    Bytes runs;
    for (int r = 0; r < 40; ++r) runs.insert(runs.end(), 400, static_cast<std::uint8_t>(r % 3));
    Bytes runsCoded;
    LzwEncode(runs, runsCoded);
    for (std::size_t limit = 1; limit < 3000; limit += 7) {
        EXPECT_EQ(LzwDecode(runsCoded, limit, out), Status::Ok) << limit;
        EXPECT_EQ(out, Bytes(runs.begin(), runs.begin() + static_cast<std::ptrdiff_t>(limit))) << limit;
    }

    // Every prefix decodes to a prefix of the data without reading past it.
    for (std::size_t n = 0; n < coded.size(); n += 97) {
        Bytes prefix(coded.begin(), coded.begin() + static_cast<std::ptrdiff_t>(n));
        const Status s = LzwDecode(prefix, data.size(), out);
        EXPECT_EQ(s, Status::Truncated) << n;
        // This has to end the test before std::equal, which takes its length from out and would
        // read past data if out were longer.
        ASSERT_LE(out.size(), data.size());
        EXPECT_TRUE(std::equal(out.begin(), out.end(), data.begin())) << n;
    }

    struct Bad {
        const char* name;
        Bytes stream;
    };
    // The first stream splits into 1 0000 0000 (256) and 1 0010 1100 (300), the second into 256
    // and 1 0000 0010 (258); six spare bits follow in each.
    const Bad bad[] = {
        // Clear then code 300, which no table holds yet.
        {"code beyond table", {0x80, 0x4B, 0x00}},
        // Clear then code 258 as the first code.
        {"first code not literal", {0x80, 0x40, 0x80}},
    };
    for (const auto& b : bad) {
        SCOPED_TRACE(b.name);
        EXPECT_EQ(LzwDecode(b.stream, 100, out), Status::BadCode);
    }
}

TEST(Lzw, TableOverflowIsBadCode) {
    // 9-bit codes without Clear: 'A' then codes growing the table past 4096 entries.
    Bytes stream;
    std::uint64_t bits = 0;
    int count = 0;
    int width = 9;
    // Packs codes highest bit first. At most 7 bits wait between calls, so no more than 7 + 12 =
    // 19 matter at once; older bits stay above them and the cast drops them.
    auto put = [&](std::uint32_t code) {
        bits = (bits << width) | code;
        count += width;
        while (count >= 8) {
            count -= 8;
            stream.push_back(static_cast<std::uint8_t>(bits >> count));
        }
    };
    put(256);
    put('A');
    // Follows the decoder's next free entry. The first 'A' after Clear adds none and each later
    // code adds one, so next reaches 4096 after 3838 of the 4000 rounds.
    std::uint32_t next = 258;
    for (int i = 0; i < 4000; ++i) {
        put('A');
        ++next;
        // Widths grow one entry early, as in TIFF's LZW: codes take 10 bits once next is 511 (not
        // 512), 11 at 1023 and 12 at 2047.
        if (width < 12 && next >= (1u << width) - 1u) ++width;
    }
    put('A');
    put('A');
    Bytes out;
    // Each 'A' decodes to one byte, so the output stays near 4000 bytes and the limit of 1048576
    // cannot end the decoding with Ok first.
    EXPECT_EQ(LzwDecode(stream, 1u << 20, out), Status::BadCode);
}

// Writes a one-strip 8-bit grey TIFF whose strip holds raw coded bytes, then lets libtiff
// decode it; returns the decoded strip.
Bytes libtiffDecode(const Bytes& raw, std::uint16_t compression, std::uint32_t width, std::uint32_t height,
                    std::uint16_t predictor = 1, std::uint16_t spp = 1) {
    const pagimo::test::TempFolder folder("pagimo_codec");
    const std::string path = folder.file("strip.tif");
    TIFF* t = TIFFOpen(path.c_str(), "w");
    EXPECT_NE(t, nullptr);
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, spp);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, spp == 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_COMPRESSION, compression);
    // libtiff knows the predictor tag only once a codec that supports it is chosen, so the
    // compression tag has to be set before it.
    if (predictor != 1) TIFFSetField(t, TIFFTAG_PREDICTOR, predictor);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, height);
    // Raw writing bypasses libtiff's own codec, so the strip holds our bytes as they are. The
    // const_cast is needed because the function takes a non-const pointer.
    TIFFWriteRawStrip(t, 0, const_cast<std::uint8_t*>(raw.data()), static_cast<tmsize_t>(raw.size()));
    TIFFClose(t);
    t = TIFFOpen(path.c_str(), "r");
    EXPECT_NE(t, nullptr);
    Bytes out(static_cast<std::size_t>(width) * height * spp);
    const tmsize_t n = TIFFReadEncodedStrip(t, 0, out.data(), static_cast<tmsize_t>(out.size()));
    TIFFClose(t);
    // libtiff returns -1 when decoding fails, so this reports a bad strip apart from any pixel
    // mismatch.
    EXPECT_EQ(n, static_cast<tmsize_t>(out.size()));
    return out;
}

// libtiff codes the image and we read back its raw strip.
Bytes libtiffEncode(const Bytes& pixels, std::uint16_t compression, std::uint32_t width, std::uint32_t height) {
    const pagimo::test::TempFolder folder("pagimo_codec_enc");
    const std::string path = folder.file("strip.tif");
    TIFF* t = TIFFOpen(path.c_str(), "w");
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(t, TIFFTAG_COMPRESSION, compression);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, height);
    TIFFWriteEncodedStrip(t, 0, const_cast<std::uint8_t*>(pixels.data()), static_cast<tmsize_t>(pixels.size()));
    TIFFClose(t);
    t = TIFFOpen(path.c_str(), "r");
    Bytes raw(static_cast<std::size_t>(TIFFRawStripSize(t, 0)));
    TIFFReadRawStrip(t, 0, raw.data(), static_cast<tmsize_t>(raw.size()));
    TIFFClose(t);
    std::filesystem::remove(path);
    return raw;
}

TEST(Codecs, LibtiffDecodesOurStreamsAndWeDecodeItsStreams) {
    struct Case {
        const char* name;
        std::uint16_t compression;
    };
    const Case cases[] = {
        {"lzw", COMPRESSION_LZW}, {"packbits", COMPRESSION_PACKBITS}, {"deflate", COMPRESSION_ADOBE_DEFLATE}};
    const std::uint32_t width = 300, height = 400;
    Bytes pixels = randomBytes(std::size_t{width} * height, 5, 6);
    for (std::size_t i = 0; i < pixels.size(); i += 5) pixels[i] = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes ours;
        if (c.compression == COMPRESSION_LZW) {
            LzwEncode(pixels, ours);
        } else if (c.compression == COMPRESSION_PACKBITS) {
            // TIFF wants each row packed on its own, with no run crossing into the next row. The
            // calls append to ours, which builds up the whole strip.
            for (std::uint32_t y = 0; y < height; ++y) {
                PackBitsEncode(std::span(pixels).subspan(std::size_t{y} * width, width), ours);
            }
        } else {
            ASSERT_EQ(DeflateEncode(pixels, DeflateLevelFor(1), ours), Status::Ok);
        }
        EXPECT_EQ(libtiffDecode(ours, c.compression, width, height), pixels);

        const Bytes theirs = libtiffEncode(pixels, c.compression, width, height);
        Bytes decoded;
        Status s = Status::Internal;
        if (c.compression == COMPRESSION_LZW) s = LzwDecode(theirs, pixels.size(), decoded);
        else if (c.compression == COMPRESSION_PACKBITS) s = PackBitsDecode(theirs, pixels.size(), decoded);
        else s = DeflateDecode(theirs, pixels.size(), decoded);
        EXPECT_EQ(s, Status::Ok);
        EXPECT_EQ(decoded, pixels);
    }
}

TEST(Codecs, LibtiffUndoesOurPredictor) {
    const std::uint32_t width = 257, height = 33;
    Bytes pixels = randomBytes(std::size_t{width} * height * 3, 6, 8);
    Bytes rows = pixels;
    for (std::uint32_t y = 0; y < height; ++y) {
        // Works in place on one row of 257 * 3 = 771 bytes at a time, because the differences
        // start afresh on each row.
        ASSERT_EQ(
            ApplyHorizontalPredictor(std::span(rows).subspan(std::size_t{y} * width * 3, width * 3), 3, 8),
            Status::Ok);
    }
    Bytes coded;
    LzwEncode(rows, coded);
    EXPECT_EQ(libtiffDecode(coded, COMPRESSION_LZW, width, height, 2, 3), pixels);
}

TEST(PackBits, KnownVectorsAndRoundTrip) {
    struct Case {
        const char* name;
        Bytes row;
        Bytes coded;
    };
    // A header from 0 to 127 announces that many plus one literals; from 129 to 255 it repeats the
    // next byte 257 minus header times, so 0xFD gives 4 copies and 0xFC gives 5. A run holds at
    // most 128 bytes (0x81), which leaves 2 of the 130 as literals.
    const Case cases[] = {
        {"empty", {}, {}},
        {"literals", {1, 2, 3}, {2, 1, 2, 3}},
        {"short runs stay literal", {5, 5, 5, 6}, {3, 5, 5, 5, 6}},
        {"run of four", {7, 7, 7, 7}, {0xFD, 7}},
        {"literal then run", {1, 2, 9, 9, 9, 9, 9}, {1, 1, 2, 0xFC, 9}},
        {"run of 130", Bytes(130, 4), {0x81, 4, 1, 4, 4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes coded;
        PackBitsEncode(c.row, coded);
        EXPECT_EQ(coded, c.coded);
        Bytes decoded;
        std::size_t used = 0;
        EXPECT_EQ(PackBitsDecode(coded, c.row.size(), decoded, &used), Status::Ok);
        EXPECT_EQ(decoded, c.row);
        EXPECT_EQ(used, coded.size());
    }
    const Bytes big = randomBytes(1000, 7, 3);
    Bytes coded;
    PackBitsEncode(big, coded);
    Bytes decoded;
    EXPECT_EQ(PackBitsDecode(coded, big.size(), decoded), Status::Ok);
    EXPECT_EQ(decoded, big);
}

TEST(PackBits, DecoderIsBoundedAndHandlesDamage) {
    struct Case {
        const char* name;
        Bytes in;
        std::size_t expected;
        Status status;
        Bytes out;
        std::size_t used;
    };
    // 0xFE asks for 3 copies, but an expected size of 2 cuts the run while both of its bytes count
    // as used. In the last case used stops at 2, which is where a caller would start decoding the
    // next row.
    const Case cases[] = {
        {"run cut at expected", {0xFE, 8, 0, 1}, 2, Status::Ok, {8, 8}, 2},
        {"no-op header skipped", {0x80, 0, 5}, 1, Status::Ok, {5}, 3},
        {"literal past end of data", {5, 1, 2}, 6, Status::Truncated, {1, 2}, 3},
        {"run without its byte", {0xFE}, 3, Status::Truncated, {}, 1},
        {"two rows from one strip", {0, 1, 0, 2}, 1, Status::Ok, {1}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes out;
        // No case expects 99, so a decoder that leaves used unset fails.
        std::size_t used = 99;
        EXPECT_EQ(PackBitsDecode(c.in, c.expected, out, &used), c.status);
        EXPECT_EQ(out, c.out);
        EXPECT_EQ(used, c.used);
    }
}

TEST(Deflate, LevelsRoundTripAndDecoderIsBounded) {
    const Bytes data = randomBytes(300000, 8, 5);
    for (int zip : {0, 1, 2, 7}) {
        SCOPED_TRACE(zip);
        Bytes coded;
        ASSERT_EQ(DeflateEncode(data, DeflateLevelFor(zip), coded), Status::Ok);
        Bytes out;
        EXPECT_EQ(DeflateDecode(coded, data.size(), out), Status::Ok);
        EXPECT_EQ(out, data);
        EXPECT_EQ(DeflateDecode(coded, 1000, out), Status::Ok);
        EXPECT_EQ(out.size(), 1000u);
        Bytes cut(coded.begin(), coded.begin() + static_cast<std::ptrdiff_t>(coded.size() / 2));
        EXPECT_EQ(DeflateDecode(cut, data.size(), out), Status::Truncated);
        Bytes damaged = coded;
        // The low four bits of a zlib stream's first byte name the method, 8 for deflate, so a
        // zero there makes the header invalid.
        damaged[0] = 0;
        EXPECT_EQ(DeflateDecode(damaged, data.size(), out), Status::BadCode);
    }
    // The round trips above pass at any level, so they could not show that two settings map to the
    // same one.
    EXPECT_NE(DeflateLevelFor(0), DeflateLevelFor(2));
}

TEST(Predictor, RoundTripsAndMatchesDefinition) {
    struct Case {
        const char* name;
        int spp;
        int bits;
        bool little;
    };
    const Case cases[] = {{"grey 8", 1, 8, true},     {"rgb 8", 3, 8, true},       {"rgba 8", 4, 8, true},
                          {"five 8", 5, 8, true},     {"grey 16 le", 1, 16, true}, {"rgb 16 le", 3, 16, true},
                          {"rgb 16 be", 3, 16, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t pixelBytes = static_cast<std::size_t>(c.spp * c.bits / 8);
        // A trailing partial pixel (when pixels have several bytes) stays unchanged.
        const Bytes row = randomBytes(pixelBytes * 41 + (pixelBytes > 1 ? 1 : 0), 9);
        Bytes diff = row;
        ASSERT_EQ(ApplyHorizontalPredictor(diff, c.spp, c.bits, c.little), Status::Ok);
        EXPECT_TRUE(
            std::equal(row.begin(), row.begin() + static_cast<std::ptrdiff_t>(pixelBytes), diff.begin()));
        // Only multi-byte pixels get the extra trailing byte. For grey 8 the last byte belongs to
        // a whole pixel and is expected to change.
        if (pixelBytes > 1) {
            EXPECT_EQ(diff.back(), row.back());
        }
        if (c.bits == 8) {
            // The neighbour is the same channel one pixel back, so for rgb byte 3 is compared with
            // byte 0. The cast wraps modulo 256: 5 - 10 gives 251.
            EXPECT_EQ(diff[pixelBytes], static_cast<std::uint8_t>(row[pixelBytes] - row[0]));
        }
        ASSERT_EQ(UndoHorizontalPredictor(diff, c.spp, c.bits, c.little), Status::Ok);
        EXPECT_EQ(diff, row);
    }
    Bytes row(6, 1);
    EXPECT_EQ(ApplyHorizontalPredictor(row, 1, 4), Status::Unsupported);
    EXPECT_EQ(UndoHorizontalPredictor(row, 0, 8), Status::Unsupported);
}

TEST(Predictor, SixteenBitBorrowsAcrossBytes) {
    // Samples 0x0100 then 0x00FF: the difference 0xFFFF wraps modulo 2^16.
    Bytes row = {0x00, 0x01, 0xFF, 0x00};
    ApplyHorizontalPredictor(row, 1, 16, true);
    EXPECT_EQ(row, (Bytes{0x00, 0x01, 0xFF, 0xFF}));
    // Adding back gives 0x0100 + 0xFFFF = 0x100FF, of which the low 16 bits are the original
    // 0x00FF.
    UndoHorizontalPredictor(row, 1, 16, true);
    EXPECT_EQ(row, (Bytes{0x00, 0x01, 0xFF, 0x00}));
}

}  // namespace
}  // namespace pagimo::formats
