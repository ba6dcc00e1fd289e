// The ink of a page as a bilevel mask (an ie1g bitmap, bit 0 = ink) for the blank-page
// measure: grey and colour pages judged against their own paper, and the dark bands a
// scanner leaves along the page's edges taken out.
#pragma once

#include "formats/bitmap.h"
#include "tools/core/blank_geometry.h"

namespace pagimo::tools {

// Whether the page's pixels can be read as luminance directly (ie8g, ie8p, ie24RGB,
// ie32RGB); other formats are converted to ie24RGB first.
bool readsLuminance(formats::TIEPixelFormat format);

// The luminance level below which a pixel of the page is ink: the paper's level (the most
// common level of 96 or more in the window) less five times the noise of the paper,
// but at least 48 and at most 96 levels below it. A page with no paper that light is
// judged against white. The page must read luminance.
int inkLevel(const formats::TIEBitmap& page, const BlankGeometry& geometry);

// The mask of the page's pixels darker than `level`, or an empty bitmap when memory runs
// out. The page must read luminance.
formats::TIEBitmap darkerThan(const formats::TIEBitmap& page, int level);

// Clears the dark bands that run in from the page's borders: from ink within 0.5 mm of a
// border, inward while at least half of the next millimetre is ink, and 1 mm beyond. A
// band reaching a third of the way across the page is not a band and stays.
void clearEdgeBands(formats::TIEBitmap& mask, const BlankGeometry& geometry);

}  // namespace pagimo::tools
