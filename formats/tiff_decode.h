// Decoding of the pixels of one TIFF directory: strips, tiles and planar data, each
// coding of the Compression tag, into a page bitmap.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "formats/bitmap.h"
#include "formats/fax_source.h"
#include "formats/io_params.h"
#include "formats/progress.h"
#include "formats/status.h"
#include "formats/tiff_fields.h"

namespace pagimo::formats {

// Limits applied before anything is allocated.
struct TiffReadLimits {
    std::uint64_t maxPixels = std::uint64_t{1} << 28;        // width x height of a page or tile
    int maxDirectories = 65536;                              // pages counted along a chain
    std::uint64_t maxPageMetadata = std::uint64_t{4} << 20;  // metadata bytes of one page
};

// What the pages of one file may cost together, kept by the caller across the reads of
// its pages so that directories sharing data cannot multiply it. Every page needs at
// least (decoded size / the coding's largest expansion) bytes of the file; together
// the pages may not need more than the file holds, nor copy more metadata than it
// holds. The pixels the caller keeps may not exceed maxHeldBytes.
struct TiffReadBudget {
    std::uint64_t maxHeldBytes = std::uint64_t{4} << 30;
    std::uint64_t heldBytes = 0;      // bitmap and mask bytes of the pages decoded so far
    std::uint64_t backingBytes = 0;   // file bytes those pages needed at the least
    std::uint64_t metadataBytes = 0;  // metadata bytes copied so far
    bool exhausted = false;           // set when a page was refused for maxHeldBytes
};

// The pixel format a decode of the fields gives; Unsupported when there is no
// conversion for them.
Status TiffPixelFormat(const TiffFields& fields, bool nativePixelFormat, TIEPixelFormat& format);

// Whether a decode of the fields has an alpha sample to give (DecodeTiffPixels' alpha).
bool TiffHasAlpha(const TiffFields& fields, bool nativePixelFormat);

// Decodes the pixels described by the fields (taken from a directory of `data`) into
// bitmap, which is allocated here; alpha, when given, receives an ie8g mask when the
// image has an alpha sample (and is cleared otherwise). Progress is reported after each
// row and the caller's abort flag checked there. Returns Ok; TooLarge when the size
// exceeds the limits or the budget's maxHeldBytes, Truncated when it exceeds what the
// strips or tiles can hold, each byte range of the file counted once, or what the file
// has left in the budget (nothing allocated in these cases; otherwise the page is
// charged to the budget); Unsupported for a
// combination with no decoder or conversion; BadHeader for zero sizes or tables that do
// not describe the image; or the first row's failure (Truncated, BadCode), in which case
// bitmap holds the rows decoded before it (the rest zero).
Status DecodeTiffPixels(const TiffBytes& data, const TiffFields& fields, const TIOParamsVals& params,
                        const ProgressRecord& progress, const TiffReadLimits& limits, TiffReadBudget& budget,
                        TIEBitmap& bitmap, TIEBitmap* alpha);

// The page's stored strip as a clean decode keeps it as the bitmap's Source(), read
// without decoding it: only one strip of Group 4, or of Group 3 with an EOL before every
// row and no fill bits, of a page that decodes to ie1g within the limits, with its byte
// count inside the file; null otherwise. The strip is taken as it stands, damaged or not:
// whoever passes it on checks it first, as the PDF page encoder does.
std::shared_ptr<const FaxSource> StoredFaxStrip(const TiffBytes& data, const TiffFields& fields,
                                                bool nativePixelFormat, const TiffReadLimits& limits);

}  // namespace pagimo::formats
