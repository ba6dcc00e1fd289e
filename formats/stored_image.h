// The coded image a page bitmap is the decode of, kept with the bitmap by a reader of
// documents whose pages carry their images coded (a PDF page that is one image), so that
// a writer able to store that coding as it stands copies the data instead of coding the
// pixels again: no generation loss for a JPEG page, no recoding of a fax page.
#pragma once

#include <cstdint>
#include <vector>

#include "formats/bitmap.h"
#include "formats/ccitt_options.h"

namespace pagimo::formats {

struct StoredImage {
    enum class Kind : std::uint8_t {
        Fax,   // CCITT data, decoding without damage to exactly the bitmap's rows
        Jpeg,  // one complete baseline or progressive JPEG stream (JFIF or Adobe)
    };
    Kind kind = Kind::Jpeg;
    int width = 0;
    int height = 0;
    // Fax: the coding (Group3OneD or Group3TwoD with an EOL before every row, or Group4),
    // the first code bit in the most significant bit of each byte, and whether the fax's
    // black codes are the bitmap's 1 (white) bits.
    FaxCoding faxCoding = FaxCoding::Group4;
    bool faxBlackIs1 = false;
    // Jpeg: 1 (grey) or 3 components; for 3, whether they are YCbCr (else RGB), and the
    // luma sampling factors over the chroma ones (TIFF YCbCrSubSampling: 1, 2 or 4 each).
    int components = 0;
    bool ycbcr = true;
    int subsamplingX = 1;
    int subsamplingY = 1;
    std::vector<std::uint8_t> data;
};

// The stored image of the bitmap's size and kind, or null.
inline const StoredImage* StoredOfKind(const TIEBitmap& bitmap, StoredImage::Kind kind) {
    const StoredImage* stored = bitmap.Stored();
    if (!stored || stored->kind != kind || stored->width != bitmap.Width() || stored->height != bitmap.Height())
        return nullptr;
    return stored;
}

}  // namespace pagimo::formats
