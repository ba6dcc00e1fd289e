#include "ocr/angle_rotation.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "formats/pixel_convert.h"
#include "ocr/detail/bit_words.h"
#include "ocr/rotation.h"

namespace pagimo::ocr {

using formats::TIEBitmap;
using formats::TIEPixelFormat;

namespace {

using Word = std::uint64_t;

constexpr double kPi = 3.14159265358979323846;
// Sides beyond this are refused before any arithmetic on them could overflow.
constexpr double kMaxSide = 1 << 24;

// Sizes of the turned image: the page's own, or the box around the whole turned page.
struct Extent {
    int width;
    int height;
};

Extent resultExtent(const TIEBitmap& source, double radians, RotatedSize size) {
    if (size == RotatedSize::KeepSize) return {source.Width(), source.Height()};
    const double w = source.Width();
    const double h = source.Height();
    const double c = std::abs(std::cos(radians));
    const double s = std::abs(std::sin(radians));
    // The small allowance keeps a box that is whole in exact arithmetic from growing.
    const double width = std::ceil(w * c + h * s - 1e-6);
    const double height = std::ceil(w * s + h * c - 1e-6);
    if (width > kMaxSide || height > kMaxSide) return {0, 0};
    return {std::max(1, static_cast<int>(width)), std::max(1, static_cast<int>(height))};
}

// A 1-bit image as words of ink bits (1 = black), so that pixels shifted in from
// outside are white; bits past the width are always 0.
class InkPlane {
public:
    InkPlane(int width, int height)
        : m_width(width), m_height(height), m_words((width + 63) / 64),
          m_bits(static_cast<std::size_t>(m_words) * static_cast<std::size_t>(height)) {}

