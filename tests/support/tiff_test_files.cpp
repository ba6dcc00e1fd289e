/*
 * Makes TIFF input for reader tests in two ways and reads files back through libtiff for
 * comparison. Pattern images go through sampleAt and packRow into libtiff's scanline writer.
 * Hand-made files grow in a byte vector inside FileBuilder: data blocks go in first and give their
 * offsets, directories then refer to them, and the header or the previous raw directory is patched
 * to point at the new one. The crafted files start from one common list of page entries and change
 * some by position. A separate helper runs a check in a child process under a memory limit.
 */
#include "tests/support/tiff_test_files.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <tiffio.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace pagimo::formats::test {

namespace {

// Gives the value of sample c at x, y at the source's own bit depth. The order of the cases
// matters: 16-bit sources have to leave before the last shift, whose count 8 - bits would be
// negative for them.
std::uint32_t sampleAt(const Source& s, std::uint32_t x, std::uint32_t y, std::uint32_t c) {
    if (s.bits == 1 && s.samples == 1) return ((x / 4 + y / 3) % 2 == 0 || x > 30) ? 1 : 0;
    if (s.photometric == PHOTOMETRIC_PALETTE) return (x + y * 3) % (1u << s.bits);
    if (s.photometric == PHOTOMETRIC_CIELAB && c > 0) {
        // a* and b* as signed bytes within -20..20, colours every converter agrees on.
        return static_cast<std::uint8_t>(static_cast<int>(c == 1 ? x : y) - 18);
    }
    // The clamp holds the gradient at 255 instead of letting it wrap. For x = 10, y = 2, c = 0 it
    // gives 56: a 4-bit sample keeps 56 >> 4 = 3, and a 16-bit one becomes 0x3848, whose low byte
    // is not a copy of the high one.
    const std::uint32_t v8 = std::min<std::uint32_t>(255, x * 5 + y * 3 + c * 40);
    // Alpha is fully opaque, so premultiplied colours equal plain ones and the other samples need
    // no scaling.
    if (c == 3 && s.photometric == PHOTOMETRIC_RGB) return s.bits == 16 ? 0xFFFF : 255;
    if (s.bits == 16) return v8 << 8 | ((x * 7 + y) & 0xFF);
    return v8 >> (8 - s.bits);
}

std::vector<std::uint8_t> packRow(const Source& s, std::uint32_t y) {
    const std::size_t samples = std::size_t{s.width} * s.samples;
    // Rounded up to whole bytes: 5 one-bit samples take 1 byte. It must start as zeros, because
    // the sub-byte branch below sets bits and does not clear them.
    std::vector<std::uint8_t> row((samples * s.bits + 7) / 8, 0);
    for (std::uint32_t x = 0; x < s.width; ++x) {
        for (std::uint32_t c = 0; c < s.samples; ++c) {
            const std::uint32_t v = sampleAt(s, x, y, c);
            const std::size_t i = std::size_t{x} * s.samples + c;
            if (s.bits == 16) {
                const auto h = static_cast<std::uint16_t>(v);
                // Host byte order is what libtiff expects from its caller.
                std::memcpy(&row[2 * i], &h, 2);
            } else if (s.bits == 8) {
                row[i] = static_cast<std::uint8_t>(v);
            } else {
                for (std::uint32_t b = 0; b < s.bits; ++b) {
                    if ((v >> (s.bits - 1 - b)) & 1u) {
                        // Bits fill a byte from the top: with 4-bit samples, the first bit of
                        // sample 1 is bit 4, which is mask 0x08 of byte 0.
                        const std::size_t bit = i * s.bits + b;
                        row[bit / 8] = static_cast<std::uint8_t>(row[bit / 8] | (0x80u >> (bit % 8)));
                    }
                }
            }
        }
    }
    return row;
}

}  // namespace

// The cast wraps modulo 256, so i = 37 gives 259, stored as 3. WriteSource builds its colour map
// from these three functions, so a change here changes the files as well.
std::uint8_t PaletteRed(int i) { return static_cast<std::uint8_t>(i * 7); }
std::uint8_t PaletteGreen(int i) { return static_cast<std::uint8_t>(255 - i); }
std::uint8_t PaletteBlue(int i) { return static_cast<std::uint8_t>(i * 3 + 10); }

