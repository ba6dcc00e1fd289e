// Exact geometric edits of a page bitmap that the main window's view makes on screen:
// cutting out a rectangle and turning the page by quarter turns. Both keep the pixel
// format, palette and every pixel value.
#pragma once

#include "formats/bitmap.h"

namespace pagimo::app {

// The part of source inside the rectangle (x, y, width, height), clipped to the bitmap.
// Returns an empty bitmap when nothing of the rectangle lies inside source.
formats::TIEBitmap CropBitmap(const formats::TIEBitmap& source, int x, int y, int width,
                              int height);

// Source turned by quarterTurns quarter turns counter-clockwise (negative values turn
// clockwise): 1 is 90 degrees, 3 (or -1) is 270 degrees. Returns an empty bitmap only
// when the turned bitmap cannot be allocated.
formats::TIEBitmap QuarterTurn(const formats::TIEBitmap& source, int quarterTurns);

}  // namespace pagimo::app
