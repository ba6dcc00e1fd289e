// How a PDF page is read: its page box and rotation, whether it is one image covering the
// box (then which image, how it is decoded and turned upright) or is rendered (then at
// what resolution), and where the pixels read lie in the page's user space.
#pragma once

#include <optional>

#include "formats/detail/pdf_content_scan.h"
#include "formats/detail/pdf_geometry.h"
#include "formats/detail/pdf_image.h"
#include "formats/detail/pdf_page_tree.h"
#include "formats/pdf_reader.h"

namespace pagimo::formats::detail {

struct PageLayout {
    PdfPageInfo info;                 // the pixel size of a rendering is estimated here
    PdfRect box;                      // the crop box within the media box, in user space
    std::optional<DrawnImage> image;  // the one image the page is, decoded as plan says
    ImagePlan plan;
    int orientation = 1;  // TIFF Orientation of the stored image as the page shows it
    PdfRect target;       // what the pixels read cover, in user space
};

// Lays out the page: scans its content (ScanPageContent's statuses), plans its image
// (PlanImage's) and, for a page to render, chooses the resolution: 300 dpi or its largest
// image's, at most limits.maxRenderDpi, lowered to 72 dpi at least to stay within the pixel
// limits (TooLarge, PageTooLarge, beyond them). With rendered, the page is laid out to be
// rendered even when it is one image.
PdfResult LayOutPage(const PdfPageEntry& page, const PdfReadLimits& limits, PageLayout& layout,
                     bool rendered = false);

// The matrix mapping a space of width x height units covering the pixels read, upright as
// shown (origin bottom left), onto the page's user space.
PdfMatrix LayerMatrix(const PageLayout& layout, int width, int height);

}  // namespace pagimo::formats::detail
