/*
 * Keeps the history as whole page lists: Change stores the outgoing pages and selection in m_undo,
 * and Undo and Redo take a state from one stack while pushing the current one on the other. Pages
 * are told apart by Id, which also keys the cache of decoded pixels that Pixels fills and keep
 * trims. The list given to Reset is held apart from the history, for UndoAll, Modified and
 * ChangedPageCount.
 */
#include "tools/core/page_document.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace pagimo::tools {

bool SamePages(const std::vector<DocumentPage>& a, const std::vector<DocumentPage>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const DocumentPage& x, const DocumentPage& y) { return x.Id() == y.Id(); });
}

void PageDocument::Reset(std::vector<DocumentPage> pages) {
    m_original = pages;
    m_pages = std::move(pages);
    m_undo.clear();
    m_redo.clear();
    m_kept.clear();
    m_selection = m_pages.empty() ? PageSelection::none() : PageSelection::one(0);
}

std::shared_ptr<const formats::TIEBitmap> PageDocument::Pixels(int i) {
    const DocumentPage& page = Page(i);
    const auto found = std::find_if(m_kept.begin(), m_kept.end(),
                                    [&](const Kept& k) { return k.id == page.Id(); });
    // A hit is moved to the front, so the list stays in order of use. The shared pointer keeps the
    // pixels alive for the caller even after the cache drops them.
    if (found != m_kept.end()) {
        m_kept.splice(m_kept.begin(), m_kept, found);
        return m_kept.front().pixels;
    }
    auto pixels = std::make_shared<const formats::TIEBitmap>(page.Decode());
    keep(page.Id(), pixels);
    return pixels;
}

void PageDocument::Remember(const DocumentPage& page, formats::TIEBitmap pixels) {
    keep(page.Id(), std::make_shared<const formats::TIEBitmap>(std::move(pixels)));
}

void PageDocument::keep(std::uint64_t id, std::shared_ptr<const formats::TIEBitmap> pixels) {
    m_kept.remove_if([id](const Kept& k) { return k.id == id; });
    m_kept.push_front({id, std::move(pixels)});
    // The sum runs from the newest page and is not lowered when one is dropped, so the pages older
    // than that go too: with a 64 MiB budget, pages of 10, 40, 30 and 5 MiB leave the first two.
    std::size_t bytes = 0;
    for (auto it = m_kept.begin(); it != m_kept.end();) {
        bytes += it->pixels->Pixels().size();
        // The page just used stays, whatever its size.
        if (it != m_kept.begin() && bytes > kPixelBudget) it = m_kept.erase(it);
        else ++it;
    }
}

// Undo may bring a dropped page back; Pixels then decodes it again.
void PageDocument::dropUnused() {
    std::unordered_set<std::uint64_t> used;
    for (const DocumentPage& page : m_pages) used.insert(page.Id());
    m_kept.remove_if([&used](const Kept& k) { return used.count(k.id) == 0; });
}

// With 6 pages, a selection of 5, 2, 2, 9 with current 9 becomes 2, 5 with current 2; with nothing
// left, current is -1.
PageSelection PageDocument::checked(PageSelection selection) const {
    std::erase_if(selection.pages, [this](int page) { return page < 0 || page >= Count(); });
    std::sort(selection.pages.begin(), selection.pages.end());
    selection.pages.erase(std::unique(selection.pages.begin(), selection.pages.end()), selection.pages.end());
    if (!selection.contains(selection.current))
        selection.current = selection.pages.empty() ? -1 : selection.pages.front();
    return selection;
}

void PageDocument::Select(PageSelection selection) { m_selection = checked(std::move(selection)); }

void PageDocument::Change(std::string name, std::vector<DocumentPage> pages, PageSelection selection) {
    if (SamePages(pages, m_pages) && checked(selection) == m_selection) return;
    m_undo.push_back({std::move(name), std::move(m_pages), m_selection});
    if (m_undo.size() > kHistorySteps) m_undo.erase(m_undo.begin());
    m_redo.clear();
    m_pages = std::move(pages);
    // Must follow the new m_pages, whose count decides which selected pages are in range.
    m_selection = checked(std::move(selection));
    dropUnused();
}

void PageDocument::UndoAll() {
    Change("Undo all Changes", m_original, m_original.empty() ? PageSelection::none() : PageSelection::one(0));
}

std::string PageDocument::UndoName() const { return m_undo.empty() ? std::string() : m_undo.back().name; }

std::string PageDocument::RedoName() const { return m_redo.empty() ? std::string() : m_redo.back().name; }

bool PageDocument::Undo() {
    if (m_undo.empty()) return false;
    State before = std::move(m_undo.back());
    m_undo.pop_back();
    m_redo.push_back({before.name, std::move(m_pages), m_selection});
    m_pages = std::move(before.pages);
    m_selection = before.selection;
    return true;
}

bool PageDocument::Redo() {
    if (m_redo.empty()) return false;
    State after = std::move(m_redo.back());
    m_redo.pop_back();
    m_undo.push_back({after.name, std::move(m_pages), m_selection});
    m_pages = std::move(after.pages);
    m_selection = after.selection;
    return true;
}

bool PageDocument::Modified() const { return !SamePages(m_pages, m_original); }

namespace {

// Length of the longest strictly increasing run, not necessarily contiguous.
std::size_t longestIncreasing(const std::vector<int>& values) {
    // tails[k] is the smallest value that can end an increasing run of length k + 1: for 2, 0, 1
    // it holds 2, then 0, then 0 and 1, giving 2. An equal value replaces rather than extends.
    std::vector<int> tails;
    for (int v : values) {
        const auto at = std::lower_bound(tails.begin(), tails.end(), v);
        if (at == tails.end()) tails.push_back(v);
        else *at = v;
    }
    return tails.size();
}

}  // namespace

int PageDocument::ChangedPageCount() const {
    std::unordered_map<std::uint64_t, int> originalIndex;
    for (std::size_t i = 0; i < m_original.size(); ++i) originalIndex[m_original[i].Id()] = static_cast<int>(i);
    std::vector<int> keptOrder;
    std::unordered_set<const PageOrigin*> origins;
    int changed = 0;
    for (const DocumentPage& page : m_pages) {
        origins.insert(&page.Origin());
        const auto found = originalIndex.find(page.Id());
        if (found == originalIndex.end()) ++changed;
        else keptOrder.push_back(found->second);
    }
    // An original page counts as removed only when no present page shares its origin object, so an
    // edited page with the same origin is not counted twice.
    for (const DocumentPage& page : m_original)
        if (origins.count(&page.Origin()) == 0) ++changed;
    // Pages outside the longest run still in order are the ones that moved: originals 0, 1, 2 now
    // standing as 2, 0, 1 keep a run of 2, so 1 is counted.
    return changed + static_cast<int>(keptOrder.size() - longestIncreasing(keptOrder));
}

}  // namespace pagimo::tools
