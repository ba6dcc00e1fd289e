#include "tools/core/page_words.h"

namespace pagimo::tools {

namespace {

bool oneRun(const std::vector<int>& pages) {
    return !pages.empty() && pages.back() - pages.front() + 1 == static_cast<int>(pages.size());
}

std::string number(int page) { return std::to_string(page + 1); }

}  // namespace

std::string pageCountText(int count) { return std::to_string(count) + (count == 1 ? " Page" : " Pages"); }

std::string pagesText(const std::vector<int>& pages) {
    if (pages.empty()) return {};
    if (pages.size() == 1) return "page " + number(pages.front());
    if (pages.size() > 2 && oneRun(pages)) return "pages " + number(pages.front()) + " to " + number(pages.back());
    if (pages.size() > kNamedPages) return std::to_string(pages.size()) + " pages";
    std::string text = "pages ";
    for (std::size_t i = 0; i + 1 < pages.size(); ++i) text += number(pages[i]) + (i + 2 < pages.size() ? ", " : "");
    return text + " and " + number(pages.back());
}

std::string selectionText(const PageSelection& selection) {
    if (selection.empty()) return "No Page Selected";
    const std::vector<int>& pages = selection.pages;
    if (pages.size() > kNamedPages && !oneRun(pages)) return std::to_string(pages.size()) + " Pages Selected";
    std::string text = pagesText(pages);
    text[0] = 'P';
    return text + " Selected";
}

std::string deleteQuestion(const std::vector<int>& pages) { return "Delete " + pagesText(pages) + "?"; }

std::string discardQuestion(int changedPages) {
    return "Discard the changes to " + std::to_string(changedPages) + (changedPages == 1 ? " page?" : " pages?");
}

}  // namespace pagimo::tools
