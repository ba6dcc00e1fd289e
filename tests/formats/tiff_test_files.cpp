/*
 * Produces inputs and reference readings for TIFF tests: patterned images written through libtiff,
 * libtiff's decoding of a file, and files put together byte by byte. WriteSource gets its
 * scanlines from packRow, which packs the values of sampleAt, so the pixels follow from the Source
 * alone. FileBuilder grows one byte vector and hands out positions in it as file offsets; a strip
 * is therefore appended before the directory that names its offset, and link and setFirst patch
 * pointers afterwards.
 */
#include "tests/formats/tiff_test_files.h"

#include <tiffio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace pagimo::formats::test {

namespace {

std::uint32_t sampleAt(const Source& s, std::uint32_t x, std::uint32_t y, std::uint32_t c) {
    // Blocks of 4 x 3 pixels alternate and columns past 30 are 1: at y = 0, x = 3 gives 1, x = 4
    // gives 0 and x = 31 gives 1.
    if (s.bits == 1 && s.samples == 1) return ((x / 4 + y / 3) % 2 == 0 || x > 30) ? 1 : 0;
    if (s.photometric == PHOTOMETRIC_PALETTE) return (x + y * 3) % (1u << s.bits);
    // The cast wraps negatives into two's complement: x = 0 gives -18, stored as 238. Coordinates
    // up to 38 stay within the range named below.
    if (s.photometric == PHOTOMETRIC_CIELAB && c > 0) {
        // a* and b* as signed bytes within -20..20, colours every converter agrees on.
        return static_cast<std::uint8_t>(static_cast<int>(c == 1 ? x : y) - 18);
    }
    // Saturates instead of wrapping: x = 40, y = 20, c = 1 adds up to 300 and becomes 255.
    const std::uint32_t v8 = std::min<std::uint32_t>(255, x * 5 + y * 3 + c * 40);
    // Full alpha, so premultiplied colours equal the plain ones.
    if (c == 3 && s.photometric == PHOTOMETRIC_RGB) return s.bits == 16 ? 0xFFFF : 255;
    // The low byte follows its own pattern, so swapped or dropped bytes show: x = 2, y = 1, c = 0
    // gives 0x0D0F.
    if (s.bits == 16) return v8 << 8 | ((x * 7 + y) & 0xFF);
    return v8 >> (8 - s.bits);
}

// Rounds the row up to whole bytes and leaves spare bits 0: 33 one-bit samples take 5 bytes.
std::vector<std::uint8_t> packRow(const Source& s, std::uint32_t y) {
    const std::size_t samples = std::size_t{s.width} * s.samples;
    std::vector<std::uint8_t> row((samples * s.bits + 7) / 8, 0);
    for (std::uint32_t x = 0; x < s.width; ++x) {
        for (std::uint32_t c = 0; c < s.samples; ++c) {
            const std::uint32_t v = sampleAt(s, x, y, c);
            const std::size_t i = std::size_t{x} * s.samples + c;
            if (s.bits == 16) {
                const auto h = static_cast<std::uint16_t>(v);
                // libtiff takes 16-bit scanline samples in host byte order and does any swapping
                // itself.
                std::memcpy(&row[2 * i], &h, 2);
            } else if (s.bits == 8) {
                row[i] = static_cast<std::uint8_t>(v);
            } else {
                // Packs the highest bit first: with 4 bits, sample 1 of value 10 sets bits 4 and 6
                // of byte 0, adding 0x0A.
                for (std::uint32_t b = 0; b < s.bits; ++b) {
                    if ((v >> (s.bits - 1 - b)) & 1u) {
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

// The process id keeps parallel test programs apart, the counter the folders within one program.
TempFolder::TempFolder() {
    static std::atomic<int> serial{0};
    m_path = (std::filesystem::temp_directory_path() /
              ("tiff_reader_test_" + std::to_string(getpid()) + "_" + std::to_string(serial++)))
                 .string();
    std::filesystem::create_directories(m_path);
}

TempFolder::~TempFolder() {
    // The error code overload is used because an exception leaving a destructor would end the
    // program.
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

// Wraps at 256, yet 7 is odd, so indexes 0 to 255 still get different reds; 40 gives 280 - 256 =
// 24.
std::uint8_t PaletteRed(int i) { return static_cast<std::uint8_t>(i * 7); }
std::uint8_t PaletteGreen(int i) { return static_cast<std::uint8_t>(255 - i); }
std::uint8_t PaletteBlue(int i) { return static_cast<std::uint8_t>(i * 3 + 10); }

void WriteSource(const std::string& path, const Source& s, std::uint16_t compression,
                 bool centimetres) {
    // The handler is process-wide and stays off after this function returns.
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
    // 118.11 dots per centimetre is 300 / 2.54, the same density as 300 dpi.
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
            // The colour map takes 16-bit values; 257 spreads 8 bits over the full range, as 255 *
            // 257 = 65535.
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

int Run(const std::string& command) { return std::system((command + " 2>/dev/null").c_str()); }

std::vector<std::uint8_t> ReadBytes(const std::string& path) {
    // A file that cannot be opened reads as an empty vector.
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
    if (TIFFSetDirectory(tif, static_cast<tdir_t>(directory)) &&
        TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w) && TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h)) {
        raster.resize(std::size_t{w} * h);
        // With a last argument of 0 libtiff carries on past decoding errors; the raster is dropped
        // when the call itself reports failure.
        if (!TIFFReadRGBAImageOriented(tif, w, h, raster.data(), ORIENTATION_TOPLEFT, 0)) raster.clear();
    }
    TIFFClose(tif);
    return raster;
}

std::vector<std::uint8_t> LibtiffScanlines(const std::string& path) {
    TIFFSetWarningHandler(nullptr);
    TIFF* tif = TIFFOpen(path.c_str(), "r");
    if (!tif) return {};
    std::uint32_t h = 0;
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
    const auto size = static_cast<std::size_t>(TIFFScanlineSize(tif));
    std::vector<std::uint8_t> rows(size * h);
    for (std::uint32_t y = 0; y < h; ++y) TIFFReadScanline(tif, rows.data() + y * size, y, 0);
    TIFFClose(tif);
    return rows;
}

FileBuilder::FileBuilder(bool littleEndian) : m_little(littleEndian) {
    m_bytes = {static_cast<std::uint8_t>(littleEndian ? 'I' : 'M'),
               static_cast<std::uint8_t>(littleEndian ? 'I' : 'M')};
    // Completes the 8-byte header; the zero offset waits for setFirst.
    append16(42);
    append32(0);
}

void FileBuilder::put16(std::size_t at, std::uint32_t v) {
    m_bytes[at + (m_little ? 0 : 1)] = static_cast<std::uint8_t>(v);
    m_bytes[at + (m_little ? 1 : 0)] = static_cast<std::uint8_t>(v >> 8);
}

void FileBuilder::put32(std::size_t at, std::uint32_t v) {
    // 0x01020304 is stored as 04 03 02 01 in little-endian files and as 01 02 03 04 in big-endian
    // ones.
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

std::uint32_t FileBuilder::data(const std::vector<std::uint8_t>& bytes) {
    const auto at = static_cast<std::uint32_t>(m_bytes.size());
    m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
    return at;
}

// Works in two passes, because entries must be contiguous and hold offsets that are known only
// once the long values have been appended.
std::uint32_t FileBuilder::directory(const std::vector<Entry>& entries) {
    std::vector<std::uint32_t> outOfLine(entries.size(), 0);
    std::vector<std::vector<std::uint8_t>> values(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        // A second builder encodes the values in the same byte order; clearing it drops the header
        // its constructor wrote.
        FileBuilder scratch(m_little);
        scratch.m_bytes.clear();
        if (e.type == 3) for (auto v : e.values) scratch.append16(v);
        else if (e.type == 4) for (auto v : e.values) scratch.append32(v);
        else scratch.m_bytes = e.bytes;
        values[i] = scratch.m_bytes;
        // Two SHORTs fit the 4-byte field; three take 6 bytes and go out of line, at an even
        // offset.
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
        // The count is in values, not bytes: 6 bytes of SHORT count 3. Types given as raw bytes
        // count one per byte.
        const std::size_t unit = e.type == 3 ? 2 : e.type == 4 ? 4 : 1;
        append32(static_cast<std::uint32_t>(values[i].size() / unit));
        if (values[i].size() > 4) {
            append32(outOfLine[i]);
        } else {
            auto v = values[i];
            v.resize(4, 0);
            m_bytes.insert(m_bytes.end(), v.begin(), v.end());
        }
    }
    append32(0);
    // Later directories stay unreachable until link or setFirst points to them; an earlier
    // setFirst call also keeps the header as it was.
    if (!m_haveFirst) setFirst(at);
    return at;
}

void FileBuilder::link(std::uint32_t at, std::uint32_t next) {
    const std::size_t lo = m_bytes[at + (m_little ? 0 : 1)], hi = m_bytes[at + (m_little ? 1 : 0)];
    // The count read back locates the next pointer: 9 entries put it at `at` + 2 + 108.
    const std::size_t count = lo | hi << 8;
    put32(at + 2 + 12 * count, next);
}

void FileBuilder::setFirst(std::uint32_t offset) {
    put32(4, offset);
    m_haveFirst = true;
}

std::vector<FileBuilder::Entry> PageEntries(std::uint32_t width, std::uint32_t height,
                                            std::uint32_t bits, std::uint32_t stripOffset,
                                            std::uint32_t stripBytes, std::uint32_t compression) {
    // Tags ascend as TIFF requires, since directory() keeps the order it is given.
    return {
        {256, 4, {width}, {}},
        {257, 4, {height}, {}},
        {258, 3, {bits}, {}},
        {259, 3, {compression}, {}},
        {262, 3, {1}, {}},
        {273, 4, {stripOffset}, {}},
        {277, 3, {1}, {}},
        {278, 4, {height}, {}},
        {279, 4, {stripBytes}, {}},
    };
}

}  // namespace pagimo::formats::test
