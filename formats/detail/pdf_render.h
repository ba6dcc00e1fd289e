// Rendering a page of a PDF file through poppler, as it is shown: its crop box, turned by
// its rotation, over white paper.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "formats/bitmap.h"
#include "formats/pdf_reader.h"

namespace pagimo::formats::detail {

class PdfRenderer {
public:
    // data must outlive the renderer; the document is parsed on the first render.
    explicit PdfRenderer(std::span<const std::uint8_t> data);
    ~PdfRenderer();
    PdfRenderer(const PdfRenderer&) = delete;
    PdfRenderer& operator=(const PdfRenderer&) = delete;

    // Renders page index (of pageCount pages, as qpdf found them) at dpi into bitmap: ie8g
    // when every pixel is grey, else ie24RGB. The caller has checked the size against its
    // limits. RenderFailed when poppler cannot open the document, finds another page count
    // or gives no image of the expected size.
    PdfResult render(int index, int pageCount, int dpi, int width, int height, TIEBitmap& bitmap);

private:
    struct Impl;
    std::span<const std::uint8_t> m_data;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace pagimo::formats::detail