    int width() const { return m_width; }
    int height() const { return m_height; }
    int words() const { return m_words; }
    Word* row(int y) { return m_bits.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(m_words); }
    const Word* row(int y) const {
        return m_bits.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(m_words);
    }
    Word tailMask() const { return detail::leadingPixels(m_width - 64 * (m_words - 1)); }

private:
    int m_width;
    int m_height;
    int m_words;
    std::vector<Word> m_bits;
};

InkPlane inkOf(const TIEBitmap& page) {
    InkPlane ink(page.Width(), page.Height());
    const std::size_t rowLength = page.RowLength();
    for (int y = 0; y < page.Height(); ++y) {
        Word* out = ink.row(y);
        for (int j = 0; j < ink.words(); ++j)
            out[j] = ~detail::loadWord(page.Row(y), rowLength, static_cast<std::size_t>(j) * 8, 0xFF);
        out[ink.words() - 1] &= ink.tailMask();
    }
    return ink;
}

void storeInk(const InkPlane& ink, TIEBitmap& page) {
    const std::size_t rowLength = page.RowLength();
    for (int y = 0; y < ink.height(); ++y) {
        const Word* in = ink.row(y);
        for (int j = 0; j < ink.words(); ++j) {
            const Word mask = j + 1 == ink.words() ? ink.tailMask() : ~Word{0};
            detail::storeWord(page.Row(y), rowLength, static_cast<std::size_t>(j) * 8, ~in[j] & mask);
        }
    }
}

// dst pixel x + shift takes src pixel x, for any shift; the rest of dst is cleared.
void shiftRowInto(const Word* src, int srcWords, Word* dst, int dstWords, Word dstTail, int shift) {
    const int q = shift >= 0 ? shift / 64 : -((-shift + 63) / 64);
    const int r = shift - 64 * q;
    for (int j = 0; j < dstWords; ++j) {
        const int a = j - q;
        const Word hi = a >= 0 && a < srcWords ? src[a] : 0;
        const Word lo = r != 0 && a - 1 >= 0 && a - 1 < srcWords ? src[a - 1] : 0;
        dst[j] = r == 0 ? hi : (hi >> r) | (lo << (64 - r));
    }
    dst[dstWords - 1] &= dstTail;
}

// Shifts each row y of `from` sideways by shift(y) into `to` (rows of equal number).
template <class Shift>
void shearRows(const InkPlane& from, InkPlane& to, int rowOffset, Shift shift) {
    for (int y = 0; y < to.height(); ++y) {
        const int source = y + rowOffset;
        if (source < 0 || source >= from.height()) continue;
        shiftRowInto(from.row(source), from.words(), to.row(y), to.words(), to.tailMask(), shift(source));
    }
}

// Moves each column x of `from` down by shift(x) rows into `to` (same width), word by
// word with one mask for each run of columns that move alike.
template <class Shift>
void shearColumns(const InkPlane& from, InkPlane& to, Shift shift) {
    struct Piece {
        int word;
        int rows;
        Word mask;
    };
    std::vector<Piece> pieces;
    for (int x = 0; x < from.width();) {
        const int word = x / 64;
        const int rows = shift(x);
        Word mask = 0;
        for (; x < from.width() && x / 64 == word && shift(x) == rows; ++x) mask |= Word{1} << (63 - x % 64);
        pieces.push_back({word, rows, mask});
    }
    for (int y = 0; y < from.height(); ++y) {
        const Word* src = from.row(y);
        for (const Piece& p : pieces) {
            const int target = y + p.rows;
            if (target >= 0 && target < to.height()) to.row(target)[p.word] |= src[p.word] & p.mask;
        }
    }
}

// Word j of a row with every pixel replaced by its right (next) or left (previous) neighbour.
Word nextPixels(const Word* row, int words, int j) {
    return (row[j] << 1) | (j + 1 < words ? row[j + 1] >> 63 : 0);
}
Word previousPixels(const Word* row, int j) { return (row[j] >> 1) | (j > 0 ? row[j - 1] << 63 : 0); }

// A shear moves neighbouring rows (or columns) by shifts that differ by one at its
// steps, and there it parts pixels that touched only across a corner, breaking thin
// strokes. Before shearing, the pixel that keeps such a pair joined after the step is
// inked. Rows are visited from the bottom, so each repair reads unrepaired rows.
template <class Shift>
void joinAcrossRowSteps(InkPlane& plane, Shift shift) {
    std::vector<Word> repair(static_cast<std::size_t>(plane.words()));
    for (int y = plane.height() - 2; y >= 0; --y) {
        const int step = shift(y + 1) - shift(y);
        if (step == 0) continue;
        const Word* a = plane.row(y);
        Word* b = plane.row(y + 1);
        for (int j = 0; j < plane.words(); ++j) {
            // The row below moves right: a pixel above-left of one below loses it.
            const Word nb = step > 0 ? nextPixels(b, plane.words(), j) : previousPixels(b, j);
            const Word na = step > 0 ? nextPixels(a, plane.words(), j) : previousPixels(a, j);
            repair[static_cast<std::size_t>(j)] = a[j] & nb & ~na & ~b[j];
        }
        for (int j = 0; j < plane.words(); ++j) b[j] |= repair[static_cast<std::size_t>(j)];
        b[plane.words() - 1] &= plane.tailMask();
    }
}

bool inkAt(const InkPlane& plane, int x, int y) {
    return (plane.row(y)[x / 64] >> (63 - x % 64)) & 1;
}

// The same for columns, from the right: where column x + 1 moves one row further down
// than column x, a pixel of x touching one of x + 1 below-right gets (x + 1, y) inked;
// where it moves one row less, one touching above-right gets (x + 1, y + 1).
template <class Shift>
void joinAcrossColumnSteps(InkPlane& plane, Shift shift) {
    std::vector<int> rows;
    for (int x = plane.width() - 2; x >= 0; --x) {
        const int step = shift(x + 1) - shift(x);
        if (step == 0) continue;
        rows.clear();
        for (int y = 0; y + 1 < plane.height(); ++y) {
            const int top = step > 0 ? y : y + 1;  // the row of x that touches across
            const int other = step > 0 ? y + 1 : y;
            if (inkAt(plane, x, top) && inkAt(plane, x + 1, other) && !inkAt(plane, x + 1, top) &&
                !inkAt(plane, x, other))
                rows.push_back(top);
        }
        for (const int y : rows) plane.row(y)[(x + 1) / 64] |= Word{1} << (63 - (x + 1) % 64);
    }
}

// Offset from a pixel's centre to the middle of a line of n pixels.
double fromMiddle(int i, int n) { return i + 0.5 - n / 2.0; }

// Counter-clockwise turn as x-shear, y-shear, x-shear: tan(a/2), -sin(a), tan(a/2).
TIEBitmap rotateBilevel(const TIEBitmap& source, double radians, Extent out) {
    const double alpha = std::tan(radians / 2);
    const double beta = -std::sin(radians);
    TIEBitmap result;
    if (out.width <= 0 || out.height <= 0 ||
        !result.Allocate(out.width, out.height, TIEPixelFormat::ie1g))
        return {};
    const int w = source.Width();
    const int h = source.Height();
    const int pad1 = static_cast<int>(std::ceil(std::abs(alpha) * h / 2)) + 1;
    InkPlane ink = inkOf(source);
    const auto shift1 = [&](int y) { return pad1 + static_cast<int>(std::lround(alpha * fromMiddle(y, h))); };
    joinAcrossRowSteps(ink, shift1);
    InkPlane first(w + 2 * pad1, h);
    shearRows(ink, first, 0, shift1);
    const int pad2 = static_cast<int>(std::ceil(std::abs(beta) * first.width() / 2)) + 1;
    const auto shift2 = [&](int x) {
        return pad2 + static_cast<int>(std::lround(beta * fromMiddle(x, first.width())));
    };
    joinAcrossColumnSteps(first, shift2);
    InkPlane second(first.width(), h + 2 * pad2);
    shearColumns(first, second, shift2);
    // Both planes share their middle with the result.
    const int columnOffset = (out.width - second.width()) / 2;
    const int rowOffset = (second.height() - out.height) / 2;
    const auto shift3 = [&](int y) {
        return columnOffset + static_cast<int>(std::lround(alpha * fromMiddle(y, second.height())));
    };
    joinAcrossRowSteps(second, shift3);
    InkPlane third(out.width, out.height);
    shearRows(second, third, rowOffset, shift3);
    storeInk(third, result);
    return result;
}

// Bilinear sampling of a page with `N` one-byte channels; samples outside are `white`.
template <std::size_t N>
void sampleBilinear(const TIEBitmap& source, TIEBitmap& result, double radians,
                    const std::uint8_t (&white)[N]) {
    const double c = std::cos(radians);
    const double s = std::sin(radians);
    const int w = source.Width();
    const int h = source.Height();
    // 16.16 fixed point source positions, measured from the centre of pixel (0, 0).
    constexpr double kOne = 65536.0;
    const auto fixed = [&](double v) { return static_cast<std::int64_t>(std::llround(v * kOne)); };
    const std::int64_t stepX = fixed(c);
    const std::int64_t stepY = fixed(s);
    const auto pixel = [&](int x, int y) -> const std::uint8_t* {
        return x >= 0 && x < w && y >= 0 && y < h ? source.Row(y) + static_cast<std::size_t>(x) * N : white;
    };
    for (int yo = 0; yo < result.Height(); ++yo) {
        const double v = fromMiddle(yo, result.Height());
        const double u0 = fromMiddle(0, result.Width());
        std::int64_t sx = fixed(c * u0 - s * v + w / 2.0 - 0.5);
        std::int64_t sy = fixed(s * u0 + c * v + h / 2.0 - 0.5);
        std::uint8_t* out = result.Row(yo);
        for (int xo = 0; xo < result.Width(); ++xo, sx += stepX, sy += stepY, out += N) {
            const int x0 = static_cast<int>(sx >> 16);
            const int y0 = static_cast<int>(sy >> 16);
            const auto fx = static_cast<std::uint32_t>((sx >> 8) & 0xFF);
            const auto fy = static_cast<std::uint32_t>((sy >> 8) & 0xFF);
            const std::uint8_t* p00 = pixel(x0, y0);
            const std::uint8_t* p01 = pixel(x0 + 1, y0);
            const std::uint8_t* p10 = pixel(x0, y0 + 1);
            const std::uint8_t* p11 = pixel(x0 + 1, y0 + 1);
            for (std::size_t k = 0; k < N; ++k) {
                const std::uint32_t top = p00[k] * (256 - fx) + p01[k] * fx;
                const std::uint32_t bottom = p10[k] * (256 - fx) + p11[k] * fx;
                out[k] = static_cast<std::uint8_t>((top * (256 - fy) + bottom * fy + 32768) >> 16);
            }
        }
    }
}

TIEBitmap rotateSampled(const TIEBitmap& source, double radians, Extent out) {
    TIEBitmap result;
    if (out.width <= 0 || out.height <= 0 || !result.Allocate(out.width, out.height, source.PixelFormat()))
        return {};
    switch (source.PixelFormat()) {
    case TIEPixelFormat::ie8g: sampleBilinear<1>(source, result, radians, {255}); break;
    case TIEPixelFormat::ie24RGB: sampleBilinear<3>(source, result, radians, {255, 255, 255}); break;
    case TIEPixelFormat::ie32RGB: sampleBilinear<4>(source, result, radians, {255, 255, 255, 255}); break;
    case TIEPixelFormat::ieCMYK: sampleBilinear<4>(source, result, radians, {0, 0, 0, 0}); break;
    default: return {};
    }
    return result;
}

bool sampledDirectly(TIEPixelFormat format) {
    return format == TIEPixelFormat::ie8g || format == TIEPixelFormat::ie24RGB ||
           format == TIEPixelFormat::ie32RGB || format == TIEPixelFormat::ieCMYK;
}

// Turns by up to 45 degrees either way into a result of the given size.
TIEBitmap rotateSmall(const TIEBitmap& source, double radians, Extent out) {
    if (source.PixelFormat() == TIEPixelFormat::ie1g) return rotateBilevel(source, radians, out);
    if (sampledDirectly(source.PixelFormat())) return rotateSampled(source, radians, out);
    const TIEBitmap rgb = formats::ConvertedCopy(source, TIEPixelFormat::ie24RGB);
    if (rgb.Empty()) return {};
    TIEBitmap turned = rotateSampled(rgb, radians, out);
    if (turned.Empty() || source.PixelFormat() == TIEPixelFormat::ie8p) return turned;
    TIEBitmap back = formats::ConvertedCopy(turned, source.PixelFormat());
    return back.Empty() ? turned : back;
}

}  // namespace

TIEBitmap rotateByAngle(const TIEBitmap& source, double degrees, RotatedSize size) {
    if (source.Empty() || !std::isfinite(degrees)) return {};
    double rest = std::remainder(degrees, 360.0);
    const Extent out = resultExtent(source, rest * kPi / 180.0, size);
    if (out.width == 0) return {};
    // Whole quarter turns move pixels exactly; the shears and the sampling take the rest.
    const int turns = static_cast<int>(std::lround(rest / 90.0));
    rest -= 90.0 * turns;
    TIEBitmap turned;
    if (turns != 0) {
        turned = rotateQuarterTurns(source, turns);
        if (turned.Empty()) return {};
    }
    const TIEBitmap& base = turns != 0 ? turned : source;
    if (rest == 0 && base.Width() == out.width && base.Height() == out.height) return base;
    try {
        return rotateSmall(base, rest * kPi / 180.0, out);
    } catch (const std::bad_alloc&) {
        return {};
    }
}

}  // namespace pagimo::ocr
