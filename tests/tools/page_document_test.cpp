// The document being edited: each command one step that Undo takes back and Redo makes
// again with its selection, the pages moved, inserted, copied and woven as asked, and the
// count of pages a discard would lose.
#include "tools/core/page_document.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/tools/pages.h"
#include "tools/core/page_operations.h"

namespace pagimo::tools {
namespace {

using namespace test;

// Small pages told apart by their widths: page "tag" is 100 + tag pixels wide.
PageDocument tagged(int count) {
    // Tags start at 1, so the order of an unedited document reads 1, 2, 3 and so on. The height
    // stays at 40, below the smallest width of 101, which lets tags() find the tag on the longer
    // side whichever way the page lies. Taller pages here would break that.
    std::vector<TIEBitmap> pages;
    for (int tag = 1; tag <= count; ++tag) {
        TIEBitmap page = whitePage(100 + tag, 40);
        blacken(page, 0, 0, 10, 10);
        pages.push_back(std::move(page));
    }
    return documentOf(std::move(pages));
}

std::vector<int> tags(const PageDocument& document) {
    std::vector<int> order;
    // A page turned a quarter is told by its height.
    for (const DocumentPage& page : document.Pages())
        order.push_back((page.Width() > page.Height() ? page.Width() : page.Height()) - 100);
    return order;
}

// Each row starts from the document the row before it left, so the rows cannot be reordered or
// dropped without working out the later ones again. The page numbers in a command are positions
// counted from 0, while the expected order lists tags.
TEST(PageDocument, EachCommandIsOneStepUndoAndRedoWalkWithItsSelection) {
    PageDocument document = tagged(6);
    const struct {
        const char* name;
        std::function<void(PageDocument&)> command;
        std::vector<int> order;
        PageSelection selection;
    } steps[] = {
        {"Move Pages",
         [](PageDocument& d) {
             // The target is a gap counted in the order before the move: tags 4 and 5 at positions
             // 3 and 4 go to gap 1, before tag 2, and stay selected at positions 1 and 2.
             movePages(d, {3, 4}, 1);
         },
         {1, 4, 5, 2, 3, 6},
         {{1, 2}, 1}},
        {"Delete Pages",
         [](PageDocument& d) {
             // Positions 0 and 2 hold tags 1 and 5 by now, so 4 2 3 6 is left, with the page that
             // took the first removed place selected.
             removePages(d, {0, 2});
         },
         {4, 2, 3, 6},
         PageSelection::one(0)},
        {"Duplicate Pages",
         [](PageDocument& d) {
             // Each copy goes right behind its original and the copies become the selection:
             // positions 1 and 5, with 1 current.
             duplicatePages(d, {0, 3});
         },
         {4, 4, 2, 3, 6, 6},
         {{1, 5}, 1}},
        {"Rotate", [](PageDocument& d) { turnPages(d, {2}, 3); }, {4, 4, 2, 3, 6, 6}, {{1, 5}, 1}},
        {"Insert Pages",
         [](PageDocument& d) { insertPages(d, {tagged(1).Page(0)}, 6); },
         {4, 4, 2, 3, 6, 6, 1},
         PageSelection::one(6)},
        {"Delete Pages",
         [](PageDocument& d) { removePages(d, {6}); },
         {4, 4, 2, 3, 6, 6},
         PageSelection::one(5)},
        {"Interleave", [](PageDocument& d) { interleavePages(d); }, {4, 6, 4, 6, 2, 3}, PageSelection::one(0)},
        {"Undo all Changes", [](PageDocument& d) { d.UndoAll(); }, {1, 2, 3, 4, 5, 6}, PageSelection::one(0)},
    };
    // Entry 0 is the untouched document and entry i the state after step i, so undoing step i must
    // lead to entry i - 1 and redoing it to entry i.
    std::vector<std::vector<int>> orders = {tags(document)};
    std::vector<PageSelection> selections = {document.Selection()};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        step.command(document);
        EXPECT_EQ(tags(document), step.order);
        EXPECT_EQ(document.Selection(), step.selection);
        orders.push_back(tags(document));
        selections.push_back(document.Selection());
    }
    EXPECT_FALSE(document.CanRedo());
    // The walk also passes back over "Undo all Changes", which is itself a step: undoing it
    // returns the woven order, not an empty history.
    for (std::size_t i = orders.size() - 1; i > 0; --i) {
        ASSERT_TRUE(document.Undo()) << i;
        EXPECT_EQ(tags(document), orders[i - 1]) << i;
        EXPECT_EQ(document.Selection(), selections[i - 1]) << i;
    }
    // With nothing left to take back Undo returns false, and the document counts as unmodified
    // although Redo still holds all the steps.
    EXPECT_FALSE(document.Undo());
    EXPECT_FALSE(document.Modified());
    for (std::size_t i = 1; i < orders.size(); ++i) {
        ASSERT_TRUE(document.Redo()) << i;
        EXPECT_EQ(tags(document), orders[i]) << i;
        EXPECT_EQ(document.Selection(), selections[i]) << i;
    }
    EXPECT_FALSE(document.Redo());
    // A new step after an undo drops what Redo had.
    document.Undo();
    EXPECT_EQ(document.RedoName(), "Undo all Changes");
    removePages(document, {0});
    EXPECT_FALSE(document.CanRedo());
    EXPECT_EQ(document.UndoName(), "Delete Pages");
}

TEST(PageDocument, CommandsThatChangeNothingAreNoStep) {
    PageDocument document = tagged(4);
    // Gap 1 lies right before the pair at positions 1 and 2 and gap 3 right behind it, so both
    // moves would leave the order as it is.
    EXPECT_FALSE(movePages(document, {1, 2}, 1));
    EXPECT_FALSE(movePages(document, {1, 2}, 3));
    EXPECT_FALSE(movePages(document, {}, 0));
    removePages(document, {9});
    duplicatePages(document, {});
    insertPages(document, {}, 0);
    // Four quarter turns make a full circle, so no step is recorded even though a page was named.
    turnPages(document, {0}, 4);
    EXPECT_FALSE(document.CanUndo());
    PageDocument odd = tagged(3);
    // Three pages cannot be split into as many fronts as backs, so the weave is refused.
    EXPECT_FALSE(interleavePages(odd));
    // Moving to either end.
    EXPECT_TRUE(movePages(document, {0}, 4));
    EXPECT_EQ(tags(document), (std::vector<int>{2, 3, 4, 1}));
    // The positions are given backwards, yet the pages keep their document order: tags 4 and 1 at
    // positions 2 and 3 arrive as 4, 1.
    EXPECT_TRUE(movePages(document, {3, 2}, 0));
    EXPECT_EQ(tags(document), (std::vector<int>{4, 1, 2, 3}));
    EXPECT_EQ(document.Selection().pages, (std::vector<int>{0, 1}));
}

// The count is of pages, not of steps or shifted positions. Moving the last page to the front
// shifts all eight yet counts as 1, because the other seven keep their order among themselves.
TEST(PageDocument, ChangedPagesCountWhatADiscardWouldLose) {
    const struct {
        const char* what;
        std::function<void(PageDocument&)> change;
        int changed;
    } cases[] = {
        {"nothing", [](PageDocument&) {}, 0},
        {"one page moved to the front", [](PageDocument& d) { movePages(d, {7}, 0); }, 1},
        {"two pages exchanged", [](PageDocument& d) { movePages(d, {0}, 2); }, 1},
        {"the order reversed",
         [](PageDocument& d) {
             // Bringing positions 1 to 7 to the front in turn reverses the document. One page can
             // be taken as having stayed while the other seven moved round it, hence 7 and not 8.
             for (int i = 1; i < 8; ++i) movePages(d, {i}, 0);
         },
         7},
        {"three pages turned",
         [](PageDocument& d) {
             turnPages(d, {1, 2, 5}, 1);
         },
         3},
        {"a page turned and moved",
         [](PageDocument& d) {
             turnPages(d, {1}, 1);
             // The page turned is the one moved to the end, and a page changed in two ways counts
             // once.
             movePages(d, {1}, 8);
         },
         1},
        {"a page turned there and back",
         [](PageDocument& d) {
             turnPages(d, {1}, 1);
             // One and three quarters add up to a full turn, so the page is as it was although two
             // steps were made.
             turnPages(d, {1}, 3);
         },
         0},
        {"two pages deleted",
         [](PageDocument& d) {
             removePages(d, {0, 4});
         },
         2},
        {"a page copied", [](PageDocument& d) { duplicatePages(d, {3}); }, 1},
        {"a page inserted", [](PageDocument& d) { insertPages(d, {tagged(1).Page(0)}, 2); }, 1},
        {"everything undone",
         [](PageDocument& d) {
             removePages(d, {0});
             d.UndoAll();
         },
         0},
    };
    for (const auto& c : cases) {
        PageDocument document = tagged(8);
        c.change(document);
        EXPECT_EQ(document.ChangedPageCount(), c.changed) << c.what;
        EXPECT_EQ(document.Modified(), c.changed > 0) << c.what;
    }
}

TEST(PageDocument, InterleaveWeavesTheBacksScannedInReverse) {
    // Fronts 1, 3, 5 then backs 6, 4, 2 as a feeder gives a turned-over stack.
    PageDocument document = tagged(6);
    movePages(document, {5}, 3);  // 1 2 3 6 4 5
    movePages(document, {1}, 6);  // 1 3 6 4 5 2
    movePages(document, {4}, 2);  // 1 3 5 6 4 2
    ASSERT_EQ(tags(document), (std::vector<int>{1, 3, 5, 6, 4, 2}));
    // The first half, 1 3 5, is taken forwards and the second, 6 4 2, from its end, which pairs 1
    // with 2, 3 with 4 and 5 with 6.
    ASSERT_TRUE(interleavePages(document));
    EXPECT_EQ(tags(document), (std::vector<int>{1, 2, 3, 4, 5, 6}));
}

TEST(PageDocument, TheSelectionIsAlwaysOfPagesThatExist) {
    PageDocument document = tagged(3);
    // Positions 7 and -1 do not exist and 2 is given twice, so what remains is 0 and 2 in rising
    // order. The current page 7 is gone too and falls back to 0.
    document.Select({{2, 0, 7, -1, 2}, 7});
    EXPECT_EQ(document.Selection(), (PageSelection{{0, 2}, 0}));
    removePages(document, {0, 1, 2});
    EXPECT_EQ(document.Selection(), PageSelection::none());
    // Undo brings back the selection along with the pages, in the cleaned form and not as it was
    // first passed in.
    document.Undo();
    EXPECT_EQ(document.Selection(), (PageSelection{{0, 2}, 0}));
}

}  // namespace
}  // namespace pagimo::tools
