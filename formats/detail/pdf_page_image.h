// Encoding of one page's image for the PDF writer: the pixel data and the stream
// dictionary entries that describe it.
#pragma once

#include "formats/bitmap.h"
#include "formats/io_params.h"
#include "formats/pdf_objects.h"
#include "formats/status.h"

namespace pagimo::formats::detail {

// Encodes the bitmap as the record's PDFCompression asks and fills image with the data
// and, after "Length", the entries Filter and DecodeParms (when a filter applies),
// ColorSpace and BitsPerComponent. Updates params as AddPdfPage documents. Returns
// Unsupported for an empty bitmap or a failed conversion, or the encoder's status.
Status EncodePdfPageImage(const TIEBitmap& bitmap, TIOParamsVals& params, TIEPDFStreamObject& image);

}  // namespace pagimo::formats::detail
