/*
 * Checks the TIFF writer from three sides: the bytes it leaves are taken apart with le, readIfd
 * and values; libtiff and command-line tools decode the saved file independently; and the
 * project's own reader reads it back. A typical test builds a page with makeBitmap, writes it to
 * memory through writePage, inspects the tags and compares the decoded pixels with the same bitmap
 * converted to 24-bit colour. libtiff's messages gather in one global string that the fixture
 * clears before a test. Later tests cover short streams, insertion into existing chains, metadata
 * and the document writer, whose output must equal that of repeated insertion.
 */
#include "formats/tiff_writer.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <array>
#include <cstdarg>
#include <cstdio>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "formats/pixel_convert.h"
#include "formats/tiff_reader.h"
#include "formats/tiff_tags.h"
#include "tests/support/temp_folder.h"
#include "tests/support/tool_oracle.h"

namespace pagimo::formats {
namespace {

using Bytes = std::vector<std::uint8_t>;
using F = TIEPixelFormat;
namespace tag = tiff::tag;

// ---- Reading back what was written, byte by byte -------------------------------------

std::uint32_t le(const Bytes& b, std::size_t at, int n) {
    std::uint32_t v = 0;
    // Starts from the highest byte, so 2A 01 read with n = 2 gives 0x012A. The checked at() throws
    // past the end, which fails the test instead of reading foreign memory.
    for (int i = n - 1; i >= 0; --i) v = v << 8 | b.at(at + static_cast<std::size_t>(i));
    return v;
}

// Keeps where the value field lies rather than what it holds, since type and count decide whether
// those 4 bytes are the value or an offset, and expectLayout also checks their filler.
struct Entry {
    std::uint16_t type = 0;
    std::uint32_t count = 0;
    std::size_t fieldAt = 0;  // position of the 4-byte value field in the file
};

// `order` keeps the tags as they stand in the file, repeats included; the map serves lookups by
// tag and would hide a wrong order.
struct Ifd {
    std::uint32_t offset = 0;
    std::vector<std::uint16_t> order;
    std::map<std::uint16_t, Entry> entries;
    std::uint32_t next = 0;
};

// Follows the TIFF directory layout: a 2-byte count, then 12 bytes per entry (tag, type, count,
// value field at + 8), then the 4-byte offset of the next directory.
Ifd readIfd(const Bytes& b, std::uint32_t offset) {
    Ifd ifd;
    ifd.offset = offset;
    const std::uint32_t n = le(b, offset, 2);
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::size_t at = offset + 2 + 12 * std::size_t{i};
        const auto t = static_cast<std::uint16_t>(le(b, at, 2));
        ifd.order.push_back(t);
        ifd.entries[t] = {static_cast<std::uint16_t>(le(b, at + 2, 2)), le(b, at + 4, 4), at + 8};
    }
    ifd.next = le(b, offset + 2 + 12 * std::size_t{n}, 4);
    return ifd;
}

std::vector<Ifd> readChain(const Bytes& b) {
    std::vector<Ifd> chain;
    // Begins at the header's first-directory offset and ends at a zero link. The limit of 100
    // keeps a chain that loops from running on without end.
    for (std::uint32_t off = le(b, 4, 4); off != 0 && chain.size() < 100; off = chain.back().next) {
        chain.push_back(readIfd(b, off));
    }
    return chain;
}

// Values of a BYTE, SHORT or LONG entry, inline or out of line.
std::vector<std::uint32_t> values(const Bytes& b, const Ifd& ifd, std::uint16_t t) {
    // Throws when the tag is absent, so a missing entry fails the test that asks for it.
    const Entry& e = ifd.entries.at(t);
    const std::uint32_t size = tiff::fieldTypeSize(e.type);
    // Up to 4 bytes sit in the entry itself: two SHORTs are read in place, while three take 6
    // bytes and the field then holds their offset.
    const std::size_t at = size * e.count <= 4 ? e.fieldAt : le(b, e.fieldAt, 4);
    std::vector<std::uint32_t> v;
    // For an 8-byte type such as RATIONAL, le shifts the upper four bytes out of its 32-bit
    // result, so what remains is the numerator.
    for (std::uint32_t i = 0; i < e.count; ++i) v.push_back(le(b, at + size * i, static_cast<int>(size)));
    return v;
}

std::uint32_t value(const Bytes& b, const Ifd& ifd, std::uint16_t t) { return values(b, ifd, t).at(0); }

// ---- Pages ------------------------------------------------------------------------------

TIEBitmap makeBitmap(F format, int w, int h) {
    TIEBitmap b;
    EXPECT_TRUE(b.Allocate(w, h, format));
    for (int y = 0; y < h; ++y) {
        std::uint8_t* row = b.Row(y);
        const std::size_t n = b.RowLength();
        for (std::size_t i = 0; i < n; ++i) {
            // Fills raw row bytes whatever the pixel format. With y = 1 and i = 5 the value is (35
            // + 13) ^ 1 = 49; the y term makes neighbouring rows differ, and the pattern returns
            // after 256 rows.
            row[i] = static_cast<std::uint8_t>((i * 7 + static_cast<std::size_t>(y) * 13) ^ (i / 5));
        }
    }
    // The palette is filled for every format, so palette pages need no setup of their own. 255 - k
    // alone makes the 256 entries distinct, even where k * 3 and k * 5 wrap.
    for (int k = 0; k < 256; ++k) {
        b.Palette()[static_cast<std::size_t>(k)] = {static_cast<std::uint8_t>(k * 3),
                                                    static_cast<std::uint8_t>(255 - k),
                                                    static_cast<std::uint8_t>(k * 5)};
    }
    return b;
}

// A colour page of at most `colours` colours in blocks.
TIEBitmap fewColours(int colours) {
    TIEBitmap b;
    EXPECT_TRUE(b.Allocate(50, 31, F::ie24RGB));
    for (int y = 0; y < b.Height(); ++y) {
        for (int x = 0; x < b.Width(); ++x) {
            // Blocks are 7 x 5 pixels. On 50 x 31 the sum reaches at most 7 + 6 = 13, so asking
            // for 14 or more colours gives 14, which still fits a 4-bit palette.
            const int c = (x / 7 + y / 5) % colours;
            std::uint8_t* p = b.Row(y) + 3 * x;
            // Bytes run blue, green, red. Colour 0 is (0, 200, 0) and colour 1 is (37, 189, 91);
            // the two-colour case below tells them apart by the green value.
            p[0] = static_cast<std::uint8_t>(c * 37);
            p[1] = static_cast<std::uint8_t>(200 - c * 11);
            p[2] = static_cast<std::uint8_t>(c * 91);
        }
    }
    return b;
}

// A smooth colour page, which JPEG keeps close.
TIEBitmap gradient() {
    TIEBitmap b;
    EXPECT_TRUE(b.Allocate(64, 48, F::ie24RGB));
    for (int y = 0; y < b.Height(); ++y) {
        for (int x = 0; x < b.Width(); ++x) {
            std::uint8_t* p = b.Row(y) + 3 * x;
            // Blue stays constant while green reaches 47 * 5 = 235 and red 63 * 4 = 252. Neither
            // wraps, so there is no sharp edge that a lossy coding would blur.
            p[0] = 128;
            p[1] = static_cast<std::uint8_t>(y * 5);
            p[2] = static_cast<std::uint8_t>(x * 4);
        }
    }
    return b;
}

TIEBitmap withAlpha() {
    TIEBitmap b = makeBitmap(F::ie32RGB, 33, 17);
    // Sets the fourth byte of the first pixel in each row; the other pixels keep the pattern's
    // value there, so the alpha channel varies over the page.
    for (int y = 0; y < b.Height(); ++y) b.Row(y)[3] = 255;
    return b;
}

// Writes a new one-page file in memory and hands over its bytes. `params` is passed on by
// reference, so a caller can look at it after the write, as NewFileLayout does.
Bytes writePage(const TIEBitmap& bitmap, TIOParamsVals& params, bool* abort = nullptr) {
    MemoryStream s;
    // Gives the progress record a flag to point to when the caller has no interest in it.
    bool local = false;
    ProgressRecord progress;
    progress.abort = abort ? abort : &local;
    EXPECT_EQ(WriteTiffPage(s, false, bitmap, params, progress), 1);
    return s.take();
}

// These are requests in the parameters' own numbering, not TIFF tag values: code 0 is written as
// Compression 1, code 8 as 32773 and code 9 as 32946. The page's format may also override them, as
// the table of cases shows.
TIOParamsVals paramsFor(int bits, int samples, int code) {
    TIOParamsVals p;
    p.BitsPerSample = bits;
    p.SamplesPerPixel = samples;
    p.TIFFCompression = static_cast<std::uint8_t>(code);
    return p;
}

// ---- libtiff as the independent reader ---------------------------------------------------

std::string g_libtiffMessages;

// libtiff's handlers of this type carry no user pointer, which is why the text goes to a global. A
// message longer than the buffer is cut at 511 characters, and a null module counts as empty.
void collect(const char* module, const char* fmt, va_list ap) {
    char text[512];
    std::vsnprintf(text, sizeof text, fmt, ap);
    g_libtiffMessages += std::string(module ? module : "") + ": " + text + "\n";
}

// libtiff's messages without the "unknown field" warnings for tags it reads only with
// another compression (T4Options on Group 4 pages, T6Options on Group 3 pages) or not at
// all (imaging annotations).
std::string withoutForeignTagWarnings(const std::string& text) {
    std::string kept;
    std::size_t start = 0;
    while (start < text.size()) {
        // The last line may lack its newline: find then returns npos, the minimum turns that into
        // the text's length, and the loop ends after this line.
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string line = text.substr(start, end - start);
        // The space after the number is part of the match, so that 292 does not also match a
        // longer tag number beginning with the same digits.
        const bool foreign = line.find("Unknown field with tag 292 ") != std::string::npos ||
                             line.find("Unknown field with tag 293 ") != std::string::npos ||
                             line.find("Unknown field with tag 32932 ") != std::string::npos;
        if (!foreign) kept += line + "\n";
        start = end + 1;
    }
    return kept;
}

// tiffinfo -D output on stderr (empty when the file is clean), foreign tags aside.
std::string tiffinfoErrors(const std::string& path) {
    // The order of the redirections matters: stderr is joined to the pipe first and only then is
    // stdout discarded. The other way round both would vanish and no error could be seen.
    const std::string cmd = "tiffinfo -D '" + path + "' 2>&1 >/dev/null";
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[256];
        while (std::fgets(buf, sizeof buf, p)) out += buf;
        pclose(p);
    }
    return withoutForeignTagWarnings(out);
}

