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

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "ocr/detail/bit_words.h"

namespace pagimo::ocr {

using formats::TIEBitmap;
using formats::TIEPixelFormat;

namespace {

// Ring bits: 0 top-left, 1 top, 2 top-right, 3 right, 4 bottom-right, 5 bottom,
// 6 bottom-left, 7 left; a set bit is a white neighbour.
enum RingBit { TopLeft, Top, TopRight, Right, BottomRight, Bottom, BottomLeft, Left };

struct RingDecisions {
    std::array<bool, 256> removal{};
    std::array<bool, 256> fill{};
};

constexpr RingDecisions makeDecisions() {
    RingDecisions d;
    for (int ring = 0; ring < 256; ++ring) {
        const auto white = [ring](int bit) { return ((ring >> bit) & 1) != 0; };
        const int w = std::popcount(static_cast<unsigned>(ring));
        const int r = white(TopLeft) + white(TopRight) + white(BottomRight) + white(BottomLeft);
        const int sides[4] = {Top, Right, Bottom, Left};
        int g = 0;
        for (int i = 0; i < 4; ++i)
            if (!white(sides[i]) && white(sides[(i + 1) % 4])) ++g;
        // Each corner with the two sides beside it: (corner, side, side).
        const int corners[4][3] = {{TopLeft, Left, Top},
                                   {TopRight, Top, Right},
                                   {BottomRight, Right, Bottom},
                                   {BottomLeft, Bottom, Left}};
        for (const auto& c : corners)
            if (white(c[0]) && !white(c[1]) && !white(c[2])) ++g;
        d.removal[static_cast<std::size_t>(ring)] = g <= 1 && (w > 5 || (w == 5 && r == 2));
        d.fill[static_cast<std::size_t>(ring)] = g <= 1 && (w == 0 || (w == 3 && r == 2));
    }
    return d;
}

constexpr RingDecisions kDecisions = makeDecisions();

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

// True when the 18 bytes from p - 1 are all `value` in each of the three rows.
inline bool uniform3x18(const std::uint8_t* above, const std::uint8_t* here,
                        const std::uint8_t* below, std::uint8_t value) {
    std::uint8_t ref[18];
    std::memset(ref, value, sizeof ref);
    return std::memcmp(above - 1, ref, 18) == 0 && std::memcmp(here - 1, ref, 18) == 0 &&
           std::memcmp(below - 1, ref, 18) == 0;
}

enum class PassKind { Fill, Removal };

// The byte grid of the k-fill method: 0 black, 255 white, marks in between. Rows have
// padding so that 16-byte loads at any inner cell stay inside the buffer.
class NoiseGrid {
public:
    NoiseGrid(const TIEBitmap& image)
        : m_width(image.Width()), m_height(image.Height()),
          m_stride(static_cast<std::size_t>(m_width) + 64), m_inner(m_width - 2),
          m_chunks((m_inner + 15) / 16),
          m_visitWords(static_cast<std::size_t>((m_inner + 63) / 64)),
          m_cells(m_stride * static_cast<std::size_t>(m_height)),
          m_visit(m_visitWords * static_cast<std::size_t>(m_height)) {
        expand(image);
    }

    void recordRuns();
    bool runPass(PassKind kind, std::uint8_t mark, bool everyCell);
    void writeBack(TIEBitmap& image, std::uint8_t whiteFrom) const;

private:
    std::uint8_t* cell(int x, int y) {
        return m_cells.data() + static_cast<std::size_t>(y) * m_stride +
               static_cast<std::size_t>(x);
    }
    const std::uint8_t* cell(int x, int y) const {
        return m_cells.data() + static_cast<std::size_t>(y) * m_stride +
               static_cast<std::size_t>(x);
    }
    std::uint64_t* visitRow(int y) {
        return m_visit.data() + static_cast<std::size_t>(y) * m_visitWords;
    }
    void expand(const TIEBitmap& image);
    void markVisited(int y, int from, int to);
    unsigned chunkCells(int chunk) const {
        const int left = m_inner - 16 * chunk;
        return left >= 16 ? 0xFFFFu : (1u << left) - 1u;
    }
    bool passRow(int y, PassKind kind, std::uint8_t mark, bool everyCell);

