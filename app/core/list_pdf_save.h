// Writing the pages of a list (the page tools' document) as a PDF without changing them.
#pragma once

#include <string>

#include "app/core/page_list.h"

namespace pagimo::app {

// Writes every page as one PDF page, prepared as "Save Scan" prepares pages (PreparePdfPage)
// on a copy, so the list stays as it is; a page that states its resolution gets the page box
// of its real size (SetPageBoxFromResolution). Replaces the file atomically; throws
// pagimo::Error when it cannot be written.
void SavePagesAsPdf(const PageList& pages, const std::string& path);

}  // namespace pagimo::app
