// What the TIFF page writer decided for one page: the working bitmap and the layout of its
// samples, the compression and the tag values that follow from them.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "formats/bitmap.h"
#include "formats/io_params.h"
#include "formats/jpeg_codec.h"

namespace pagimo::formats::detail {

// How the samples of one row are produced from the working bitmap.
enum class RowLayout : std::uint8_t {
    Bilevel,     // ie1g rows (1 = white; the fax coder takes them so)
    OneByte,     // ie8g grey levels or ie8p palette indices, written in `bits` bits
                 // (1..8 packed most significant bit first, or 16 as value x 257)
    Grey16,      // ie16g samples, little-endian
    Rgb8,        // ie24RGB (or ie32RGB) as R, G, B, plus alpha when writeAlpha
    GreyAlpha8,  // ie32RGB of neutral greys as grey and alpha
    Cmyk8,       // ieCMYK bytes as stored (0 = no ink, as TIFF InkSet 1)
    Lab8,        // ieCIELab bytes (TIFF 8-bit CIE L*a*b*)
    Rgb48,       // ieRGB48 samples, little-endian
};

struct PagePlan {
    // The bitmap rows are taken from: the caller's, or `owned` when a copy was needed.
    const TIEBitmap* source = nullptr;
    TIEBitmap owned;
    bool usesOwned = false;
    const TIEBitmap* working() const { return usesOwned ? &owned : source; }

    RowLayout layout = RowLayout::Rgb8;
    int bits = 8;                        // bits per sample written
    int samples = 3;                     // samples per pixel written
    std::uint16_t photometric = 2;       // TIFF PhotometricInterpretation value
    std::uint16_t compression = 1;       // TIFF Compression value
    std::uint8_t code = 0;               // TIFFCompression after normalisation
    bool predictor = false;              // horizontal differencing
    bool writeAlpha = false;             // a last sample of alpha (ExtraSamples)
    bool faxTwoD = false;                // Group 3 with 2-D rows
    std::vector<PaletteEntry> colorMap;  // written ColorMap entries (photometric 3)
    LzwCompressFn lzw;                   // a caller's LZW routine; empty = the built-in encoder
    JpegEncodeOptions jpeg;

    std::size_t rowBytes() const;
};

// Normalises params for the bitmap (updating BitsPerSample, SamplesPerPixel,
// PhotometricInterpretation and TIFFCompression) and returns the plan, or nothing when
// memory for a working copy runs out.
std::optional<PagePlan> PlanPage(const TIEBitmap& bitmap, TIOParamsVals& params);

}  // namespace pagimo::formats::detail