    int m_width;
    int m_height;
    std::size_t m_stride;
    int m_inner;  // inner cells per row: columns 1 .. width - 2
    int m_chunks;
    std::size_t m_visitWords;
    std::vector<std::uint8_t> m_cells;
    // Per row, one bit per inner cell (bit i of word j is column 1 + 64 j + i): the cells
    // the passes after the first visit.
    std::vector<std::uint64_t> m_visit;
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

void NoiseGrid::markVisited(int y, int from, int to) {
    std::uint64_t* row = visitRow(y);
    for (int i = from; i <= to;) {
        const int bit = i & 63;
        const int span = std::min(64 - bit, to - i + 1);
        const std::uint64_t bits = span == 64 ? ~std::uint64_t{0} : ((std::uint64_t{1} << span) - 1);
        row[static_cast<std::size_t>(i >> 6)] |= bits << bit;
        i += span;
    }
}

// White runs of each inner row as they are before the first pass; runs less than five
// cells apart are joined, the last run reaches the row's end, and each run is visited
// from one cell before to one cell after it.
void NoiseGrid::recordRuns() {
    std::vector<std::uint64_t> white(m_visitWords);
    for (int y = 1; y + 1 < m_height; ++y) {
        std::fill(white.begin(), white.end(), 0);
        const std::uint8_t* row = cell(1, y);
        for (int c = 0; c < m_chunks; ++c) {
            const std::uint64_t bits = atLeast16(row + 16 * c, 255) & chunkCells(c);
            white[static_cast<std::size_t>(c / 4)] |= bits << (16 * (c % 4));
        }
        const auto next = [&](int from, bool wantWhite) {
            for (int i = from; i < m_inner;) {
                const std::size_t j = static_cast<std::size_t>(i >> 6);
                const std::uint64_t w = (wantWhite ? white[j] : ~white[j]) >> (i & 63);
                if (w != 0) return std::min(m_inner, i + std::countr_zero(w));
                i = (i | 63) + 1;
            }
            return m_inner;
        };
        int runStart = -1;
        int runEnd = -1;
        for (int start = next(0, true); start < m_inner;) {
            const int end = next(start, false) - 1;
            if (runStart >= 0 && start - runEnd <= 4) {
                runEnd = end;
            } else {
                if (runStart >= 0) markVisited(y, std::max(0, runStart - 1), runEnd + 1);
                runStart = start;
                runEnd = end;
            }
            start = next(end + 1, true);
        }
        if (runStart >= 0) markVisited(y, std::max(0, runStart - 1), m_inner - 1);
    }
}

bool NoiseGrid::passRow(int y, PassKind kind, std::uint8_t mark, bool everyCell) {
    // Fill: white is >= F, a candidate > F. Removal: white is > E, a candidate < E.
    const bool fill = kind == PassKind::Fill;
    const auto whiteFrom = static_cast<std::uint8_t>(fill ? mark : mark + 1);
    const auto& decide = fill ? kDecisions.fill : kDecisions.removal;
    const std::uint64_t* visit = visitRow(y);
    std::uint8_t* above = cell(1, y - 1);
    std::uint8_t* here = cell(1, y);
    std::uint8_t* below = cell(1, y + 1);
    bool changed = false;
    for (int c = 0; c < m_chunks; ++c) {
        unsigned cells = chunkCells(c);
        if (!everyCell)
            cells &= static_cast<unsigned>(visit[static_cast<std::size_t>(c / 4)] >> (16 * (c % 4)));
        if (cells == 0) continue;
        const int x = 16 * c;
        unsigned candidates = fill ? atLeast16(here + x, static_cast<std::uint8_t>(mark + 1))
                                   : ~atLeast16(here + x, mark);
        candidates &= cells;
        // A fill needs a black neighbour and a removal a white one: uniform areas of
        // pure white or pure black never change.
        if (candidates == 0 || uniform3x18(above + x, here + x, below + x, fill ? 255 : 0))
            continue;
        const unsigned ring[8] = {
            atLeast16(above + x - 1, whiteFrom), atLeast16(above + x, whiteFrom),
            atLeast16(above + x + 1, whiteFrom), atLeast16(here + x + 1, whiteFrom),
            atLeast16(below + x + 1, whiteFrom), atLeast16(below + x, whiteFrom),
            atLeast16(below + x - 1, whiteFrom), atLeast16(here + x - 1, whiteFrom)};
        const unsigned allWhite =
            ring[0] & ring[1] & ring[2] & ring[3] & ring[4] & ring[5] & ring[6] & ring[7];
        const unsigned anyWhite =
            ring[0] | ring[1] | ring[2] | ring[3] | ring[4] | ring[5] | ring[6] | ring[7];
        candidates &= fill ? ~allWhite : anyWhite;
        while (candidates != 0) {
            const int i = std::countr_zero(candidates);
            candidates &= candidates - 1;
            unsigned index = 0;
            for (int b = 0; b < 8; ++b) index |= ((ring[b] >> i) & 1u) << b;
            if (decide[index]) {
                here[x + i] = mark;
                changed = true;
            }
        }
    }
    return changed;
}

bool NoiseGrid::runPass(PassKind kind, std::uint8_t mark, bool everyCell) {
    bool changed = false;
    for (int y = 1; y + 1 < m_height; ++y) changed |= passRow(y, kind, mark, everyCell);
    return changed;
}

void NoiseGrid::writeBack(TIEBitmap& image, std::uint8_t whiteFrom) const {
    const int lastByte = (m_width - 2) / 8;
    for (int y = 1; y + 1 < m_height; ++y) {
        std::uint8_t* row = image.Row(y);
        const std::uint8_t* cells = cell(0, y);
        for (int b = 0; b <= lastByte; b += 2) {
            const unsigned white = atLeast16(cells + 8 * b, whiteFrom);
            for (int k = b; k <= std::min(b + 1, lastByte); ++k) {
                // Only the inner columns 1 .. width - 2 of this byte are written.
                const int first = std::max(0, 1 - 8 * k);
                const int last = std::min(7, m_width - 2 - 8 * k);
                const auto keep = static_cast<std::uint8_t>(
                    ~((0xFFu >> first) & (0xFFu << (7 - last))));
                const std::uint8_t bits = detail::kReversedBits[(white >> (8 * (k - b))) & 0xFFu];
                const auto idx = static_cast<std::size_t>(k);
                row[idx] = static_cast<std::uint8_t>((row[idx] & keep) | (bits & ~keep));
            }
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
        if (kind == PassKind::Removal)
            ++fillMark;
        else
            --removalMark;
        if (changedLast) kind = kind == PassKind::Fill ? PassKind::Removal : PassKind::Fill;
        changedBefore = changedLast;
        changedLast = changed;
    }
    // Marks up to F are black and from E on white; the budget keeps F below E.
    grid.writeBack(bilevel, static_cast<std::uint8_t>(removalMark));
    if (invert) invertBits(bilevel);
}

}  // namespace pagimo::ocr
