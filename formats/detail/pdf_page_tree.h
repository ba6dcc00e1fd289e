// The pages of a PDF file in order, found by walking its page tree (ISO 32000-1, 7.7.3)
// with every bound a hostile file needs: a node that is its own ancestor, more pages or
// nodes than the limits, a tree deeper than the limits.
#pragma once

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <vector>

#include "formats/pdf_reader.h"

namespace pagimo::formats::detail {

// A page with the attributes it inherits from its ancestors where it has none itself
// (ISO 32000-1, 7.7.3.4).
struct PdfPageEntry {
    QPDFObjectHandle page;
    QPDFObjectHandle resources;  // null when neither the page nor an ancestor has any
    QPDFObjectHandle mediaBox;
    QPDFObjectHandle cropBox;
    QPDFObjectHandle rotate;
};

// Fills pages in page order. Statuses: BadCode (PageTreeLoop, or Damaged when the
// catalog has no page tree), TooLarge (TooManyPages), Truncated (NoPages).
PdfResult WalkPageTree(QPDF& pdf, const PdfReadLimits& limits, std::vector<PdfPageEntry>& pages);

}  // namespace pagimo::formats::detail
