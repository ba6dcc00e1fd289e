/*
 * Turns the raw bytes of a file into directories whose values can be asked for by tag.
 * LoadTiffDirectory converts the entries to host order and settles once where the values of each
 * one start; the accessors of TiffDirectory then read from that position on demand, in the file's
 * byte order. Reads go through TiffBytes::at, so a range outside the file ends in an empty answer
 * and not in a stray read. WalkTiffChain looks only at entry counts and next offsets, so an offset
 * it returns may still fail to load.
 */
#include "formats/tiff_directory.h"

#include <algorithm>
#include <unordered_set>

#include "formats/byte_cursor.h"
#include "formats/tiff_tags.h"

namespace pagimo::formats {

namespace {

constexpr std::size_t kEntryBytes = 12;
constexpr std::size_t kHeaderBytes = 8;

bool isIntegerType(std::uint16_t type) {
    // BYTE, SHORT, LONG, SBYTE, SSHORT, SLONG, IFD
    return type == 1 || type == 3 || type == 4 || type == 6 || type == 8 || type == 9 || type == 13;
}

}  // namespace

// The 0 for an unknown type matters to callers: rawValue refuses such an entry, and
// LoadTiffDirectory computes 0 value bytes for it and so never takes its value field for an
// offset.
std::size_t TiffTypeSize(std::uint16_t type) {
    // Type 13 (IFD, a LONG offset) comes from the TIFF technical note on SubIFDs.
    return type == 13 ? 4 : tiff::fieldTypeSize(type);
}

TiffHeaderKind ClassifyTiffHeader(const TiffBytes& data) {
    const auto bytes = data.at(0, kHeaderBytes);
    if (!bytes) return TiffHeaderKind::NotTiff;
    const std::uint8_t mark = (*bytes)[0];
    if ((mark != 'I' && mark != 'M') || (*bytes)[1] != mark) return TiffHeaderKind::NotTiff;
    // The version is read in the order the mark names, so "II" 2A 00 and "MM" 00 2A both give 42.
    // All eight bytes are known to be present, which is why the cursor results are dereferenced
    // unchecked.
    ByteCursor cursor(*bytes, mark == 'I');
    cursor.seek(2);
    switch (*cursor.u16()) {
    case 42: return TiffHeaderKind::Classic;
    case 43: return TiffHeaderKind::BigTiff;
    default: return TiffHeaderKind::DamagedVersion;
    }
}

std::optional<TiffHeader> ReadTiffHeader(const TiffBytes& data) {
    if (ClassifyTiffHeader(data) != TiffHeaderKind::Classic) return std::nullopt;
    const auto bytes = *data.at(0, kHeaderBytes);
    TiffHeader header;
    header.littleEndian = bytes[0] == 'I';
    ByteCursor cursor(bytes, header.littleEndian);
    cursor.seek(4);
    header.firstDirectory = *cursor.u32();
    return header;
}

TiffDirectory::TiffDirectory(TiffBytes data, bool littleEndian, std::vector<TiffEntry> entries)
    : m_data(data), m_little(littleEndian), m_entries(std::move(entries)) {}

// Entries are not assumed to be sorted, and when a tag occurs twice the first one wins. The
// pointer refers into m_entries, so it must not outlive the directory.
const TiffEntry* TiffDirectory::find(std::uint16_t tag) const {
    // A plain pointer walk: this runs some forty times for every page read.
    const TiffEntry* const end = m_entries.data() + m_entries.size();
    for (const TiffEntry* e = m_entries.data(); e != end; ++e) {
        if (e->tag == tag) return e;
    }
    return nullptr;
}

std::optional<std::span<const std::uint8_t>> TiffDirectory::rawValue(const TiffEntry& entry) const {
    const std::size_t size = TiffTypeSize(entry.type);
    if (size == 0) return std::nullopt;
    // Multiplied in 64 bits because a count near 2^32 times a size of 8 overflows 32 bits. The
    // comparison with the file size comes before the cast, so the cast cannot cut the product
    // short.
    const std::uint64_t bytes = std::uint64_t{entry.count} * size;
    if (bytes > m_data.size()) return std::nullopt;
    return m_data.at(entry.valueOffset, static_cast<std::size_t>(bytes));
}

std::optional<std::span<const std::uint8_t>> TiffDirectory::rawValue(std::uint16_t tag) const {
    const TiffEntry* e = find(tag);
    if (!e) return std::nullopt;
    return rawValue(*e);
}

// Checks only the one value asked for, so value 0 of an entry can be read even if its later values
// run past the file, where rawValue would refuse the whole entry.
std::optional<std::uint32_t> TiffDirectory::numberAt(const TiffEntry& entry, std::uint32_t i) const {
    if (!isIntegerType(entry.type) || i >= entry.count) return std::nullopt;
    const std::size_t size = TiffTypeSize(entry.type);
    const auto value = m_data.at(entry.valueOffset + size * i, size);
    if (!value) return std::nullopt;
    ByteCursor cursor(*value, m_little);
    // Signed types are not sign-extended: an SBYTE of -1 comes back as 255, an SSHORT of -1 as
    // 65535.
    switch (size) {
    case 1: return cursor.u8();
    case 2: return cursor.u16();
    default: return cursor.u32();
    }
}

std::optional<std::uint32_t> TiffDirectory::number(std::uint16_t tag, std::uint32_t i) const {
    const TiffEntry* e = find(tag);
    if (!e) return std::nullopt;
    return numberAt(*e, i);
}

bool TiffDirectory::numbers(std::uint16_t tag, std::vector<std::uint32_t>& out) const {
    // Cleared before any check, so a false return always leaves an empty vector. An entry with
    // count 0 can return true with an empty one.
    out.clear();
    const TiffEntry* e = find(tag);
    if (!e || !isIntegerType(e->type)) return false;
    const auto raw = rawValue(*e);
    if (!raw) return false;
    const std::size_t size = TiffTypeSize(e->type);
    ByteCursor cursor(*raw, m_little);
    // Reserving comes after rawValue has succeeded, which bounds the count by the file size; a
    // forged count cannot cause a huge allocation.
    out.reserve(e->count);
    for (std::uint32_t i = 0; i < e->count; ++i) {
        if (size == 1) out.push_back(*cursor.u8());
        else if (size == 2) out.push_back(*cursor.u16());
        else out.push_back(*cursor.u32());
    }
    return true;
}

std::optional<double> TiffDirectory::rational(std::uint16_t tag, std::uint32_t i) const {
    const TiffEntry* e = find(tag);
    if (!e) return std::nullopt;
    if (isIntegerType(e->type)) {
        const auto v = numberAt(*e, i);
        if (!v) return std::nullopt;
        return static_cast<double>(*v);
    }
    if ((e->type != 5 && e->type != 10) || i >= e->count) return std::nullopt;
    const auto value = m_data.at(e->valueOffset + std::size_t{8} * i, 8);
    if (!value) return std::nullopt;
    ByteCursor cursor(*value, m_little);
    const auto num = cursor.u32();
    const auto den = cursor.u32();
    if (!num || !den) return std::nullopt;
    // A denominator of 0 becomes 1, so 300/0 reads as 300 and no infinity gets out.
    const std::uint32_t d = *den == 0 ? 1 : *den;
    if (e->type == 10) {
        return static_cast<double>(static_cast<std::int32_t>(*num)) /
               static_cast<double>(static_cast<std::int32_t>(d));
    }
    return static_cast<double>(*num) / static_cast<double>(d);
}

std::string TiffDirectory::text(std::uint16_t tag) const {
    const TiffEntry* e = find(tag);
    // Accepts any type with one-byte values, not only ASCII. Without a zero byte the whole value
    // is kept.
    if (!e || TiffTypeSize(e->type) != 1) return {};
    const auto raw = rawValue(*e);
    if (!raw) return {};
    std::string s(raw->begin(), raw->end());
    const auto zero = s.find('\0');
    if (zero != std::string::npos) s.resize(zero);
    return s;
}

std::optional<TiffDirectory> LoadTiffDirectory(const TiffBytes& data, bool littleEndian, std::uint32_t offset) {
    const auto countBytes = data.at(offset, 2);
    if (!countBytes) return std::nullopt;
    const std::uint16_t n = *ByteCursor(*countBytes, littleEndian).u16();
    const auto table = data.at(std::size_t{offset} + 2, std::size_t{n} * kEntryBytes);
    if (n == 0 || !table) return std::nullopt;
    ByteCursor cursor(*table, littleEndian);
    std::vector<TiffEntry> entries(n);
    for (auto& e : entries) {
        e.tag = *cursor.u16();
        e.type = *cursor.u16();
        e.count = *cursor.u32();
        // Position of this entry's value field in the file, taken before the cursor moves over it.
        // For the first entry of a directory at 8 it is 8 + 2 + 8 = 18.
        const std::size_t field = std::size_t{offset} + 2 + cursor.position();
        const std::uint32_t value = *cursor.u32();
        const std::uint64_t bytes = std::uint64_t{e.count} * TiffTypeSize(e.type);
        // Two SHORTs take 4 bytes and stay in the entry; three take 6, so the field is an offset.
        // Pointing at the field, not keeping its number, lets a lone SHORT be read alike in both
        // byte orders. The offset is not checked here; the accessors do that.
        e.valueOffset = bytes <= 4 ? field : value;
    }
    return TiffDirectory(data, littleEndian, std::move(entries));
}

std::vector<std::uint32_t> WalkTiffChain(const TiffBytes& data, const TiffHeader& header, int maxDirectories) {
    std::vector<std::uint32_t> chain;
    std::unordered_set<std::uint32_t> visited;
    std::uint32_t offset = header.firstDirectory;
    while (offset != 0 && chain.size() < static_cast<std::size_t>(std::max(maxDirectories, 0))) {
        visited.insert(offset);
        const auto countBytes = data.at(offset, 2);
        if (!countBytes) break;
        const std::uint16_t n = *ByteCursor(*countBytes, header.littleEndian).u16();
        if (n == 0) break;
        // The directory counts only when something follows its entries.
        const std::size_t nextAt = std::size_t{offset} + 2 + std::size_t{n} * kEntryBytes;
        // A directory at 8 with 10 entries ends at 8 + 2 + 120 = 130, so the file must be longer
        // than 130 bytes for it to count. With just one to three bytes after the entries it still
        // counts, but the chain ends there.
        if (nextAt >= data.size()) break;
        const auto nextBytes = data.at(nextAt, 4);
        std::uint32_t next = nextBytes ? *ByteCursor(*nextBytes, header.littleEndian).u32() : 0;
        if (next == offset || next >= 0x80000000u || next < kHeaderBytes || next >= data.size() ||
            visited.contains(next)) {
            // A bad link ends the walk only after the current directory is added, so the pages
            // before the damage remain reachable.
            next = 0;
        }
        chain.push_back(offset);
        offset = next;
    }
    return chain;
}

}  // namespace pagimo::formats
