// Writing the edited document: back over its file or under a new name, as TIFF or PDF.
#pragma once

#include <string>

#include "app/core/save_scan.h"
#include "tools/core/page_document.h"
#include "tools/core/page_operations.h"

namespace pagimo::tools {

// Writes the pages as one multi-page TIFF, replacing the file at path atomically (its
// links and mode kept; a failure leaves it whole). An untouched page with a stored form
// is placed byte for byte as it was stored; every other page is decoded with its edits
// and coded with its own parameters. No pages give an empty file. The step is called
// before each page; when it returns false nothing is written. Throws pagimo::Error
// ("Cannot create file ...") when the file cannot be written, or the error of a page
// that cannot be decoded.
void writeTiffDocument(PageDocument& document, const std::string& path, const PageStep& step = {});

// Writes the pages as one PDF as the main window saves a document: bilevel-looking
// pages as Group 4, others as JPEG, each page sized from its resolution; with grey Keep
// ("Keep Grey Pages Grey"), pages of grey only as 8-bit grey JPEG.
void writePdfDocument(PageDocument& document, const std::string& path,
                      app::GreyPages grey = app::GreyPages::Bilevel);

}  // namespace pagimo::tools
