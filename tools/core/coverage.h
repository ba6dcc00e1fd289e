// Ink coverage of a page: how much of the page, inside fixed margins, is not white. Pages
// below a threshold count as blank.
#pragma once

#include "formats/bitmap.h"
#include "formats/io_params.h"

namespace pagimo::tools {

// Pages whose coverage is below this are blank.
inline constexpr int kBlankThreshold = 2000;

// Inked groups of 8 pixels inside the margins per million groups of the page's reference
// area, truncated toward zero. With H rows, W pixels and W8 = W div 8, the window is
// rows 60 to H - 120 and groups 15 to W8 - 30 (empty when H < 180 or W8 < 45), and the
// reference area is (H - 40) x W8 - 3. An ie1g page is read byte by byte as stored (a
// byte counts when it is not 0xFF). Other pages are measured over the same pixels: a
// group counts when one of its pixels is not pure white, so colour content anywhere in
// the window counts. A page that cannot be measured counts as fully inked (kept); an
// area of zero measures 0.
int inkCoverage(const formats::TIEBitmap& page);

struct BlankReading {
    int coverage;   // the figure shown to the user: on today's scale for an A4 300 dpi page
    int threshold;  // the threshold this page is judged at, scaled to its size and resolution
    bool blank;     // coverage < threshold
};

// `threshold` is the user's setting on the A4 300 dpi scale (kBlankThreshold by default);
// a larger value removes more pages.
BlankReading readBlank(const formats::TIEBitmap& page, const formats::TIOParamsVals& params,
                       int threshold = kBlankThreshold);

}  // namespace pagimo::tools
