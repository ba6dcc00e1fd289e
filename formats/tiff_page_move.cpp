/*
 * Relocates a little-endian TIFF page by adding one shift to its file offsets, leaving the coded
 * strips as they are. MoveTiffPage checks the header, readDirectory and readEntry turn the
 * directory into bounds-checked entries, moveStrips patches the strip offsets, and a last loop
 * patches the pointers to out-of-line values. Reads go to the untouched input and writes to the
 * output copy, so no offset is shifted twice. A failed check yields nothing rather than a partly
 * moved page.
 */
#include "formats/tiff_page_move.h"

#include <algorithm>
#include <limits>

#include "formats/byte_order.h"
#include "formats/tiff_tags.h"

namespace pagimo::formats {

namespace {

namespace tag = tiff::tag;
constexpr std::uint64_t kHeader = 8;
constexpr std::uint64_t kMaxOffset = std::numeric_limits<std::uint32_t>::max();

std::uint32_t le32(std::span<const std::uint8_t> b, std::uint64_t at) {
    return static_cast<std::uint32_t>(b[at] | b[at + 1] << 8 | b[at + 2] << 16) |
           static_cast<std::uint32_t>(b[at + 3]) << 24;
}

std::uint16_t le16(std::span<const std::uint8_t> b, std::uint64_t at) {
    return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

// The refused tags lead to offsets that this move does not rewrite; copied as they are, they would
// still point into the old layout.
bool movable(std::uint16_t t) {
    static constexpr std::uint16_t kRefused[] = {tag::TileOffsets, tag::SubIFDs, tag::JPEGInterchangeFormat,
                                                 tag::ExifIfd, tag::GpsIfd};
    return std::find(std::begin(kRefused), std::end(kRefused), t) == std::end(kRefused);
}

// One directory entry: where its values are in the file and how many bytes they take.
struct Entry {
    std::uint64_t position = 0;  // of the entry
    std::uint16_t tag = 0;
    std::uint16_t type = 0;
    std::uint32_t count = 0;
    std::uint64_t valueAt = 0;  // of the values: inside the entry, or out of line
    std::uint64_t length = 0;
    bool outOfLine = false;
};

// Needs the entry's 12 bytes to lie inside the file, which readDirectory checks first. Type size
// times count decides the place: two SHORTs take 4 bytes and sit in the entry at at + 8, two LONGs
// take 8 and are found through the offset stored there.
std::optional<Entry> readEntry(std::span<const std::uint8_t> file, std::uint64_t at) {
    Entry e{at, le16(file, at), le16(file, at + 2), le32(file, at + 4), at + 8, 0, false};
    const std::uint32_t size = tiff::fieldTypeSize(e.type);
    if (size == 0 || !movable(e.tag)) return std::nullopt;
    // Widened to 64 bits before multiplying: a 32-bit product could wrap and let a huge count pass
    // the bounds check.
    e.length = std::uint64_t{size} * e.count;
    e.outOfLine = e.length > 4;
    if (e.outOfLine) e.valueAt = le32(file, at + 8);
    // The start is compared first, because file.size() - e.valueAt would wrap for a start beyond
    // the end.
    if (e.outOfLine && (e.valueAt < kHeader || e.valueAt > file.size() || e.length > file.size() - e.valueAt))
        return std::nullopt;
    return e;
}

// Shifts the strip offsets (SHORT or LONG values) after checking that every strip, with
// its byte count, lies inside the file.
bool moveStrips(std::span<const std::uint8_t> file, const Entry& offsets, const Entry& counts,
                std::vector<std::uint8_t>& out, std::uint64_t shift) {
    // Offsets must be LONG (type 4), since the shifted value goes back into the same 4 bytes;
    // counts are only read, so SHORT (3) will do as well.
    if (offsets.count != counts.count || offsets.type != 4 || (counts.type != 4 && counts.type != 3))
        return false;
    for (std::uint32_t i = 0; i < offsets.count; ++i) {
        // For a single strip this is the entry's own value field, for more it is the out-of-line
        // array.
        const std::uint64_t at = offsets.valueAt + 4u * i;
        const std::uint64_t start = le32(file, at);
        const std::uint64_t length = counts.type == 4 ? le32(file, counts.valueAt + 4u * i)
                                                      : le16(file, counts.valueAt + 2u * i);
        if (start < kHeader || start > file.size() || length > file.size() - start) return false;
        if (start + shift > kMaxOffset) return false;
        StoreLe32(out.data() + (at - kHeader), static_cast<std::uint32_t>(start + shift));
    }
    return true;
}

std::optional<std::vector<Entry>> readDirectory(std::span<const std::uint8_t> file, std::uint64_t at) {
    if (at < kHeader || at > file.size() || file.size() - at < 2) return std::nullopt;
    const std::uint16_t n = le16(file, at);
    // Position of the next pointer: a directory at 100 with 10 entries has them from 102 and its
    // next pointer at 100 + 2 + 120 = 222.
    const std::uint64_t end = at + 2 + std::uint64_t{12} * n;
    if (end > file.size() || file.size() - end < 4 || le32(file, end) != 0) return std::nullopt;
    std::vector<Entry> entries;
    for (std::uint16_t i = 0; i < n; ++i) {
        const auto e = readEntry(file, at + 2 + std::uint64_t{12} * i);
        if (!e) return std::nullopt;
        entries.push_back(*e);
    }
    return entries;
}

const Entry* findEntry(const std::vector<Entry>& entries, std::uint16_t t) {
    const auto it = std::find_if(entries.begin(), entries.end(), [t](const Entry& e) { return e.tag == t; });
    return it == entries.end() ? nullptr : &*it;
}

}  // namespace

std::optional<MovedTiffPage> MoveTiffPage(std::span<const std::uint8_t> file, std::uint64_t base) {
    if (file.size() < kHeader + 2 || file[0] != 'I' || file[1] != 'I' || le16(file, 2) != 42 ||
        base < kHeader || (base & 1u) != 0 || file.size() > kMaxOffset) {
        return std::nullopt;
    }
    // With base 1008 the shift is 1000, and a strip at offset 8 lands at 1008. An even base keeps
    // even offsets even.
    const std::uint64_t shift = base - kHeader;
    const std::uint64_t directory = le32(file, 4);
    const auto entries = readDirectory(file, directory);
    // Bounding the moved end of the file also bounds the value offsets and the next pointer, so
    // the narrowing casts below lose nothing.
    if (!entries || directory + shift > kMaxOffset || file.size() + shift > kMaxOffset) return std::nullopt;
    const Entry* offsets = findEntry(*entries, tag::StripOffsets);
    const Entry* counts = findEntry(*entries, tag::StripByteCounts);
    if (!offsets || !counts) return std::nullopt;

    MovedTiffPage moved{{file.begin() + kHeader, file.end()},
                        static_cast<std::uint32_t>(directory + shift),
                        directory + shift + 2 + std::uint64_t{12} * entries->size()};
    if (!moveStrips(file, *offsets, *counts, moved.bytes, shift)) return std::nullopt;
    for (const Entry& e : *entries) {
        // Inline values stay as copied; an inline strip offset was already patched by moveStrips.
        if (e.outOfLine)
            StoreLe32(moved.bytes.data() + (e.position + 8 - kHeader),
                      static_cast<std::uint32_t>(e.valueAt + shift));
    }
    return moved;
}

}  // namespace pagimo::formats
