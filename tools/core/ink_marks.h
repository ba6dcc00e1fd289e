// The connected pieces of ink in a page's ink mask, and what they say about the page:
// isolated specks (dust, noise) or marks, and whether the marks are writing or only a
// page number in the top or bottom twelfth of the page. Sizes are on the scaled page.
#pragma once

#include <cstddef>
#include <vector>

#include "formats/bitmap.h"
#include "tools/core/blank_geometry.h"

namespace pagimo::tools {

// A horizontal run of ink: pixels [x0, x1) of row y.
struct InkRun {
    int y;
    int x0;
    int x1;
};

// A piece of ink (8-connected): its bounding box [left, right) x [top, bottom).
struct InkPiece {
    int left;
    int top;
    int right;
    int bottom;
    bool speck;  // fits in 1 x 1 mm
    bool small;  // fits in 2 x 2 mm
};

struct InkPieces {
    std::vector<InkRun> runs;
    std::vector<int> pieceOf;  // the piece each run belongs to
    std::vector<InkPiece> pieces;
    bool crowded = false;  // more runs than kMaxInkRuns: not looked at, and written on
};

// More runs of ink than a blank page has (a page of fine print or halftone has them);
// the bound keeps the memory of the pieces in step with a page's own.
inline constexpr std::size_t kMaxInkRuns = 1 << 21;

// The pieces of ink of the mask inside the geometry's window (the whole page when the
// window is empty).
InkPieces findInkPieces(const formats::TIEBitmap& mask, const BlankGeometry& geometry);

// Clears the pixels of the specks from the mask.
void clearSpecks(formats::TIEBitmap& mask, const InkPieces& ink);

// Whether the page holds writing (always, when crowded): a mark larger than 2 mm, or a small one with another
// mark beside it (within 1 mm across, overlapping in height) as letters of a word have,
// other than a page number. A page number is the writing of the top (or bottom) twelfth
// of the page when it all lies inside it, within an eighth of the page's width and half
// the twelfth's height.
bool holdsWriting(const InkPieces& ink, const BlankGeometry& geometry);

}  // namespace pagimo::tools
