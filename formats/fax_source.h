// The stored fax strip a bilevel page bitmap is the exact decode of. The TIFF reader keeps
// it with the bitmap it decoded, so that a writer able to declare that coding as it stands
// (a PDF page's CCITTFaxDecode filter) copies the strip instead of coding the pixels again.
#pragma once

#include <cstdint>
#include <vector>

#include "formats/bitmap.h"
#include "formats/ccitt_options.h"

namespace pagimo::formats {

struct FaxSource {
    // Group3OneD (every row after an EOL), Group3TwoD (every row after an EOL and its tag
    // bit) or Group4; never ModifiedHuffman.
    FaxCoding coding = FaxCoding::Group4;
    // True when the fax's black codes are the bitmap's 1 (white) bits, as for data stored
    // BlackIsZero; false for WhiteIsZero data, whose black codes are the bitmap's black.
    bool blackIs1 = false;
    int width = 0;
    int height = 0;
    // The whole strip, the first code bit in the most significant bit of each byte
    // (TIFF FillOrder 2 data is bit-reversed on the copy), decoding to exactly the rows of
    // the bitmap without damage.
    std::vector<std::uint8_t> data;
};

// The strip of a page read as its stored strip only (no pixels, the strip as Source(),
// which a PDF page takes as it stands); null for a page with pixels.
inline const FaxSource* StripOnly(const TIEBitmap& bitmap) {
    return bitmap.Empty() ? bitmap.Source() : nullptr;
}

// The page's width and height in pixels: its bitmap's, or its strip's for a strip-only page.
inline int PageWidth(const TIEBitmap& bitmap) {
    const FaxSource* strip = StripOnly(bitmap);
    return strip ? strip->width : bitmap.Width();
}
inline int PageHeight(const TIEBitmap& bitmap) {
    const FaxSource* strip = StripOnly(bitmap);
    return strip ? strip->height : bitmap.Height();
}

}  // namespace pagimo::formats
