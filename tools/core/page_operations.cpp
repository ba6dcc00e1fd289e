/*
 * Changes a document's pages by building a complete new page list and passing it to Change along
 * with the selection that fits it, so a command is recorded as a single step. Turning,
 * straightening and cleaning share one loop, which edits a copy of the list and gets the actual
 * work as a callback on a page's pixels. The commands that remove, reorder or add pages build the
 * list themselves and express the new selection in positions of that new list. Finding blank pages
 * only reads, and removing them hands the numbers found to the ordinary removal.
 */
#include "tools/core/page_operations.h"

#include <algorithm>
#include <numeric>

#include "ocr/skew.h"

namespace pagimo::tools {

namespace {

// A change of one page: the edit made and its outcome, or nothing to leave it.
using PageChange =
    std::function<std::optional<std::pair<PageEdit, formats::TIEBitmap>>(const formats::TIEBitmap&)>;

// Edits the pages one by one and records the pages changed so far as one step, also when
// the step stops the loop or a page fails (the failure then goes on to the caller).
int editPages(PageDocument& document, const std::vector<int>& pages, const std::string& name,
              const PageStep& step, const PageChange& change) {
    // Edits collect in this copy; Change is called only once the loop has ended, whichever way it
    // ends.
    std::vector<DocumentPage> edited = document.Pages();
    int changed = 0;
    const auto record = [&] { document.Change(name, edited, document.Selection()); };
    try {
        for (const int page : pages) {
            // Numbers outside the document are skipped before the step is called, so they neither
            // show as progress nor stop the command.
            if (page < 0 || page >= document.Count()) continue;
            // A break rather than a return, so that the pages already edited are still recorded
            // below.
            if (step && !step(page)) break;
            const auto outcome = change(*document.Pixels(page));
            if (!outcome) continue;
            const auto& [edit, result] = *outcome;
            DocumentPage& target = edited[static_cast<std::size_t>(page)];
            target = target.Edited(edit, result);
            document.Remember(target, result);
            ++changed;
        }
    } catch (...) {
        // If page 2 of 0, 1, 2 fails, pages 0 and 1 are recorded first and then the same exception
        // goes on. The caller gets no count in that case.
        record();
        throw;
    }
    record();
    return changed;
}

}  // namespace

std::vector<int> allPages(const PageDocument& document) {
    std::vector<int> pages(static_cast<std::size_t>(document.Count()));
    std::iota(pages.begin(), pages.end(), 0);
    return pages;
}

int turnPages(PageDocument& document, const std::vector<int>& pages, int quarterTurns, const PageStep& step) {
    // The remainder keeps the sign of a negative number, so 4 is added before the second one: -1
    // gives -1 + 4 = 3, and 5 gives 1 + 4 = 5, then 1.
    const int turns = ((quarterTurns % 4) + 4) % 4;
    // Full circles end here, before any step is called or recorded.
    if (turns == 0) return 0;
    const PageEdit edit{PageEdit::Kind::Turn, turns, 0};
    return editPages(document, pages, "Rotate", step, [&](const formats::TIEBitmap& pixels) {
        return std::optional(std::pair(edit, ApplyEdit(pixels, edit)));
    });
}

std::vector<std::optional<double>> straightenPages(PageDocument& document, const std::vector<int>& pages,
                                                   const PageStep& step) {
    // Filled by the callback, one entry for each page that was actually measured. Numbers out of
    // range and pages after a stop get no entry, so the entries line up with the pages passed in
    // only when neither occurs.
    std::vector<std::optional<double>> angles;
    editPages(document, pages, "Straighten", step,
              [&](const formats::TIEBitmap& pixels) -> std::optional<std::pair<PageEdit, formats::TIEBitmap>> {
                  std::optional<double> angle = ocr::straighteningAngle(pixels);
                  const PageEdit edit{PageEdit::Kind::Straighten, 0, angle.value_or(0)};
                  formats::TIEBitmap level = angle ? ApplyEdit(pixels, edit) : formats::TIEBitmap();
                  // An empty bitmap counts as not turned, so its angle is dropped before it is
                  // reported and the page stays as it was.
                  if (level.Empty()) angle.reset();
                  angles.push_back(angle);
                  if (!angle) return std::nullopt;
                  return std::pair(edit, std::move(level));
              });
    return angles;
}

CleanOutcome cleanPages(PageDocument& document, const std::vector<int>& pages, const PageStep& step) {
    CleanOutcome outcome;
    const PageEdit edit{PageEdit::Kind::Clean, 0, 0};
    // The change callback receives pixels without a page number. The step runs just before it for
    // the same page, so the last entry here is the page being changed.
    std::vector<int> looked;
    outcome.cleaned = editPages(
        document, pages, "Clean Image",
        [&](int page) {
            if (step && !step(page)) return false;
            looked.push_back(page);
            return true;
        },
        [&](const formats::TIEBitmap& pixels) -> std::optional<std::pair<PageEdit, formats::TIEBitmap>> {
            if (pixels.PixelFormat() != formats::TIEPixelFormat::ie1g) {
                outcome.notBilevel.push_back(looked.back());
                return std::nullopt;
            }
            return std::pair(edit, ApplyEdit(pixels, edit));
        });
    return outcome;
}

void removePages(PageDocument& document, const std::vector<int>& pages, const std::string& name) {
    std::vector<DocumentPage> kept;
    // Position in the kept list of the page that followed the first removed one; -1 until a
    // removed page is met.
    int first = -1;
    for (int i = 0; i < document.Count(); ++i) {
        if (std::find(pages.begin(), pages.end(), i) == pages.end()) {
            kept.push_back(document.Page(i));
        } else if (first < 0) {
            first = static_cast<int>(kept.size());
        }
    }
    if (first < 0) return;
    const int count = static_cast<int>(kept.size());
    // Removing 1 and 3 of five pages keeps 0, 2, 4 with first = 1, which selects old page 2.
    // Removing only page 4 gives first = 4, limited to 3, the new last page.
    const PageSelection next = count == 0 ? PageSelection::none()
                                          : PageSelection::one(std::min(first, count - 1));
    document.Change(name, std::move(kept), next);
}

bool movePages(PageDocument& document, const std::vector<int>& pages, int before) {
    std::vector<int> moving = pages;
    // After this the numbers are in range, ascending and without repeats, which the binary search
    // and the position arithmetic below depend on.
    std::erase_if(moving, [&](int page) { return page < 0 || page >= document.Count(); });
    std::sort(moving.begin(), moving.end());
    moving.erase(std::unique(moving.begin(), moving.end()), moving.end());
    if (moving.empty()) return false;
    before = std::clamp(before, 0, document.Count());
    std::vector<DocumentPage> rest, moved;
    int at = 0;  // where `before` lands among the pages that stay
    for (int i = 0; i < document.Count(); ++i) {
        const bool isMoving = std::binary_search(moving.begin(), moving.end(), i);
        (isMoving ? moved : rest).push_back(document.Page(i));
        // The gap is given in old positions, so only staying pages in front of it count. Moving 1
        // and 3 of five pages to before 4 leaves 0, 2, 4 with at = 2, and the order becomes 0, 2,
        // 1, 3, 4.
        if (!isMoving && i < before) ++at;
    }
    std::vector<DocumentPage> order = rest;
    order.insert(order.begin() + at, moved.begin(), moved.end());
    if (SamePages(order, document.Pages())) return false;
    PageSelection selection = PageSelection::range(at, at + static_cast<int>(moved.size()) - 1);
    // The page the user was on stays the current one.
    const auto current = std::find(moving.begin(), moving.end(), document.Selection().current);
    // The index in the sorted numbers is also the index in the moved block. With 1 and 3 moved to
    // position 2, a current page 3 becomes 2 + 1 = 3. Otherwise the first moved page stays
    // current, as range sets it.
    if (current != moving.end()) selection.current = at + static_cast<int>(current - moving.begin());
    document.Change("Move Pages", std::move(order), selection);
    return true;
}

void insertPages(PageDocument& document, std::vector<DocumentPage> pages, int at) {
    if (pages.empty()) return;
    at = std::clamp(at, 0, document.Count());
    std::vector<DocumentPage> order = document.Pages();
    const int count = static_cast<int>(pages.size());
    order.insert(order.begin() + at, std::make_move_iterator(pages.begin()),
                 std::make_move_iterator(pages.end()));
    document.Change("Insert Pages", std::move(order), PageSelection::range(at, at + count - 1));
}

void duplicatePages(PageDocument& document, const std::vector<int>& pages) {
    std::vector<DocumentPage> order;
    PageSelection copies;
    for (int i = 0; i < document.Count(); ++i) {
        order.push_back(document.Page(i));
        if (std::find(pages.begin(), pages.end(), i) == pages.end()) continue;
        order.push_back(document.Page(i).Copy());
        // Positions refer to the new list, which earlier copies have already shifted. Duplicating
        // 0 and 2 of three pages gives 0, copy, 1, 2, copy, so the copies are at 1 and 4.
        copies.pages.push_back(static_cast<int>(order.size()) - 1);
    }
    if (copies.empty()) return;
    copies.current = copies.pages.front();
    document.Change("Duplicate Pages", std::move(order), copies);
}

bool interleavePages(PageDocument& document) {
    const int count = document.Count();
    if (count < 2 || count % 2 != 0) return false;
    std::vector<DocumentPage> order;
    // Takes one page from the front and one from the back in turn: six pages come out as 0, 5, 1,
    // 4, 2, 3.
    for (int i = 0; i < count / 2; ++i) {
        order.push_back(document.Page(i));
        order.push_back(document.Page(count - 1 - i));
    }
    document.Change("Interleave", std::move(order), PageSelection::one(0));
    return true;
}

std::vector<BlankPage> findBlankPages(PageDocument& document, int threshold, const PageStep& step) {
    std::vector<BlankPage> blank;
    for (int page = 0; page < document.Count(); ++page) {
        if (step && !step(page)) break;
        const BlankReading reading = readBlank(*document.Pixels(page), document.Page(page).Params(), threshold);
        if (reading.blank) blank.push_back({page, reading});
    }
    return blank;
}

int removeBlankPages(PageDocument& document, int threshold, const PageStep& step) {
    std::vector<int> pages;
    // A step that stops the search leaves the blank pages found up to then, and those are still
    // removed.
    for (const BlankPage& blank : findBlankPages(document, threshold, step)) pages.push_back(blank.page);
    removePages(document, pages, "Remove Blank Pages");
    return static_cast<int>(pages.size());
}

}  // namespace pagimo::tools