// Tags are set before the first scanline, when libtiff fixes the layout. Depth and sample count
// come before the extra samples and the colour map, which libtiff checks or sizes by them. The
// directory is written by TIFFClose at the latest.
void WriteSource(const std::string& path, const Source& s, std::uint16_t compression, bool centimetres) {
    // The handler is global to libtiff, so warnings stay off for later calls in this process too.
    TIFFSetWarningHandler(nullptr);
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    if (!tif) throw std::runtime_error("cannot write " + path);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, s.width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, s.height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, s.bits);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, s.samples);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, s.photometric);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, compression);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, s.height);
    // 300 per inch / 2.54 = 118.11 per centimetre, so both units state the same resolution.
    TIFFSetField(tif, TIFFTAG_XRESOLUTION, centimetres ? 118.11f : 300.0f);
    TIFFSetField(tif, TIFFTAG_YRESOLUTION, centimetres ? 118.11f : 300.0f);
    TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, centimetres ? RESUNIT_CENTIMETER : RESUNIT_INCH);
    if (s.photometric == PHOTOMETRIC_RGB && s.samples == 4) {
        const std::uint16_t extra[] = {EXTRASAMPLE_ASSOCALPHA};
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, extra);
    }
    if (s.photometric == PHOTOMETRIC_SEPARATED) TIFFSetField(tif, TIFFTAG_INKSET, INKSET_CMYK);
    std::vector<std::uint16_t> red, green, blue;
    if (s.photometric == PHOTOMETRIC_PALETTE) {
        for (int i = 0; i < (1 << s.bits); ++i) {
            // Colour maps hold 16-bit values. Multiplying by 257 repeats the byte: 7 becomes
            // 0x0707 and 255 becomes 0xFFFF.
            red.push_back(static_cast<std::uint16_t>(PaletteRed(i) * 257));
            green.push_back(static_cast<std::uint16_t>(PaletteGreen(i) * 257));
            blue.push_back(static_cast<std::uint16_t>(PaletteBlue(i) * 257));
        }
        TIFFSetField(tif, TIFFTAG_COLORMAP, red.data(), green.data(), blue.data());
    }
    for (std::uint32_t y = 0; y < s.height; ++y) {
        auto row = packRow(s, y);
        TIFFWriteScanline(tif, row.data(), y, 0);
    }
    TIFFClose(tif);
}

bool WithinMemory(const std::function<bool()>& check, std::uint64_t limitBytes) {
    // The fork keeps the limit, and a crash, out of the test process. The limit counts the address
    // space inherited from the parent as well as what check allocates. A failed fork gives false,
    // like a failed check.
    const pid_t child = ::fork();
    if (child < 0) return false;
    if (child == 0) {
#if !defined(__SANITIZE_ADDRESS__)
        const struct rlimit limit { limitBytes, limitBytes };
        ::setrlimit(RLIMIT_AS, &limit);
#else
        (void)limitBytes;
#endif
        // An exception, such as bad_alloc at the limit, leaves this false and so ends in exit
        // status 1.
        bool ok = false;
        try {
            ok = check();
        } catch (...) {
        }
        // _Exit skips atexit handlers and static destructors, which were inherited from the parent
        // and must not run a second time here.
        std::_Exit(ok ? 0 : 1);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The result is what std::system returns, which on Linux is a wait status: exit code 1 reads as
// 256.
int Run(const std::string& command) { return std::system((command + " 2>/dev/null").c_str()); }

// Stream buffer iterators take the raw bytes and skip no white space. A file that cannot be opened
// gives an empty vector, just as an empty file does.
std::vector<std::uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::uint32_t> LibtiffRgba(const std::string& path, int directory) {
    TIFFSetWarningHandler(nullptr);
    TIFF* tif = TIFFOpen(path.c_str(), "r");
    if (!tif) return {};
    std::vector<std::uint32_t> raster;
    std::uint32_t w = 0, h = 0;
    if (TIFFSetDirectory(tif, static_cast<tdir_t>(directory)) && TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w) &&
        TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h)) {
        raster.resize(std::size_t{w} * h);
        // Pixels are packed with red in the lowest byte and alpha in the highest. The final 0 lets
        // libtiff carry on after a decoding error, so a damaged image may still give pixels.
        if (!TIFFReadRGBAImageOriented(tif, w, h, raster.data(), ORIENTATION_TOPLEFT, 0)) raster.clear();
    }
    TIFFClose(tif);
    return raster;
}

