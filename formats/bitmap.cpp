/*
 * Works out pixel sizes and row lengths, and gives a bitmap its buffer or takes it away.
 * Allocation starts by emptying the bitmap and sets the size fields only once the buffer exists,
 * so a refused request leaves it empty. The zero-filling form is the overwrite form plus a fill.
 */
#include "formats/bitmap.h"

#include <algorithm>
#include <limits>

namespace pagimo::formats {

int BitsPerPixel(TIEPixelFormat format) {
    switch (format) {
    case TIEPixelFormat::None: return 0;
    case TIEPixelFormat::ie1g: return 1;
    case TIEPixelFormat::ie8p:
    case TIEPixelFormat::ie8g: return 8;
    case TIEPixelFormat::ie16g: return 16;
    case TIEPixelFormat::ie24RGB:
    case TIEPixelFormat::ieCIELab: return 24;
    case TIEPixelFormat::ie32f:
    case TIEPixelFormat::ieCMYK:
    case TIEPixelFormat::ie32RGB: return 32;
    case TIEPixelFormat::ieRGB48: return 48;
    }
    // Reached by a value outside the enumeration; 0 bits makes RowLengthFor return 0, so
    // allocation fails too.
    return 0;
}

int ChannelCount(TIEPixelFormat format) {
    switch (format) {
    case TIEPixelFormat::None: return 0;
    case TIEPixelFormat::ie1g:
    case TIEPixelFormat::ie8p:
    case TIEPixelFormat::ie8g:
    case TIEPixelFormat::ie16g:
    case TIEPixelFormat::ie32f: return 1;
    case TIEPixelFormat::ie24RGB:
    case TIEPixelFormat::ieRGB48:
    case TIEPixelFormat::ieCIELab: return 3;
    case TIEPixelFormat::ieCMYK:
    case TIEPixelFormat::ie32RGB: return 4;
    }
    return 0;
}

std::size_t RowLengthFor(int width, TIEPixelFormat format) {
    const auto bits = static_cast<std::size_t>(BitsPerPixel(format));
    if (width <= 0 || bits == 0) return 0;
    const auto w = static_cast<std::size_t>(width);
    if (w > (std::numeric_limits<std::size_t>::max() - 31) / bits) return 0;
    // Rounds up to whole 32-bit words: 10 pixels of 24 bits are 240 bits, (240 + 31) / 32 = 8
    // words, 32 bytes.
    return (w * bits + 31) / 32 * 4;
}

bool TIEBitmap::Allocate(int width, int height, TIEPixelFormat format) {
    if (!AllocateForOverwrite(width, height, format)) return false;
    std::fill(m_pixels.begin(), m_pixels.end(), std::uint8_t{0});
    return true;
}

bool TIEBitmap::AllocateForOverwrite(int width, int height, TIEPixelFormat format) {
    Clear();
    const std::size_t rowLength = RowLengthFor(width, format);
    if (rowLength == 0 || height <= 0) return false;
    // Dividing the limit avoids a product that could wrap; height is known to be positive by now.
    if (rowLength > kMaxBitmapBytes / static_cast<std::size_t>(height)) return false;
    m_pixels.resize(rowLength * static_cast<std::size_t>(height));
    m_width = width;
    m_height = height;
    m_format = format;
    m_rowLength = rowLength;
    return true;
}

void TIEBitmap::Clear() {
    m_width = 0;
    m_height = 0;
    m_format = TIEPixelFormat::None;
    m_rowLength = 0;
    // Swapping with an empty vector gives the memory back; clear() would keep the capacity.
    decltype(m_pixels)().swap(m_pixels);
    m_palette = {};
    m_source.reset();
    m_stored.reset();
}

}  // namespace pagimo::formats
