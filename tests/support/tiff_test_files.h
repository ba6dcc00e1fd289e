// Test files for the TIFF reader: images written with libtiff, libtiff's own reading as
// the oracle, and a builder for hand-made (often broken) files.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace pagimo::formats::test {

// An image with a deterministic pattern: smooth gradients for the colour and grey
// samples, runs of 4 pixels for bilevel ones, every palette index for palette ones.
struct Source {
    std::uint32_t width;
    std::uint32_t height;
    std::uint16_t samples;
    std::uint16_t bits;
    std::uint16_t photometric;
};

// Writes the source as a one-page TIFF with libtiff (one strip, 300 dpi unless the
// resolution is given in centimetres), compressed as asked.
void WriteSource(const std::string& path, const Source& source, std::uint16_t compression = 1,
                 bool centimetres = false);

// The palette of palette sources, as 8-bit values.
std::uint8_t PaletteRed(int i);
std::uint8_t PaletteGreen(int i);
std::uint8_t PaletteBlue(int i);

int Run(const std::string& command);

// Runs check() in a child process whose address space is bounded to limitBytes (left
// unbounded under AddressSanitizer, which reserves far more) and returns whether it
// returned true there; a child killed, aborted or throwing gives false.
bool WithinMemory(const std::function<bool()>& check, std::uint64_t limitBytes = std::uint64_t{512} << 20);
std::vector<std::uint8_t> ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);

// libtiff's RGBA reading of a directory, top row first; empty when libtiff fails.
std::vector<std::uint32_t> LibtiffRgba(const std::string& path, int directory);
// libtiff's scanlines of the first directory, samples in host byte order.
std::vector<std::uint8_t> LibtiffScanlines(const std::string& path);

// The raw (still coded) strips of every directory, each directory's strips joined, as
// libtiff reads them; empty when libtiff cannot open the file.
std::vector<std::vector<std::uint8_t>> LibtiffRawStrips(const std::string& path);

// Builds a TIFF file by hand: data blocks and directories appended in order, each
// entry's values stored inline or out of line as TIFF 6.0 says, in either byte order.
class FileBuilder {
public:
    explicit FileBuilder(bool littleEndian = true);

    struct Entry {
        std::uint16_t tag;
        std::uint16_t type;  // 3 SHORT or 4 LONG for the values below, 2 ASCII, 7 raw
        std::vector<std::uint32_t> values;
        std::vector<std::uint8_t> bytes;  // for ASCII and UNDEFINED
    };

    // An entry written as given: the value field holds an offset, or a value stored
    // inline as a 32-bit number in the file's byte order (for a SHORT, the first of a
    // little-endian file's two values).
    struct RawEntry {
        std::uint16_t tag;
        std::uint16_t type;
        std::uint32_t count;
        std::uint32_t value;
    };

    // Appends bytes; returns their offset.
    std::uint32_t data(const std::vector<std::uint8_t>& bytes);
    // Appends a directory of raw entries with a next offset of 0; returns its offset.
    // Each directory appended after the first is linked from the one before.
    std::uint32_t rawDirectory(const std::vector<RawEntry>& entries);
    // Appends a directory (entries sorted as given) with a next offset of 0; returns its
    // offset. The first directory appended becomes the header's first directory.
    std::uint32_t directory(const std::vector<Entry>& entries);
    // Sets the next offset of the directory at `at`.
    void link(std::uint32_t at, std::uint32_t next);
    void setFirst(std::uint32_t offset);
    const std::vector<std::uint8_t>& bytes() const { return m_bytes; }

private:
    void put16(std::size_t at, std::uint32_t v);
    void put32(std::size_t at, std::uint32_t v);
    void append16(std::uint32_t v);
    void append32(std::uint32_t v);

    bool m_little;
    bool m_haveFirst = false;
    std::uint32_t m_lastRaw = 0;
    std::vector<std::uint8_t> m_bytes;
};

// Entries of a bilevel or grey page of width x height with one uncompressed strip.
std::vector<FileBuilder::Entry> PageEntries(std::uint32_t width, std::uint32_t height, std::uint32_t bits,
                                            std::uint32_t stripOffset, std::uint32_t stripBytes,
                                            std::uint32_t compression = 1);

// Crafted files that once cost far more memory or time than their size: each must be
// read or refused within a few hundred megabytes and seconds. The comments give what
// they cost when every copy and strip was counted in full.

// A 1 x 1 page whose EXIF directory holds `entries` entries, each pointing at the
// whole file (8000 entries: 96 KB, 770 MB of copies).
std::vector<std::uint8_t> ExifEntriesCoveringTheFile(std::uint32_t entries = 8000);
// `pages` 1 x 1 pages whose XMP, IPTC, annotation and ICC tags all point at one shared
// block of blockBytes (3000 pages of 256 KB: 740 KB, 3 GB of copies).
std::vector<std::uint8_t> PagesSharingMetadata(std::uint32_t pages = 3000, std::uint32_t blockBytes = 1u << 18);
// A 16384 x 16384 Deflate RGB page of 16384 one-row strips over 48 KB of data: byte
// counts 0 (each strip runs to the end of the file) or overlapping strips (180 KB, 805
// MB page).
std::vector<std::uint8_t> StripsCountedAgain(bool zeroCounts);
// A 16384 x 16384 old-style JPEG page whose interchange stream is 20 bytes (150 bytes,
// 805 MB page).
std::vector<std::uint8_t> OldJpegDeclaringAHugePage();
// A 16384 x 16384 RGB page in a coding the reader has no decoder for (34712, JPEG
// 2000), one strip of 200 KB (200 KB, 805 MB page).
std::vector<std::uint8_t> UnknownCodingHugePage();
// `pages` Group 4 pages of 16384 x 8192 sharing one 1 KB strip of all-white rows, a bit
// per row (100 pages: 14 KB, 1.6 GB).
std::vector<std::uint8_t> PagesSharingAFaxStrip(std::uint32_t pages = 100);
// `pages` Deflate RGB pages of 5900 x 5900 sharing one strip table of zero rows coded
// at the highest ratio Deflate has (6 pages: 100 KB, 630 MB).
std::vector<std::uint8_t> PagesSharingADeflateStrip(std::uint32_t pages = 6);
// `pages` 1 x 1 grey pages, each with its own strip (65536 pages: 8.5 MB).
std::vector<std::uint8_t> OnePixelPages(std::uint32_t pages);
// A 2 x 3 RGB page in separate planes (reds 10, greens 20, blues 30), RowsPerStrip
// 0xFFFFFFFE, so height + RowsPerStrip - 1 overflows 32 bits.
std::vector<std::uint8_t> PlanarWithHugeRowsPerStrip();

}  // namespace pagimo::formats::test
