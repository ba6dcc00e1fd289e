/*
 * Decodes one image out of an icon or cursor file. chooseEntry picks a directory entry, and its
 * bytes go to the PNG reader or the DIB decoder. On the DIB path entryHeader first adapts the
 * header. The full and the header-only read share both helpers, so they agree on entry and size.
 * The AND mask comes last, on pixels already converted to three bytes each.
 */
#include "formats/ico_reader.h"

#include <optional>

#include "formats/byte_cursor.h"
#include "formats/detail/dib_decoder.h"
#include "formats/pixel_convert.h"
#include "formats/png_reader.h"

// Layout after Microsoft's icon resource documentation: ICONDIR (reserved 0, type 1 for
// icons or 2 for cursors, entry count), then 16-byte ICONDIRENTRY records (width and
// height with 0 meaning 256, colour count, reserved, planes or hot spot x, bit count or
// hot spot y, data size, data offset).

namespace pagimo::formats {
namespace {

// bytes is a view into the caller's file data, which must outlive the entry.
struct Entry {
    std::uint32_t pixels = 0;
    int bits = 0;
    std::span<const std::uint8_t> bytes;
};

// Writes best only when it returns Ok.
Status chooseEntry(std::span<const std::uint8_t> data, Entry& best) {
    ByteCursor c(data);
    const auto reserved = c.u16(), type = c.u16(), count = c.u16();
    // A short file whose first word is already non-zero counts as a wrong format, not as a cut-off
    // one.
    if (!count) return reserved && *reserved != 0 ? Status::BadHeader : Status::Truncated;
    if (*reserved != 0 || (*type != 1 && *type != 2) || *count == 0) return Status::BadHeader;
    std::optional<Entry> chosen;
    for (unsigned i = 0; i < *count; ++i) {
        const auto record = c.bytes(16);
        // A directory cut short ends the scan, but entries already found still count.
        if (!record) break;
        ByteCursor r(*record);
        const unsigned width = (*record)[0] == 0 ? 256 : (*record)[0];
        const unsigned height = (*record)[1] == 0 ? 256 : (*record)[1];
        r.seek(6);
        // In a cursor these two bytes belong to the hot spot, so the depth stays 0 and equal sizes
        // keep the first entry.
        const int bits = *type == 1 ? *r.u16() : 0;
        const std::uint32_t size = *r.u32(), offset = *r.u32();
        const auto bytes = ByteCursor(data).at(offset, size);
        if (!bytes || size == 0) continue;
        const Entry e{width * height, bits, *bytes};
        // 48x48 at 8 bits (2304 pixels) beats 32x32 at 32 bits (1024); a full tie keeps the
        // earlier entry.
        if (!chosen || e.pixels > chosen->pixels || (e.pixels == chosen->pixels && e.bits > chosen->bits))
            chosen = e;
    }
    if (!chosen) return Status::Truncated;
    best = *chosen;
    return Status::Ok;
}

// The header of a BMP entry as its colour rows are read: half its height (the AND mask
// rows follow), 32-bit pixels blue, green, red, alpha.
Status entryHeader(std::span<const std::uint8_t> dib, detail::DibHeader& h, std::size_t& paletteBytes) {
    if (const Status s = detail::ParseDibHeader(dib, h); s != Status::Ok) return s;
    if (h.compression != detail::kDibRgb && h.compression != detail::kDibBitfields) return Status::Unsupported;
    // A 32x32 icon states height 64, which becomes 32 here; otherwise mask rows would be taken for
    // colour rows.
    h.height /= 2;
    // Plain 32-bit RGB declares no alpha, so explicit masks are set that assign the top byte to
    // it.
    if (h.bitCount == 32 && h.compression == detail::kDibRgb) {
        h.compression = detail::kDibBitfields;
        h.masks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
    }
    paletteBytes = detail::DibPaletteCount(h) * 4;
    // Ok guarantees that callers can cut the palette and pixel subspans without running past the
    // data.
    return h.paletteOffset + paletteBytes > dib.size() ? Status::Truncated : Status::Ok;
}

// Colour bits and AND mask of a BMP entry, composed into ie24RGB.
Status readDibEntry(std::span<const std::uint8_t> dib, const ImageReadLimits& limits, TIEBitmap& out) {
    detail::DibHeader h;
    std::size_t paletteBytes = 0;
    if (const Status s = entryHeader(dib, h, paletteBytes); s != Status::Ok) return s;
    const auto pixels = dib.subspan(h.paletteOffset + paletteBytes);
    if (const Status s = detail::DecodeDib(h, dib.subspan(h.paletteOffset, paletteBytes), pixels, limits, out);
        s != Status::Ok)
        return s;
    const bool converted = out.PixelFormat() == TIEPixelFormat::ie32RGB
                               ? FlattenAlphaOverWhite(out)
                               : ConvertPixelFormat(out, TIEPixelFormat::ie24RGB);
    if (!converted) {
        out.Clear();
        return Status::TooLarge;
    }
    // Rows are padded to 4 bytes: 33 pixels take 100 bytes at 24 bits and 8 bytes in the mask.
    const std::uint64_t colourStride =
        (static_cast<std::uint64_t>(h.width) * static_cast<std::uint64_t>(h.bitCount) + 31) / 32 * 4;
    const std::uint64_t maskStride = (static_cast<std::uint64_t>(h.width) + 31) / 32 * 4;
    const std::uint64_t maskStart = colourStride * static_cast<std::uint64_t>(h.height);
    // Icons whose mask is missing are shown opaque.
    if (pixels.size() < maskStart + maskStride * static_cast<std::uint64_t>(h.height)) return Status::Ok;
    for (int r = 0; r < out.Height(); ++r) {
        const std::uint8_t* mask = pixels.data() + maskStart + static_cast<std::size_t>(r) * maskStride;
        // Mask rows run in the same order as the colour rows, so in bottom-up data the first one
        // belongs to the last bitmap row.
        std::uint8_t* row = out.Row(h.topDown ? r : out.Height() - 1 - r);
        for (std::size_t x = 0; x < static_cast<std::size_t>(out.Width()); ++x)
            if ((mask[x / 8] & (0x80u >> (x % 8))) != 0) row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = 255;
    }
    return Status::Ok;
}

}  // namespace

Status ReadIco(std::span<const std::uint8_t> data, TIEBitmap& bitmap, TIOParamsVals& params,
               const ImageReadLimits& limits) {
    bitmap.Clear();
    Entry entry;
    if (const Status s = chooseEntry(data, entry); s != Status::Ok) return s;
    if (IsPng(entry.bytes)) return ReadPng(entry.bytes, bitmap, params, limits);
    if (const Status s = readDibEntry(entry.bytes, limits, bitmap); s != Status::Ok) return s;
    // Zero resolutions make SetHeaderParams fill in 300 and leave DpiStated false.
    SetReadParams(bitmap, 0, 0, params);
    return Status::Ok;
}

Status ReadIcoHeader(std::span<const std::uint8_t> data, TIOParamsVals& params, TIEPixelFormat& format,
                     const ImageReadLimits& limits) {
    Entry entry;
    if (const Status s = chooseEntry(data, entry); s != Status::Ok) return s;
    if (IsPng(entry.bytes)) return ReadPngHeader(entry.bytes, params, format, limits);
    detail::DibHeader h;
    std::size_t paletteBytes = 0;
    if (const Status s = entryHeader(entry.bytes, h, paletteBytes); s != Status::Ok) return s;
    if (const Status s = detail::CheckDib(h, entry.bytes.subspan(h.paletteOffset, paletteBytes),
                                          entry.bytes.subspan(h.paletteOffset + paletteBytes), limits, format);
        s != Status::Ok)
        return s;
    // ReadIco converts every BMP entry to ie24RGB, so the header reports that instead of the
    // stored format.
    format = TIEPixelFormat::ie24RGB;
    SetHeaderParams(static_cast<int>(h.width), static_cast<int>(h.height), format, 0, 0, params);
    return Status::Ok;
}

}  // namespace pagimo::formats
