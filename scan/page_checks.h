// The checks the scan window makes on each arriving page, shared with the command line:
// the black-page test for sources named like "WIA", and the inversion of bilevel pages.
#pragma once

#include <string>

#include "formats/bitmap.h"

namespace pagimo::scan {

// Whether "WIA" occurs in the upper-cased source name.
bool IsWiaSourceName(const std::string& name);

// Number of white pixels among the 98 x 98 inner pixels of the page reduced to 100 x 100
// by nearest pixel (column trunc(x * W / 100), row trunc(y * H / 100)) and thresholded at
// luminance 160.
int ReducedWhiteCount(const formats::TIEBitmap& page);

// The black-page test: fewer than 400 white inner pixels after the reduction.
bool IsBlackPage(const formats::TIEBitmap& page);

// Inverts every bit of an ie1g page; other formats are left as they are. Returns whether
// the page was inverted.
bool InvertBilevelPage(formats::TIEBitmap& page);

}  // namespace pagimo::scan
