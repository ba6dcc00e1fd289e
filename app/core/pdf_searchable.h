// Making a PDF file searchable while keeping its pages as they are: the pages that show no
// text yet are recognised, and the words are added over each as an invisible text layer;
// every other object of the file (page content, images, fonts, annotations, the outline,
// metadata, encryption) is written again as it was read.
#pragma once

#include <string>
#include <vector>

#include "app/core/searchable_pdf.h"

namespace pagimo::app {

struct PdfRecognitionSummary {
    RecognitionSummary recognised;  // pages: the pages recognised
    int pages = 0;                  // pages in the file
    std::vector<int> keptWithText;  // pages (1-based) that showed text and were left alone
};

// Recognises the pages of the PDF file input that show no text (every page with force, a
// page's own invisible text then replaced by ours) and writes the file with the layers
// added to output atomically. Pages are recognised as SaveSearchablePdf does, in parallel,
// not turned level. Throws pagimo::Error when input cannot be read or output cannot be
// written; a cancelled run leaves output untouched.
PdfRecognitionSummary SaveSearchablePdfKeepingPages(const std::string& input, const std::string& output,
                                                    const RecogniseOptions& options, bool force);

// "Pages 1, 3 and 4 already have text and are left as they are." (empty for none).
std::string KeptPagesText(const std::vector<int>& pages);

}  // namespace pagimo::app
