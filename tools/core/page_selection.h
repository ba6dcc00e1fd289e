// The pages the user has selected in the document being edited.
#pragma once

#include <algorithm>
#include <vector>

namespace pagimo::tools {

// The selected pages (page numbers from 0, ascending, no repeats) and among them the
// current one, which single-page commands act on and the preview shows; -1 when none.
struct PageSelection {
    std::vector<int> pages;
    int current = -1;

    static PageSelection none() { return {}; }
    static PageSelection one(int page) { return {{page}, page}; }
    // Every page from first to last (inclusive), the first one current.
    static PageSelection range(int first, int last) {
        PageSelection selection;
        for (int page = first; page <= last; ++page) selection.pages.push_back(page);
        selection.current = selection.pages.empty() ? -1 : first;
        return selection;
    }
    bool empty() const { return pages.empty(); }
    bool contains(int page) const { return std::binary_search(pages.begin(), pages.end(), page); }
    friend bool operator==(const PageSelection&, const PageSelection&) = default;
};

}  // namespace pagimo::tools
