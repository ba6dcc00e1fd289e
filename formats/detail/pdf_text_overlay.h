// Adding text layers to the pages of a document read by qpdf, and writing the document
// with everything else kept as it was read.
#pragma once

#include <qpdf/QPDF.hh>

#include "formats/detail/pdf_page_layout.h"
#include "formats/detail/pdf_page_tree.h"
#include "formats/pdf_reader.h"
#include "formats/stream.h"

namespace pagimo::formats::detail {

class TextOverlay {
public:
    // Adds the layer over the page laid out as layout (PdfFile::addTextLayer). The text
    // layer's font is added to the document once, with the first layer.
    PdfResult add(QPDF& pdf, PdfPageEntry& page, const PageLayout& layout, const PdfTextLayer& layer,
                  bool replaceInvisibleText, const PdfReadLimits& limits);

private:
    QPDFObjectHandle font(QPDF& pdf);
    QPDFObjectHandle m_font;
};

// Writes the document to out: streams as stored, encryption as read, the other objects
// in object streams.
// WriteFailed when out takes fewer bytes.
PdfResult WritePdf(QPDF& pdf, Stream& out);

}  // namespace pagimo::formats::detail
