#include "formats/tiff_metadata.h"

#include <algorithm>

#include "formats/byte_order.h"
#include "formats/tiff_tags.h"

namespace pagimo::formats {

namespace {

constexpr std::uint16_t kInteroperabilityIfd = 40965;  // EXIF 2.2 section 4.6.3

// Size of the units whose byte order a value of the type has: RATIONALs are two LONGs.
std::size_t swapUnit(std::uint16_t type) {
    const std::size_t size = TiffTypeSize(type);
    return type == 5 || type == 10 ? 4 : size;
}

struct Kept {
    const TiffEntry* entry;
    std::span<const std::uint8_t> raw;
};

// The bytes the copies of one page may still take.
class Allowance {
public:
    explicit Allowance(std::uint64_t bytes) : m_left(bytes) {}
    bool take(std::uint64_t bytes) {
        if (bytes > m_left) return false;
        m_left -= bytes;
        return true;
    }
    std::uint64_t left() const { return m_left; }

private:
    std::uint64_t m_left;
};

// The entries of a directory whose values lie in the file and fit the allowance (an
// entry's 12 bytes and its values, padded to even), those `keep` accepts.
template <typename Keep>
void keepEntries(const TiffDirectory& dir, Keep keep, Allowance& allowance, std::vector<Kept>& kept) {
    for (const auto& e : dir.entries()) {
        if (!keep(e)) continue;
        const std::uint64_t size = std::uint64_t{e.count} * TiffTypeSize(e.type);
        if (!allowance.take(tiff::kIfdEntrySize + (size > 4 ? size + 1 : 0))) continue;
        if (const auto raw = dir.rawValue(e)) kept.push_back({&e, *raw});
    }
}

// Rebuilds entries and values of one byte order as a little-endian IFD body whose
// offsets count from its start.
std::vector<std::uint8_t> rebuildIfd(const std::vector<Kept>& kept, bool littleEndian) {
    const std::size_t header = 2 + kept.size() * tiff::kIfdEntrySize + 4;
    std::vector<std::uint8_t> out(header, 0);
    StoreLe16(out.data(), static_cast<std::uint16_t>(kept.size()));
    for (std::size_t i = 0; i < kept.size(); ++i) {
        const TiffEntry& e = *kept[i].entry;
        std::vector<std::uint8_t> value(kept[i].raw.begin(), kept[i].raw.end());
        const std::size_t unit = swapUnit(e.type);
        if (!littleEndian && unit > 1) {
            for (std::size_t at = 0; at + unit <= value.size(); at += unit) {
                std::reverse(value.begin() + static_cast<std::ptrdiff_t>(at),
                             value.begin() + static_cast<std::ptrdiff_t>(at + unit));
            }
        }
        const std::size_t at = 2 + i * tiff::kIfdEntrySize;
        StoreLe16(out.data() + at, e.tag);
        StoreLe16(out.data() + at + 2, e.type);
        StoreLe32(out.data() + at + 4, e.count);
        if (value.size() <= 4) {
            std::copy(value.begin(), value.end(), out.begin() + static_cast<std::ptrdiff_t>(at + 8));
        } else {
            if (out.size() % 2 != 0) out.push_back(0);
            StoreLe32(out.data() + at + 8, static_cast<std::uint32_t>(out.size()));
            out.insert(out.end(), value.begin(), value.end());
        }
    }
    return out;
}

std::vector<std::uint8_t> block(const TiffDirectory& dir, std::uint16_t tag, Allowance& allowance) {
    const TiffEntry* e = dir.find(tag);
    if (!e || !allowance.take(std::uint64_t{e->count} * TiffTypeSize(e->type))) return {};
    const auto raw = dir.rawValue(*e);
    if (!raw) return {};
    return {raw->begin(), raw->end()};
}

// The entries of sub-directory `tag` of dir, and with `mainTags` the EXIF fields of dir
// itself that the sub-directory does not hold. Entries pointing at further directories
// are dropped: their offsets would mean nothing outside the file.
std::vector<std::uint8_t> subDirectory(const TiffDirectory& dir, std::uint16_t tag, bool mainTags,
                                       Allowance& allowance) {
    const auto offset = dir.number(tag);
    if (!offset || !allowance.take(6)) return {};
    const auto sub = LoadTiffDirectory(dir.data(), dir.littleEndian(), *offset);
    if (!sub) return {};
    std::vector<Kept> kept;
    keepEntries(
        *sub, [](const TiffEntry& e) { return e.tag != kInteroperabilityIfd && e.type != 13; }, allowance,
        kept);
    if (mainTags) {
        keepEntries(
            dir,
            [&sub](const TiffEntry& e) { return tiff::tag::isExifMainDirectoryTag(e.tag) && !sub->has(e.tag); },
            allowance, kept);
    }
    return rebuildIfd(kept, dir.littleEndian());
}

}  // namespace

std::uint64_t ReadTiffMetadata(const TiffDirectory& dir, TIOParamsVals& params, std::uint64_t allowance) {
    namespace t = tiff::tag;
    Allowance left(allowance);
    MetadataBlocks& m = params.Metadata;
    m.iptc = block(dir, t::Iptc, left);
    m.xmp = block(dir, t::Xmp, left);
    m.annotations = block(dir, t::ImagingAnnotations, left);
    m.icc = block(dir, t::IccProfile, left);
    m.exif = subDirectory(dir, t::ExifIfd, true, left);
    m.gps = subDirectory(dir, t::GpsIfd, false, left);
    params.HasEXIF = !m.exif.empty();
    return allowance - left.left();
}

}  // namespace pagimo::formats
