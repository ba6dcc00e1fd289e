/*
 * Cuts a rectangle out of a bitmap: clips it to the source, allocates a target of the same format
 * and palette, and copies row by row, with one memcpy a row where pixels fill whole bytes and
 * pixel by pixel otherwise.
 */
#include "app/core/bitmap_transform.h"

#include <algorithm>
#include <cstring>

namespace pagimo::app {
namespace {

using formats::TIEBitmap;

// Copies pixel (sx, sy) of source to (dx, dy) of target; both share one pixel format.
void copyPixel(const TIEBitmap& source, int sx, int sy, TIEBitmap& target, int dx, int dy) {
    // Eight of these pixels share a byte, so a single one can't be copied as memory.
    if (source.BitsPerPixel() == 1) {
        target.SetBit(dx, dy, source.GetBit(sx, sy));
        return;
    }
    const auto bytes = static_cast<std::size_t>(source.BitsPerPixel() / 8);
    std::memcpy(target.Row(dy) + static_cast<std::size_t>(dx) * bytes,
                source.Row(sy) + static_cast<std::size_t>(sx) * bytes, bytes);
}

bool allocateLike(TIEBitmap& target, const TIEBitmap& source, int width, int height) {
    // When this fails CropBitmap returns the target without copying a pixel.
    if (!target.Allocate(width, height, source.PixelFormat())) return false;
    target.Palette() = source.Palette();
    return true;
}

}  // namespace

TIEBitmap CropBitmap(const TIEBitmap& source, int x, int y, int width, int height) {
    const int left = std::max(x, 0);
    const int top = std::max(y, 0);
    // Sums in 64 bits: a rectangle from the mouse or the command line may reach past int.
    const int right = static_cast<int>(std::min<long long>(static_cast<long long>(x) + width, source.Width()));
    const int bottom =
        static_cast<int>(std::min<long long>(static_cast<long long>(y) + height, source.Height()));
    TIEBitmap target;
    // A rectangle outside the source, or one of no size, leaves right at or below left and ends
    // here, before a size is allocated.
    if (source.Empty() || right <= left || bottom <= top) return target;
    if (!allocateLike(target, source, right - left, bottom - top)) return target;
    const bool byteAligned = source.BitsPerPixel() % 8 == 0;
    const auto bytes = static_cast<std::size_t>(source.BitsPerPixel() / 8);
    for (int row = top; row < bottom; ++row) {
        if (byteAligned) {
            std::memcpy(target.Row(row - top), source.Row(row) + static_cast<std::size_t>(left) * bytes,
                        static_cast<std::size_t>(right - left) * bytes);
            continue;
        }
        for (int col = left; col < right; ++col) copyPixel(source, col, row, target, col - left, row - top);
    }
    return target;
}

}  // namespace pagimo::app
