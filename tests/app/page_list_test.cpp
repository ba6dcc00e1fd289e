/*
 * Checks how a page list keeps its order, selection and change count as pages are inserted,
 * selected and deleted, using one-row bitmaps whose widths serve as page identities.
 */
#include "app/core/page_list.h"

#include <gtest/gtest.h>

namespace pagimo::app {
namespace {

formats::TIEBitmap bitmapOfWidth(int width) {
    formats::TIEBitmap b;
    EXPECT_TRUE(b.Allocate(width, 1, formats::TIEPixelFormat::ie8g));
    return b;
}

std::vector<int> widths(const PageList& list) {
    std::vector<int> w;
    for (int i = 0; i < list.ImageCount(); ++i) w.push_back(list.ImageWidth(i));
    return w;
}

TEST(PageList, InsertsAtSelectionInOrderOrAppends) {
    PageList list;
    list.InsertImage(bitmapOfWidth(1), {});
    list.InsertImage(bitmapOfWidth(2), {});
    // With page 1 selected, each insert goes in at the selection and pushes it on by one: {1, 2}
    // becomes {1, 3, 2}, then {1, 3, 4, 2}. The selection ends at index 3, still on the page of
    // width 2.
    list.SelectImage(1);
    list.InsertImage(bitmapOfWidth(3), {});
    list.InsertImage(bitmapOfWidth(4), {});
    EXPECT_EQ(widths(list), (std::vector<int>{1, 3, 4, 2}));
    EXPECT_EQ(list.SelectedIndex(), 3);
    EXPECT_EQ(list.SelectedBitmap().Width(), 2);
}

TEST(PageList, SelectionRulesAndRanges) {
    PageList list;
    int changes = 0;
    list.setOnChanged([&] { ++changes; });
    list.InsertImage(bitmapOfWidth(5), {});
    list.InsertImage(bitmapOfWidth(6), {});
    // An index past the end leaves nothing selected.
    list.SelectImage(7);
    EXPECT_EQ(list.SelectedIndex(), -1);
    EXPECT_EQ(list.SelectedBitmap().Width(), 5);  // selects page 0 when none is
    EXPECT_EQ(list.ImageWidth(2), 0);
    EXPECT_EQ(list.ImageHeight(-1), 0);
    list.SelectImage(1);
    // Deleting the selected last page moves the selection to the page before it.
    list.DeleteImage(1);
    EXPECT_EQ(list.SelectedIndex(), 0);
    list.ClearImages();
    EXPECT_EQ(list.ImageCount(), 0);
    EXPECT_EQ(list.SelectedIndex(), -1);
    EXPECT_EQ(changes, 5);
}

}  // namespace
}  // namespace pagimo::app
