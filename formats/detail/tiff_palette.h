// Colour reductions the TIFF page writer makes before writing: two-colour pages to
// bilevel, and palette pages to fewer entries.
#pragma once

#include <cstddef>
#include <vector>

#include "formats/bitmap.h"

namespace pagimo::formats::detail {

// An ie1g copy of an ie8g, ie8p or ie24RGB bitmap. A page of exactly two colours maps
// the darker (by luminance rounded to an integer; on a tie the colour met first, rows
// from the top, pixels from the left) to 0 and the other to 1; a page of one colour
// becomes black when its luminance is below 128 and white otherwise; a page of more
// colours goes through BilevelConversion. Empty on failure.
TIEBitmap TwoColourOrBilevel(const TIEBitmap& source);

// Makes every index of an ie8p bitmap smaller than `colours` (1..256), merging the
// palette entries closest in colour (weighted by how many pixels use them) until no more
// than `colours` are in use, and returns the `colours` palette entries the indices now
// refer to (unused entries black).
std::vector<PaletteEntry> ReducePalette(TIEBitmap& indexed, std::size_t colours);

}  // namespace pagimo::formats::detail
