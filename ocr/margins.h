// Painting the margins of a page black before recognition, so that scanner edges and
// shadows are not read as text.
#pragma once

#include "formats/bitmap.h"

namespace pagimo::ocr {

// Paints black, with M = width div 40: columns 0..M and width - M..width - 1 of every
// row, rows 0..M div 2 and height - M div 2..height - 1 across the whole width (the left
// and top margins are one pixel wider). Black is bit 0 in ie1g, all-zero bytes in the
// grey, RGB and CIELab formats, K = 255 with no other ink in ieCMYK, opaque
// black in 32-bit RGB, and in ie8p the
// darkest palette entry (the first of equal ones). Nothing outside the image is written;
// an empty bitmap is left alone.
void paintMargins(formats::TIEBitmap& page);

}  // namespace pagimo::ocr
