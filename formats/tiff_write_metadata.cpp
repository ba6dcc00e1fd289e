/*
 * Adds a page's descriptive tags to the directory being built for it. EXIF and GPS blocks are
 * first parsed into entry lists; EXIF tags that belong in the main directory are added there, and
 * the rest go into sub-directories written straight to the output and reached by a pointer tag.
 * XMP, annotations, IPTC and ICC data become one tag each. The adding functions return false at
 * the first refusal by the builder or the output, and the caller then gives up the page.
 */
#include "formats/detail/tiff_write_metadata.h"

#include <algorithm>
#include <array>

#include "formats/byte_cursor.h"

namespace pagimo::formats::detail {

namespace {

namespace tag = tiff::tag;

// Pointers to further directories: their offsets mean nothing once copied.
constexpr std::array<std::uint16_t, 4> kPointerTags = {tag::ExifIfd, tag::GpsIfd, tag::SubIFDs,
                                                       40965 /* Interoperability */};

bool isPointerTag(std::uint16_t t) {
    return std::find(kPointerTags.begin(), kPointerTags.end(), t) != kPointerTags.end();
}

// The value is a view and not a copy, so the block given to readBlock must outlive its entries.
struct BlockEntry {
    std::uint16_t tag;
    std::uint16_t type;
    std::uint32_t count;
    std::span<const std::uint8_t> value;
};

// The entries of a block in the layout tiff_tags.h describes; damaged entries are skipped.
std::vector<BlockEntry> readBlock(std::span<const std::uint8_t> block) {
    std::vector<BlockEntry> entries;
    ByteCursor cur(block);
    const auto count = cur.u16();
    if (!count) return entries;
    for (std::uint32_t i = 0; i < *count; ++i) {
        const auto t = cur.u16();
        const auto type = cur.u16();
        const auto n = cur.u32();
        const auto field = cur.bytes(4);
        // A block that ends inside an entry keeps the entries read so far.
        if (!t || !type || !n || !field) break;
        // Computed in 64 bits because a count near 2^32 times 8 would wrap. Zero means an unknown
        // type or a count of zero; that entry is skipped and the loop goes on.
        const std::uint64_t size = std::uint64_t{tiff::fieldTypeSize(*type)} * *n;
        if (size == 0 || size > block.size()) continue;
        // Up to four bytes sit in the entry itself: two Shorts do, three (6 bytes) are found
        // through an offset.
        if (size <= 4) {
            entries.push_back({*t, *type, *n, field->first(static_cast<std::size_t>(size))});
            continue;
        }
        const std::uint32_t offset = *ByteCursor(*field).u32();
        const auto value = cur.at(offset, static_cast<std::size_t>(size));
        if (value) entries.push_back({*t, *type, *n, *value});
    }
    return entries;
}

bool addEntries(IfdBuilder& into, const std::vector<BlockEntry>& entries, bool mainTags) {
    for (const BlockEntry& e : entries) {
        // mainTags picks one part of the entries, so two calls with opposite flags cover
        // everything except the pointer tags.
        if (isPointerTag(e.tag) || tag::isExifMainDirectoryTag(e.tag) != mainTags) continue;
        if (!into.add(e.tag, static_cast<tiff::FieldType>(e.type), e.count, e.value)) return false;
    }
    return true;
}

// Writes the entries as a directory of their own; adds its pointer tag to `main`.
bool addSubDirectory(IfdBuilder& main, PageOutput& out, std::uint16_t pointerTag,
                     const std::vector<BlockEntry>& entries, bool onlyNonMain) {
    IfdBuilder sub(out);
    if (!addEntries(sub, entries, false)) return false;
    // No GPS entry goes to the main directory, so those with main-directory tag numbers are kept
    // here instead of being dropped.
    if (!onlyNonMain && !addEntries(sub, entries, true)) return false;
    if (sub.empty()) return true;
    // The offset is taken after the padding and just before the directory is written, so the
    // pointer tag leads to the entry count.
    if (!out.alignEven()) return false;
    const auto offset = out.offset();
    if (!offset || !sub.writeDirectory(0)) return false;
    return main.addLong(pointerTag, *offset);
}

std::uint32_t truncatedDpi(int dpi) { return dpi > 0 ? static_cast<std::uint32_t>(dpi) : 0; }

// An ICC header is big-endian, 128 bytes long, gives the profile size in its first four bytes and
// has "acsp" at byte 36. A block that differs is left out without an error.
bool usableIccProfile(std::span<const std::uint8_t> icc) {
    ByteCursor cur(icc, false);
    const auto size = cur.u32();
    const auto signature = cur.at(36, 4);
    return icc.size() >= 128 && size && *size == icc.size() && signature &&
           std::equal(signature->begin(), signature->end(), "acsp");
}

}  // namespace

bool AddMetadataTags(IfdBuilder& ifd, const MetadataBlocks& blocks) {
    using tiff::FieldType;
    auto count = [](std::size_t n) { return static_cast<std::uint32_t>(n); };
    if (!blocks.xmp.empty() && !ifd.add(tag::Xmp, FieldType::Byte, count(blocks.xmp.size()), blocks.xmp)) {
        return false;
    }
    if (!blocks.annotations.empty() && !ifd.add(tag::ImagingAnnotations, FieldType::Byte,
                                                count(blocks.annotations.size()), blocks.annotations)) {
        return false;
    }
    if (!blocks.iptc.empty()) {
        // The tag is written as Longs, so a copy is padded with zeros to a multiple of four: 5
        // bytes become 8, with a count of 2.
        std::vector<std::uint8_t> padded = blocks.iptc;
        padded.resize((padded.size() + 3) / 4 * 4, 0);
        if (!ifd.add(tag::Iptc, FieldType::Long, count(padded.size() / 4), padded)) return false;
    }
    if (usableIccProfile(blocks.icc) &&
        !ifd.add(tag::IccProfile, FieldType::Undefined, count(blocks.icc.size()), blocks.icc)) {
        return false;
    }
    return true;
}

bool AddExifTags(IfdBuilder& main, PageOutput& out, const TIOParamsVals& params) {
    if (!main.addAscii(tag::ImageDescription, params.TIFFImageDescription)) return false;
    // A zero resolution leaves the tag out; a negative one is written as 0/1.
    if (params.DpiX != 0 && !main.addRational(tag::XResolution, truncatedDpi(params.DpiX), 1)) return false;
    if (params.DpiY != 0 && !main.addRational(tag::YResolution, truncatedDpi(params.DpiY), 1)) return false;
    const int orientation = params.Orientation >= 1 && params.Orientation <= 8 ? params.Orientation : 1;
    if (!main.addShort(tag::Orientation, static_cast<std::uint16_t>(orientation))) return false;
    if (!main.addShort(tag::ResolutionUnit, 2)) return false;
    const auto exif = readBlock(params.Metadata.exif);
    if (!addEntries(main, exif, true)) return false;
    if (!addSubDirectory(main, out, tag::ExifIfd, exif, true)) return false;
    return addSubDirectory(main, out, tag::GpsIfd, readBlock(params.Metadata.gps), false);
}

}  // namespace pagimo::formats::detail
