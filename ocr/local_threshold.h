// The bilevel copy of a grey or colour page that the engine reads: each pixel is compared
// with the paper around it (a Sauvola threshold over a window of about a quarter inch),
// so grey or uneven paper, coloured bands and faint print come out as black text on
// white instead of the black areas one threshold for the whole page makes of them.
#pragma once

#include "formats/bitmap.h"

namespace pagimo::ocr {

// Half the side of the threshold's window, in pixels, for a resolution in dots per inch:
// an eighth of an inch (a window of about a quarter inch), 37 at 300 dpi, from 2 to 127.
// A resolution outside 10 to 10000 dpi counts as 300.
int localThresholdRadius(int dpi);

// An ie1g copy of `page` in which a pixel is black when its grey value p (the luminance
// (21 red + 71 green + 8 blue) div 100 for colour) is darker than
//   m x (1 - k (1 - s / 128))  with k = kLocalThresholdK,
// both as it is and smoothed with the 3 x 3 binomial kernel (so sensor noise on the paper
// stays white and strokes gain no width), where m and s are the mean and standard
// deviation of the grey values in the window around it (clipped at the page's edges);
// or when its smoothed value is darker than kLocalThresholdDarkest. Flat paper of any
// shade turns white and its print black, and areas dark on their own (black bars,
// scanner edges) stay black. `dpiX` and `dpiY` size the window. A page of exactly two
// grey values (a bilevel page stored as grey or colour) is split between them exactly,
// the darker black, as the engine input's writer splits two colours. An ie1g page is
// returned as it is; a page in a format without a grey conversion, or when memory runs
// out, gives an empty bitmap.
formats::TIEBitmap localThreshold(const formats::TIEBitmap& page, int dpiX, int dpiY);

// How far below the local mean a pixel must lie where the paper around it is flat.
inline constexpr float kLocalThresholdK = 0.12f;
// Grey values below this are black whatever their surroundings.
inline constexpr int kLocalThresholdDarkest = 64;

}  // namespace pagimo::ocr
