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

// Brings a range of a file into the bytes the reader works on, for a file held as a
// copy filled on demand. Bytes the file no longer has stay zero.
class TiffFetcher {
public:
    virtual ~TiffFetcher() = default;
    virtual void fetch(std::size_t offset, std::size_t length) = 0;
};

// The bytes of a TIFF file, offsets counting from its first byte. Every access goes
// through at(), which fetches the range first when the bytes are filled on demand.
class TiffBytes {
public:
    TiffBytes(std::span<const std::uint8_t> data, TiffFetcher* fetcher = nullptr)
        : m_data(data), m_fetcher(fetcher) {}

    std::size_t size() const { return m_data.size(); }
    // The n bytes at offset, or nothing when they are not all inside the file.
    std::optional<std::span<const std::uint8_t>> at(std::size_t offset, std::size_t n) const {
        if (offset > m_data.size() || n > m_data.size() - offset) return std::nullopt;
        if (m_fetcher && n > 0) m_fetcher->fetch(offset, n);
        return m_data.subspan(offset, n);
    }

private:
    std::span<const std::uint8_t> m_data;
    TiffFetcher* m_fetcher;
};

struct TiffHeader {
    bool littleEndian = true;
    std::uint32_t firstDirectory = 0;
};

// What the first 8 bytes of a file are: a classic TIFF header ("II" or "MM", version
// 42), a BigTIFF header (version 43), a byte order mark with a damaged version, or no
// TIFF header at all.
enum class TiffHeaderKind { Classic, BigTiff, DamagedVersion, NotTiff };
TiffHeaderKind ClassifyTiffHeader(const TiffBytes& data);

// Reads a classic header: byte order and the first directory offset. Nothing for any
// other kind.
std::optional<TiffHeader> ReadTiffHeader(const TiffBytes& data);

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
    TiffDirectory(TiffBytes data, bool littleEndian, std::vector<TiffEntry> entries);

    const TiffBytes& data() const { return m_data; }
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

    TiffBytes m_data;
    bool m_little;
    std::vector<TiffEntry> m_entries;
};

// Loads the directory at an offset; nothing when its count or entries run past the data.
std::optional<TiffDirectory> LoadTiffDirectory(const TiffBytes& data, bool littleEndian, std::uint32_t offset);

// Walks the directory chain from the header's first directory and returns the offsets
// of the directories counted, in chain order. The walk ends at a next offset of 0, at a
// directory with no entries or past the data (not counted), at a next offset that is
// its own directory, below the header or past the data, at an offset already visited (a
// loop of any length), and after maxDirectories directories.
std::vector<std::uint32_t> WalkTiffChain(const TiffBytes& data, const TiffHeader& header, int maxDirectories);

}  // namespace pagimo::formats
