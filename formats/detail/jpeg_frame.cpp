/*
 * Walks the marker segments of a JPEG stream up to its first frame header and returns that
 * header's contents. Earlier segments are stepped over by their length, but JFIF and Adobe ones
 * leave their facts in the frame that ReadFrameSegment then completes. Application segments after
 * the frame header are therefore not seen.
 */
#include "formats/detail/jpeg_frame.h"

#include <algorithm>

#include "formats/byte_cursor.h"

namespace pagimo::formats::detail {

namespace {

constexpr std::uint8_t kSoi = 0xD8;
constexpr std::uint8_t kSos = 0xDA;
constexpr std::uint8_t kApp0 = 0xE0;
constexpr std::uint8_t kApp14 = 0xEE;

// SOF0 to SOF15 but DHT (C4), JPG (C8) and DAC (CC).
bool IsFrameMarker(std::uint8_t marker) {
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

std::optional<JpegFrame> ReadFrameSegment(std::span<const std::uint8_t> body, std::uint8_t marker,
                                          JpegFrame frame) {
    ByteCursor in(body, false);
    const auto precision = in.u8();
    const auto height = in.u16();
    const auto width = in.u16();
    const auto count = in.u8();
    if (!precision || !height || !width || !count || *count == 0) return std::nullopt;
    frame.width = *width;
    frame.height = *height;
    // Among the markers IsFrameMarker lets through, those from C9 up are the arithmetic-coded
    // ones.
    frame.arithmetic = marker >= 0xC9;
    for (int i = 0; i < *count; ++i) {
        const auto id = in.u8();
        const auto factors = in.u8();
        const auto table = in.u8();
        if (!id || !factors || !table) return std::nullopt;
        // One byte holds both factors: 0x21 is 2 horizontally and 1 vertically.
        frame.components.push_back({*factors >> 4, *factors & 0x0F});
    }
    return frame;
}

}  // namespace

std::optional<JpegFrame> ReadJpegFrame(std::span<const std::uint8_t> data) {
    ByteCursor in(data, false);
    // An empty optional differs from any value, so data shorter than two bytes ends here too.
    if (in.u8() != 0xFF || in.u8() != kSoi) return std::nullopt;
    JpegFrame frame;
    for (;;) {
        auto byte = in.u8();
        if (!byte) return std::nullopt;
        if (*byte != 0xFF) continue;  // stray bytes between segments are passed over
        std::optional<std::uint8_t> marker = in.u8();
        while (marker && *marker == 0xFF) marker = in.u8();  // fill bytes
        if (!marker || *marker == kSos) return std::nullopt;
        if (*marker == 0x01 || (*marker >= 0xD0 && *marker <= 0xD8)) continue;  // no length
        const auto length = in.u16();
        // The length counts its own two bytes: 16 leaves a body of 14. Refusing less than 2 keeps
        // the subtraction below from wrapping.
        if (!length || *length < 2) return std::nullopt;
        const auto body = in.bytes(*length - 2u);
        if (!body) return std::nullopt;
        if (IsFrameMarker(*marker)) return ReadFrameSegment(*body, *marker, frame);
        // The fifth byte compared is the literal's closing zero, which is part of the identifier.
        if (*marker == kApp0 && body->size() >= 5 && std::equal(body->begin(), body->begin() + 5, "JFIF"))
            frame.jfif = true;
        if (*marker == kApp14 && body->size() >= 12 && std::equal(body->begin(), body->begin() + 5, "Adobe"))
            frame.adobeTransform = (*body)[11];
    }
}

}  // namespace pagimo::formats::detail
