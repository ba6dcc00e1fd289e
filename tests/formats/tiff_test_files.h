// Test files for the TIFF reader: images written with libtiff, libtiff's own reading as
// the oracle, and a builder for hand-made (often broken) files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pagimo::formats::test {

// A folder below the test temporary folder, removed with everything in it.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    std::string path(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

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
std::vector<std::uint8_t> ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);

// libtiff's RGBA reading of a directory, top row first; empty when libtiff fails.
std::vector<std::uint32_t> LibtiffRgba(const std::string& path, int directory);
// libtiff's scanlines of the first directory, samples in host byte order.
std::vector<std::uint8_t> LibtiffScanlines(const std::string& path);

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

    // Appends bytes; returns their offset.
    std::uint32_t data(const std::vector<std::uint8_t>& bytes);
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
    std::vector<std::uint8_t> m_bytes;
};

// Entries of a bilevel or grey page of width x height with one uncompressed strip.
std::vector<FileBuilder::Entry> PageEntries(std::uint32_t width, std::uint32_t height,
                                            std::uint32_t bits, std::uint32_t stripOffset,
                                            std::uint32_t stripBytes,
                                            std::uint32_t compression = 1);

}  // namespace pagimo::formats::test
