// A page whose bitmap keeps the coded image it was read from (stored_image.h) written as a
// single-page TIFF file without coding the pixels again: the stored data is the page's one
// strip. TiffDocumentWriter::AddWrittenPage then adds it to a document as it stands.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "formats/bitmap.h"
#include "formats/io_params.h"

namespace pagimo::formats {

// The file, little-endian, for a page whose stored image matches what params asks for:
// TIFFCompression 4 for stored Group 4 data, 3 for Group 3 (T4Options bit 0 set for 2-D
// rows), 7 for a JPEG stream of 1 component, or 3 components as RGB or as YCbCr with a
// sampling TIFF can state. The page's resolution is params.DpiX and DpiY (dots per inch).
// Nothing for any other page.
std::optional<std::vector<std::uint8_t>> StoredTiffPage(const TIEBitmap& bitmap, const TIOParamsVals& params);

}  // namespace pagimo::formats
