// The colour spaces of PDF images (ISO 32000-1, 8.6) that our decoders follow exactly:
// the device spaces and what stands for them (ICC-based with 1, 3 or 4 components, the
// CIE-based grey and RGB), and indexed colour over one of them.
#pragma once

#include <qpdf/QPDFObjectHandle.hh>

#include <vector>

#include "formats/bitmap.h"
#include "formats/pdf_reader.h"

namespace pagimo::formats::detail {

enum class ColourKind : std::uint8_t { Unstated, Gray, Rgb, Cmyk, Indexed, Other };

struct ColourSpace {
    ColourKind kind = ColourKind::Unstated;
    // Indexed: the hival + 1 entries as colours (a CMYK base converted as the bitmap layer
    // converts CMYK); entries the lookup data lacks are black.
    std::vector<PaletteEntry> palette;

    int components() const {
        switch (kind) {
        case ColourKind::Gray:
        case ColourKind::Indexed: return 1;
        case ColourKind::Rgb: return 3;
        case ColourKind::Cmyk: return 4;
        default: return 0;
        }
    }
    // Two entries, one black and one white: the image is bilevel.
    bool blackAndWhite() const;
    // For such a palette: entry 1 is white (else entry 0 is).
    bool indexOneIsWhite() const;
};

// The colour space an image's /ColorSpace names, a name looked up in the resources'
// /ColorSpace dictionary when it is not a device name. Other for the spaces we do not
// follow (Lab, Separation, DeviceN, Pattern, damaged ones).
ColourSpace ResolveColourSpace(QPDFObjectHandle space, QPDFObjectHandle resources, const PdfReadLimits& limits);

}  // namespace pagimo::formats::detail
