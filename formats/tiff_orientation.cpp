/*
 * Turns a bitmap by visiting the pixels of a new one and fetching each from the place its
 * orientation gives. The source stays unmodified until the copy is complete, because reading and
 * writing the same pixels would overwrite some still to be fetched.
 */
#include "formats/tiff_orientation.h"

#include <cstring>

namespace pagimo::formats {

namespace {

// Source pixel of output pixel (x, y) for each orientation, the source being w x h.
struct SourcePoint {
    int x;
    int y;
};

// For a 3 x 2 source and orientation 6, output pixel (0, 0) comes from (0, 1), the bottom left: a
// clockwise quarter turn.
SourcePoint sourceOf(int orientation, int x, int y, int w, int h) {
    switch (orientation) {
    case 2: return {w - 1 - x, y};
    case 3: return {w - 1 - x, h - 1 - y};
    case 4: return {x, h - 1 - y};
    case 5: return {y, x};
    case 6: return {y, h - 1 - x};
    case 7: return {w - 1 - y, h - 1 - x};
    case 8: return {w - 1 - y, x};
    default: return {x, y};
    }
}

}  // namespace

bool ApplyTiffOrientation(TIEBitmap& bitmap, int orientation) {
    if (orientation < 2 || orientation > 8 || bitmap.Empty()) return true;
    const int w = bitmap.Width(), h = bitmap.Height();
    const bool swap = orientation >= 5;
    TIEBitmap turned;
    if (!turned.Allocate(swap ? h : w, swap ? w : h, bitmap.PixelFormat())) return false;
    // Pixels are copied as raw bytes, so palette indices need the same palette.
    turned.Palette() = bitmap.Palette();
    // Zero for 1-bit bitmaps, which are then copied bit by bit.
    const auto bytes = static_cast<std::size_t>(bitmap.BitsPerPixel() / 8);
    for (int y = 0; y < turned.Height(); ++y) {
        std::uint8_t* out = turned.Row(y);
        for (int x = 0; x < turned.Width(); ++x) {
            const SourcePoint s = sourceOf(orientation, x, y, w, h);
            if (bytes == 0) {
                turned.SetBit(x, y, bitmap.GetBit(s.x, s.y));
            } else {
                std::memcpy(out + static_cast<std::size_t>(x) * bytes,
                            bitmap.Row(s.y) + static_cast<std::size_t>(s.x) * bytes, bytes);
            }
        }
    }
    bitmap = std::move(turned);
    return true;
}

}  // namespace pagimo::formats
