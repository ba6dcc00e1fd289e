/*
 * Turns a packed bitmap from memory into a page in two stages. The header is first parsed into a
 * layout whose offsets, stride and row count are proven to lie within the data; only then is the
 * page allocated and filled row by row. The row conversion does no bounds checks of its own, so it
 * must run only on a layout that parsed with Ok. Colour pixels end up as blue, green, red bytes,
 * and one-bit rows keep their packing.
 */
#include "scan/native_dib.h"

#include <bit>
#include <cstring>

namespace pagimo::scan {

namespace {

using formats::Status;
using formats::TIEBitmap;
using formats::TIEPixelFormat;

// Copies through memcpy because the offset may be unaligned; the caller must have checked that
// four bytes exist there.
std::uint32_t u32(std::span<const std::uint8_t> d, std::size_t at) {
    std::uint32_t v;
    std::memcpy(&v, d.data() + at, 4);
    return v;
}
std::uint16_t u16(std::span<const std::uint8_t> d, std::size_t at) {
    std::uint16_t v;
    std::memcpy(&v, d.data() + at, 2);
    return v;
}

constexpr std::uint32_t kRgb = 0;
constexpr std::uint32_t kBitFields = 3;
// 131072 pixels a side. At 32 bits that bounds the pixel data to 2^36 bytes, so the 64-bit size
// products in parseLayout cannot wrap.
constexpr int kMaxSide = 1 << 17;

// One colour mask: the shift to its lowest bit and its width in bits.
struct Mask {
    std::uint32_t mask = 0;
    int shift = 0;
    int bits = 0;
    explicit Mask(std::uint32_t m) : mask(m) {
        if (m == 0) return;
        shift = std::countr_zero(m);
        bits = std::popcount(m >> shift);
    }
    // Stretches the field to 0..255 with rounding. For mask 0x7C00 the shift is 10 and the maximum
    // 31, so a field of 16 gives (16 * 255 + 15) / 31 = 132. An empty mask gives 0, which also
    // avoids dividing by zero.
    std::uint8_t scale(std::uint32_t pixel) const {
        if (bits == 0) return 0;
        const std::uint32_t v = (pixel & mask) >> shift;
        // Shifting a 32-bit one by 32 is undefined, so a full-width mask gets its maximum
        // directly.
        const std::uint32_t max = bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
        return static_cast<std::uint8_t>((static_cast<std::uint64_t>(v) * 255 + max / 2) / max);
    }
};

struct DibLayout {
    int width = 0, height = 0, bits = 0;
    bool topDown = false;
    std::uint32_t compression = 0;
    std::size_t tableOffset = 0, tableCount = 0, pixelOffset = 0, stride = 0;
    // Red, green, blue. These 5-5-5 defaults stay in force for 16-bit data unless the header
    // selects bit fields.
    std::uint32_t masks[3] = {0x7C00, 0x3E0, 0x1F};
};

Status parseLayout(std::span<const std::uint8_t> dib, DibLayout& l) {
    if (dib.size() < 40) return Status::Truncated;
    const std::uint32_t headerSize = u32(dib, 0);
    if (headerSize < 40 || headerSize > dib.size()) return Status::BadHeader;
    const auto width = static_cast<std::int32_t>(u32(dib, 4));
    const auto height = static_cast<std::int32_t>(u32(dib, 8));
    l.bits = u16(dib, 14);
    l.compression = u32(dib, 16);
    const std::uint32_t used = u32(dib, 32);
    // INT32_MIN has no positive counterpart, so it must be refused before the height is negated
    // below.
    if (width <= 0 || height == 0 || height == INT32_MIN) return Status::BadHeader;
    l.topDown = height < 0;
    l.width = width;
    l.height = height < 0 ? -height : height;
    if (l.width > kMaxSide || l.height > kMaxSide) return Status::TooLarge;
    const bool masked = l.compression == kBitFields && (l.bits == 16 || l.bits == 32);
    if (l.compression != kRgb && !masked) return Status::Unsupported;
    if (l.compression == kRgb && l.bits != 1 && l.bits != 4 && l.bits != 8 && l.bits != 16 && l.bits != 24 &&
        l.bits != 32)
        return Status::Unsupported;
    std::size_t offset = headerSize;
    if (masked) {
        // The masks follow a 40-byte header; larger headers hold them at the same place.
        if (dib.size() < 52) return Status::Truncated;
        for (int i = 0; i < 3; ++i) l.masks[i] = u32(dib, 40 + 4 * static_cast<std::size_t>(i));
        // Only a 40-byte header has the masks after it, moving the next block from 40 to 52; a
        // larger header already counts them in its size.
        if (headerSize == 40) offset += 12;
    }
    l.tableOffset = offset;
    if (l.bits <= 8) {
        const std::size_t full = std::size_t{1} << l.bits;
        // A zero count means the full table for the depth, such as 16 entries for 4 bits. A
        // shorter table is accepted, and convertRow paints indexes beyond it black.
        l.tableCount = used == 0 ? full : std::min<std::size_t>(used, 256);
        if (l.tableCount > (dib.size() - offset) / 4) return Status::Truncated;
        offset += l.tableCount * 4;
    }
    l.pixelOffset = offset;
    // Rounds each row up to whole 32-bit words: 10 pixels of 24 bits are 240 bits, giving 8 words
    // or 32 bytes.
    l.stride = (static_cast<std::size_t>(l.width) * static_cast<std::size_t>(l.bits) + 31) / 32 * 4;
    if (l.stride * static_cast<std::size_t>(l.height) > dib.size() - offset) return Status::Truncated;
    return Status::Ok;
}

void convertRow(const DibLayout& l, std::span<const std::uint8_t> dib, const std::uint8_t* in,
                std::uint8_t* out) {
    const auto w = static_cast<std::size_t>(l.width);
    switch (l.bits) {
    case 1: std::memcpy(out, in, (w + 7) / 8); return;
    case 4:
    case 8:
        for (std::size_t x = 0; x < w; ++x) {
            const unsigned packed = in[l.bits == 8 ? x : x / 2];
            // With 4 bits the even pixel is the high half of the byte: 0xA3 yields index 10, then
            // 3.
            const std::size_t index = l.bits == 8 ? packed : ((packed >> ((x & 1) ? 0u : 4u)) & 0x0Fu);
            if (index >= l.tableCount) {
                std::memset(out + 3 * x, 0, 3);
                continue;
            }
            // Table entries take four bytes; the first three are already in the page's byte order
            // and the fourth is dropped.
            std::memcpy(out + 3 * x, dib.data() + l.tableOffset + 4 * index, 3);
        }
        return;
    case 16: {
        const Mask r(l.masks[0]), g(l.masks[1]), b(l.masks[2]);
        for (std::size_t x = 0; x < w; ++x) {
            const std::uint32_t px = static_cast<std::uint32_t>(in[2 * x] | (in[2 * x + 1] << 8));
            out[3 * x] = b.scale(px);
            out[3 * x + 1] = g.scale(px);
            out[3 * x + 2] = r.scale(px);
        }
        return;
    }
    case 24: std::memcpy(out, in, 3 * w); return;
    case 32:
        for (std::size_t x = 0; x < w; ++x) std::memcpy(out + 3 * x, in + 4 * x, 3);
        return;
    default: return;
    }
}

}  // namespace

Status ConvertPackedDib(std::span<const std::uint8_t> dib, TIEBitmap& page) {
    page.Clear();
    DibLayout l;
    if (const Status s = parseLayout(dib, l); s != Status::Ok) return s;
    const TIEPixelFormat format = l.bits == 1 ? TIEPixelFormat::ie1g : TIEPixelFormat::ie24RGB;
    if (!page.Allocate(l.width, l.height, format)) return Status::TooLarge;
    for (int row = 0; row < l.height; ++row) {
        // Bottom-up data starts with the lowest row: at height 3, stored row 0 goes to page row 2.
        const int y = l.topDown ? row : l.height - 1 - row;
        const std::uint8_t* in = dib.data() + l.pixelOffset + static_cast<std::size_t>(row) * l.stride;
        convertRow(l, dib, in, page.Row(y));
    }
    return Status::Ok;
}

}  // namespace pagimo::scan