std::vector<std::vector<std::uint8_t>> LibtiffRawStrips(const std::string& path) {
    std::vector<std::vector<std::uint8_t>> pages;
    TIFF* tiff = TIFFOpen(path.c_str(), "r");
    if (tiff == nullptr) return pages;
    // TIFFOpen has already loaded the first directory, so it is handled before TIFFReadDirectory
    // moves to the next.
    do {
        std::vector<std::uint8_t> strips;
        for (tstrip_t s = 0; s < TIFFNumberOfStrips(tiff); ++s) {
            std::vector<std::uint8_t> strip(static_cast<std::size_t>(TIFFRawStripSize(tiff, s)));
            TIFFReadRawStrip(tiff, s, strip.data(), static_cast<tmsize_t>(strip.size()));
            strips.insert(strips.end(), strip.begin(), strip.end());
        }
        pages.push_back(std::move(strips));
    } while (TIFFReadDirectory(tiff) != 0);
    TIFFClose(tiff);
    return pages;
}

std::vector<std::uint8_t> LibtiffScanlines(const std::string& path) {
    TIFFSetWarningHandler(nullptr);
    TIFF* tif = TIFFOpen(path.c_str(), "r");
    if (!tif) return {};
    std::uint32_t h = 0;
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
    const auto size = static_cast<std::size_t>(TIFFScanlineSize(tif));
    std::vector<std::uint8_t> rows(size * h);
    // Rows are read from the top down because libtiff cannot jump freely inside a compressed
    // strip.
    for (std::uint32_t y = 0; y < h; ++y) TIFFReadScanline(tif, rows.data() + y * size, y, 0);
    TIFFClose(tif);
    return rows;
}

// Writes the 8-byte header: the byte order mark, 42, and a zero offset that setFirst fills in
// later. Appended data therefore starts at offset 8.
FileBuilder::FileBuilder(bool littleEndian) : m_little(littleEndian) {
    m_bytes = {static_cast<std::uint8_t>(littleEndian ? 'I' : 'M'),
               static_cast<std::uint8_t>(littleEndian ? 'I' : 'M')};
    append16(42);
    append32(0);
}

// Overwrites two bytes that must already exist with the low 16 bits of v: 0x1234 becomes 34 12 in
// a little-endian file and 12 34 in a big-endian one.
void FileBuilder::put16(std::size_t at, std::uint32_t v) {
    m_bytes[at + (m_little ? 0 : 1)] = static_cast<std::uint8_t>(v);
    m_bytes[at + (m_little ? 1 : 0)] = static_cast<std::uint8_t>(v >> 8);
}

void FileBuilder::put32(std::size_t at, std::uint32_t v) {
    for (std::size_t i = 0; i < 4; ++i) {
        m_bytes[at + (m_little ? i : 3 - i)] = static_cast<std::uint8_t>(v >> (8 * i));
    }
}

void FileBuilder::append16(std::uint32_t v) {
    m_bytes.resize(m_bytes.size() + 2);
    put16(m_bytes.size() - 2, v);
}

void FileBuilder::append32(std::uint32_t v) {
    m_bytes.resize(m_bytes.size() + 4);
    put32(m_bytes.size() - 4, v);
}

// Adds no padding, so the offset can be odd; the directory functions pad before their own start.
std::uint32_t FileBuilder::data(const std::vector<std::uint8_t>& bytes) {
    const auto at = static_cast<std::uint32_t>(m_bytes.size());
    m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
    return at;
}

// Works in two passes. The first encodes the values and appends those longer than 4 bytes, so
// their offsets are known when the second writes the 12-byte entries without a gap. Directories
// made here are not chained: a second one needs link.
std::uint32_t FileBuilder::directory(const std::vector<Entry>& entries) {
    std::vector<std::uint32_t> outOfLine(entries.size(), 0);
    std::vector<std::vector<std::uint8_t>> values(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        FileBuilder scratch(m_little);
        scratch.m_bytes.clear();
        if (e.type == 3)
            for (auto v : e.values) scratch.append16(v);
        else if (e.type == 4)
            for (auto v : e.values) scratch.append32(v);
        else scratch.m_bytes = e.bytes;
        values[i] = scratch.m_bytes;
        if (values[i].size() > 4) {
            if (m_bytes.size() % 2) m_bytes.push_back(0);
            outOfLine[i] = data(values[i]);
        }
    }
    if (m_bytes.size() % 2) m_bytes.push_back(0);
    const auto at = static_cast<std::uint32_t>(m_bytes.size());
    append16(static_cast<std::uint32_t>(entries.size()));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        append16(e.tag);
        append16(e.type);
        const std::size_t unit = e.type == 3 ? 2 : e.type == 4 ? 4 : 1;
        // The count is in values, not bytes: three SHORTs make 6 bytes, and 6 / 2 = 3.
        append32(static_cast<std::uint32_t>(values[i].size() / unit));
        if (values[i].size() > 4) {
            append32(outOfLine[i]);
        } else {
            // Short values sit at the start of the field in both byte orders: a big-endian SHORT 1
            // becomes 00 01 00 00.
            auto v = values[i];
            v.resize(4, 0);
            m_bytes.insert(m_bytes.end(), v.begin(), v.end());
        }
    }
    append32(0);
    if (!m_haveFirst) setFirst(at);
    return at;
}

