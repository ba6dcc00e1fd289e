// Painting the margins of a page black before recognition, so that scanner edges and
// shadows are not read as text, and adding them around a selection.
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

// For a selection cut from a page: the crop, made bilevel, inside black margins as wide
// as paintMargins paints on the crop's own size (M = crop width div 40: M + 1 columns
// left, M right, M div 2 + 1 rows above, M div 2 below), with a white band of
// max(M, 16) pixels between them and the crop, so the margins are added around what the
// user selected instead of painting over its edges, and no letter touches them. An empty
// crop, or one too large to enlarge, is returned as it is.
formats::TIEBitmap withMarginsAround(const formats::TIEBitmap& crop);

}  // namespace pagimo::ocr
