// What a page's content draws, found by reading its content streams and the forms they
// draw (ISO 32000-1, 8 and 9) without rendering: the images with the matrix each is drawn
// with, whether anything else visible is painted, whether text is shown and whether all
// of it is invisible. Used to tell a page that is one image from a page to be rendered.
#pragma once

#include <qpdf/QPDFObjectHandle.hh>

#include <cstdint>
#include <vector>

#include "formats/detail/pdf_geometry.h"
#include "formats/pdf_reader.h"

namespace pagimo::formats::detail {

struct DrawnImage {
    QPDFObjectHandle image;      // the image XObject
    PdfMatrix matrix;            // maps the unit square onto the page's user space
    QPDFObjectHandle resources;  // where names in the image's dictionary are looked up
};

struct ContentScan {
    std::vector<DrawnImage> images;
    bool otherPainting = false;  // paths, shadings, inline images, stencil masks, visible text
    bool effects = false;        // transparency, soft masks, blend modes, clipping
    std::vector<PdfRect> clips;  // rectangular clips, in user space
    bool text = false;           // text-showing operators, visible or not
    bool visibleText = false;
};

// Reads the page's content (contents: the page's /Contents, a stream or an array of
// them) with the page's resources. Statuses: TooLarge (StreamTooLarge) when the content
// with its forms passes limits.maxContentBytes, BadCode (Damaged) when a content stream
// cannot be decoded.
PdfResult ScanPageContent(QPDFObjectHandle contents, QPDFObjectHandle resources, const PdfReadLimits& limits,
                          ContentScan& scan);

}  // namespace pagimo::formats::detail
