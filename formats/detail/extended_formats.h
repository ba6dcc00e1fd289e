// Conversions between ie24RGB and the formats the TIFF reader and writer bring in:
// ie16g, ie32f, ieCMYK, ieRGB48, ieCIELab and ie32RGB.
#pragma once

#include "formats/bitmap.h"

namespace pagimo::formats::detail {

// True for the formats handled by the two functions below.
bool IsExtendedFormat(TIEPixelFormat format);

// Converts an extended-format source into an ie24RGB result. Returns false (result
// empty) when the source is not an extended format or memory runs out.
//   ie16g, ie32f: grey in all three bytes (16 bits rounded to 8; float clamped to 0..1
//                 and scaled to 0..255, NaN as black);
//   ieCMYK:       R = (255 - C)(255 - K) / 255, likewise G from M and B from Y, rounded;
//   ieRGB48:      each 16-bit sample rounded to 8 bits;
//   ieCIELab:     CIE L*a*b* (TIFF 8-bit encoding) through XYZ, D65 white, to sRGB;
//   ie32RGB:      the alpha byte dropped.
bool ExtendedToRgb24(const TIEBitmap& source, TIEBitmap& result);

// Converts an ie24RGB source into the extended target format; the inverse rules of
// ExtendedToRgb24, with ie16g and ie32f taking the integer luminance, ieCMYK taking
// K = 255 - max(R, G, B) and C = 255 (max - R) / max (0 when max is 0), and ie32RGB
// an opaque alpha of 255. Returns false (result empty) on a wrong format or no memory.
bool Rgb24ToExtended(const TIEBitmap& source, TIEPixelFormat target, TIEBitmap& result);

}  // namespace pagimo::formats::detail
