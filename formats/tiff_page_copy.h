// One page of a multi-page TIFF file as a TIFF file of its own, without decoding it: the
// page's directory and the data it points to are copied, converted to little-endian
// order, so that a writer can later place the page in another file byte for byte
// (TiffDocumentWriter::AddWrittenPage) instead of coding its pixels again.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "formats/tiff_directory.h"

namespace pagimo::formats {

// Largest page file made (the page's data and values together).
inline constexpr std::uint64_t kMaxCopiedPageBytes = std::uint64_t{1} << 31;

// The page whose directory is at `directory` in `data` (byte order `littleEndian`), as a
// little-endian TIFF of that one directory: header, strips, out-of-line values, then the
// directory with its entries in tag order and a next pointer of 0. Strip data is copied
// as it is stored. FreeOffsets and FreeByteCounts are left out. Nothing when the
// directory or a value or strip lies outside the data, an entry has an unknown type, the
// page is tiled or has data the copy cannot follow (sub-directories such as EXIF, a JPEG
// interchange stream or its tables), its samples are wider than 8 bits in a big-endian
// file (their stored order would change meaning), or the copy would pass
// kMaxCopiedPageBytes.
std::optional<std::vector<std::uint8_t>> CopyTiffPage(const TiffBytes& data, bool littleEndian,
                                                      std::uint32_t directory);

}  // namespace pagimo::formats
