// Cutting a rectangle out of a page bitmap, as the main window's view crops a page to
// its selection. Keeps the pixel format, palette and every pixel value.
#pragma once

#include "formats/bitmap.h"

namespace pagimo::app {

// The part of source inside the rectangle (x, y, width, height), clipped to the bitmap.
// Returns an empty bitmap when nothing of the rectangle lies inside source.
formats::TIEBitmap CropBitmap(const formats::TIEBitmap& source, int x, int y, int width, int height);

}  // namespace pagimo::app
