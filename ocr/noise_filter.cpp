// k-fill noise removal with k = 3 (O'Gorman's method on a 3 x 3 window): the 1-pixel
// core is filled or cleared from the ring of its eight neighbours. Marks written into a
// byte grid keep each pass parallel: a changed cell keeps the class it had for the rest
// of its pass.
#include "ocr/filters.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <vector>

#include "formats/bit_order.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace pagimo::ocr {

using formats::TIEBitmap;
using formats::TIEPixelFormat;

namespace {

using Word = std::uint64_t;

// The ring of eight neighbours of 64 cells at once, one bit per cell, a set bit for a
// white neighbour.
struct Ring {
    Word topLeft, top, topRight, right, bottomRight, bottom, bottomLeft, left;
};

// Cells whose ring allows a change, evaluated for 64 rings in parallel. With w the white
// neighbours, r the white corners and g the black-to-white steps round the four sides
// plus the white corners between two black sides: removal when g <= 1 and (w > 5, or
// w = 5 and r = 2); fill when g <= 1 and (w = 0, or w = 3 and r = 2).
Word ringDecisions(const Ring& n, bool fill) {
    // w as four bit planes.
    const auto add = [](Word a, Word b, Word c, Word& sum, Word& carry) {
        const Word u = a ^ b;
        sum = u ^ c;
        carry = (a & b) | (u & c);
    };
    Word s1, c1, s2, c2, w0, c4, t, c5;
    add(n.topLeft, n.top, n.topRight, s1, c1);
    add(n.right, n.bottomRight, n.bottom, s2, c2);
    const Word s3 = n.bottomLeft ^ n.left;
    const Word c3 = n.bottomLeft & n.left;
    add(s1, s2, s3, w0, c4);
    add(c1, c2, c3, t, c5);
    const Word w1 = t ^ c4;
    const Word c6 = t & c4;
    const Word w2 = c5 ^ c6;
    const Word w3 = c5 & c6;
    // r = 2: exactly two of the four corners.
    const Word ab1 = n.topLeft ^ n.topRight, ab2 = n.topLeft & n.topRight;
    const Word cd1 = n.bottomRight ^ n.bottomLeft, cd2 = n.bottomRight & n.bottomLeft;
    const Word r2 = (ab1 & cd1) | (ab2 & ~(cd1 | cd2)) | (cd2 & ~(ab1 | ab2));
    // g <= 1: at most one of the eight terms.
    const Word terms[8] = {~n.top & n.right,
                           ~n.right & n.bottom,
                           ~n.bottom & n.left,
                           ~n.left & n.top,
                           n.topLeft & ~n.left & ~n.top,
                           n.topRight & ~n.top & ~n.right,
                           n.bottomRight & ~n.right & ~n.bottom,
                           n.bottomLeft & ~n.bottom & ~n.left};
    Word seen = 0, twice = 0;
    for (const Word term : terms) {
        twice |= seen & term;
        seen |= term;
    }
    if (fill) {
        const Word w0Count = ~(w0 | w1 | w2 | w3);
        const Word w3Count = ~w3 & ~w2 & w1 & w0;
        return ~twice & (w0Count | (w3Count & r2));
    }
    const Word above5 = w3 | (w2 & w1);
    const Word w5Count = ~w3 & w2 & ~w1 & w0;
    return ~twice & (above5 | (w5Count & r2));
}

// Mask of the 16 bytes at p that are >= t (bit i for byte i).
inline unsigned atLeast16(const std::uint8_t* p, std::uint8_t t) {
#if defined(__SSE2__)
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i m = _mm_cmpeq_epi8(_mm_max_epu8(v, _mm_set1_epi8(static_cast<char>(t))), v);
    return static_cast<unsigned>(_mm_movemask_epi8(m));
#else
    unsigned mask = 0;
    for (int i = 0; i < 16; ++i) mask |= (p[i] >= t ? 1u : 0u) << i;
    return mask;
#endif
}

enum class PassKind { Fill, Removal };

// The byte grid of the k-fill method: 0 black, 255 white, marks in between. Rows have
// padding so that 16-byte loads past the last column stay inside the buffer. Bit masks
// over a row use bit i of word j for column 64 j + i.
class NoiseGrid {
public:
    explicit NoiseGrid(const TIEBitmap& image)
        : m_width(image.Width()), m_height(image.Height()), m_stride(static_cast<std::size_t>(m_width) + 64),
          m_words(static_cast<std::size_t>((m_width + 63) / 64)),
          m_cells(m_stride * static_cast<std::size_t>(m_height)),
          m_visit(m_words * static_cast<std::size_t>(m_height)), m_inner(m_words) {
        expand(image);
        // Inner columns 1 .. width - 2.
        for (int x = 1; x + 1 < m_width; ++x) m_inner[static_cast<std::size_t>(x >> 6)] |= Word{1} << (x & 63);
    }

