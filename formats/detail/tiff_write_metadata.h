// The metadata tags of a TIFF page: the EXIF form of its descriptive tags with the EXIF
// and GPS sub-directories, and the XMP, annotation, IPTC and ICC blocks.
#pragma once

#include "formats/detail/tiff_ifd.h"
#include "formats/io_params.h"

namespace pagimo::formats::detail {

// Adds to `main` ImageDescription (when non-empty), XResolution and YResolution (when
// not 0), Orientation, ResolutionUnit 2 and the main-directory tags held in the EXIF
// block (Make, Model, Software, DateTime, Artist, chromaticities, YCbCr fields,
// Copyright, the Windows texts); then writes the remaining EXIF entries as an EXIF
// sub-directory and the GPS block as a GPS sub-directory, adding their pointer tags.
// Entries whose values lie outside their block, and pointers nested inside a block, are
// left out. False when writing failed.
bool AddExifTags(IfdBuilder& main, PageOutput& out, const TIOParamsVals& params);

// Adds the blocks present: XMP (700, BYTE), imaging annotations (32932, BYTE), IPTC
// (33723, LONG, zero-padded to whole LONGs) and an ICC profile (34675, UNDEFINED) when it
// is usable (a 128-byte header whose size field matches and whose signature is "acsp").
// False when writing failed.
bool AddMetadataTags(IfdBuilder& ifd, const MetadataBlocks& blocks);

}  // namespace pagimo::formats::detail
