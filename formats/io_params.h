// Per-image I/O parameters: filled by the readers, consulted by the writers.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "formats/bitmap.h"
#include "formats/status.h"

namespace pagimo::formats {

// LZW routines a page may carry; empty means "use the built-in codec".
using LzwCompressFn = std::function<Status(std::span<const std::uint8_t> in, std::vector<std::uint8_t>& out)>;
using LzwDecompressFn = std::function<Status(std::span<const std::uint8_t> in, std::size_t expected,
                                             std::vector<std::uint8_t>& out)>;

// Metadata a reader found and a writer copies through unchanged.
struct MetadataBlocks {
    std::vector<std::uint8_t> iptc;         // IPTC-NAA record (tag 33723)
    std::vector<std::uint8_t> xmp;          // XMP packet (tag 700)
    std::vector<std::uint8_t> annotations;  // imaging annotations (tag 32932)
    std::vector<std::uint8_t> icc;          // ICC profile (tag 34675)
    std::vector<std::uint8_t> exif;         // EXIF fields, as a TIFF IFD body
    std::vector<std::uint8_t> gps;          // GPS fields, as a TIFF IFD body
    friend bool operator==(const MetadataBlocks&, const MetadataBlocks&) = default;
};

struct TIOParamsVals {
    // General
    int BitsPerSample = 8;
    int SamplesPerPixel = 3;
    int Width = 0;
    int Height = 0;
    int DpiX = 300;
    int DpiY = 300;
    std::string FileName;
    int ImageIndex = 0;
    bool NativePixelFormat = false;

    // TIFF
    std::uint8_t TIFFCompression = 0;
    std::uint8_t PhotometricInterpretation = 2;
    int TIFFSubIndex = -1;
    int PlanarConfiguration = 1;
    int TIFFXPos = 0;
    int TIFFYPos = 0;
    std::string TIFFDocumentName;
    std::string TIFFImageDescription;
    std::string TIFFPageName;
    int TIFFPageNumber = -1;
    int TIFFPageCount = -1;
    LzwCompressFn TIFFLZWCompress;
    LzwDecompressFn TIFFLZWDecompress;
    int TIFFJPEGQuality = 80;
    std::uint8_t TIFFJPEGColorSpace = 2;
    std::uint8_t TIFFZIPCompression = 1;
    // An 8-bit grey page coded as LZW is also written with horizontal differencing
    // (Predictor 2), which shrinks photographs; off, grey rows are coded as they are. A
    // page read keeps the file's choice, so it is written back as it was.
    bool TIFFGreyPredictor = false;
    int TIFFFillOrder = 1;
    // ExtraSamples of an alpha sample: 1 associated (colours premultiplied by it), 2
    // unassociated; a page read keeps the file's, so it is written back as it was.
    std::uint8_t TIFFAlphaKind = 1;
    bool LittleEndian = true;
    int Orientation = 1;
    bool AdjustOrientation = false;
    bool HasEXIF = false;
    MetadataBlocks Metadata;

    // JPEG
    int JPEGQuality = 80;
    std::uint8_t JPEGColorSpace = 2;

    // PDF
    std::uint8_t PDFCompression = 2;
    int PDFPaperWidth = 595;
    int PDFPaperHeight = 842;
    std::string PDFTitle;
    std::string PDFAuthor;
    std::string PDFSubject;
    std::string PDFKeywords;
    std::string PDFCreator;
    std::string PDFProducer;

    // BMP
    std::uint8_t BMPHeaderForm = 1;
    bool BMPRunLength = false;
    bool BMPWithAlpha = false;
    std::vector<PaletteEntry> ColorMap;

    // False when the file read states no resolution: DpiX and DpiY then hold the default.
    bool DpiStated = true;
};

}  // namespace pagimo::formats
