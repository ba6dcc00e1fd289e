/*
 * Turns page numbers counted from 0 into the phrases shown to the user. Counts and page names are
 * put into the placeholders of a PageWords, and the longer sentences are built by filling one
 * phrase with the result of another. The page lists must be ascending and free of repeats, because
 * runs are recognised from their ends alone.
 */
#include "tools/core/page_words.h"

#include <cctype>

namespace pagimo::tools {

namespace {

// Compares the span with the number of pages: 2, 3, 4 spans 4 - 2 + 1 = 3 and is a run, while 2,
// 3, 7 spans 6 with three pages and is not.
bool oneRun(const std::vector<int>& pages) {
    return !pages.empty() && pages.back() - pages.front() + 1 == static_cast<int>(pages.size());
}

std::string number(int page) { return std::to_string(page + 1); }

// The phrase with "%1" and "%2" replaced, in one pass: a name holding "%2" stays as it is.
std::string filled(const std::string& phrase, const std::string& first, const std::string& second = {}) {
    std::string text;
    for (std::size_t i = 0; i < phrase.size(); ++i) {
        // A percent sign at the end or before another character is copied unchanged.
        if (phrase[i] == '%' && i + 1 < phrase.size() && (phrase[i + 1] == '1' || phrase[i + 1] == '2')) {
            text += phrase[++i] == '1' ? first : second;
        } else {
            text += phrase[i];
        }
    }
    return text;
}

}  // namespace

std::string pageCountText(int count, const PageWords& words) {
    return count == 1 ? words.onePageCount : filled(words.pageCount, std::to_string(count));
}

std::string pagesText(const std::vector<int>& pages, const PageWords& words) {
    if (pages.empty()) return {};
    if (pages.size() == 1) return filled(words.onePage, number(pages.front()));
    // Two neighbouring pages are listed by name instead of being shown as a run. The run is tested
    // before the length limit, so a long run still names its ends.
    if (pages.size() > 2 && oneRun(pages))
        return filled(words.pageRun, number(pages.front()), number(pages.back()));
    if (pages.size() > kNamedPages) return filled(words.manyPages, std::to_string(pages.size()));
    std::string text;
    // The last page is left for the second placeholder, so no separator follows the one before it:
    // 2, 3, 7 gives "3, 4" here and then "pages 3, 4 and 8".
    for (std::size_t i = 0; i + 1 < pages.size(); ++i)
        text += number(pages[i]) + (i + 2 < pages.size() ? words.listSeparator : "");
    return filled(words.pageList, text, number(pages.back()));
}

std::string selectionText(const PageSelection& selection, const PageWords& words) {
    if (selection.empty()) return words.noneSelected;
    const std::vector<int>& pages = selection.pages;
    if (pages.size() > kNamedPages && !oneRun(pages))
        return filled(words.manySelected, std::to_string(pages.size()));
    std::string text = pagesText(pages, words);
    // The cast is needed because toupper is undefined for negative char values, which bytes
    // outside ASCII can have.
    text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    return filled(words.selected, text);
}

std::string deleteQuestion(const std::vector<int>& pages, const PageWords& words) {
    return filled(words.deleteQuestion, pagesText(pages, words));
}

std::string discardQuestion(int changedPages, const PageWords& words) {
    return changedPages == 1 ? words.discardOnePage : filled(words.discardPages, std::to_string(changedPages));
}

}  // namespace pagimo::tools
