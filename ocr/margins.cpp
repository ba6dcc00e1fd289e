#include "ocr/margins.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "formats/pixel_convert.h"

namespace pagimo::ocr {

using formats::TIEBitmap;
using formats::TIEPixelFormat;

namespace {

// White kept between a selection and the black margins added around it: ink touching
// the margins would be read as part of them.
constexpr int kMinimumGap = 16;

// The bytes of one black pixel in a byte-per-sample format.
std::vector<std::uint8_t> blackPixel(const TIEBitmap& page) {
    std::vector<std::uint8_t> pixel(static_cast<std::size_t>(page.BitsPerPixel() / 8), 0);
    // CMYK black is full K; 32-bit RGB keeps its alpha opaque.
    if (page.PixelFormat() == TIEPixelFormat::ieCMYK || page.PixelFormat() == TIEPixelFormat::ie32RGB)
        pixel[3] = 255;
    if (page.PixelFormat() == TIEPixelFormat::ie8p) {
        const auto& palette = page.Palette();
        int best = 0;
        int bestLuminance = 256;
        for (int i = 0; i < 256; ++i) {
            const auto& e = palette[static_cast<std::size_t>(i)];
            const int l = formats::Luminance(e.red, e.green, e.blue);
            if (l < bestLuminance) {
                best = i;
                bestLuminance = l;
            }
        }
        pixel[0] = static_cast<std::uint8_t>(best);
    }
    return pixel;
}

// Clears the bits of pixels x0..x1 - 1 of a 1-bit row.
void clearBits(std::uint8_t* row, int x0, int x1) {
    while (x0 < x1 && (x0 & 7) != 0) {
        row[x0 >> 3] &= static_cast<std::uint8_t>(~(0x80u >> (x0 & 7)));
        ++x0;
    }
    const int wholeEnd = x1 & ~7;
    if (x0 < wholeEnd) {
        std::memset(row + (x0 >> 3), 0, static_cast<std::size_t>((wholeEnd - x0) >> 3));
        x0 = wholeEnd;
    }
    for (; x0 < x1; ++x0) row[x0 >> 3] &= static_cast<std::uint8_t>(~(0x80u >> (x0 & 7)));
}

// Sets the bits of pixels x0..x1 - 1 of a 1-bit row (white).
void setBits(std::uint8_t* row, int x0, int x1) {
    for (; x0 < x1; ++x0) row[x0 >> 3] |= static_cast<std::uint8_t>(0x80u >> (x0 & 7));
}

}  // namespace

void paintMargins(TIEBitmap& page) {
    if (page.Empty()) return;
    const int width = page.Width();
    const int height = page.Height();
    const int m = width / 40;
    const bool bilevel = page.PixelFormat() == TIEPixelFormat::ie1g;
    const std::vector<std::uint8_t> black = bilevel ? std::vector<std::uint8_t>{} : blackPixel(page);
    const auto paint = [&](int y, int x0, int x1) {
        x1 = std::min(x1, width);
        if (x0 >= x1) return;
        std::uint8_t* row = page.Row(y);
        if (bilevel) {
            clearBits(row, x0, x1);
            return;
        }
        for (int x = x0; x < x1; ++x)
            std::memcpy(row + static_cast<std::size_t>(x) * black.size(), black.data(), black.size());
    };
    const int topRows = std::min(height, m / 2 + 1);
    const int bottomFrom = std::max(topRows, height - m / 2);
    for (int y = 0; y < height; ++y) {
        if (y < topRows || y >= bottomFrom) {
            paint(y, 0, width);
        } else {
            paint(y, 0, m + 1);
            paint(y, width - m, width);
        }
    }
}

namespace {

// A rectangle of pixels: columns x0..x1 - 1, rows y0..y1 - 1.
struct Box {
    int x0, y0, x1, y1;
    bool empty() const { return x0 >= x1 || y0 >= y1; }
};

// Whether at least numerator / denominator of the box's pixels are black.
bool blackShareAtLeast(const TIEBitmap& page, const Box& box, long numerator, long denominator) {
    long black = 0;
    for (int y = box.y0; y < box.y1; ++y)
        for (int x = box.x0; x < box.x1; ++x) black += page.GetBit(x, y) ? 0 : 1;
    const long area = static_cast<long>(box.x1 - box.x0) * (box.y1 - box.y0);
    return denominator * black >= numerator * area;
}

enum class Edge { Left, Right, Top, Bottom };

// The part of the band [from, to) along `edge` that lies between depths d0 and d1 from it.
Box slice(Edge edge, int from, int to, int d0, int d1, int width, int height) {
    switch (edge) {
    case Edge::Left: return {d0, from, std::min(width, d1), to};
    case Edge::Right: return {std::max(0, width - d1), from, width - d0, to};
    case Edge::Top: return {from, d0, to, std::min(height, d1)};
    case Edge::Bottom: return {from, std::max(0, height - d1), to, height - d0};
    }
    return {0, 0, 0, 0};
}

// The part of the band [from, to) along `edge` to paint, when its margin strip `depth`
// deep is judged dark: the strip, and the shadow beyond it while each further slice of
// the strip's outer depth is at least a quarter black, up to twice the strip's depth.
std::optional<Box> darkPart(const TIEBitmap& page, Edge edge, int from, int to, int depth) {
    const int width = page.Width(), height = page.Height();
    const int outer = depth > 0 ? std::max(1, depth / 4) : 0;
    const Box edgeSlice = slice(edge, from, to, 0, outer, width, height);
    if (outer == 0 || edgeSlice.empty() || !blackShareAtLeast(page, edgeSlice, 1, 2)) return std::nullopt;
    int painted = depth;
    while (painted + outer <= 2 * depth) {
        const Box next = slice(edge, from, to, painted, painted + outer, width, height);
        if (next.empty() || !blackShareAtLeast(page, next, 1, 4)) break;
        painted += outer;
    }
    return slice(edge, from, to, 0, painted, width, height);
}

}  // namespace

void paintMarginsWhereDark(TIEBitmap& page) {
    if (page.Empty()) return;
    if (page.PixelFormat() != TIEPixelFormat::ie1g) {
        paintMargins(page);
        return;
    }
    const int width = page.Width();
    const int height = page.Height();
    const int m = width / 40;
    const int band = std::max(8, m);
    // Every band is judged on the page as it is, before any is painted.
    std::vector<Box> dark;
    const auto judge = [&](Edge edge, int from, int to, int depth) {
        if (const std::optional<Box> part = darkPart(page, edge, from, to, depth)) dark.push_back(*part);
    };
    for (int y = 0; y < height; y += band) {
        const int end = std::min(height, y + band);
        judge(Edge::Left, y, end, m + 1);
        judge(Edge::Right, y, end, m);
    }
    for (int x = 0; x < width; x += band) {
        const int end = std::min(width, x + band);
        judge(Edge::Top, x, end, m / 2 + 1);
        judge(Edge::Bottom, x, end, m / 2);
    }
    for (const Box& box : dark)
        for (int y = box.y0; y < box.y1; ++y) clearBits(page.Row(y), box.x0, box.x1);
}

TIEBitmap withMarginsAround(const TIEBitmap& crop) {
    if (crop.Empty()) return crop;
    // The clean-up after the margins works on a bilevel page anyway; the conversion is
    // the one it would make.
    TIEBitmap page =
        crop.PixelFormat() == TIEPixelFormat::ie1g ? crop : formats::ConvertedCopy(crop, TIEPixelFormat::ie1g);
    if (page.Empty()) return crop;
    paintMarginsWhereDark(page);
    const int m = page.Width() / 40;
    const int gap = std::max(m, kMinimumGap);
    const int left = m + 1 + gap;
    const int top = m / 2 + 1 + gap;
    TIEBitmap framed;
    if (!framed.Allocate(page.Width() + left + m + gap, page.Height() + top + m / 2 + gap,
                         TIEPixelFormat::ie1g))
        return crop;
    for (int y = 0; y < framed.Height(); ++y) setBits(framed.Row(y), 0, framed.Width());
    for (int y = 0; y < page.Height(); ++y)
        for (int x = 0; x < page.Width(); ++x)
            if (!page.GetBit(x, y)) framed.SetBit(left + x, top + y, false);
    return framed;
}

}  // namespace pagimo::ocr
