// What the page tools say about pages: counts, the pages selected, and the questions
// that name the pages a command is about to change, in English or in the phrases a window
// gives for its language.
#pragma once

#include <string>
#include <vector>

#include "tools/core/page_selection.h"

namespace pagimo::tools {

// The phrases pages are named in; "%1" and "%2" stand for numbers or for the pages named.
struct PageWords {
    std::string onePageCount = "1 Page";
    std::string pageCount = "%1 Pages";
    std::string onePage = "page %1";
    std::string pageRun = "pages %1 to %2";
    std::string pageList = "pages %1 and %2";  // %1: every page but the last, listSeparator between
    std::string listSeparator = ", ";
    std::string manyPages = "%1 pages";
    std::string noneSelected = "No Page Selected";
    std::string selected = "%1 Selected";  // %1: the pages named, as they start a sentence
    std::string manySelected = "%1 Pages Selected";
    std::string deleteQuestion = "Delete %1?";
    std::string discardOnePage = "Discard the changes to 1 page?";
    std::string discardPages = "Discard the changes to %1 pages?";
};
inline const PageWords kEnglishPageWords{};

// "1 Page", "0 Pages", "12 Pages".
std::string pageCountText(int count, const PageWords& words = kEnglishPageWords);

// Page numbers (from 0) as the user counts them: "page 8", "pages 3 and 4", "pages 3, 4
// and 8", "pages 3 to 7" for a run of more than two, and "12 pages" beyond kNamedPages
// pages that are not one run. Empty for none.
std::string pagesText(const std::vector<int>& pages, const PageWords& words = kEnglishPageWords);

// Pages named one by one before only their number is given.
inline constexpr std::size_t kNamedPages = 5;

// The selection for the status line: "Page 8 Selected", "Pages 3 to 7 Selected",
// "12 Pages Selected", "No Page Selected".
std::string selectionText(const PageSelection& selection, const PageWords& words = kEnglishPageWords);

// "Delete page 8?", "Delete pages 3, 4 and 8?".
std::string deleteQuestion(const std::vector<int>& pages, const PageWords& words = kEnglishPageWords);

// "Discard the changes to 1 page?", "Discard the changes to 18 pages?".
std::string discardQuestion(int changedPages, const PageWords& words = kEnglishPageWords);

}  // namespace pagimo::tools