    void recordRuns();
    bool runPass(PassKind kind, std::uint8_t mark, bool everyCell);
    void writeBack(TIEBitmap& image, std::uint8_t whiteFrom) const;

private:
    std::uint8_t* cell(int x, int y) {
        return m_cells.data() + static_cast<std::size_t>(y) * m_stride + static_cast<std::size_t>(x);
    }
    const std::uint8_t* cell(int x, int y) const {
        return m_cells.data() + static_cast<std::size_t>(y) * m_stride + static_cast<std::size_t>(x);
    }
    Word* visitRow(int y) { return m_visit.data() + static_cast<std::size_t>(y) * m_words; }
    void expand(const TIEBitmap& image);
    // Mask of the cells of row y that are >= t; `invert` gives those below t.
    void rowMask(int y, std::uint8_t t, bool invert, std::vector<Word>& out) const;
    bool passRow(int y, PassKind kind, std::uint8_t mark, bool everyCell, const std::vector<Word>* rows[3],
                 std::vector<Word>& candidates);

    int m_width;
    int m_height;
    std::size_t m_stride;
    std::size_t m_words;
    std::vector<std::uint8_t> m_cells;
    // Per row: the cells the passes after the first visit.
    std::vector<Word> m_visit;
    std::vector<Word> m_inner;
};

void NoiseGrid::expand(const TIEBitmap& image) {
    // Each source byte gives eight cells, its most significant bit first.
    static const auto kSpread = [] {
        std::array<std::uint64_t, 256> t{};
        for (unsigned b = 0; b < 256; ++b) {
            std::uint8_t cells[8];
            for (unsigned i = 0; i < 8; ++i) cells[i] = ((b >> (7 - i)) & 1) ? 255 : 0;
            std::memcpy(&t[b], cells, 8);
        }
        return t;
    }();
    const std::size_t bytes = static_cast<std::size_t>(m_width + 7) / 8;
    for (int y = 1; y + 1 < m_height; ++y) {
        const std::uint8_t* src = image.Row(y);
        std::uint8_t* dst = cell(0, y);
        for (std::size_t i = 0; i < bytes; ++i) std::memcpy(dst + 8 * i, &kSpread[src[i]], 8);
        // The frame and everything past the row count as black.
        dst[0] = 0;
        std::memset(dst + m_width - 1, 0, m_stride - static_cast<std::size_t>(m_width) + 1);
    }
}

void NoiseGrid::rowMask(int y, std::uint8_t t, bool invert, std::vector<Word>& out) const {
    const std::uint8_t* row = cell(0, y);
    const Word flip = invert ? ~Word{0} : 0;
    for (std::size_t j = 0; j < m_words; ++j) {
        const std::uint8_t* p = row + 64 * j;
        const Word w = Word{atLeast16(p, t)} | Word{atLeast16(p + 16, t)} << 16 |
                       Word{atLeast16(p + 32, t)} << 32 | Word{atLeast16(p + 48, t)} << 48;
        out[j] = w ^ flip;
    }
}

// Bit x of the result is bit x - k of the row (k > 0) or bit x + |k| (k < 0), 0 past the
// row's ends; |k| < 64.
Word shifted(const std::vector<Word>& row, std::size_t j, int k) {
    const std::size_t n = row.size();
    if (k > 0) return (row[j] << k) | (j > 0 ? row[j - 1] >> (64 - k) : 0);
    return (row[j] >> -k) | (j + 1 < n ? row[j + 1] << (64 + k) : 0);
}

// White runs of each inner row as they are before the first pass: runs less than five
// cells apart are joined (black gaps of up to three cells between white cells are
// covered), the last run reaches the row's last inner cell, and each run is visited from
// one cell before to one cell after it.
void NoiseGrid::recordRuns() {
    std::vector<Word> white(m_words), runs(m_words);
    for (int y = 1; y + 1 < m_height; ++y) {
        rowMask(y, 255, false, white);
        std::size_t lastWord = m_words;
        for (std::size_t j = 0; j < m_words; ++j) {
            white[j] &= m_inner[j];
            if (white[j] != 0) lastWord = j;
        }
        if (lastWord == m_words) continue;
        for (std::size_t j = 0; j < m_words; ++j) {
            const Word l1 = shifted(white, j, 1), l2 = shifted(white, j, 2), l3 = shifted(white, j, 3);
            const Word r1 = shifted(white, j, -1), r2 = shifted(white, j, -2), r3 = shifted(white, j, -3);
            runs[j] = white[j] | (l1 & (r1 | r2 | r3)) | (l2 & (r1 | r2)) | (l3 & r1);
        }
        // Everything after the last white cell belongs to the last run.
        const int top = 63 - std::countl_zero(white[lastWord]);
        runs[lastWord] |= top == 63 ? 0 : ~Word{0} << (top + 1);
        for (std::size_t j = lastWord + 1; j < m_words; ++j) runs[j] = ~Word{0};
        Word* visit = visitRow(y);
        for (std::size_t j = 0; j < m_words; ++j)
            visit[j] = (runs[j] | shifted(runs, j, 1) | shifted(runs, j, -1)) & m_inner[j];
    }
}

bool NoiseGrid::passRow(int y, PassKind kind, std::uint8_t mark, bool everyCell,
                        const std::vector<Word>* rows[3], std::vector<Word>& candidates) {
    const bool fill = kind == PassKind::Fill;
    // Fill: a candidate is > F. Removal: a candidate is < E.
    rowMask(y, fill ? static_cast<std::uint8_t>(mark + 1) : mark, !fill, candidates);
    const Word* visit = visitRow(y);
    const std::vector<Word>& above = *rows[0];
    const std::vector<Word>& here = *rows[1];
    const std::vector<Word>& below = *rows[2];
    std::uint8_t* cells = cell(0, y);
    bool changed = false;
    const std::size_t n = m_words;
    for (std::size_t j = 0; j < n; ++j) {
        Word todo = candidates[j] & m_inner[j] & (everyCell ? ~Word{0} : visit[j]);
        if (todo == 0) continue;
        // Neighbour at column x - 1 (or x + 1) moved to bit x.
        const auto fromLeft = [&](const std::vector<Word>& r) {
            return (r[j] << 1) | (j > 0 ? r[j - 1] >> 63 : 0);
        };
        const auto fromRight = [&](const std::vector<Word>& r) {
            return (r[j] >> 1) | (j + 1 < n ? r[j + 1] << 63 : 0);
        };
        const Ring ring{fromLeft(above),  above[j], fromRight(above), fromRight(here),
                        fromRight(below), below[j], fromLeft(below),  fromLeft(here)};
        for (Word change = todo & ringDecisions(ring, fill); change != 0; change &= change - 1) {
            cells[64 * j + static_cast<std::size_t>(std::countr_zero(change))] = mark;
            changed = true;
        }
    }
    return changed;
}

bool NoiseGrid::runPass(PassKind kind, std::uint8_t mark, bool everyCell) {
    // Fill: white is >= F. Removal: white is > E. A changed cell keeps its class for the
    // rest of the pass, so each row's class mask can be taken when it is first needed.
    const auto whiteFrom = static_cast<std::uint8_t>(kind == PassKind::Fill ? mark : mark + 1);
    std::vector<Word> a(m_words), b(m_words), c(m_words), candidates(m_words);
    rowMask(0, whiteFrom, false, a);
    rowMask(1, whiteFrom, false, b);
    bool changed = false;
    for (int y = 1; y + 1 < m_height; ++y) {
        rowMask(y + 1, whiteFrom, false, c);
        const std::vector<Word>* rows[3] = {&a, &b, &c};
        changed |= passRow(y, kind, mark, everyCell, rows, candidates);
        std::swap(a, b);
        std::swap(b, c);
    }
    return changed;
}

void NoiseGrid::writeBack(TIEBitmap& image, std::uint8_t whiteFrom) const {
    // Row masks in memory byte order of the image: byte k holds columns 8k..8k+7 with the
    // first column in the most significant bit.
    std::vector<Word> white(m_words);
    const std::size_t rowLength = image.RowLength();
    for (int y = 1; y + 1 < m_height; ++y) {
        rowMask(y, whiteFrom, false, white);
        std::uint8_t* row = image.Row(y);
        for (std::size_t j = 0; j < m_words; ++j) {
            const Word inner = formats::ReverseBitsInBytes(m_inner[j]);
            if (inner == 0) continue;
            const std::size_t offset = 8 * j;
            const std::size_t n = std::min<std::size_t>(8, rowLength - offset);
            Word old = 0;
            std::memcpy(&old, row + offset, n);
            if constexpr (std::endian::native == std::endian::big) old = __builtin_bswap64(old);
            Word merged = (old & ~inner) | (formats::ReverseBitsInBytes(white[j]) & inner);
            if constexpr (std::endian::native == std::endian::big) merged = __builtin_bswap64(merged);
            std::memcpy(row + offset, &merged, n);
        }
    }
}

void invertBits(TIEBitmap& image) {
    for (auto& b : image.Pixels()) b = static_cast<std::uint8_t>(~b);
}

}  // namespace

