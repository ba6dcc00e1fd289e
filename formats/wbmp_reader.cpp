/*
 * Turns a WBMP byte span into a 1-bit bitmap, or only into its parameters. Both entry points run
 * the same header parse, so they accept and reject the same headers, including files whose rows
 * are cut short. That parse leaves the cursor at the pixel data and proves that enough bytes
 * follow, which the row copy relies on.
 */
#include "formats/wbmp_reader.h"

#include <cstring>
#include <optional>

#include "formats/byte_cursor.h"

namespace pagimo::formats {
namespace {

// A multi-byte integer: 7 bits per byte, most significant first, bit 7 set on every byte
// but the last. Nothing when the data ends or the value passes 32 bits.
std::optional<std::uint32_t> multiByte(ByteCursor& c, bool& truncated) {
    std::uint64_t value = 0;
    // Five groups carry 35 bits, so the 64-bit value cannot overflow before the range test. Bytes
    // 0x81 0x20 give 1 << 7 | 0x20 = 160.
    for (int i = 0; i < 5; ++i) {
        const auto byte = c.u8();
        if (!byte) {
            truncated = true;
            return std::nullopt;
        }
        value = value << 7 | (*byte & 0x7Fu);
        if ((*byte & 0x80) == 0) {
            if (value > 0xFFFFFFFFu) return std::nullopt;
            return static_cast<std::uint32_t>(value);
        }
    }
    return std::nullopt;
}

// The header and its checks; the cursor is left at the first row.
Status parseHeader(ByteCursor& c, std::uint32_t& width, std::uint32_t& height, const ImageReadLimits& limits) {
    bool truncated = false;
    const auto type = multiByte(c, truncated);
    if (!type) return truncated ? Status::Truncated : Status::BadHeader;
    if (*type != 0) return Status::BadHeader;
    const auto fixed = c.u8();
    if (!fixed) return Status::Truncated;
    if (*fixed != 0) return Status::BadHeader;  // type 0 has no extension headers
    const auto w = multiByte(c, truncated);
    const auto h = w ? multiByte(c, truncated) : std::nullopt;
    if (!h) return truncated ? Status::Truncated : Status::BadHeader;
    if (const Status s = CheckImageSize(*w, *h, limits); s != Status::Ok) return s;
    // Dividing avoids a product of rows and row bytes that could overflow. At width 10 a row takes
    // 2 bytes, so 7 remaining bytes hold 3 rows and a height of 4 is Truncated.
    if (c.remaining() / ((std::size_t{*w} + 7) / 8) < *h) return Status::Truncated;
    width = *w;
    height = *h;
    return Status::Ok;
}

}  // namespace

Status ReadWbmp(std::span<const std::uint8_t> data, TIEBitmap& bitmap, TIOParamsVals& params,
                const ImageReadLimits& limits) {
    // Cleared before parsing, so a rejected header leaves no earlier image behind.
    bitmap.Clear();
    ByteCursor c(data);
    std::uint32_t width = 0, height = 0;
    if (const Status s = parseHeader(c, width, height, limits); s != Status::Ok) return s;
    const std::size_t rowBytes = (std::size_t{width} + 7) / 8;
    if (!bitmap.Allocate(static_cast<int>(width), static_cast<int>(height), TIEPixelFormat::ie1g))
        return Status::TooLarge;
    // The bytes result is dereferenced untested because parseHeader has already checked that
    // height times rowBytes remain. Rows are copied unchanged, padding bits included.
    for (int y = 0; y < bitmap.Height(); ++y) std::memcpy(bitmap.Row(y), c.bytes(rowBytes)->data(), rowBytes);
    SetReadParams(bitmap, 0, 0, params);
    return Status::Ok;
}

Status ReadWbmpHeader(std::span<const std::uint8_t> data, TIOParamsVals& params, TIEPixelFormat& format,
                      const ImageReadLimits& limits) {
    ByteCursor c(data);
    std::uint32_t width = 0, height = 0;
    if (const Status s = parseHeader(c, width, height, limits); s != Status::Ok) return s;
    format = TIEPixelFormat::ie1g;
    SetHeaderParams(static_cast<int>(width), static_cast<int>(height), format, 0, 0, params);
    return Status::Ok;
}

}  // namespace pagimo::formats
