// TIFF file structure for the reader: the header, the entries of one image file
// directory (IFD) with bounds-checked access to their values, and the walk along the
// directory chain that counts pages (TIFF 6.0, section 2).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace pagimo::formats {

// Size in bytes of one value of a TIFF field type; 0 for an unknown type.
std::size_t TiffTypeSize(std::uint16_t type);

struct TiffHeader {
    bool littleEndian = true;
    std::uint32_t firstDirectory = 0;
};

// Reads the 8-byte header: "II" or "MM" and the first directory offset. Nothing when the
// data is shorter than 8 bytes or the byte order mark is neither.
std::optional<TiffHeader> ReadTiffHeader(std::span<const std::uint8_t> data);

// One 12-byte directory entry, converted to host order. valueOffset is where the
// entry's values start in the file: inside the entry when they fit in 4 bytes, else the
// offset the entry holds.
struct TiffEntry {
    std::uint16_t tag = 0;
    std::uint16_t type = 0;
    std::uint32_t count = 0;
    std::size_t valueOffset = 0;
};

// The entries of one directory over the file's bytes (which must outlive it). Every
// accessor checks the values against the data and answers nothing (or false) when they
// are not all there.
class TiffDirectory {
public:
    TiffDirectory(std::span<const std::uint8_t> data, bool littleEndian,
                  std::vector<TiffEntry> entries);

    std::span<const std::uint8_t> data() const { return m_data; }
    bool littleEndian() const { return m_little; }
    const std::vector<TiffEntry>& entries() const { return m_entries; }
    const TiffEntry* find(std::uint16_t tag) const;
    bool has(std::uint16_t tag) const { return find(tag) != nullptr; }

    // The value bytes of an entry in file byte order, when they lie inside the data.
    std::optional<std::span<const std::uint8_t>> rawValue(const TiffEntry& entry) const;
    std::optional<std::span<const std::uint8_t>> rawValue(std::uint16_t tag) const;

    // Value i of a BYTE, SHORT, LONG (or signed or IFD) entry as an unsigned number.
    std::optional<std::uint32_t> number(std::uint16_t tag, std::uint32_t i = 0) const;
    // Every value of such an entry; false when absent, of another type, or truncated.
    bool numbers(std::uint16_t tag, std::vector<std::uint32_t>& out) const;
    // Value i of a RATIONAL entry (denominator 0 read as 1), or of an integer entry.
    std::optional<double> rational(std::uint16_t tag, std::uint32_t i = 0) const;
    // An ASCII entry up to its first zero byte; empty when absent or truncated.
    std::string text(std::uint16_t tag) const;

private:
    std::optional<std::uint32_t> numberAt(const TiffEntry& entry, std::uint32_t i) const;

    std::span<const std::uint8_t> m_data;
    bool m_little;
    std::vector<TiffEntry> m_entries;
};

// Loads the directory at an offset; nothing when its count or entries run past the data.
std::optional<TiffDirectory> LoadTiffDirectory(std::span<const std::uint8_t> data,
                                               bool littleEndian, std::uint32_t offset);

struct TiffChainResult {
    int count = 0;                            // directories counted along the chain
    std::optional<TiffDirectory> directory;   // directory number `wanted`, when loaded
};

// Walks the directory chain from the header's first directory, counting directories and
// loading only directory number `wanted` (-1 loads none). The walk ends at a next
// offset of 0, at a directory with no entries or past the data (not counted), at a next
// offset that is its own directory, below the header or past the data, at an offset
// already visited (a loop of any length), and after maxDirectories directories.
TiffChainResult WalkTiffChain(std::span<const std::uint8_t> data, const TiffHeader& header,
                              int wanted, int maxDirectories);

}  // namespace pagimo::formats
