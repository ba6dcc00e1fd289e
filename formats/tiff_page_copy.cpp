/*
 * Copies one strip-based page of a TIFF file into a new single-page, little-endian TIFF held in
 * memory, without decoding its strips. CopyTiffPage checks and converts the directory entries,
 * copyStrips appends the image data and rebuilds StripOffsets, and the remaining long values and
 * the directory follow. Pages that cannot be carried over this way give nullopt, as do those whose
 * strips or long values pass kMaxCopiedPageBytes.
 */
#include "formats/tiff_page_copy.h"

#include <algorithm>
#include <span>

#include "formats/byte_order.h"
#include "formats/tiff_tags.h"

namespace pagimo::formats {

namespace {

namespace tag = tiff::tag;
constexpr std::uint16_t kShort = 3;
constexpr std::uint16_t kLong = 4;

// Entries whose values point at data a byte copy of the values would not carry along.
bool followable(std::uint16_t t) {
    static constexpr std::uint16_t kRefused[] = {tag::TileOffsets,
                                                 tag::TileByteCounts,
                                                 tag::SubIFDs,
                                                 tag::JPEGInterchangeFormat,
                                                 tag::JPEGInterchangeFormatLength,
                                                 519,
                                                 520,
                                                 521,  // old-style JPEG table offsets
                                                 tag::ExifIfd,
                                                 tag::GpsIfd,
                                                 40965};  // interoperability IFD
    return std::find(std::begin(kRefused), std::end(kRefused), t) == std::end(kRefused);
}

// Free space of the file the page came from: meaningless in the copy.
bool dropped(std::uint16_t t) { return t == 288 || t == 289; }

// Bytes of one value of a type that the byte order applies to: RATIONAL and SRATIONAL
// are two LONGs, so their halves turn separately.
std::size_t swapUnit(std::uint16_t type) {
    switch (type) {
    case 3:
    case 8: return 2;
    case 4:
    case 5:
    case 9:
    case 10:
    case 11:
    case 13: return 4;
    case 12: return 8;
    default: return 1;
    }
}

// A big-endian RATIONAL 00 00 01 2C 00 00 00 01 (300/1) becomes 2C 01 00 00 01 00 00 00. Turning
// all eight bytes together would swap numerator and denominator.
std::vector<std::uint8_t> littleEndianValues(std::span<const std::uint8_t> raw, std::uint16_t type,
                                             bool littleEndian) {
    std::vector<std::uint8_t> values(raw.begin(), raw.end());
    const std::size_t unit = swapUnit(type);
    if (littleEndian || unit == 1) return values;
    for (std::size_t at = 0; at + unit <= values.size(); at += unit)
        std::reverse(values.begin() + static_cast<std::ptrdiff_t>(at),
                     values.begin() + static_cast<std::ptrdiff_t>(at + unit));
    return values;
}

// An entry with its full value bytes, whatever their length. Whether they sit in the entry or
// outside it is decided only when the file is laid out.
struct CopiedEntry {
    std::uint16_t tag;
    std::uint16_t type;
    std::uint32_t count;
    std::vector<std::uint8_t> values;  // little-endian
};

void align(std::vector<std::uint8_t>& out) {
    if (out.size() % 2 != 0) out.push_back(0);
}

// The strips, appended to out, and the StripOffsets entry that finds them there.
std::optional<CopiedEntry> copyStrips(const TiffDirectory& page, std::vector<std::uint8_t>& out) {
    std::vector<std::uint32_t> offsets, counts;
    // Offsets and counts are used in pairs, so lists of different lengths, or empty ones, refuse
    // the page.
    if (!page.numbers(tag::StripOffsets, offsets) || !page.numbers(tag::StripByteCounts, counts) ||
        offsets.size() != counts.size() || offsets.empty())
        return std::nullopt;
    CopiedEntry entry{tag::StripOffsets, kLong, static_cast<std::uint32_t>(offsets.size()), {}};
    for (std::size_t i = 0; i < offsets.size(); ++i) {
        const auto strip = page.data().at(offsets[i], counts[i]);
        if (!strip || out.size() + strip->size() > kMaxCopiedPageBytes) return std::nullopt;
        // The offset is recorded after padding. With the first strip at 8 and 101 bytes long, out
        // ends at 109, is padded to 110, and the second strip's offset is 110.
        align(out);
        AppendLe32(entry.values, static_cast<std::uint32_t>(out.size()));
        out.insert(out.end(), strip->begin(), strip->end());
    }
    return entry;
}

// Strips are copied byte for byte while the new header declares little-endian, so big-endian
// samples wider than 8 bits would be read with their bytes swapped. Such pages are refused.
bool samplesKeepMeaning(const TiffDirectory& page, bool littleEndian) {
    if (littleEndian) return true;
    std::vector<std::uint32_t> bits;
    if (!page.numbers(tag::BitsPerSample, bits)) return true;
    return std::all_of(bits.begin(), bits.end(), [](std::uint32_t b) { return b <= 8; });
}

}  // namespace

std::optional<std::vector<std::uint8_t>> CopyTiffPage(const TiffBytes& data, bool littleEndian,
                                                      std::uint32_t directory) {
    const auto page = LoadTiffDirectory(data, littleEndian, directory);
    if (!page || !samplesKeepMeaning(*page, littleEndian)) return std::nullopt;
    // Little-endian mark, the number 42, and four bytes for the directory offset, which is filled
    // in once the directory's place is known.
    std::vector<std::uint8_t> out = {'I', 'I', 42, 0, 0, 0, 0, 0};
    std::vector<CopiedEntry> entries;
    for (const TiffEntry& e : page->entries()) {
        if (!followable(e.tag) || TiffTypeSize(e.type) == 0) return std::nullopt;
        // StripOffsets is skipped because the strips move; copyStrips supplies the new entry.
        if (dropped(e.tag) || e.tag == tag::StripOffsets) continue;
        const auto raw = page->rawValue(e);
        if (!raw) return std::nullopt;
        CopiedEntry copied{e.tag, e.type, e.count, littleEndianValues(*raw, e.type, littleEndian)};
        // Byte counts are read as LONG by every reader; SHORT counts are widened.
        if (e.tag == tag::StripByteCounts && e.type == kShort) {
            std::vector<std::uint32_t> counts;
            if (!page->numbers(e.tag, counts)) return std::nullopt;
            // The count stays the same but the bytes double: two SHORT counts fit in the entry,
            // while two LONGs take eight bytes and are stored outside it.
            copied.type = kLong;
            copied.values.clear();
            for (std::uint32_t c : counts) AppendLe32(copied.values, c);
        }
        entries.push_back(std::move(copied));
    }
    auto strips = copyStrips(*page, out);
    if (!strips) return std::nullopt;
    entries.push_back(std::move(*strips));
    // StripOffsets was added last, and TIFF wants ascending tags. Sorting must precede the loop
    // below, since valueAt is matched to entries by index.
    std::sort(entries.begin(), entries.end(),
              [](const CopiedEntry& a, const CopiedEntry& b) { return a.tag < b.tag; });
    // Values longer than 4 bytes go before the directory; shorter ones sit in the entry.
    std::vector<std::uint32_t> valueAt(entries.size(), 0);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].values.size() <= 4) continue;
        align(out);
        valueAt[i] = static_cast<std::uint32_t>(out.size());
        out.insert(out.end(), entries[i].values.begin(), entries[i].values.end());
        if (out.size() > kMaxCopiedPageBytes) return std::nullopt;
    }
    align(out);
    // The directory starts at the current end of out, so its offset can now go into header bytes 4
    // to 7.
    StoreLe32(out.data() + 4, static_cast<std::uint32_t>(out.size()));
    AppendLe16(out, static_cast<std::uint16_t>(entries.size()));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const CopiedEntry& e = entries[i];
        AppendLe16(out, e.tag);
        AppendLe16(out, e.type);
        AppendLe32(out, e.count);
        if (e.values.size() > 4) {
            AppendLe32(out, valueAt[i]);
        } else {
            // Short values fill the field from its first byte, with zeros after them.
            std::uint8_t inline4[4] = {0, 0, 0, 0};
            std::copy(e.values.begin(), e.values.end(), inline4);
            out.insert(out.end(), inline4, inline4 + 4);
        }
    }
    // A next-directory offset of 0 ends the chain, so the copy holds one page.
    AppendLe32(out, 0);
    return out;
}

}  // namespace pagimo::formats