// Every page's RGBA pixels as libtiff decodes them, top row first.
std::vector<std::vector<std::uint32_t>> libtiffPages(const std::string& path,
                                                     std::vector<std::pair<int, int>>* sizes = nullptr) {
    std::vector<std::vector<std::uint32_t>> pages;
    TIFF* t = TIFFOpen(path.c_str(), "r");
    if (!t) return pages;
    // TIFFOpen has already loaded the first directory, so the body runs before TIFFReadDirectory
    // is asked for the next one.
    do {
        std::uint32_t w = 0, h = 0;
        TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &w);
        TIFFGetField(t, TIFFTAG_IMAGELENGTH, &h);
        std::vector<std::uint32_t> px(std::size_t{w} * h);
        // An undecodable page stays in the list as an empty vector. Page indexes and `sizes`
        // therefore keep matching the file, and the callers' size checks catch the failure.
        if (!TIFFReadRGBAImageOriented(t, w, h, px.data(), ORIENTATION_TOPLEFT, 0)) px.clear();
        pages.push_back(std::move(px));
        if (sizes) sizes->push_back({static_cast<int>(w), static_cast<int>(h)});
    } while (TIFFReadDirectory(t));
    TIFFClose(t);
    return pages;
}

class TiffWriterTest : public ::testing::Test {
protected:
    // Both handlers are process-wide, so they are installed again for each test, and the text is
    // cleared to keep messages of an earlier test out of this one.
    void SetUp() override {
        g_libtiffMessages.clear();
        TIFFSetWarningHandler(collect);
        TIFFSetErrorHandler(collect);
    }
    // Saving under the same name replaces the previous file; loops over cases rely on that and
    // finish with one file before writing the next.
    std::string save(const Bytes& bytes, const std::string& name = "page.tif") {
        const std::string path = m_dir.file(name);
        oracle::writeBytes(path, bytes);
        return path;
    }
    pagimo::test::TempFolder m_dir;
};

// Largest difference of any channel between libtiff's pixels and the expected RGB.
int maxDifference(const std::vector<std::uint32_t>& rgba, const TIEBitmap& expected) {
    int worst = 0;
    for (int y = 0; y < expected.Height(); ++y) {
        for (int x = 0; x < expected.Width(); ++x) {
            const std::uint32_t p =
                rgba[static_cast<std::size_t>(y) * static_cast<std::size_t>(expected.Width()) +
                     static_cast<std::size_t>(x)];
            const std::uint8_t* e = expected.Row(y) + 3 * x;
            // The bitmap stores blue, green, red, hence e[2] against red. `expected` must be
            // 24-bit and `rgba` must hold width x height pixels, which callers assert first. Alpha
            // is not compared.
            worst = std::max({worst, std::abs(int(TIFFGetR(p)) - e[2]), std::abs(int(TIFFGetG(p)) - e[1]),
                              std::abs(int(TIFFGetB(p)) - e[0])});
        }
    }
    return worst;
}

// One row of the big table: the first members say what is asked of the writer, the next ones what
// the file must contain, and the last ones how the decoded pixels are judged.
struct FormatCase {
    const char* name;
    std::function<TIEBitmap()> make;
    // Arguments for paramsFor. They may differ from what is written: 8 bits, 3 samples and code 4
    // on a colour page lead to Compression 1.
    int bits, samples, code;
    std::uint16_t compression;  // written Compression
    std::uint16_t photometric;  // written PhotometricInterpretation
    std::uint32_t spp;          // written SamplesPerPixel
    int tolerance;              // largest channel difference from the expected RGB
    // Runs after paramsFor, so it can override those values; empty means no change.
    std::function<void(TIOParamsVals&)> tweak = {};
    // Builds the reference page from the source bitmap; empty means a plain conversion to 24-bit
    // colour.
    std::function<TIEBitmap(const TIEBitmap&)> expected = {};
    // libtiff's RGBA reading of CIE L*a*b* assumes another white point: such pages are
    // compared with ImageMagick's decoding instead, whose conversion differs from the
    // bitmap layer's by up to about 30 on saturated colours (a wrong sign or scale of a*
    // or b* shows as 100 and more).
    bool viaImageMagick = false;
};

TIEBitmap greyTopBits(const TIEBitmap& b) {
    TIEBitmap e = ConvertedCopy(b, F::ie24RGB);
    // Models a sample cut to 4 bits and widened again on reading: 0xAB keeps 10, which comes back
    // as 10 * 17 = 170, and 255 stays 255.
    for (auto& v : e.Pixels()) v = static_cast<std::uint8_t>((v >> 4) * 17);
    return e;
}

