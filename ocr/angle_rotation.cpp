#include "ocr/angle_rotation.h"

#include <algorithm>
#include <bit>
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

// The bytes of a row, leftmost pixel first, as a word with it in the top bit, and back.
Word toRowOrder(Word bytes) {
    if constexpr (std::endian::native == std::endian::little) return __builtin_bswap64(bytes);
    return bytes;
}

// Row y of a 1-bit page as ink words.
void loadInkRow(const TIEBitmap& page, int y, std::vector<Word>& out, Word tail) {
    const std::size_t rowLength = page.RowLength();
    const std::uint8_t* row = page.Row(y);
    const std::size_t whole = std::min(out.size(), rowLength / 8);
    for (std::size_t j = 0; j < whole; ++j) {
        Word w;
        std::memcpy(&w, row + j * 8, sizeof w);
        out[j] = ~toRowOrder(w);
    }
    for (std::size_t j = whole; j < out.size(); ++j) out[j] = ~detail::loadWord(row, rowLength, j * 8, 0xFF);
    out.back() &= tail;
}

// Ink words back into row y of a 1-bit page; padding bits become 0.
void storeInkRow(std::vector<Word>& ink, Word tail, TIEBitmap& page, int y) {
    const std::size_t rowLength = page.RowLength();
    std::uint8_t* row = page.Row(y);
    for (Word& w : ink) w = ~w;
    ink.back() &= tail;
    const std::size_t whole = std::min(ink.size(), rowLength / 8);
    for (std::size_t j = 0; j < whole; ++j) {
        const Word w = toRowOrder(ink[j]);
        std::memcpy(row + j * 8, &w, sizeof w);
    }
    for (std::size_t j = whole; j < ink.size(); ++j) detail::storeWord(row, rowLength, j * 8, ink[j]);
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

// Word j of a row with every pixel replaced by its right (next) or left (previous) neighbour.
Word nextPixels(const Word* row, int words, int j) {
    return (row[j] << 1) | (j + 1 < words ? row[j + 1] >> 63 : 0);
}
Word previousPixels(const Word* row, int j) { return (row[j] >> 1) | (j > 0 ? row[j - 1] << 63 : 0); }

// A shear moves neighbouring rows (or columns) by shifts that differ by one at its
// steps, and there it parts pixels that touched only across a corner, breaking thin
// strokes. Before each step the pixel that keeps such a pair joined afterwards is inked.
//
// Rows: `below` is row y + 1 of `above`, moved `step` (+1 or -1) further sideways. A
// pixel of the row above touching one below across a corner in the direction of the
// step gets the pixel below it inked. Repairs are computed from unrepaired rows.
void joinRowStep(const Word* above, const Word* below, int words, int step, Word* out) {
    for (int j = 0; j < words; ++j) {
        if (above[j] == 0) {  // nothing above to join (white rows are most of a page)
            out[j] = below[j];
            continue;
        }
        const Word nb = step > 0 ? nextPixels(below, words, j) : previousPixels(below, j);
        const Word na = step > 0 ? nextPixels(above, words, j) : previousPixels(above, j);
        out[j] = below[j] | (above[j] & nb & ~na & ~below[j]);
    }
}

// Columns: `steps` marks the columns x + 1 that move one row further down (step +1) or
// up (step -1) than column x. Down: a pixel of x touching one of x + 1 below-right gets
// (x + 1, y) inked, which lies in `row`, taken with the row after it. Up: one of x
// touching one above-right gets (x + 1, y + 1) inked, which lies in `row`, taken with
// the row before it.
void joinColumnSteps(const Word* before, const Word* row, const Word* after, const std::vector<Word>& steps,
                     int step, Word* out) {
    const int words = static_cast<int>(steps.size());
    for (int j = 0; j < words; ++j) {
        Word repair = 0;
        if (step > 0 && after != nullptr && after[j] != 0)
            repair = previousPixels(row, j) & after[j] & ~row[j] & ~previousPixels(after, j);
        else if (step < 0 && before != nullptr && before[j] != 0)
            repair = previousPixels(row, j) & before[j] & ~previousPixels(before, j) & ~row[j];
        out[j] = row[j] | (repair & steps[static_cast<std::size_t>(j)]);
    }
}

// Offset from a pixel's centre to the middle of a line of n pixels.
double fromMiddle(int i, int n) { return i + 0.5 - n / 2.0; }

// Whole-pixel shifts of one shear: round(factor x offset from the middle) + pad.
struct ShearShift {
    double factor;
    int length;  // rows (or columns) sheared
    int pad;
    int operator()(int i) const { return pad + static_cast<int>(std::lround(factor * fromMiddle(i, length))); }
    int step(int i) const { return (*this)(i + 1) - (*this)(i); }
};

// First shear, one row at a time from the top: each source row, joined across the step
// to the row above, moved sideways into a row `width` pixels wide.
class FirstShear {
public:
    FirstShear(const TIEBitmap& source, const ShearShift& shift, int width)
        : m_source(source), m_shift(shift), m_width(width), m_words((width + 63) / 64),
          m_sourceWords((source.Width() + 63) / 64),
          m_sourceTail(detail::leadingPixels(source.Width() - 64 * (m_sourceWords - 1))),
          m_above(static_cast<std::size_t>(m_sourceWords)), m_here(m_above.size()), m_joined(m_above.size()) {}

    int width() const { return m_width; }
    int words() const { return m_words; }
    int height() const { return m_source.Height(); }

    // The next row of the sheared image, m_words words.
    void next(std::vector<Word>& out) {
        loadInkRow(m_source, m_y, m_here, m_sourceTail);
        const int step = m_y > 0 ? m_shift.step(m_y - 1) : 0;
        if (step != 0) joinRowStep(m_above.data(), m_here.data(), m_sourceWords, step, m_joined.data());
        else m_joined = m_here;
        shiftRowInto(m_joined.data(), m_sourceWords, out.data(), m_words,
                     detail::leadingPixels(m_width - 64 * (m_words - 1)), m_shift(m_y));
        std::swap(m_above, m_here);
        ++m_y;
    }

private:
    const TIEBitmap& m_source;
    ShearShift m_shift;
    int m_width;
    int m_words;
    int m_sourceWords;
    Word m_sourceTail;
    std::vector<Word> m_above, m_here, m_joined;
    int m_y = 0;
};

// Second shear, on the rows of the first as they come: each column moved down by
// shift(x), word by word with one mask for each run of columns that move alike; each row
// is first joined across the column steps, with the rows before and after it.
void shearColumns(FirstShear& from, const ShearShift& shift, InkPlane& to) {
    struct Piece {
        int rows;
        Word mask;
    };
    std::vector<Piece> pieces;
    std::vector<std::size_t> firstPiece;  // of each word, and the end of the last
    std::vector<Word> steps(static_cast<std::size_t>(from.words()));
    int direction = 0;
    for (int x = 0; x < from.width();) {
        const int word = x / 64;
        if (x % 64 == 0) firstPiece.push_back(pieces.size());
        const int rows = shift(x);
        Word mask = 0;
        for (; x < from.width() && x / 64 == word && shift(x) == rows; ++x) mask |= Word{1} << (63 - x % 64);
        pieces.push_back({rows, mask});
        if (x < from.width() && shift(x) != rows) {
            steps[static_cast<std::size_t>(x / 64)] |= Word{1} << (63 - x % 64);
            direction = shift(x) - rows;
        }
    }
    firstPiece.push_back(pieces.size());
    std::vector<Word> joined(steps.size()), before(steps.size()), row(steps.size()), after(steps.size());
    const int height = from.height();
    from.next(row);
    if (height > 1) from.next(after);
    for (int y = 0; y < height; ++y) {
        joinColumnSteps(y > 0 ? before.data() : nullptr, row.data(), y + 1 < height ? after.data() : nullptr,
                        steps, direction, joined.data());
        for (std::size_t j = 0; j < joined.size(); ++j) {
            const Word ink = joined[j];
            if (ink == 0) continue;
            for (std::size_t k = firstPiece[j]; k < firstPiece[j + 1]; ++k) {
                const int target = y + pieces[k].rows;
                if (target >= 0 && target < to.height()) to.row(target)[j] |= ink & pieces[k].mask;
            }
        }
        std::swap(before, row);
        std::swap(row, after);
        if (y + 2 < height) from.next(after);
    }
}

// Third shear, straight into the result: row y of `from` (offset by rowOffset), joined
// across the step to the row above, moved sideways and stored.
void shearRowsIntoPage(const InkPlane& from, const ShearShift& shift, int rowOffset, TIEBitmap& page) {
    const int words = (page.Width() + 63) / 64;
    const Word tail = detail::leadingPixels(page.Width() - 64 * (words - 1));
    std::vector<Word> joined(static_cast<std::size_t>(from.words())), out(static_cast<std::size_t>(words));
    for (int y = 0; y < page.Height(); ++y) {
        const int source = y + rowOffset;
        if (source < 0 || source >= from.height()) {
            std::fill(out.begin(), out.end(), Word{0});
        } else {
            const int step = source > 0 ? shift.step(source - 1) : 0;
            if (step != 0)
                joinRowStep(from.row(source - 1), from.row(source), from.words(), step, joined.data());
            else std::copy(from.row(source), from.row(source) + from.words(), joined.begin());
            shiftRowInto(joined.data(), from.words(), out.data(), words, tail, shift(source));
        }
        storeInkRow(out, tail, page, y);
    }
}

// Counter-clockwise turn as x-shear, y-shear, x-shear: tan(a/2), -sin(a), tan(a/2).
TIEBitmap rotateBilevel(const TIEBitmap& source, double radians, Extent out) {
    const double alpha = std::tan(radians / 2);
    const double beta = -std::sin(radians);
    TIEBitmap result;
    if (!result.Allocate(out.width, out.height, TIEPixelFormat::ie1g)) return {};
    const int w = source.Width();
    const int h = source.Height();
    const ShearShift first{alpha, h, static_cast<int>(std::ceil(std::abs(alpha) * h / 2)) + 1};
    FirstShear sheared(source, first, w + 2 * first.pad);
    const ShearShift second{beta, sheared.width(),
                            static_cast<int>(std::ceil(std::abs(beta) * sheared.width() / 2)) + 1};
    InkPlane twice(sheared.width(), h + 2 * second.pad);
    shearColumns(sheared, second, twice);
    // Both planes share their middle with the result.
    const ShearShift third{alpha, twice.height(), (out.width - twice.width()) / 2};
    shearRowsIntoPage(twice, third, (twice.height() - out.height) / 2, result);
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
