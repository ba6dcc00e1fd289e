// One image XObject of a PDF page (ISO 32000-1, 8.9) read as pixels without loss: which
// of our decoders takes it, and the decode itself. Images with a colour space, decode
// array, filter or mask these do not follow exactly are left to the renderer.
#pragma once

#include <qpdf/QPDFObjectHandle.hh>

#include <string>

#include "formats/bitmap.h"
#include "formats/pdf_reader.h"

namespace pagimo::formats::detail {

struct ImagePlan {
    PdfPageCoding coding = PdfPageCoding::Rendered;  // Rendered: not ours to decode
    std::string filter;                              // as PdfPageInfo::filter
    int faxK = 0;
    int width = 0;  // as stored
    int height = 0;
    TIEPixelFormat pixelFormat = TIEPixelFormat::None;  // of the decode
};

// Examines the image (looking up a named colour space in resources). Statuses: TooLarge
// (ImageTooLarge) for a size over the limits; otherwise Ok with the plan, whose coding is
// Rendered when the image is not one our decoders read exactly.
PdfResult PlanImage(QPDFObjectHandle image, QPDFObjectHandle resources, const PdfReadLimits& limits,
                    ImagePlan& plan);

// Decodes a planned image (coding not Rendered) into bitmap, row 0 the image's top row.
// With keepStored, a clean CCITT decode keeps its data as Stored() and, for Group 4 or
// Group 3 with EOLs, as Source(); a JPEG image of 1 or 3 components keeps its stream as
// Stored(). Statuses: Truncated (ImageDataShort) when the samples are fewer than the image
// declares, TooLarge (StreamTooLarge or ImageTooLarge), BadCode (Damaged) for data our
// decoders refuse.
PdfResult DecodeImage(QPDFObjectHandle image, QPDFObjectHandle resources, const ImagePlan& plan,
                      const PdfReadLimits& limits, bool keepStored, TIEBitmap& bitmap);

}  // namespace pagimo::formats::detail
