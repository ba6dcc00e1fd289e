// Colour quantisation of a 24-bit page to an 8-bit palette page.
#pragma once

#include "formats/bitmap.h"

namespace pagimo::formats {

// Converts an ie24RGB bitmap into an ie8p bitmap of the same size with at most 256
// palette entries. A page with 256 colours or fewer keeps every colour exactly (entries
// in order of first appearance, unused entries black); otherwise median cut over a
// 5-bit-per-channel histogram picks the palette, each entry being the mean of the
// colours of its box, and every pixel takes the nearest entry. Returns false and leaves
// target untouched when the source is not ie24RGB or memory runs out.
bool QuantizeToPalette(const TIEBitmap& source, TIEBitmap& target);

}  // namespace pagimo::formats
