// Ink coverage of a page and the blank-page verdict drawn from it.
//
// The figure counts inked cells of 8 x 1 pixels inside fixed margins (60 rows at the
// top, 119 at the bottom, 120 pixels at the left, 232 at the right of an A4 page at 300
// dpi) per million cells of the page's reference area, (H - 40) x W8 - 3 with H rows
// and W8 = W div 8, truncated toward zero.
#pragma once

#include "formats/bitmap.h"
#include "formats/io_params.h"

namespace pagimo::tools {

// Pages whose coverage is below this are blank.
inline constexpr int kBlankThreshold = 2000;

// The figure on the page's own pixels, whatever its size and resolution: an ie1g page
// read byte by byte as stored (a byte counts when it is not 0xFF), any other page over
// the same pixels counting every pixel that is not pure white. A page less than 180 rows
// high or 360 pixels wide measures 0. A page that cannot be measured counts as fully
// inked (1000000).
int inkCoverage(const formats::TIEBitmap& page);

struct BlankReading {
    int coverage;   // the figure shown to the user: on today's scale for an A4 300 dpi page
    int threshold;  // the threshold this page is judged at, scaled to its size and resolution
    bool blank;     // coverage < threshold, and no writing on the page
};

// `threshold` is the user's setting on the A4 300 dpi scale (kBlankThreshold by default);
// a larger value removes more pages.
//
// The page is read as if scanned at 300 dpi (from the resolution in params; a page
// smaller than Letter as if enlarged to Letter's area, one larger than A2 as if reduced
// to A2's), and its figure is inkCoverage's on that scale: a bilevel A4 page at 300 dpi
// measures what inkCoverage gives. The threshold is scaled by the ratio of reference
// areas, so that it stands for the same amount of ink on every page. Not counted: dark
// bands running in from the page's borders; on a grey or colour page, what is not darker
// than the page's own paper, and isolated specks. A page holding writing (a mark over
// 2 mm, or small marks side by side, other than a lone page number at the head or foot)
// is never blank. A page that cannot be measured counts as fully inked.
BlankReading readBlank(const formats::TIEBitmap& page, const formats::TIOParamsVals& params,
                       int threshold = kBlankThreshold);

}  // namespace pagimo::tools
