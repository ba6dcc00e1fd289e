// The tag values of one TIFF directory that the reader uses, with their defaults, and
// the page parameters set from them.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "formats/io_params.h"
#include "formats/status.h"
#include "formats/tiff_directory.h"

namespace pagimo::formats {

struct TiffFields {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t bitsPerSample = 1;
    std::uint32_t compression = 1;
    std::uint32_t photometric = 2;
    std::uint32_t fillOrder = 1;
    std::uint32_t orientation = 1;
    std::uint32_t samplesPerPixel = 1;
    std::uint32_t rowsPerStrip = 0;  // ImageLength when absent or -1
    std::uint32_t planar = 1;
    std::uint32_t t4Options = 0;
    std::uint32_t t6Options = 0;
    std::uint32_t resolutionUnit = 2;
    std::uint32_t predictor = 1;
    std::int64_t tileWidth = -1;
    std::int64_t tileLength = -1;
    std::uint32_t extraSamples = 0;
    std::uint32_t inkSet = 1;
    std::uint32_t numberOfInks = 4;
    std::uint32_t jpegProc = 0;
    bool hasJpegInterchange = false;
    std::uint32_t jpegInterchangeOffset = 0;
    std::uint32_t jpegInterchangeLength = 0;
    std::uint32_t subsamplingH = 2;
    std::uint32_t subsamplingV = 2;
    double xResolution = 0;
    double yResolution = 0;
    double xPosition = 0;
    double yPosition = 0;
    std::uint32_t pageNumber = 0;
    std::uint32_t pageCount = 0;
    std::vector<std::uint32_t> stripOffsets;
    std::vector<std::uint32_t> stripByteCounts;
    std::vector<std::uint32_t> tileOffsets;
    std::vector<std::uint32_t> tileByteCounts;
    std::vector<std::uint32_t> colorMap;  // 3 x 2^bits values: reds, greens, blues
    std::vector<std::uint32_t> subDirectories;
    std::span<const std::uint8_t> jpegTables;
    std::string software;
    bool littleEndian = true;  // byte order of 16-bit samples

    bool tiled() const { return tileWidth > 0 || tileLength > 0; }
    bool bilevel() const { return samplesPerPixel == 1 && bitsPerSample == 1; }
    bool fax() const { return compression >= 2 && compression <= 4; }
};

// Reads the fields of a directory with their defaults. BadHeader when BitsPerSample
// holds differing values. A bilevel fax or uncompressed page marked RGB is taken as
// WhiteIsZero.
Status ReadTiffFields(const TiffDirectory& dir, TiffFields& fields);

// Sets the page parameters from the fields and the directory's text and metadata tags,
// copying at most metadataAllowance bytes of metadata. Returns the metadata bytes copied.
std::uint64_t SetTiffParams(const TiffDirectory& dir, const TiffFields& fields, TIOParamsVals& params,
                            std::uint64_t metadataAllowance);

}  // namespace pagimo::formats
