// The BMP writer for the recognition engine's input: uncompressed bottom-up rows with a
// 12-byte core header, or a 40- or 64-byte information header (BMP file format as
// published by Microsoft).
#pragma once

#include <string>

#include "formats/bitmap.h"
#include "formats/io_params.h"
#include "formats/progress.h"
#include "formats/status.h"
#include "formats/stream.h"

namespace pagimo::ocr {

// Writes `image` as a BMP file at the stream's position and leaves the stream after the
// last byte. The depth comes from params: BitsPerSample 1 gives 1 bit per pixel (an ie1g
// image as it is, with entry 0 black; an image of exactly two colours with the darker
// one as entry 0; any other through the bilevel conversion); otherwise SamplesPerPixel
// other than 1 gives 24 bits (ie1g and other formats are converted to ie24RGB on a
// temporary copy). BMPHeaderForm 0 or 1 selects the 40-byte header, 2 the 12-byte core
// header, 3 the 64-byte header; DpiX and DpiY are stored as pixels per metre. The headers
// are written first with zero sizes and completed after the rows.
// Returns Unsupported (nothing written) for 4, 8 or 32 bits per pixel, an empty image,
// an image the core header cannot size, or a failed conversion; WriteFailed when the
// stream takes fewer bytes than given or the abort flag is found set: the abort flag is
// then set, no further rows are written and the headers keep their zero sizes.
// Progress is reported per row as rows written x 100 / height.
formats::Status WriteBmpStream(formats::Stream& out, const formats::TIEBitmap& image,
                               const formats::TIOParamsVals& params,
                               const formats::ProgressRecord& progress = {});

// Creates (or replaces) the file at `path` through an atomic replacement and writes the
// image with WriteBmpStream; on success records the path as params.FileName. Throws
// pagimo::Error "Cannot create file "<path>". <reason>" when the file cannot be created,
// written (the system's reason, such as a full disk) or committed. Any other failure is
// returned (with the abort flag set) and leaves an existing file at `path` untouched.
formats::Status SaveBmpFile(const std::string& path, const formats::TIEBitmap& image,
                            formats::TIOParamsVals& params, const formats::ProgressRecord& progress = {});

}  // namespace pagimo::ocr
