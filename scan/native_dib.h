// The packed device-independent bitmap of a native transfer (information header, colour
// table or bit masks, rows bottom-up padded to 4 bytes) turned into a page bitmap.
#pragma once

#include <cstdint>
#include <span>

#include "formats/bitmap.h"
#include "formats/status.h"

namespace pagimo::scan {

// Makes page an ie1g bitmap (1 bit per pixel: the bits as they are) or an ie24RGB one
// (4 and 8 bits through the colour table, 16 bits by 5-5-5 or the bit masks, 24 bits
// copied, 32 bits the first three bytes of each pixel). Rows stored top-down (negative
// height) are taken in that order. Every size in the header is checked against the
// data before anything is allocated: BadHeader for an impossible header, Truncated when
// the rows the header announces are not all there, Unsupported for run-length or other
// codings, TooLarge beyond the bitmap limit. On failure page is left empty.
formats::Status ConvertPackedDib(std::span<const std::uint8_t> dib, formats::TIEBitmap& page);

}  // namespace pagimo::scan
