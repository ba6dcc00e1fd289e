// Metadata blocks of a TIFF directory carried in the page parameters.
#pragma once

#include "formats/io_params.h"
#include "formats/tiff_directory.h"

namespace pagimo::formats {

// Fills params.Metadata from the directory: the IPTC, XMP, imaging-annotation and ICC
// blocks as stored, and the EXIF and GPS sub-directories rebuilt as self-contained
// little-endian IFD bodies (the layout tiff_tags.h describes); sets HasEXIF when an
// EXIF sub-directory loads. Blocks whose bytes are not all inside the file are left out,
// and so is every block or sub-directory entry that would take the copies past
// `allowance` bytes. Returns the bytes copied.
std::uint64_t ReadTiffMetadata(const TiffDirectory& dir, TIOParamsVals& params, std::uint64_t allowance);

}  // namespace pagimo::formats
