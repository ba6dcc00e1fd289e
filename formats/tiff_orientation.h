// Turning a decoded page upright according to the TIFF Orientation tag.
#pragma once

#include "formats/bitmap.h"

namespace pagimo::formats {

// Rotates or mirrors the bitmap so that its first row is the visual top and its first
// column the visual left (TIFF 6.0 Orientation, values 1 to 8; 5 to 8 swap width and
// height). Other values leave the bitmap as it is. Returns false (bitmap unchanged) when
// the new bitmap cannot be allocated.
bool ApplyTiffOrientation(TIEBitmap& bitmap, int orientation);

}  // namespace pagimo::formats
