// The document being edited: its pages in order, the pages the user has selected, and
// the history of the steps made, which Undo and Redo walk. Every change is one step that
// replaces the page list and the selection together, so both are always true after
// Undo and Redo too. Decoded pixels are kept for the pages used last, within a budget.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "tools/core/document_page.h"
#include "tools/core/page_selection.h"

namespace pagimo::tools {

class PageDocument {
public:
    // Decoded pages kept for reuse, in bytes beyond the one used last.
    static constexpr std::size_t kPixelBudget = std::size_t{64} << 20;
    // Steps kept for Undo.
    static constexpr std::size_t kHistorySteps = 200;

    // Starts over with the pages as read: they become the original the document is
    // compared with, the history is emptied and page 0 (when there is one) selected.
    void Reset(std::vector<DocumentPage> pages);

    int Count() const { return static_cast<int>(m_pages.size()); }
    const std::vector<DocumentPage>& Pages() const { return m_pages; }
    // Page i; i must be in range.
    const DocumentPage& Page(int i) const { return m_pages[static_cast<std::size_t>(i)]; }
    // Page i's pixels with its edits applied; kept while within the budget. Throws
    // pagimo::Error when the page cannot be decoded.
    std::shared_ptr<const formats::TIEBitmap> Pixels(int i);
    // Keeps pixels already at hand for a page (the outcome of an edit), so that they are
    // not decoded again.
    void Remember(const DocumentPage& page, formats::TIEBitmap pixels);

    const PageSelection& Selection() const { return m_selection; }
    // Changes the selection, not a step; page numbers out of range are dropped, and a
    // current page that is not selected becomes the first selected.
    void Select(PageSelection selection);

    // One step: the pages and the selection become these, and Undo gives back what was
    // before. A step that changes neither is not recorded. Clears what Redo had.
    void Change(std::string name, std::vector<DocumentPage> pages, PageSelection selection);
    // The original pages again, as one step Undo can take back; page 0 selected.
    void UndoAll();

    bool CanUndo() const { return !m_undo.empty(); }
    bool CanRedo() const { return !m_redo.empty(); }
    // The name of the step Undo (Redo) would take back (make again); empty when none.
    std::string UndoName() const;
    std::string RedoName() const;
    // False when there is nothing to undo (redo).
    bool Undo();
    bool Redo();

    // Whether the pages differ from the original: an edit, an order, a page more or less.
    bool Modified() const;
    // How many pages a discard would lose changes of: pages edited, added or removed,
    // and the fewest pages whose moving gives the order they are in.
    int ChangedPageCount() const;

private:
    struct State {
        std::string name;
        std::vector<DocumentPage> pages;
        PageSelection selection;
    };
    struct Kept {
        std::uint64_t id;
        std::shared_ptr<const formats::TIEBitmap> pixels;
    };

    void keep(std::uint64_t id, std::shared_ptr<const formats::TIEBitmap> pixels);
    void dropUnused();
    PageSelection checked(PageSelection selection) const;

    std::vector<DocumentPage> m_original;
    std::vector<DocumentPage> m_pages;
    PageSelection m_selection;
    std::vector<State> m_undo;  // the state before each step, oldest first
    std::vector<State> m_redo;  // the state after each step undone, latest undone last
    std::list<Kept> m_kept;     // most recently used first
};

// Whether two page lists hold the same page values in the same order.
bool SamePages(const std::vector<DocumentPage>& a, const std::vector<DocumentPage>& b);

}  // namespace pagimo::tools
