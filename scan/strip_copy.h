// Placing one strip of a memory transfer into the page bitmap.
#pragma once

#include <cstdint>
#include <span>

#include "formats/bitmap.h"
#include "scan/twain.h"

namespace pagimo::scan {

// Where a strip lands: its rows from page row `top` (the strip's YOffset less the first
// strip's), its pixels from column XOffset.
struct StripPlacement {
    std::int64_t top = 0;
    int bitsPerPixel = 8;  // of the image description
    bool keepNativeFormat = false;
};

// The page bitmap format for a depth of the image description: 1 bit ie1g; 8 and 16
// bits grey and 48 bits colour kept as ie8g, ie16g, ieRGB48 with keepNativeFormat, else
// (and for every other depth) ie24RGB.
formats::TIEPixelFormat PageFormatFor(int bitsPerPixel, bool keepNativeFormat);

// Copies the strip's Rows rows of Columns pixels from data (buffer row k at
// k x BytesPerRow) into page: 1 bit copied bit by bit; 8-bit grey as ie8g bytes (native)
// or three equal bytes (ie24RGB); 16-bit grey as values or their upper byte three
// times; 24-bit red, green, blue as blue, green, red; 48-bit as 6 bytes or the upper
// bytes in reverse order. Only what lies inside the page is copied. A strip whose
// BytesWritten exceeds data's size, whose rows do not fit in BytesWritten, or whose
// BytesPerRow is shorter than its row is damaged and copies nothing.
enum class StripResult {
    Complete,       // every row and pixel landed on the page
    ClippedToPage,  // rows or pixels beyond the page's edges were left out
    Damaged,        // the strip's own bytes do not hold what it claims, or its depth is not the page's
};
StripResult CopyBuffer(const TW_IMAGEMEMXFER& strip, std::span<const std::uint8_t> data,
                       const StripPlacement& at, formats::TIEBitmap& page);

}  // namespace pagimo::scan