std::uint32_t FileBuilder::rawDirectory(const std::vector<RawEntry>& entries) {
    if (m_bytes.size() % 2) m_bytes.push_back(0);
    const auto at = static_cast<std::uint32_t>(m_bytes.size());
    append16(static_cast<std::uint32_t>(entries.size()));
    for (const RawEntry& e : entries) {
        append16(e.tag);
        append16(e.type);
        append32(e.count);
        append32(e.value);
    }
    append32(0);
    // m_lastRaw 0 means no raw directory yet, as offset 0 is the header. A raw directory that
    // follows one made by directory() is therefore left unlinked.
    if (!m_haveFirst) setFirst(at);
    else if (m_lastRaw != 0) link(m_lastRaw, at);
    m_lastRaw = at;
    return at;
}

// The next offset lies after the 2-byte count and the 12-byte entries, so the count is read back
// first, in the file's byte order. With 9 entries it is at + 110.
void FileBuilder::link(std::uint32_t at, std::uint32_t next) {
    const std::size_t lo = m_bytes[at + (m_little ? 0 : 1)], hi = m_bytes[at + (m_little ? 1 : 0)];
    const std::size_t count = lo | hi << 8;
    put32(at + 2 + 12 * count, next);
}

// Setting the flag also stops directories appended later from replacing this offset.
void FileBuilder::setFirst(std::uint32_t offset) {
    put32(4, offset);
    m_haveFirst = true;
}

// The tags are listed in ascending order, as TIFF requires, because directory() does not sort.
// Rows per strip equals the height, so the single strip covers the page.
std::vector<FileBuilder::Entry> PageEntries(std::uint32_t width, std::uint32_t height, std::uint32_t bits,
                                            std::uint32_t stripOffset, std::uint32_t stripBytes,
                                            std::uint32_t compression) {
    return {
        {256, 4, {width}, {}},       {257, 4, {height}, {}}, {258, 3, {bits}, {}},
        {259, 3, {compression}, {}}, {262, 3, {1}, {}},      {273, 4, {stripOffset}, {}},
        {277, 3, {1}, {}},           {278, 4, {height}, {}}, {279, 4, {stripBytes}, {}},
    };
}

