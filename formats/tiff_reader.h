// Reading one page (image file directory) of a TIFF file held in memory, and counting
// the file's pages on the way.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "formats/bitmap.h"
#include "formats/io_params.h"
#include "formats/progress.h"
#include "formats/status.h"
#include "formats/tiff_decode.h"
#include "formats/tiff_directory.h"

namespace pagimo::formats {

struct TiffReadOptions {
    // Fill the page parameters only; decode no pixels.
    bool parametersOnly = false;
    // When the page has a stored strip a PDF page can take as it stands (StoredFaxStrip)
    // and is not to be turned, the bitmap gets only that strip as its Source(), no pixels:
    // the strip is not decoded, so damage in it is not seen here: the PDF
    // page encoder checks it before taking it.
    bool storedFaxOnly = false;
    // When given, receives an ie8g mask of the image's alpha sample (cleared when the
    // image has none); the caller attaches it as the bitmap's alpha channel.
    TIEBitmap* alphaMask = nullptr;
    // When given, receives Ok, or the reason the abort flag was set.
    Status* status = nullptr;
    // When given, receives the pixel format a decode of the page gives (None when it
    // has no conversion), also when only parameters are read.
    TIEPixelFormat* pixelFormat = nullptr;
    // When given, receives whether the page has an alpha sample (what alphaMask would
    // receive), also when only parameters are read.
    bool* alphaSample = nullptr;
    TiffReadLimits limits;
    // What the reads of one file's pages may cost together; when null, each read has a
    // default budget of its own.
    TiffReadBudget* budget = nullptr;
};

// Reads directory number params->ImageIndex of the TIFF file `data` (offsets count from
// its first byte) into bitmap and *params, and returns the number of pages found along
// the directory chain. With params null only the pages are counted. A page beyond the
// chain decodes nothing and leaves bitmap and params as they were.
//
// Failures set the abort flag of progress and leave the count as found: not a classic
// TIFF header (count 0; ClassifyTiffHeader tells why), differing BitsPerSample values,
// zero width or height, sizes over the limits or the budget or beyond what the strips
// or tiles can hold (nothing allocated), a coding or sample layout with no decoder,
// tiles with separate planes, or a row that cannot be decoded (bitmap then holds the
// rows before it). The decode stops after the row at which the caller sets the abort
// flag. The progress callback receives the percentage of rows done. A page's metadata
// copies stay within limits.maxPageMetadata and, with the earlier pages' copies, the
// file's size. A page decoded without damage from one strip of Group 4, or of Group 3
// with an EOL before every row and no fill bits, and not turned, gets a copy of that
// strip as its bitmap's Source().
int ReadTiffPage(TIEBitmap& bitmap, std::span<const std::uint8_t> data, TIOParamsVals* params,
                 const ProgressRecord& progress, const TiffReadOptions& options = {});

// A file's directory chain, walked once for reading any number of its pages.
struct TiffChain {
    TiffHeader header;
    std::vector<std::uint32_t> directories;  // offsets, in chain order
    int count() const { return static_cast<int>(directories.size()); }
};

// Walks the chain of the file (WalkTiffChain); nothing when it has no classic header.
std::optional<TiffChain> ReadTiffChain(const TiffBytes& data, const TiffReadLimits& limits = {});

// ReadTiffPage on a chain walked before: the page is found by its offset.
int ReadTiffPage(TIEBitmap& bitmap, const TiffBytes& data, const TiffChain& chain, TIOParamsVals* params,
                 const ProgressRecord& progress, const TiffReadOptions& options = {});

// True for content that starts as a TIFF file: more than 8 bytes, "II" or "MM" (with a
// ninth byte other than 0xBA) and a first directory offset inside the data, and a first
// directory that loads and holds ImageWidth and ImageLength.
bool IsTiffStream(std::span<const std::uint8_t> data);
bool IsTiffStream(const TiffBytes& data);

}  // namespace pagimo::formats
