// Clean-up filters on page bitmaps: fixed-threshold bilevel conversion, removal of
// isolated pixels, k-fill noise removal and removal of small pieces. These are the pure computations behind the
// operations of TImageEnProc (ocr/image_proc.h), which adds format conversion and undo.
#pragma once

#include "formats/bitmap.h"

namespace pagimo::ocr {

// Returns an ie1g image of the same size as `rgb`, which must be ie24RGB (otherwise an
// empty bitmap is returned). A pixel is white when its luminance
// (21 red + 71 green + 8 blue) div 100 is at least `threshold`, else black. Padding bits
// of the result are 0.
formats::TIEBitmap thresholdToBilevel(const formats::TIEBitmap& rgb, int threshold);

// On an ie1g image (other formats are left unchanged): every pixel of `colour` (0 black,
// 1 white) that has at most `limit` - 1 neighbours of that colour among its eight
// becomes the other colour; neighbours outside the image do not count. All decisions
// come from the image as it was before the call. A limit of 0 or less changes nothing.
void removeIsolatedPixels(formats::TIEBitmap& bilevel, int colour, int limit);

// Passes above this budget are not run: it keeps the fill and removal marks of the
// k-fill grid apart (each pass moves one of them by one step).
inline constexpr int kMaxNoisePasses = 250;

// k-fill noise removal (3 x 3 window) on an ie1g image (other formats are left
// unchanged): a first fill pass over every inner pixel, then passes alternating between
// speck removal and hole filling over the pixels near the white runs of the page, until
// `passes` passes have run (at most kMaxNoisePasses) or two passes in a row changed
// nothing. The outermost rows and columns never change and count as black. With
// `invert` the roles of black and white are exchanged. A budget of 0 or less, or an
// image without inner pixels, changes nothing.
void removeNoise(formats::TIEBitmap& bilevel, int passes, bool invert);

// On an ie1g image (other formats are left unchanged): every black piece (pixels joined
// through any of their eight neighbours) of at most `maxPixels` pixels becomes white.
// A limit of 0 or less changes nothing. Memory beyond the image: two bit planes of its
// size and one piece.
void removeSmallPieces(formats::TIEBitmap& bilevel, int maxPixels);

}  // namespace pagimo::ocr
