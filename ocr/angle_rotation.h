// Rotation of page bitmaps by any angle, for straightening skewed pages: bilevel pages
// by three shears, which move every pixel as a whole and so neither blur nor lose thin
// strokes; grey and colour pages by bilinear sampling.
#pragma once

#include "formats/bitmap.h"

namespace pagimo::ocr {

enum class RotatedSize {
    KeepSize,    // the page keeps its size; what is turned out past the edges is cut off
    WholeImage,  // the result grows to hold all of the turned image
};

// Returns `source` turned counter-clockwise by `degrees` about its centre, with the
// uncovered corners white. ie1g pages stay ie1g: each pixel is moved by three shears,
// so the result holds exactly the source's black pixels (less those turned out of a
// KeepSize result), each at the nearest whole place. ie8g, ie24RGB, ie32RGB and ieCMYK
// pages are sampled bilinearly; other formats are turned as ie24RGB and converted back
// (ie8p pages come back as ie24RGB, since blended colours are not in their palette).
// Whole quarter turns of the angle are made exactly (ocr/rotation.h) and only the rest,
// at most 45 degrees, is sheared or sampled. An angle of 0 returns a copy. Returns an empty bitmap for an empty source, a
// non-finite angle, a result too large to allocate, or a format that cannot be converted.
formats::TIEBitmap rotateByAngle(const formats::TIEBitmap& source, double degrees,
                                 RotatedSize size = RotatedSize::KeepSize);

}  // namespace pagimo::ocr
