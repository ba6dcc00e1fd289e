// A reduced copy of a scanned page for its thumbnail: the scan window keeps this in
// memory and the page itself, coded, on disk.
#pragma once

#include "formats/bitmap.h"

namespace pagimo::app {

// The page reduced by the smallest whole factor that fits it in maxWidth x maxHeight,
// each pixel the mean of the block it stands for: bilevel and grey pages become 8-bit
// grey, every other format colour. A page that fits is copied as it is. Empty when
// the page is empty or cannot be converted. Besides the copy, only a few of the page's
// rows are ever held in another format.
formats::TIEBitmap PreviewCopy(const formats::TIEBitmap& page, int maxWidth, int maxHeight);

}  // namespace pagimo::app
