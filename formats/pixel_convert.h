// Pixel-format conversion of page bitmaps, the bilevel conversion and the grey test.
#pragma once

#include "formats/bitmap.h"

namespace pagimo::formats {

// Luminance used by every conversion to grey or bilevel, in integer arithmetic.
constexpr int Luminance(int red, int green, int blue) {
    return (21 * red + 71 * green + 8 * blue) / 100;
}

// Converts every pixel of the bitmap to the target format and keeps the size. Returns
// false (bitmap unchanged) when the conversion is not defined or memory runs out.
// Conversions into ie1g use BilevelConversion; ie24RGB to ie8p quantises colours.
bool ConvertPixelFormat(TIEBitmap& bitmap, TIEPixelFormat target);

// Returns a copy of the bitmap converted to the target format (empty on failure).
TIEBitmap ConvertedCopy(const TIEBitmap& bitmap, TIEPixelFormat target);

// Mean-colour threshold to ie1g of an ie8g, ie8p or ie24RGB bitmap (ie1g is copied).
TIEBitmap BilevelConversion(const TIEBitmap& source);

// True when the page may be stored as bilevel: every palette entry (ie8p) or every
// pixel (ie24RGB, ieRGB48) is a neutral grey; true for all other formats.
bool IsGreyOnly(const TIEBitmap& bitmap);

}  // namespace pagimo::formats
