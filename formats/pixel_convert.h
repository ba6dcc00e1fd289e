// Pixel-format conversion of page bitmaps, the bilevel conversion and the grey test.
#pragma once

#include "formats/bitmap.h"

namespace pagimo::formats {

// Luminance used by every conversion to grey or bilevel, in integer arithmetic.
constexpr int Luminance(int red, int green, int blue) { return (21 * red + 71 * green + 8 * blue) / 100; }

// Converts every pixel of the bitmap to the target format and keeps the size. Returns
// false (bitmap unchanged) when the conversion is not defined or memory runs out.
// Conversions into ie1g use BilevelConversion; ie24RGB to ie8p quantises colours.
bool ConvertPixelFormat(TIEBitmap& bitmap, TIEPixelFormat target);

// Returns a copy of the bitmap converted to the target format (empty on failure).
TIEBitmap ConvertedCopy(const TIEBitmap& bitmap, TIEPixelFormat target);

// Mean-colour threshold to ie1g of an ie8g, ie8p or ie24RGB bitmap (ie1g is copied).
TIEBitmap BilevelConversion(const TIEBitmap& source);

// True when the page may be stored as bilevel: every palette entry (ie8p) or every
// pixel (ie24RGB, ie32RGB, ieRGB48) is a neutral grey; true for all other formats.
bool IsGreyOnly(const TIEBitmap& bitmap);

// Gives the bitmap the alpha channel `mask` (ie8g, the bitmap's size, 0 transparent):
// the bitmap becomes ie32RGB, its colours as its conversion to ie24RGB gives them.
// False (bitmap unchanged) when the mask does not fit, there is no conversion, or memory
// runs out.
bool AttachAlpha(TIEBitmap& bitmap, const TIEBitmap& mask);

}  // namespace pagimo::formats
