// Moving a page of a single-page TIFF file, as WriteTiffPage writes a new file, to another
// place in a multi-page file without decoding it: its bytes after the header are copied
// and every offset in them is shifted. The file may be damaged (it was kept on disk), so
// every offset and length is checked against it before anything is read.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace pagimo::formats {

struct MovedTiffPage {
    std::vector<std::uint8_t> bytes;  // the file's bytes after its 8-byte header, moved
    std::uint32_t directory = 0;      // the page directory's offset once placed at base
    std::uint64_t nextPointer = 0;    // and that of the directory's next pointer
};

// The page of `file` moved so that its first byte after the header lands at offset
// `base` (even) of the target. Nothing when the file is not a little-endian TIFF of one
// directory (next pointer 0), an entry has an unknown type, a value or strip lies outside
// the file, an offset would pass 4 GiB, or the page has data the move cannot follow
// (tiles, a JPEG interchange stream, sub-directories such as EXIF).
std::optional<MovedTiffPage> MoveTiffPage(std::span<const std::uint8_t> file, std::uint64_t base);

}  // namespace pagimo::formats
