// TIFF page writer: one page bitmap as one image file directory (TIFF 6.0, little-endian),
// either starting a new file or spliced into the directory chain of an existing one.
#pragma once

#include "formats/bitmap.h"
#include "formats/io_params.h"
#include "formats/progress.h"
#include "formats/stream.h"

namespace pagimo::formats {

// Writes one page of `bitmap` with the parameters `params`.
// - insert false: a new TIFF starting at the stream's current position: 8 header bytes,
//   the page's data, its directory, then the header; returns 1.
// - insert true: the stream holds a little-endian TIFF starting at offset 0; the page is
//   appended at the end of the stream and linked into the directory chain before the
//   directory at position params.ImageIndex (appended to the chain when ImageIndex is at
//   least the page count; a negative index counts as 0). Returns the page count after
//   insertion, or 0 with the abort flag set (nothing written) when the stream is not a
//   little-endian TIFF or its chain is damaged (a pointer outside the stream, or a loop).
// The parameters are normalised first: BitsPerSample, SamplesPerPixel,
// PhotometricInterpretation and TIFFCompression are updated in place to what is written.
// The bitmap is never modified. Every write is checked: a short write sets the abort flag
// and leaves the directory unwritten (the count is still returned). Progress receives
// the percentage of rows written.
int WriteTiffPage(Stream& stream, bool insert, const TIEBitmap& bitmap, TIOParamsVals& params,
                  const ProgressRecord& progress);

}  // namespace pagimo::formats
