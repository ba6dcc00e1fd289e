// A page image that keeps the JPEG stream it was decoded from, stored in a PDF as that
// stream: no second JPEG coding, no generation loss.
#pragma once

#include "formats/bitmap.h"
#include "formats/io_params.h"
#include "formats/pdf_objects.h"

namespace pagimo::formats::detail {

// When params asks for JPEG (PDFCompression 4) and the bitmap keeps a JPEG stream of its
// size (StoredImage), fills image with the stream, DCTDecode, DeviceGray or DeviceRGB and
// 8 bits per component, sets params' BitsPerSample and SamplesPerPixel, and returns true.
// Otherwise false, with image and params untouched.
bool StoredJpegPdfImage(const TIEBitmap& bitmap, TIOParamsVals& params, TIEPDFStreamObject& image);

}  // namespace pagimo::formats::detail
