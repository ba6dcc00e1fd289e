// Quarter turns of page bitmaps.
#pragma once

#include "formats/bitmap.h"

namespace pagimo::ocr {

// Number of counter-clockwise quarter turns (0..3) that an angle in degrees gives: the
// angle is cut to thousandths of a degree, whole turns are dropped, and what is left is
// taken in quarter turns while it is beyond 45 degrees either way. A remainder of up to
// 45 degrees is not turned. Infinite or NaN angles give 0.
int quarterTurnsFor(double angleDegrees);

// Returns `source` turned counter-clockwise by `quarterTurns` x 90 degrees (any integer;
// taken modulo 4): for one turn, pixel (x, y) goes to (y, W - 1 - x) of an H x W image.
// ie1g pages are turned by moving bits in 8 x 8 blocks; formats whose pixels are whole
// bytes (ie8g, ie8p with its palette, ie24RGB, ...) by copying pixels in tiles. Every
// target pixel comes from exactly one source pixel. Padding bits of ie1g results are 0.
// Returns an empty bitmap when the format has no whole-byte or 1-bit pixels or memory
// runs out; a turn count of 0 returns a copy.
formats::TIEBitmap rotateQuarterTurns(const formats::TIEBitmap& source, int quarterTurns);

}  // namespace pagimo::ocr
