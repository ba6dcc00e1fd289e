/*
 * Finds the connected pieces of ink in a bilevel mask and judges from their sizes and places
 * whether a page is written on. findInkPieces scans the window row by row into runs, joins
 * touching runs with a union-find over run indices, and gathers each set into one bounding box.
 * clearSpecks and holdsWriting work from that result, so they need the same mask and geometry it
 * was made with.
 */
#include "tools/core/ink_marks.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <numeric>

namespace pagimo::tools {

using formats::TIEBitmap;

namespace {

constexpr double kSpeckMm = 1;
constexpr double kSmallMarkMm = 2;
constexpr double kLetterGapMm = 1;
constexpr std::size_t kMaxSmallMarks = 5000;  // more is not a blank page: all count as writing
constexpr int kPageNumberZones = 12;          // a page number lies in the top or bottom twelfth

struct Window {
    int x0, x1, y0, y1;
};

Window windowOf(const TIEBitmap& mask, const BlankGeometry& g) {
    if (g.windowEmpty()) return {0, mask.Width(), 0, mask.Height()};
    return {g.cellBegin(g.firstCell()), g.cellEnd(g.lastCell()), g.rowBegin(g.firstRow()),
            g.rowEnd(g.lastRow())};
}

// Pixels are packed eight to a byte, leftmost in the top bit, and a clear bit is ink: x = 10 tests
// 0x20 of byte 1.
bool inkAt(const std::uint8_t* row, int x) { return (row[x >> 3] & (0x80u >> (x & 7))) == 0; }

void appendRuns(const std::uint8_t* row, int y, int x0, int x1, std::vector<InkRun>& runs) {
    int x = x0;
    while (x < x1) {
        while ((x & 7) == 0 && x + 8 <= x1 && row[x >> 3] == 0xFF) x += 8;
        // The byte skip can end exactly at x1, where reading a pixel could pass the end of the
        // row.
        if (x >= x1) break;
        if (!inkAt(row, x)) {
            ++x;
            continue;
        }
        const int start = x;
        while (x < x1 && inkAt(row, x)) ++x;
        runs.push_back({y, start, x});
    }
}

// Follows parents to the set's representative, pointing visited entries at their grandparents on
// the way so that later lookups are shorter.
int root(std::vector<int>& parent, int i) {
    while (parent[static_cast<std::size_t>(i)] != i) {
        const auto at = static_cast<std::size_t>(i);
        parent[at] = parent[static_cast<std::size_t>(parent[at])];
        i = parent[at];
    }
    return i;
}

// Joins the runs of each row with the 8-connected runs of the row above.
std::vector<int> connectRuns(const std::vector<InkRun>& runs) {
    std::vector<int> parent(runs.size());
    std::iota(parent.begin(), parent.end(), 0);
    std::size_t above = 0, row = 0;
    while (row < runs.size()) {
        std::size_t end = row;
        while (end < runs.size() && runs[end].y == runs[row].y) ++end;
        while (above < row && runs[above].y < runs[row].y - 1) ++above;
        // p moves only past runs that end left of run c; a wide run above may also touch the next
        // c, so it is not consumed. With half-open ends, [3, 5) above and [5, 8) below meet
        // diagonally and pass both tests.
        std::size_t p = above;
        for (std::size_t c = row; c < end; ++c) {
            while (p < row && runs[p].x1 < runs[c].x0) ++p;
            for (std::size_t q = p; q < row && runs[q].x0 <= runs[c].x1; ++q)
                parent[static_cast<std::size_t>(root(parent, static_cast<int>(q)))] = root(parent,
                                                                                           static_cast<int>(c));
        }
        above = row;
        row = end;
    }
    return parent;
}

bool fits(const InkPiece& p, const BlankGeometry& g, double mm) {
    return p.right - p.left <= g.mmAcross(mm) && p.bottom - p.top <= g.mmDown(mm);
}

// The pieces that are writing (see holdsWriting), page numbers included.
std::vector<InkPiece> writingPieces(const InkPieces& ink, const BlankGeometry& g) {
    std::vector<InkPiece> writing, small;
    for (const InkPiece& p : ink.pieces) {
        if (p.speck) continue;
        (p.small ? small : writing).push_back(p);
    }
    // Too many marks for the pairwise search below; the whole list, specks included, is returned.
    if (small.size() > kMaxSmallMarks) return ink.pieces;
    std::sort(small.begin(), small.end(), [](const InkPiece& a, const InkPiece& b) { return a.left < b.left; });
    std::vector<bool> paired(small.size(), false);
    const double gap = g.mmAcross(kLetterGapMm);
    // Sorted by left edge, so the inner search stops at the first mark starting beyond the gap.
    // Boxes that merely touch in height do not pair, and a small mark left unpaired is not
    // writing.
    for (std::size_t i = 0; i < small.size(); ++i)
        for (std::size_t j = i + 1; j < small.size() && small[j].left <= small[i].right + gap; ++j)
            if (small[j].top < small[i].bottom && small[i].top < small[j].bottom) paired[i] = paired[j] = true;
    for (std::size_t i = 0; i < small.size(); ++i)
        if (paired[i]) writing.push_back(small[i]);
    return writing;
}

// The box around the pieces added so far. The reversed starting limits make the first add set all
// four sides, and right < left marks a box nothing was added to.
struct Box {
    int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
    bool empty() const { return right < left; }
    void add(const InkPiece& p) {
        left = std::min(left, p.left), top = std::min(top, p.top);
        right = std::max(right, p.right), bottom = std::max(bottom, p.bottom);
    }
};

}  // namespace

InkPieces findInkPieces(const TIEBitmap& mask, const BlankGeometry& g) {
    InkPieces ink;
    const Window w = windowOf(mask, g);
    for (int y = w.y0; y < w.y1 && !ink.crowded; ++y) {
        appendRuns(mask.Row(y), y, w.x0, w.x1, ink.runs);
        ink.crowded = ink.runs.size() > kMaxInkRuns;
    }
    // The partial runs are dropped, leaving pieces and pieceOf empty; callers must look at crowded
    // before taking no pieces to mean no ink.
    if (ink.crowded) {
        ink.runs.clear();
        return ink;
    }
    std::vector<int> parent = connectRuns(ink.runs);
    std::vector<int> pieceOfRoot(ink.runs.size(), -1);
    ink.pieceOf.resize(ink.runs.size());
    for (std::size_t i = 0; i < ink.runs.size(); ++i) {
        int& piece = pieceOfRoot[static_cast<std::size_t>(root(parent, static_cast<int>(i)))];
        const InkRun& run = ink.runs[i];
        if (piece < 0) {
            piece = static_cast<int>(ink.pieces.size());
            ink.pieces.push_back({run.x0, run.y, run.x1, run.y + 1, false, false});
        }
        InkPiece& p = ink.pieces[static_cast<std::size_t>(piece)];
        p.left = std::min(p.left, run.x0), p.right = std::max(p.right, run.x1);
        p.top = std::min(p.top, run.y), p.bottom = std::max(p.bottom, run.y + 1);
        ink.pieceOf[i] = piece;
    }
    for (InkPiece& p : ink.pieces) {
        p.speck = fits(p, g, kSpeckMm);
        p.small = fits(p, g, kSmallMarkMm);
    }
    return ink;
}

void clearSpecks(TIEBitmap& mask, const InkPieces& ink) {
    for (std::size_t i = 0; i < ink.runs.size(); ++i) {
        if (!ink.pieces[static_cast<std::size_t>(ink.pieceOf[i])].speck) continue;
        const InkRun& run = ink.runs[i];
        for (int x = run.x0; x < run.x1; ++x) mask.SetBit(x, run.y, true);
    }
}

bool holdsWriting(const InkPieces& ink, const BlankGeometry& g) {
    if (ink.crowded) return true;
    // A page 1200 rows high has zones of 100 rows. A piece reaching into the middle is writing at
    // once; what lies in a zone passes as a page number up to 50 rows high and an eighth of the
    // width.
    const int zone = std::max(1, g.height() / kPageNumberZones);
    Box top, bottom;
    for (const InkPiece& p : writingPieces(ink, g)) {
        if (p.bottom <= zone) top.add(p);
        else if (p.top >= g.height() - zone) bottom.add(p);
        else return true;
    }
    // An empty box passes, so a page without writing gives false.
    const auto pageNumber = [&](const Box& b) {
        return b.empty() || (8 * (b.right - b.left) <= g.width() && 2 * (b.bottom - b.top) <= zone);
    };
    return !pageNumber(top) || !pageNumber(bottom);
}

}  // namespace pagimo::tools
