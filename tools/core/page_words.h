// What the page tools say about pages: counts, the pages selected, and the questions
// that name the pages a command is about to change.
#pragma once

#include <string>
#include <vector>

#include "tools/core/page_selection.h"

namespace pagimo::tools {

// "1 Page", "0 Pages", "12 Pages".
std::string pageCountText(int count);

// Page numbers (from 0) as the user counts them: "page 8", "pages 3 and 4", "pages 3, 4
// and 8", "pages 3 to 7" for a run of more than two, and "12 pages" beyond kNamedPages
// pages that are not one run. Empty for none.
std::string pagesText(const std::vector<int>& pages);

// Pages named one by one before only their number is given.
inline constexpr std::size_t kNamedPages = 5;

// The selection for the status line: "Page 8 Selected", "Pages 3 to 7 Selected",
// "12 Pages Selected", "No Page Selected".
std::string selectionText(const PageSelection& selection);

// "Delete page 8?", "Delete pages 3, 4 and 8?".
std::string deleteQuestion(const std::vector<int>& pages);

// "Discard the changes to 1 page?", "Discard the changes to 18 pages?".
std::string discardQuestion(int changedPages);

}  // namespace pagimo::tools