// Each case is checked in layers: tags through the local parser, then tiffinfo and libtiff for
// complaints, and the pixels last. A failing ASSERT leaves the whole test, so the cases after it
// do not run.
TEST_F(TiffWriterTest, EveryFormatAndCompressionReadsBackThroughLibtiff) {
    // 203 pixels fill 25 bytes and 3 bits, so bilevel rows end in padding bits that must not turn
    // up as pixels.
    auto bilevel = [] { return makeBitmap(F::ie1g, 203, 77); };
    auto rgb = [] { return makeBitmap(F::ie24RGB, 97, 61); };
    auto grey = [] { return makeBitmap(F::ie8g, 97, 61); };
    // Columns after the bitmap are bits, samples, code, then the expected Compression,
    // PhotometricInterpretation, SamplesPerPixel and tolerance. "bilevel group 4" asks for 1, 1, 4
    // and must be written as 4, 0, 1 with no difference. Lossless 8-bit cases have tolerance 0;
    // JPEG gets 12.
    const FormatCase cases[] = {
        {"bilevel none", bilevel, 1, 1, 0, 1, 1, 1, 0},
        {"bilevel modified Huffman", bilevel, 1, 1, 1, 2, 0, 1, 0},
        {"bilevel group 3 1-D", bilevel, 1, 1, 2, 3, 0, 1, 0},
        {"bilevel group 3 2-D", bilevel, 1, 1, 3, 3, 0, 1, 0},
        {"bilevel group 4", bilevel, 1, 1, 4, 4, 0, 1, 0},
        {"bilevel group 4 fill order 2", bilevel, 1, 1, 4, 4, 0, 1, 0,
         [](TIOParamsVals& p) { p.TIFFFillOrder = 2; }},
        {"bilevel lzw", bilevel, 1, 1, 5, 5, 1, 1, 0},
        {"bilevel packbits", bilevel, 1, 1, 8, 32773, 1, 1, 0},
        {"bilevel deflate", bilevel, 1, 1, 9, 32946, 1, 1, 0},
        {"bilevel page with colour parameters", bilevel, 8, 3, 5, 5, 2, 3, 0},
        {"rgb none", rgb, 8, 3, 0, 1, 2, 3, 0},
        {"rgb lzw", rgb, 8, 3, 5, 5, 2, 3, 0},
        {"rgb packbits", rgb, 8, 3, 8, 32773, 2, 3, 0},
        {"rgb deflate fastest", rgb, 8, 3, 9, 32946, 2, 3, 0,
         [](TIOParamsVals& p) { p.TIFFZIPCompression = 0; }},
        {"rgb deflate maximum", rgb, 8, 3, 10, 32946, 2, 3, 0,
         [](TIOParamsVals& p) { p.TIFFZIPCompression = 2; }},
        {"rgb with a fax code", rgb, 8, 3, 4, 1, 2, 3, 0},
        {"rgb jpeg ycbcr", gradient, 8, 3, 7, 7, 6, 3, 12},
        {"rgb jpeg rgb", gradient, 8, 3, 7, 7, 2, 3, 12, [](TIOParamsVals& p) { p.TIFFJPEGColorSpace = 0; }},
        {"grey jpeg", gradient, 8, 3, 7, 7, 1, 1, 12, [](TIOParamsVals& p) { p.TIFFJPEGColorSpace = 1; },
         [](const TIEBitmap& b) { return ConvertedCopy(ConvertedCopy(b, F::ie8g), F::ie24RGB); }},
        {"grey lzw", grey, 8, 1, 5, 5, 1, 1, 0},
        {"grey packbits", grey, 8, 1, 8, 32773, 1, 1, 0},
        {"grey 4 bits", grey, 4, 1, 0, 1, 1, 1, 0, {}, greyTopBits},
        {"grey with colour parameters", grey, 8, 3, 5, 5, 2, 3, 0},
        {"palette page", [] { return makeBitmap(F::ie8p, 45, 20); }, 8, 1, 8, 32773, 3, 1, 0},
        {"rgb as palette", [] { return fewColours(200); }, 8, 1, 5, 5, 3, 1, 0},
        {"rgb as 4-bit palette", [] { return fewColours(16); }, 4, 1, 0, 1, 3, 1, 0},
        {"grey rgb as grey", [] { return ConvertedCopy(makeBitmap(F::ie8g, 40, 9), F::ie24RGB); }, 8, 1, 9,
         32946, 1, 1, 0},
        {"grey 16 bits", [] { return makeBitmap(F::ie16g, 30, 20); }, 16, 1, 5, 5, 1, 1, 1},
        {"rgb 48 bits", [] { return makeBitmap(F::ieRGB48, 30, 20); }, 16, 3, 8, 32773, 2, 3, 1},
        {"cmyk", [] { return makeBitmap(F::ieCMYK, 30, 20); }, 8, 4, 5, 5, 5, 4, 1},
        {"rgb as cmyk", gradient, 8, 3, 8, 32773, 5, 4, 2,
         [](TIOParamsVals& p) { p.PhotometricInterpretation = 5; }},
        {"lab",
         [] { return ConvertedCopy(gradient(), F::ieCIELab); },
         8,
         3,
         5,
         5,
         8,
         3,
         40,
         [](TIOParamsVals& p) { p.PhotometricInterpretation = 7; },
         {},
         true},
        {"rgb as lab",
         gradient,
         8,
         3,
         0,
         1,
         8,
         3,
         40,
         [](TIOParamsVals& p) { p.PhotometricInterpretation = 7; },
         {},
         true},
        {"rgb with alpha",
         withAlpha,
         8,
         3,
         0,
         1,
         2,
         4,
         0,
         {},
         [](const TIEBitmap& b) { return ConvertedCopy(b, F::ie24RGB); }},
        {"two colours as bilevel",
         [] { return fewColours(2); },
         1,
         1,
         4,
         4,
         0,
         1,
         0,
         {},
         [](const TIEBitmap& b) {
             TIEBitmap e = b;
             for (int y = 0; y < e.Height(); ++y) {
                 for (int x = 0; x < e.Width(); ++x) {
                     std::uint8_t* p = e.Row(y) + 3 * x;
                     // One channel is enough here, because the page holds just two colours and
                     // their greens are 200 and 189.
                     const std::uint8_t v = p[1] == 200 ? 0 : 255;  // colour 0 is the darker
                     p[0] = p[1] = p[2] = v;
                 }
             }
             return e;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp clears the text once per test; without this, a message from one case would also
        // fail those after it.
        g_libtiffMessages.clear();
        const TIEBitmap bitmap = c.make();
        TIOParamsVals params = paramsFor(c.bits, c.samples, c.code);
        // An empty std::function throws when called, so the cases without a tweak have to be
        // skipped.
        if (c.tweak) c.tweak(params);
        const Bytes file = writePage(bitmap, params);
        const Ifd ifd = readIfd(file, le(file, 4, 4));
        EXPECT_EQ(value(file, ifd, tag::Compression), c.compression);
        EXPECT_EQ(value(file, ifd, tag::PhotometricInterpretation), c.photometric);
        EXPECT_EQ(value(file, ifd, tag::SamplesPerPixel), c.spp);
        // BitsPerSample carries one value per sample, so its length must agree with the sample
        // count written.
        EXPECT_EQ(values(file, ifd, tag::BitsPerSample).size(), c.spp);

        const std::string path = save(file);
        EXPECT_EQ(tiffinfoErrors(path), "");
        const auto pages = libtiffPages(path);
        // Filled while libtiffPages decoded the file just above; tiffinfo runs as a separate
        // process and its messages come back through the pipe instead.
        EXPECT_EQ(withoutForeignTagWarnings(g_libtiffMessages), "");
        ASSERT_EQ(pages.size(), 1u);
        // Guards the comparison below, which indexes the vector without checks, and fails here if
        // libtiff could not decode the page.
        ASSERT_EQ(pages[0].size(), static_cast<std::size_t>(bitmap.Width() * bitmap.Height()));
        const TIEBitmap expected = c.expected ? c.expected(bitmap) : ConvertedCopy(bitmap, F::ie24RGB);
        if (c.viaImageMagick) {
            const std::string ppm = m_dir.file("page.ppm");
            // Forces sRGB and 8 bits so that the PPM can be compared channel by channel with the
            // 24-bit reference. The quotes keep a path with spaces in one piece.
            ASSERT_TRUE(oracle::run(std::string(oracle::kConvert) + " '" + path +
                                    "' -colorspace sRGB -depth 8 '" + ppm + "'"));
            const auto reference = oracle::readNetpbm(ppm);
            ASSERT_TRUE(reference.has_value());
            EXPECT_LE(oracle::maxDifference(expected, *reference), c.tolerance);
        } else {
            EXPECT_LE(maxDifference(pages[0], expected), c.tolerance);
        }
    }
}


// Every out-of-line value and the directory start at even offsets; entries ascend;
// values that fit stay inside their entry, left-aligned with zero filler.
void expectLayout(const Bytes& file, const Ifd& ifd) {
    EXPECT_EQ(ifd.offset % 2, 0u);
    // Strictly ascending, so a tag written twice fails as well.
    for (std::size_t i = 1; i < ifd.order.size(); ++i) EXPECT_LT(ifd.order[i - 1], ifd.order[i]);
    for (const auto& [t, e] : ifd.entries) {
        SCOPED_TRACE(t);
        // Computed in 64 bits, since a wrong count read from the file could overflow a 32-bit
        // product and pass as a small value.
        const std::uint64_t size = std::uint64_t{tiff::fieldTypeSize(e.type)} * e.count;
        if (size > 4) {
            const std::uint32_t at = le(file, e.fieldAt, 4);
            // The array of strip offsets is exempt from the even-offset check, but like the others
            // it has to lie in front of the directory.
            if (t != tag::StripOffsets) {
                EXPECT_EQ(at % 2, 0u);
            }
            EXPECT_LT(at, ifd.offset);
        } else {
            for (std::uint64_t k = size; k < 4; ++k) EXPECT_EQ(file[e.fieldAt + k], 0);
        }
    }
}

TEST_F(TiffWriterTest, NewFileLayout) {
    TIOParamsVals params;
    params.TIFFCompression = 5;
    params.TIFFPageName = "abcd";
    params.TIFFDocumentName = "abcde";
    params.TIFFImageDescription = "A";
    const Bytes file = writePage(makeBitmap(F::ie24RGB, 31, 7), params);
    ASSERT_GE(file.size(), 8u);
    EXPECT_EQ(file[0], 'I');
    EXPECT_EQ(file[1], 'I');
    EXPECT_EQ(le(file, 2, 2), 42u);
    const auto chain = readChain(file);
    ASSERT_EQ(chain.size(), 1u);
    const Ifd& ifd = chain[0];
    EXPECT_EQ(ifd.next, 0u);
    // The directory is the last thing in a new file: 2 bytes of count, 12 per entry and 4 for the
    // next offset end exactly at the file's size.
    EXPECT_EQ(ifd.offset + 2 + 12 * ifd.order.size() + 4, file.size());
    expectLayout(file, ifd);

    EXPECT_EQ(values(file, ifd, tag::BitsPerSample), (std::vector<std::uint32_t>{8, 8, 8}));
    EXPECT_EQ(value(file, ifd, tag::Compression), 5u);
    // Colour LZW gets horizontal differencing without a request; grey pages need TIFFGreyPredictor
    // for it, as a later test shows.
    EXPECT_EQ(value(file, ifd, tag::Predictor), 2u);
    EXPECT_EQ(value(file, ifd, tag::SamplesPerPixel), 3u);
    EXPECT_EQ(value(file, ifd, tag::PhotometricInterpretation), 2u);
    // The caller's code must survive the write unchanged.
    EXPECT_EQ(params.TIFFCompression, 5);

    struct Text {
        std::uint16_t tag;
        std::uint32_t count;
        bool inlined;
    };
    // Four characters fill the value field, so "abcd" is stored inline without a terminating zero
    // and counts 4. "abcde" goes out of line with its zero and counts 6, while "A" counts 1.
    for (const Text t : {Text{tag::PageName, 4, true}, Text{tag::DocumentName, 6, false},
                         Text{tag::ImageDescription, 1, true}}) {
        SCOPED_TRACE(t.tag);
        const Entry& e = ifd.entries.at(t.tag);
        EXPECT_EQ(e.type, 2);
        EXPECT_EQ(e.count, t.count);
        const std::size_t at = t.inlined ? e.fieldAt : le(file, e.fieldAt, 4);
        if (!t.inlined) {
            // Byte 5 follows the five letters of "abcde" and is the terminator included in the
            // count.
            EXPECT_EQ(file[at + 5], 0);
        }
    }
    EXPECT_EQ(
        std::string(file.begin() + static_cast<std::ptrdiff_t>(ifd.entries.at(tag::PageName).fieldAt),
                    file.begin() + static_cast<std::ptrdiff_t>(ifd.entries.at(tag::PageName).fieldAt + 4)),
        "abcd");
    // Page numbering is left out unless the caller sets it; the fax test below sets both fields to
    // 0 and finds the tag.
    EXPECT_FALSE(ifd.entries.contains(tag::PageNumber));
    EXPECT_EQ(value(file, ifd, tag::ResolutionUnit), 2u);
}

TEST_F(TiffWriterTest, FaxPageTagsAndTheCallersBitmapIsUntouched) {
    const TIEBitmap bitmap = makeBitmap(F::ie1g, 120, 40);
    // The copy is taken before writing, so that a writer that inverted or reordered bits in the
    // caller's bitmap would be noticed.
    const TIEBitmap before = bitmap;
    TIOParamsVals params = paramsFor(1, 1, 4);
    params.TIFFPageNumber = 0;
    params.TIFFPageCount = 0;
    const Bytes file = writePage(bitmap, params);
    EXPECT_EQ(bitmap, before);
    const Ifd ifd = readIfd(file, le(file, 4, 4));
    expectLayout(file, ifd);
    const std::pair<std::uint16_t, std::uint32_t> expected[] = {
        {tag::Compression, 4},  {tag::PhotometricInterpretation, 0},
        {tag::FillOrder, 1},    {tag::PlanarConfiguration, 1},
        {tag::T4Options, 0},    {tag::T6Options, 0},
        {tag::CleanFaxData, 0}, {tag::ResolutionUnit, 2},
        {tag::BitsPerSample, 1}};
    for (const auto& [t, v] : expected) {
        SCOPED_TRACE(t);
        EXPECT_EQ(value(file, ifd, t), v);
    }
    EXPECT_FALSE(ifd.entries.contains(tag::Predictor));
    EXPECT_EQ(values(file, ifd, tag::PageNumber), (std::vector<std::uint32_t>{0, 0}));
    // XResolution is a RATIONAL; value returns its numerator, so this expects 300 there and says
    // nothing about the denominator.
    EXPECT_EQ(value(file, ifd, tag::XResolution), 300u);
}

TEST_F(TiffWriterTest, StripLayoutOfAnA4Page) {
    struct Case {
        const char* name;
        F format;
        int bits, samples;
        std::uint32_t strips, rowsPerStrip, lastRows;
    };
    // 3508 rows make two bilevel strips of 1754. In colour, 49 strips of 71 rows cover 3479 and
    // the fiftieth holds the remaining 29.
    const Case cases[] = {{"bilevel", F::ie1g, 1, 1, 2, 1754, 1754}, {"colour", F::ie24RGB, 8, 3, 50, 71, 29}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TIEBitmap bitmap;
        ASSERT_TRUE(bitmap.Allocate(2480, 3508, c.format));
        TIOParamsVals params = paramsFor(c.bits, c.samples, 0);
        const Bytes file = writePage(bitmap, params);
        const Ifd ifd = readIfd(file, le(file, 4, 4));
        const auto offsets = values(file, ifd, tag::StripOffsets);
        const auto counts = values(file, ifd, tag::StripByteCounts);
        EXPECT_EQ(offsets.size(), c.strips);
        EXPECT_EQ(value(file, ifd, tag::RowsPerStrip), c.rowsPerStrip);
        // 2480 pixels take 2480 / 8 = 310 bytes in bilevel and 2480 * 3 = 7440 in colour. Code 0
        // stores rows uncompressed, so the byte counts follow directly from the row counts.
        const std::uint32_t rowBytes = c.format == F::ie1g ? 310 : 7440;
        EXPECT_EQ(counts.back(), c.lastRows * rowBytes);
        // Strips must follow one another without gaps, which also proves that they were stored in
        // page order.
        for (std::size_t i = 1; i < offsets.size(); ++i) EXPECT_EQ(offsets[i], offsets[i - 1] + counts[i - 1]);
    }
}

// Pages of many strips, whose strips are coded at once: libtiff reads every strip back in
// its place, for each coding that is coded a strip at a time.
TEST_F(TiffWriterTest, PagesOfManyStripsReadBackInOrder) {
    struct Case {
        const char* name;
        F format;
        int bits, samples, code;
    };
    const Case cases[] = {{"rgb lzw", F::ie24RGB, 8, 3, 5},          {"rgb packbits", F::ie24RGB, 8, 3, 8},
                          {"rgb none", F::ie24RGB, 8, 3, 0},         {"bilevel group 4", F::ie1g, 1, 1, 4},
                          {"bilevel group 3 2-D", F::ie1g, 1, 1, 3}, {"bilevel lzw", F::ie1g, 1, 1, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Rows that differ from strip to strip, so that a strip out of place shows.
        const TIEBitmap bitmap = makeBitmap(c.format, c.format == F::ie1g ? 9000 : 1500, 1200);
        TIOParamsVals params = paramsFor(c.bits, c.samples, c.code);
        const Bytes file = writePage(bitmap, params);
        const Ifd ifd = readIfd(file, le(file, 4, 4));
        // With a single strip the order could not go wrong and the case would prove nothing; this
        // fails if a change in strip planning makes the page too small.
        EXPECT_GE(values(file, ifd, tag::StripOffsets).size(), 2u);
        const std::string path = save(file);
        EXPECT_EQ(tiffinfoErrors(path), "");
        const auto pages = libtiffPages(path);
        ASSERT_EQ(pages.size(), 1u);
        ASSERT_EQ(pages[0].size(), static_cast<std::size_t>(bitmap.Width() * bitmap.Height()));
        // These codings are lossless, so even a difference of 1 is an error.
        EXPECT_EQ(maxDifference(pages[0], ConvertedCopy(bitmap, F::ie24RGB)), 0);
    }
}

// A stream that accepts only so many bytes.
class ShortStream final : public Stream {
public:
    // The limit is a file position, not a total of bytes written: seeking back below it makes room
    // again, so a writer can still patch earlier bytes.
    explicit ShortStream(std::size_t limit) : m_limit(limit) {}
    std::size_t read(std::span<std::uint8_t> out) override {
        // Counted so that a test can show that a writer never read its output back.
        ++m_reads;
        return m_inner.read(out);
    }
    std::size_t write(std::span<const std::uint8_t> data) override {
        // The comparison keeps the unsigned subtraction from wrapping once the position is past
        // the limit. With limit 1000 and position 990, a write of 50 bytes stores 10 and reports
        // 10.
        const std::size_t room = m_limit > m_inner.position() ? m_limit - m_inner.position() : 0;
        return m_inner.write(data.first(std::min(room, data.size())));
    }
    bool seek(std::uint64_t p) override { return m_inner.seek(p); }
    std::uint64_t position() const override { return m_inner.position(); }
    std::uint64_t size() const override { return m_inner.size(); }
    const Bytes& bytes() const { return m_inner.bytes(); }
    std::size_t reads() const { return m_reads; }

private:
    MemoryStream m_inner;
    std::size_t m_limit;
    std::size_t m_reads = 0;
};

TEST_F(TiffWriterTest, ShortWriteSetsTheAbortFlagAndLeavesNoDirectory) {
    const TIEBitmap bitmap = makeBitmap(F::ie24RGB, 200, 200);
    // The first limit ends inside the 8-byte header and the second early on. The third lies just
    // below the 200 * 600 = 120000 bytes that the uncompressed pixels take.
    for (std::size_t limit : {std::size_t{4}, std::size_t{1000}, std::size_t{119000}}) {
        SCOPED_TRACE(limit);
        ShortStream s(limit);
        bool abort = false;
        ProgressRecord progress;
        progress.abort = &abort;
        TIOParamsVals params;
        // The return value is still 1 after a short write, so the abort flag is what tells the
        // caller that the file is incomplete.
        EXPECT_EQ(WriteTiffPage(s, false, bitmap, params, progress), 1);
        EXPECT_TRUE(abort);
        const Bytes& b = s.bytes();
        // The header was never completed.
        EXPECT_TRUE(b.size() < 4 || b[0] != 'I');
    }
}

TEST_F(TiffWriterTest, ProgressCountsRows) {
    std::vector<int> seen;
    bool abort = false;
    ProgressRecord progress{[&](int p) { seen.push_back(p); }, &abort};
    MemoryStream s;
    TIOParamsVals params;
    WriteTiffPage(s, false, makeBitmap(F::ie24RGB, 10, 3), params, progress);
    // Percentages are reported from the rows already done: 0 / 3, 1 / 3 and 2 / 3 give 0, 33 and
    // 66. The end of the page is not reported as 100.
    EXPECT_EQ(seen, (std::vector<int>{0, 33, 66}));
}

// ---- Insert mode -------------------------------------------------------------------------

int insertPage(MemoryStream& s, int width, int index, bool* abort) {
    // The width serves as the page's identity in the chain tests, so callers give each inserted
    // page its own. The result is the writer's page count, or 0 when it refuses the file.
    TIOParamsVals params;
    params.TIFFCompression = 5;
    params.ImageIndex = index;
    ProgressRecord progress;
    progress.abort = abort;
    // The stream stands wherever the last write left it, so it is rewound before the writer looks
    // for the header.
    s.seek(0);
    // An empty stream gets a new file, one with content gets an insertion; the same helper
    // therefore both starts and extends a chain.
    return WriteTiffPage(s, s.size() > 0, makeBitmap(F::ie24RGB, width, 5), params, progress);
}

TEST_F(TiffWriterTest, InsertBuildsChainsInEveryPosition) {
    struct Case {
        const char* name;
        std::vector<int> indexes;  // ImageIndex of each insert after page width 10
        std::vector<int> widths;   // page widths in chain order afterwards
    };
    // The page written by step k has width 11 + k.
    const Case cases[] = {
        {"appended in order", {1, 2}, {10, 11, 12}},
        {"inserted at the front", {0, 0}, {12, 11, 10}},
        {"inserted in the middle", {1, 1}, {10, 12, 11}},
        {"index beyond the count appends", {7, 9}, {10, 11, 12}},
        {"negative index counts as 0", {-3}, {11, 10}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryStream s;
        bool abort = false;
        ASSERT_EQ(insertPage(s, 10, 0, &abort), 1);
        for (std::size_t k = 0; k < c.indexes.size(); ++k) {
            // Step k adds to a file that already has k + 1 pages. For the indexes {1, 1} the chain
            // grows from 10 to 10, 11 and then to 10, 12, 11.
            EXPECT_EQ(insertPage(s, 11 + static_cast<int>(k), c.indexes[k], &abort), static_cast<int>(k) + 2);
        }
        EXPECT_FALSE(abort);
        const Bytes& file = s.bytes();
        std::vector<int> widths;
        for (const Ifd& ifd : readChain(file)) {
            widths.push_back(static_cast<int>(value(file, ifd, tag::ImageWidth)));
            // Checked on every page, since relinking the chain must leave earlier directories in
            // order and properly aligned.
            expectLayout(file, ifd);
        }
        EXPECT_EQ(widths, c.widths);

        const std::string path = save(file);
        EXPECT_EQ(tiffinfoErrors(path), "");
        std::vector<std::pair<int, int>> sizes;
        const auto pages = libtiffPages(path, &sizes);
        ASSERT_EQ(pages.size(), c.widths.size());
        for (std::size_t i = 0; i < pages.size(); ++i) {
            EXPECT_EQ(sizes[i].first, c.widths[i]);
            // makeBitmap depends only on its arguments, so the width is enough to rebuild the page
            // and prove that the pixels moved with their directory.
            EXPECT_EQ(maxDifference(pages[i], makeBitmap(F::ie24RGB, c.widths[i], 5)), 0);
        }
    }
}

TEST_F(TiffWriterTest, InsertRefusesDamagedTargets) {
    MemoryStream good;
    bool abort = false;
    insertPage(good, 10, 0, &abort);
    const Bytes valid = good.bytes();
    const std::uint32_t first = le(valid, 4, 4);
    // Position of the next offset: behind the 2-byte count and the 12-byte entries of the only
    // directory.
    const std::size_t nextAt = first + 2 + 12 * le(valid, first, 2);

    // Returns a copy with a patched next offset, little-endian, and leaves `valid` untouched for
    // the other cases.
    auto withNext = [&](std::uint32_t next) {
        Bytes b = valid;
        for (int i = 0; i < 4; ++i)
            b[nextAt + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(next >> (8 * i));
        return b;
    };
    Bytes bigEndian = valid;
    // Only the byte-order mark changes, the rest stays little-endian. The mark alone has to be
    // enough for a refusal.
    bigEndian[0] = bigEndian[1] = 'M';
    struct Case {
        const char* name;
        Bytes file;
    };
    const Case cases[] = {
        {"big-endian file", bigEndian},
        {"not a TIFF", Bytes(64, 'x')},
        {"empty stream", {}},
        {"directory pointing to itself", withNext(first)},
        {"pointer past the end", withNext(static_cast<std::uint32_t>(valid.size() + 100))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryStream s(c.file);
        bool failed = false;
        ProgressRecord progress;
        progress.abort = &failed;
        TIOParamsVals params;
        // The file has one page, so index 5 takes the writer along the next offset and into the
        // damage.
        params.ImageIndex = 5;
        EXPECT_EQ(WriteTiffPage(s, true, makeBitmap(F::ie24RGB, 4, 4), params, progress), 0);
        EXPECT_TRUE(failed);
        // A refused target must be left exactly as it was, so the chain has to be checked before
        // the first byte is written.
        EXPECT_EQ(s.bytes(), c.file);
    }
}

TEST_F(TiffWriterTest, InsertRefusesALongerLoop) {
    // Three pages whose last directory points back to the first.
    MemoryStream s;
    bool abort = false;
    for (int k = 0; k < 3; ++k) insertPage(s, 10 + k, k, &abort);
    Bytes file = s.bytes();
    const auto chain = readChain(file);
    ASSERT_EQ(chain.size(), 3u);
    const std::size_t lastNext = chain[2].offset + 2 + 12 * chain[2].order.size();
    const std::uint32_t first = chain[0].offset;
    for (int i = 0; i < 4; ++i)
        file[lastNext + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(first >> (8 * i));
    MemoryStream looped(file);
    bool failed = false;
    // Index 99 lies beyond the three pages, so the writer cannot stop early at an insertion point
    // and has to notice the loop while looking for the end.
    EXPECT_EQ(insertPage(looped, 20, 99, &failed), 0);
    EXPECT_TRUE(failed);
}

TEST_F(TiffWriterTest, MetadataBlocksAreCopied) {
    TIOParamsVals params;
    params.Metadata.xmp = {'<', 'x', '/', '>', ' '};
    // Six bytes on purpose: the tag is written as LONG, so the block has to be filled up to 8
    // bytes, which gives the count of 2 checked below.
    params.Metadata.iptc = {0x1C, 2, 0, 0, 1, 'A'};
    params.Metadata.annotations = {1, 2, 3};
    // A minimal ICC header: size field and "acsp" signature.
    Bytes icc(132, 0);
    icc[3] = 132;
    icc[36] = 'a', icc[37] = 'c', icc[38] = 's', icc[39] = 'p';
    params.Metadata.icc = icc;
    const Bytes file = writePage(makeBitmap(F::ie24RGB, 8, 8), params);
    const Ifd ifd = readIfd(file, le(file, 4, 4));
    expectLayout(file, ifd);
    EXPECT_EQ(ifd.entries.at(tag::Xmp).count, 5u);
    EXPECT_EQ(ifd.entries.at(tag::Iptc).type, 4);
    EXPECT_EQ(ifd.entries.at(tag::Iptc).count, 2u);
    EXPECT_EQ(values(file, ifd, tag::ImagingAnnotations), (std::vector<std::uint32_t>{1, 2, 3}));
    EXPECT_EQ(ifd.entries.at(tag::IccProfile).count, 132u);

    // Cut to 40 bytes, the block is shorter than the 132 its size field claims and than the
    // 128-byte ICC header. The page is still written, without the tag.
    params.Metadata.icc.resize(40);  // not a usable profile
    const Bytes second = writePage(makeBitmap(F::ie24RGB, 8, 8), params);
    EXPECT_FALSE(readIfd(second, le(second, 4, 4)).entries.contains(tag::IccProfile));
    EXPECT_EQ(tiffinfoErrors(save(file)), "");
}

TEST_F(TiffWriterTest, ExifPagesGetSubDirectories) {
    // EXIF block: Make (main directory, out of line), ExposureTime (RATIONAL) and an
    // entry whose value lies outside the block (dropped).
    Bytes exif(2 + 3 * 12 + 4, 0);
    // Writes the i-th 12-byte entry in little-endian order. `v` is an offset from the start of the
    // EXIF block, not of the file. The type's high byte stays 0, as types are below 256.
    auto entry = [&](std::size_t i, std::uint16_t t, std::uint16_t type, std::uint32_t count, std::uint32_t v) {
        std::uint8_t* p = exif.data() + 2 + 12 * i;
        p[0] = static_cast<std::uint8_t>(t), p[1] = static_cast<std::uint8_t>(t >> 8);
        p[2] = static_cast<std::uint8_t>(type);
        for (int k = 0; k < 4; ++k) p[4 + k] = static_cast<std::uint8_t>(count >> (8 * k));
        for (int k = 0; k < 4; ++k) p[8 + k] = static_cast<std::uint8_t>(v >> (8 * k));
    };
    exif[0] = 3;
    // 2 + 36 + 4 = 42, where the values begin: Make takes bytes 42 to 47 and ExposureTime 48 to
    // 55. The values must be appended below in that same order.
    const auto data = static_cast<std::uint32_t>(exif.size());
    entry(0, tag::Make, 2, 6, data);
    entry(1, 33434, 5, 1, data + 6);
    // Offset 5000 is far outside the finished block of 56 bytes.
    entry(2, 37510, 7, 100, 5000);
    // The explicit length keeps the terminating zero, which the count of 6 includes; built from
    // the bare literal, the string would end after five letters.
    for (char ch : std::string("Acme!\0", 6)) exif.push_back(static_cast<std::uint8_t>(ch));
    // The rational 1 / 100, as two little-endian LONGs.
    for (int b : {1, 0, 0, 0, 100, 0, 0, 0}) exif.push_back(static_cast<std::uint8_t>(b));

    TIOParamsVals params;
    params.HasEXIF = true;
    params.Metadata.exif = exif;
    // A complete directory in 18 bytes: count 1, an entry with tag 1, type 2, count 2 and the
    // inline text "N", then a zero next offset.
    params.Metadata.gps = {1, 0, 1, 0, 2, 0, 2, 0, 0, 0, 'N', 0, 0, 0, 0, 0, 0, 0};
    params.TIFFImageDescription = "scanned";
    const Bytes file = writePage(makeBitmap(F::ie24RGB, 8, 8), params);
    const Ifd ifd = readIfd(file, le(file, 4, 4));
    expectLayout(file, ifd);
    EXPECT_TRUE(ifd.entries.contains(tag::Make));
    EXPECT_TRUE(ifd.entries.contains(tag::Orientation));
    EXPECT_EQ(value(file, ifd, tag::XResolution), 300u);
    const Ifd sub = readIfd(file, value(file, ifd, tag::ExifIfd));
    // Make has gone to the main directory and the entry with the bad offset is gone, which leaves
    // one.
    EXPECT_EQ(sub.order, (std::vector<std::uint16_t>{33434}));
    // Follows the entry's offset into the file and reads the denominator 4 bytes in. It matches
    // only if the writer turned the block's offset into a file offset.
    EXPECT_EQ(le(file, le(file, sub.entries.at(33434).fieldAt, 4) + 4, 4), 100u);
    const Ifd gps = readIfd(file, value(file, ifd, tag::GpsIfd));
    EXPECT_EQ(gps.order, (std::vector<std::uint16_t>{1}));
    EXPECT_EQ(tiffinfoErrors(save(file)), "");
}

TEST_F(TiffWriterTest, OldStyleJpegDescribesItsInterchangeStream) {
    TIOParamsVals params;
    params.TIFFCompression = 6;
    const Bytes file = writePage(gradient(), params);
    const Ifd ifd = readIfd(file, le(file, 4, 4));
    expectLayout(file, ifd);
    EXPECT_EQ(value(file, ifd, tag::Compression), 6u);
    EXPECT_EQ(value(file, ifd, tag::JPEGProc), 1u);
    EXPECT_EQ(values(file, ifd, tag::YCbCrSubSampling), (std::vector<std::uint32_t>{2, 2}));
    const std::uint32_t start = value(file, ifd, tag::JPEGInterchangeFormat);
    const std::uint32_t length = value(file, ifd, tag::JPEGInterchangeFormatLength);
    // FF D8 is the JPEG start-of-image marker, so the tag must point to a whole JPEG stream.
    EXPECT_EQ(file[start], 0xFF);
    EXPECT_EQ(file[start + 1], 0xD8);
    const std::uint32_t strip = value(file, ifd, tag::StripOffsets);
    // FF DA starts the scan: the strip points at the coded data inside that same stream, past its
    // headers.
    EXPECT_EQ(file[strip], 0xFF);
    EXPECT_EQ(file[strip + 1], 0xDA);
    // The strip and the stream end at the same byte, so both descriptions cover one copy of the
    // data.
    EXPECT_EQ(strip + value(file, ifd, tag::StripByteCounts), start + length);
    EXPECT_EQ(value(file, ifd, tag::RowsPerStrip), 48u);
}

TEST_F(TiffWriterTest, ACallersLzwRoutineCodesEachStrip) {
    int calls = 0;
    TIOParamsVals params;
    params.TIFFCompression = 5;
    // `calls` is a plain int, so the test counts on the writer running the caller's routine one
    // call at a time.
    params.TIFFLZWCompress = [&](std::span<const std::uint8_t> in, std::vector<std::uint8_t>& out) {
        ++calls;
        // Appends three bytes in place of real LZW data. A byte count of 3 for each strip then
        // proves that this output was stored as it came.
        out.insert(out.end(), in.begin(), in.begin() + 3);
        return Status::Ok;
    };
    TIEBitmap bitmap;
    // 303 rows of 7440 bytes plan 4 strips of 75 rows; the 3 rows left make a fifth.
    ASSERT_TRUE(bitmap.Allocate(2480, 303, F::ie24RGB));
    const Bytes file = writePage(bitmap, params);
    const Ifd ifd = readIfd(file, le(file, 4, 4));
    EXPECT_EQ(calls, 5);
    EXPECT_EQ(values(file, ifd, tag::StripByteCounts), (std::vector<std::uint32_t>{3, 3, 3, 3, 3}));
}

TEST_F(TiffWriterTest, OurReaderReadsWhatWeWrite) {
    struct Case {
        const char* name;
        TIEBitmap bitmap;
        int bits, samples, code;
    };
    const Case cases[] = {
        {"bilevel group 4", makeBitmap(F::ie1g, 203, 77), 1, 1, 4},
        {"bilevel group 3 2-D", makeBitmap(F::ie1g, 203, 77), 1, 1, 3},
        {"colour lzw", makeBitmap(F::ie24RGB, 97, 61), 8, 3, 5},
        {"colour deflate", makeBitmap(F::ie24RGB, 97, 61), 8, 3, 9},
        {"grey packbits", makeBitmap(F::ie8g, 97, 61), 8, 1, 8},
        {"palette lzw", makeBitmap(F::ie8p, 45, 20), 8, 1, 5},
    };
    MemoryStream s;
    bool abort = false;
    ProgressRecord progress;
    progress.abort = &abort;
    // All pages go into one file, the first as a new file and the others by insertion at the end,
    // so that the reader also has to find each page by its index.
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        TIOParamsVals params = paramsFor(cases[i].bits, cases[i].samples, cases[i].code);
        params.ImageIndex = static_cast<int>(i);
        s.seek(0);
        ASSERT_EQ(WriteTiffPage(s, i > 0, cases[i].bitmap, params, progress), static_cast<int>(i) + 1);
    }
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        TIEBitmap back;
        TIOParamsVals params;
        params.ImageIndex = static_cast<int>(i);
        // The reader returns the number of pages in the file, whichever page it was asked for.
        EXPECT_EQ(ReadTiffPage(back, s.bytes(), &params, progress), static_cast<int>(std::size(cases)));
        EXPECT_FALSE(abort);
        // The code comes back in the parameters' numbering: 9 for deflate, although the file says
        // 32946.
        EXPECT_EQ(params.TIFFCompression, cases[i].code);
        // Both sides are brought to 24 bits, so the comparison does not depend on the pixel format
        // the reader chose.
        const TIEBitmap expected = ConvertedCopy(cases[i].bitmap, F::ie24RGB);
        const TIEBitmap got = ConvertedCopy(back, F::ie24RGB);
        ASSERT_EQ(got.Width(), expected.Width());
        ASSERT_EQ(got.Height(), expected.Height());
        for (int y = 0; y < got.Height(); ++y) {
            // Compares 3 bytes per pixel instead of the stored row length, so padding at the end
            // of a row has no say.
            ASSERT_TRUE(std::equal(got.Row(y), got.Row(y) + 3 * got.Width(), expected.Row(y))) << "row " << y;
        }
    }
}

// A grey page asked for horizontal differencing is LZW with Predictor 2, read back
// exactly by libtiff and by our reader; without the request, or with another coding, it
// has no predictor. A neutral colour page written as one grey sample is the same page.
TEST_F(TiffWriterTest, GreyPredictorOnlyWhenAskedAndOnlyWithLzw) {
    const TIEBitmap grey = makeBitmap(F::ie8g, 97, 61);
    const TIEBitmap neutral = ConvertedCopy(grey, F::ie24RGB);
    const struct {
        const char* name;
        // The cases refer to the two bitmaps above without copying them; these must therefore be
        // declared before the table and outlive it.
        const TIEBitmap& bitmap;
        int code;
        bool asked;
        bool predictor;
    } cases[] = {
        {"grey lzw asked", grey, 5, true, true},       {"neutral colour lzw asked", neutral, 5, true, true},
        {"grey lzw not asked", grey, 5, false, false}, {"grey deflate asked", grey, 9, true, false},
        {"grey packbits asked", grey, 8, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TIOParamsVals params = paramsFor(8, 1, c.code);
        params.TIFFGreyPredictor = c.asked;
        const Bytes file = writePage(c.bitmap, params);
        const Ifd ifd = readChain(file).at(0);
        EXPECT_EQ(value(file, ifd, tag::PhotometricInterpretation), 1u);
        EXPECT_EQ(value(file, ifd, tag::BitsPerSample), 8u);
        if (c.predictor) {
            EXPECT_EQ(value(file, ifd, tag::Predictor), 2u);
        } else {
            EXPECT_FALSE(ifd.entries.contains(tag::Predictor));
        }
        const auto pages = libtiffPages(save(file));
        ASSERT_EQ(pages.size(), 1u);
        ASSERT_FALSE(pages[0].empty()) << g_libtiffMessages;
        // The grey bitmap and its colour twin decode to the same pixels, so one reference serves
        // all cases.
        EXPECT_EQ(maxDifference(pages[0], neutral), 0);
        TIEBitmap back;
        TIOParamsVals read;
        // Asks for the page in its stored format; the row comparison below needs one byte per
        // pixel.
        read.NativePixelFormat = true;
        bool abort = false;
        ProgressRecord progress;
        progress.abort = &abort;
        ASSERT_EQ(ReadTiffPage(back, file, &read, progress), 1);
        EXPECT_EQ(read.TIFFGreyPredictor, c.predictor) << "the page's record keeps the predictor";
        // Asserted before the rows are read, because another format would give them a different
        // length and meaning.
        ASSERT_EQ(back.PixelFormat(), F::ie8g);
        for (int y = 0; y < back.Height(); ++y)
            ASSERT_TRUE(std::equal(back.Row(y), back.Row(y) + back.Width(), grey.Row(y))) << "row " << y;
    }
}

// ---- Document writer -----------------------------------------------------------------------

struct DocumentPage {
    TIEBitmap bitmap;
    int bits, samples, code;
};

// Neighbouring pages differ in size and coding, so a setting carried over from one page to the
// next would show in the files.
std::vector<DocumentPage> documentPages() {
    return {
        {makeBitmap(F::ie1g, 203, 77), 1, 1, 4},   {makeBitmap(F::ie24RGB, 97, 61), 8, 3, 5},
        {makeBitmap(F::ie1g, 64, 30), 1, 1, 3},    {makeBitmap(F::ie8g, 50, 20), 8, 1, 8},
        {makeBitmap(F::ie24RGB, 33, 12), 8, 3, 9},
    };
}

TEST_F(TiffWriterTest, DocumentWriterLinksEachPageWithoutReadingTheFileBack) {
    // Appending with WriteTiffPage walks the chain written so far; the document writer
    // remembers the last next pointer instead, and the files are the same.
    const auto pages = documentPages();
    MemoryStream walked;
    // No practical limit here; the class is used for its count of reads.
    ShortStream linked(std::numeric_limits<std::size_t>::max());
    TiffDocumentWriter writer(linked);
    bool abort = false;
    ProgressRecord progress;
    progress.abort = &abort;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        TIOParamsVals a = paramsFor(pages[i].bits, pages[i].samples, pages[i].code);
        a.ImageIndex = static_cast<int>(i);
        // Copied before either writer runs, since both take their parameters by reference. Equal
        // starting values make the comparison after the writes meaningful.
        TIOParamsVals b = a;
        walked.seek(0);
        ASSERT_EQ(WriteTiffPage(walked, i > 0, pages[i].bitmap, a, progress), static_cast<int>(i) + 1);
        ASSERT_TRUE(writer.AddPage(pages[i].bitmap, b, progress));
        EXPECT_EQ(b.TIFFCompression, a.TIFFCompression);
        EXPECT_EQ(b.PhotometricInterpretation, a.PhotometricInterpretation);
    }
    EXPECT_FALSE(abort);
    EXPECT_EQ(writer.PageCount(), static_cast<int>(pages.size()));
    // Proves that pages were linked from remembered state alone, and the next check that the
    // result is still identical byte for byte.
    EXPECT_EQ(linked.reads(), 0u);
    EXPECT_EQ(linked.bytes(), walked.bytes());
    const std::string path = save(linked.bytes());
    EXPECT_EQ(libtiffPages(path).size(), pages.size());
    // Copying makes another program follow the whole chain and decode the pages.
    EXPECT_TRUE(oracle::run("tiffcp '" + path + "' '" + m_dir.file("copy.tif") + "'"));
}

TEST_F(TiffWriterTest, DocumentWriterStopsAtTheFirstPageItCannotWrite) {
    const auto pages = documentPages();
    bool abort = false;
    ProgressRecord progress;
    progress.abort = &abort;
    TIOParamsVals params = paramsFor(pages[0].bits, pages[0].samples, pages[0].code);
    MemoryStream first;
    // A trial run that measures the first page, so that the limit below can be set to fall inside
    // the second.
    WriteTiffPage(first, false, pages[0].bitmap, params, progress);
    // Room for the first page and a little of the second.
    ShortStream s(first.size() + 100);
    TiffDocumentWriter writer(s);
    // Set up afresh, because the trial run had the same object by reference.
    params = paramsFor(pages[0].bits, pages[0].samples, pages[0].code);
    ASSERT_TRUE(writer.AddPage(pages[0].bitmap, params, progress));
    params = paramsFor(pages[1].bits, pages[1].samples, pages[1].code);
    EXPECT_FALSE(writer.AddPage(pages[1].bitmap, params, progress));
    EXPECT_TRUE(abort);
    // Cleared so that the next refusal has to raise the flag by itself.
    abort = false;
    params = paramsFor(pages[0].bits, pages[0].samples, pages[0].code);
    // This page was accepted before, so the refusal comes from the writer's state after the
    // failure and not from the page.
    EXPECT_FALSE(writer.AddPage(pages[0].bitmap, params, progress)) << "the file is no TIFF any more";
    EXPECT_TRUE(abort);
    // Failed calls do not count; just the first page was completed.
    EXPECT_EQ(writer.PageCount(), 1);
    abort = false;
    // A new writer, given a bitmap that was never allocated, must refuse it and raise the flag as
    // well.
    EXPECT_FALSE(TiffDocumentWriter(s).AddPage(TIEBitmap{}, params, progress));
    EXPECT_TRUE(abort);
}

}  // namespace
}  // namespace pagimo::formats