void removeNoise(TIEBitmap& bilevel, int passes, bool invert) {
    if (passes <= 0 || bilevel.PixelFormat() != TIEPixelFormat::ie1g || bilevel.Width() < 3 ||
        bilevel.Height() < 3)
        return;
    passes = std::min(passes, kMaxNoisePasses);
    if (invert) invertBits(bilevel);
    NoiseGrid grid(bilevel);
    int fillMark = 1;
    int removalMark = 254;
    grid.recordRuns();
    bool changedLast = grid.runPass(PassKind::Fill, static_cast<std::uint8_t>(fillMark), true);
    bool changedBefore = true;
    --removalMark;
    PassKind kind = PassKind::Removal;
    for (int run = 1; run < passes && (changedLast || changedBefore); ++run) {
        const int mark = kind == PassKind::Fill ? fillMark : removalMark;
        const bool changed = grid.runPass(kind, static_cast<std::uint8_t>(mark), false);
        if (kind == PassKind::Removal) ++fillMark;
        else --removalMark;
        if (changedLast) kind = kind == PassKind::Fill ? PassKind::Removal : PassKind::Fill;
        changedBefore = changedLast;
        changedLast = changed;
    }
    // Marks up to F are black and from E on white; the budget keeps F below E.
    grid.writeBack(bilevel, static_cast<std::uint8_t>(removalMark));
    if (invert) invertBits(bilevel);
}

}  // namespace pagimo::ocr