namespace {

using Raw = FileBuilder::RawEntry;

// TIFF field types. An UNDEFINED value is one byte, so its count is a size in bytes.
constexpr std::uint16_t kShort = 3, kLong = 4, kUndefined = 7;

// The entries of a one-strip page (little-endian inline values).
std::vector<Raw> rawPage(std::uint32_t width, std::uint32_t height, std::uint32_t samples,
                         std::uint32_t compression, std::uint32_t photometric, std::uint32_t stripOffset,
                         std::uint32_t stripBytes) {
    // Callers change entries by index, so this order must stay: 2 is the bit depth, 5 the strip
    // offsets, 7 the rows per strip, 8 the byte counts. The depth is 1 for a single sample with
    // photometric 0, as in the fax pages, and 8 otherwise.
    return {{256, kLong, 1, width},
            {257, kLong, 1, height},
            {258, kShort, 1, samples == 1 && photometric == 0 ? 1u : 8u},
            {259, kShort, 1, compression},
            {262, kShort, 1, photometric},
            {273, kLong, 1, stripOffset},
            {277, kShort, 1, samples},
            {278, kLong, 1, height},
            {279, kLong, 1, stripBytes}};
}

// Writes little-endian regardless of a builder's setting, which fits files made with FileBuilder's
// default order.
void patch32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t v) {
    for (std::size_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::vector<std::uint8_t> longs(const std::vector<std::uint32_t>& values) {
    std::vector<std::uint8_t> out(values.size() * 4);
    for (std::size_t i = 0; i < values.size(); ++i) patch32(out, 4 * i, values[i]);
    return out;
}

}  // namespace

std::vector<std::uint8_t> ExifEntriesCoveringTheFile(std::uint32_t entries) {
    FileBuilder b;
    // The first byte is the pixel; the second keeps the following offset even.
    const std::uint32_t strip = b.data({0x80, 0});
    // The EXIF directory as a block: the entries' counts are set to the file's size below.
    std::vector<std::uint8_t> exif(2 + std::size_t{entries} * 12 + 4, 0);
    exif[0] = static_cast<std::uint8_t>(entries);
    exif[1] = static_cast<std::uint8_t>(entries >> 8);
    for (std::uint32_t i = 0; i < entries; ++i) {
        const std::size_t at = 2 + std::size_t{i} * 12;
        exif[at] = static_cast<std::uint8_t>(1000 + i);
        exif[at + 1] = static_cast<std::uint8_t>((1000 + i) >> 8);
        exif[at + 2] = kUndefined;
    }
    const std::uint32_t exifAt = b.data(exif);
    auto page = rawPage(1, 1, 1, 1, 1, strip, 1);
    page.push_back({34665, kLong, 1, exifAt});
    b.rawDirectory(page);
    std::vector<std::uint8_t> bytes = b.bytes();
    for (std::uint32_t i = 0; i < entries; ++i) {
        // The counts wait until here because the page directory above adds to the file's length.
        // The value fields stay 0, so each entry runs from the first byte to the last: 8000
        // entries make a file of 10 + 96006 + 126 = 96142 bytes, named 8000 times.
        patch32(bytes, exifAt + 2 + std::size_t{i} * 12 + 4, static_cast<std::uint32_t>(bytes.size()));
    }
    return bytes;
}

// A page adds 13 entries, 162 bytes, yet names 4 * blockBytes of data. blockBytes must exceed 4,
// or the value field would hold the data itself rather than an offset.
std::vector<std::uint8_t> PagesSharingMetadata(std::uint32_t pages, std::uint32_t blockBytes) {
    FileBuilder b;
    const std::uint32_t strip = b.data({0x80, 0});
    const std::uint32_t block = b.data(std::vector<std::uint8_t>(blockBytes, 0x20));
    for (std::uint32_t i = 0; i < pages; ++i) {
        auto page = rawPage(1, 1, 1, 1, 1, strip, 1);
        page.insert(page.begin(), {700, 1, blockBytes, block});
        page.push_back({32932, kUndefined, blockBytes, block});
        page.push_back({33723, kUndefined, blockBytes, block});
        page.push_back({34675, kUndefined, blockBytes, block});
        b.rawDirectory(page);
    }
    return b.bytes();
}

std::vector<std::uint8_t> StripsCountedAgain(bool zeroCounts) {
    constexpr std::uint32_t kSide = 16384;
    FileBuilder b;
    const std::uint32_t data = b.data(std::vector<std::uint8_t>(48 * 1024, 0));
    const std::uint32_t rest = 48 * 1024;
    // The strips share one start. With nonzero counts they claim 16384 * 49152 = 805306368 bytes,
    // exactly the decoded size 16384 * 16384 * 3, although the file holds the block once.
    const std::uint32_t offsets = b.data(longs(std::vector<std::uint32_t>(kSide, data)));
    const std::uint32_t counts = b.data(longs(std::vector<std::uint32_t>(kSide, zeroCounts ? 0 : rest)));
    auto page = rawPage(kSide, kSide, 3, 8, 2, offsets, counts);
    page[2] = {258, kShort, 1, 8};
    page[5].count = kSide;
    page[7].value = 1;
    page[8] = {279, kLong, kSide, counts};
    b.rawDirectory(page);
    return b.bytes();
}

std::vector<std::uint8_t> OldJpegDeclaringAHugePage() {
    FileBuilder b;
    // A JPEG start marker and a baseline frame header that itself declares 0x4000 x 0x4000 samples
    // in one component. Zeros follow in place of a scan.
    std::vector<std::uint8_t> stream = {0xFF, 0xD8, 0xFF, 0xC0, 0, 11, 8, 0x40, 0, 0x40, 0, 1, 1, 0x11, 0};
    stream.resize(20, 0);
    const std::uint32_t at = b.data(stream);
    auto page = rawPage(16384, 16384, 3, 6, 6, at, 20);
    page[2] = {258, kShort, 1, 8};
    page.push_back({512, kShort, 1, 1});
    page.push_back({513, kLong, 1, at});
    page.push_back({514, kLong, 1, 20});
    b.rawDirectory(page);
    return b.bytes();
}

std::vector<std::uint8_t> UnknownCodingHugePage() {
    FileBuilder b;
    const std::uint32_t strip = b.data(std::vector<std::uint8_t>(200 * 1024, 0));
    // The byte count is true to the data present; the page size is what is out of proportion,
    // 805306368 bytes decoded against 204800 stored.
    auto page = rawPage(16384, 16384, 3, 34712, 2, strip, 200 * 1024);
    page[2] = {258, kShort, 1, 8};
    b.rawDirectory(page);
    return b.bytes();
}

std::vector<std::uint8_t> PagesSharingAFaxStrip(std::uint32_t pages) {
    constexpr std::uint32_t kRows = 8192;
    FileBuilder b;
    // Every row codes as one vertical-0 bit against the white row above it.
    const std::uint32_t strip = b.data(std::vector<std::uint8_t>(kRows / 8, 0xFF));
    // A row is 16384 / 8 = 2048 bytes, so a page decodes to 16 MB, while another page adds 114
    // bytes to the file.
    for (std::uint32_t i = 0; i < pages; ++i) b.rawDirectory(rawPage(16384, kRows, 1, 4, 0, strip, kRows / 8));
    return b.bytes();
}

std::vector<std::uint8_t> PagesSharingADeflateStrip(std::uint32_t pages) {
    constexpr std::uint32_t kSide = 5900;
    const std::vector<std::uint8_t> zeros(std::size_t{kSide} * kSide * 3, 0);
    // size goes in as the buffer's capacity, the worst case for this input, and comes back as the
    // coded length used by the resize. The plain image takes 5900 * 5900 * 3 = 104430000 bytes of
    // memory meanwhile.
    uLongf size = compressBound(static_cast<uLong>(zeros.size()));
    std::vector<std::uint8_t> coded(size);
    compress2(coded.data(), &size, zeros.data(), static_cast<uLong>(zeros.size()), 9);
    coded.resize(size);
    FileBuilder b;
    const std::uint32_t strip = b.data(coded);
    for (std::uint32_t i = 0; i < pages; ++i) {
        auto page = rawPage(kSide, kSide, 3, 8, 2, strip, static_cast<std::uint32_t>(coded.size()));
        page[2] = {258, kShort, 1, 8};
        b.rawDirectory(page);
    }
    return b.bytes();
}

std::vector<std::uint8_t> OnePixelPages(std::uint32_t pages) {
    FileBuilder b;
    for (std::uint32_t i = 0; i < pages; ++i) {
        // The pixel is the page index modulo 256, so index 300 holds 44.
        const std::uint32_t strip = b.data({static_cast<std::uint8_t>(i), 0});
        b.rawDirectory(rawPage(1, 1, 1, 1, 1, strip, 1));
    }
    return b.bytes();
}

std::vector<std::uint8_t> PlanarWithHugeRowsPerStrip() {
    FileBuilder b;
    std::vector<std::uint8_t> planes;
    for (const int v : {10, 20, 30}) planes.insert(planes.end(), 6, static_cast<std::uint8_t>(v));
    const std::uint32_t data = b.data(planes);
    // There is one strip per plane, 2 * 3 = 6 bytes long, so the offsets step by 6. Three LONGs do
    // not fit in an entry and go out of line.
    const std::uint32_t offsets = b.data(longs({data, data + 6, data + 12}));
    const std::uint32_t counts = b.data(longs({6, 6, 6}));
    auto page = rawPage(2, 3, 3, 1, 2, offsets, counts);
    page[2] = {258, kShort, 1, 8};
    page[5].count = 3;
    // 3 + 0xFFFFFFFE - 1 is 0x100000000, which wraps to 0 in 32 bits: a strip count worked out
    // that way is 0 instead of 1 per plane.
    page[7].value = 0xFFFFFFFEu;
    page[8] = {279, kLong, 3, counts};
    page.push_back({284, kShort, 1, 2});
    b.rawDirectory(page);
    return b.bytes();
}

}  // namespace pagimo::formats::test
