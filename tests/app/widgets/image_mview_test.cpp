// The thumbnail strip: thumbnails reduce bilevel pages by averaging, and a page changed
// or turned is drawn anew, never from a thumbnail of what it was.
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <functional>
#include <gtest/gtest.h>

#include "app/widgets/image_display.h"
#include "app/widgets/image_mview.h"
#include "ocr/rotation.h"
#include "tests/tools/pages.h"

namespace pagimo::app {
namespace {

using namespace tools::test;

TEST(Thumbnail, BilevelPagesAreAveraged) {
    // Left half black, right half a checkerboard, reduced 4 times: black, then mid grey.
    TIEBitmap page = whitePage(64, 32);
    blacken(page, 0, 0, 32, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 32; x < 64; ++x) page.SetBit(x, y, (x + y) % 2 == 0);
    const QImage thumb = thumbnailOf(page, 16, 16);
    ASSERT_EQ(thumb.size(), QSize(16, 8));
    // Row 3 covers page rows 12 to 15. In the checkerboard half 8 of a block's 16 pixels are
    // white, and 255 * 8 / 16 = 127.5 is cut to 127; picking single pixels would give 0 or 255
    // instead.
    for (int x = 0; x < 16; ++x) EXPECT_EQ(qGray(thumb.pixel(x, 3)), x < 8 ? 0 : 127) << x;
}

TEST(Thumbnail, PaddingBitsAreNotPixels) {
    // 1701 pixels: the last stored byte holds 5 pixels, here black, and 3 padding bits,
    // here set. The last thumbnail column covers pixels 1690 to 1700: 6 white, 5 black.
    TIEBitmap page = whitePage(1701, 2200);
    // 1701 pixels fill 212 bytes and 5 bits, so byte 212 is the last with pixels in it. The
    // highest bit is the leftmost pixel: 0x07 clears the five pixels and sets the three bits after
    // them.
    for (int y = 0; y < page.Height(); ++y) page.Row(y)[212] = 0x07;
    const QImage thumb = thumbnailOf(page, 170, 220);
    ASSERT_EQ(thumb.size(), QSize(170, 220));
    // 255 * 6 / 11 is 139. Counting the padding as white pixels would make it 9 of 14, or 163.
    for (int y = 0; y < thumb.height(); y += 20) EXPECT_EQ(qGray(thumb.pixel(169, y)), 255 * 6 / 11) << y;
}

TEST(Thumbnail, ColourPagesKeepTheirProportions) {
    TIEBitmap page = whitePage(300, 600, TIEPixelFormat::ie24RGB);
    EXPECT_EQ(thumbnailOf(page, 100, 100).size(), QSize(50, 100));
    EXPECT_TRUE(thumbnailOf(TIEBitmap(), 100, 100).isNull());
}

// The grey drawn at the middle of page `i`'s left or right quarter.
int drawnGrey(TImageEnMView& strip, int i, bool left) {
    const QImage drawn = strip.viewport()->grab().toImage();
    const QRect box = strip.ThumbRect(i);
    // A sixth of the box to either side of its centre, 30 pixels for a box 180 wide, keeps clear
    // of the middle line where black meets white and of the margin beside a narrow page.
    return qGray(drawn.pixel(box.center().x() + (left ? -1 : 1) * box.width() / 6, box.center().y()));
}

TEST(Strip, ChangedPagesAreDrawnAnew) {
    TImageEnMView strip;
    strip.resize(600, 260);
    strip.SetThumbHeight(200);
    strip.SetThumbWidth(180);
    for (int i = 0; i < 3; ++i) {
        TIEBitmap page = whitePage(400, 600);
        blacken(page, 0, 0, 200, 600);
        formats::TIOParamsVals params = scanParams(page);
        strip.Pages().InsertImage(std::move(page), std::move(params));
    }
    strip.show();
    // These checks also make the strip draw the pages once, so that any thumbnail it keeps is of
    // the old pixels when the changes below come.
    EXPECT_LT(drawnGrey(strip, 1, true), 60);
    EXPECT_GT(drawnGrey(strip, 1, false), 200);
    // Turned pages get new pixels; a page changed in place is redrawn on request.
    for (int i = 0; i < 2; ++i) {
        // A half turn keeps the size at 400 x 600 and only swaps the black and white halves, so
        // the size cannot give the change away.
        strip.Pages().Bitmap(i) = ocr::rotateQuarterTurns(strip.Pages().Bitmap(i), 2);
        strip.UpdateImage(i);
    }
    blacken(strip.Pages().Bitmap(2), 200, 0, 400, 600);
    strip.UpdateImage(2);
    EXPECT_GT(drawnGrey(strip, 0, true), 200);
    EXPECT_LT(drawnGrey(strip, 1, false), 60);
    EXPECT_LT(drawnGrey(strip, 2, false), 60);
    // Deleting a page shifts the ones after it.
    strip.RemoveImage(0);
    // Both turned pages look alike, so it is the next check that tells: index 1 now has to show
    // the page blackened all over, not the white left half of the turned page that stood there
    // before.
    EXPECT_GT(drawnGrey(strip, 0, true), 200);
    EXPECT_LT(drawnGrey(strip, 1, true), 60);
}

TEST(Strip, KeysMoveTheSelection) {
    TImageEnMView strip;
    for (int i = 0; i < 3; ++i) strip.Pages().InsertImage(whitePage(100, 100), {});
    std::vector<int> selected;
    QObject::connect(&strip, &TImageEnMView::ImageSelect, [&](int i) { selected.push_back(i); });
    // With nothing selected the first Right selects page 0. The fourth finds the last page already
    // selected and sends no signal, hence six entries for seven keys.
    for (const int key : {Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Left,
                          Qt::Key_Home, Qt::Key_End}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(&strip, &press);
    }
    EXPECT_EQ(selected, (std::vector<int>{0, 1, 2, 1, 0, 2}));
    EXPECT_EQ(strip.SelectedIndex(), 2);
}

void clickOn(TImageEnMView& strip, int i, Qt::KeyboardModifiers modifiers) {
    const QPointF at = strip.ThumbRect(i).center();
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, at, strip.viewport()->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, modifiers);
        QCoreApplication::sendEvent(strip.viewport(), &event);
    }
}

void press(TImageEnMView& strip, int key, Qt::KeyboardModifiers modifiers) {
    QKeyEvent event(QEvent::KeyPress, key, modifiers);
    QCoreApplication::sendEvent(&strip, &event);
}

TEST(Strip, SeveralPagesAreSelectedWithCtrlAndShift) {
    TImageEnMView strip;
    strip.resize(1200, 200);
    strip.SetThumbWidth(100);
    strip.SetThumbHeight(150);
    strip.SetMultiSelect(true);
    for (int i = 0; i < 8; ++i) strip.Pages().InsertImage(whitePage(100, 100), {});
    strip.show();
    int told = 0;
    QObject::connect(&strip, &TImageEnMView::SelectionChanged, [&] { ++told; });
    // The steps run in order on one strip, each starting from the selection the last one left. A
    // Shift range starts at the page last clicked: from 2 to 5 first, and after the Ctrl click on
    // 7 from there to 6, which drops 2, 4 and 5. Moving or removing a step changes what the later
    // ones have to expect.
    const struct {
        const char* what;
        std::function<void()> act;
        std::vector<int> selected;
        int current;
    } steps[] = {
        {"a click", [&] { clickOn(strip, 2, Qt::NoModifier); }, {2}, 2},
        {"Shift click", [&] { clickOn(strip, 5, Qt::ShiftModifier); }, {2, 3, 4, 5}, 5},
        {"Ctrl click off", [&] { clickOn(strip, 3, Qt::ControlModifier); }, {2, 4, 5}, 5},
        {"Ctrl click on", [&] { clickOn(strip, 7, Qt::ControlModifier); }, {2, 4, 5, 7}, 7},
        {"Shift and an arrow", [&] { press(strip, Qt::Key_Left, Qt::ShiftModifier); }, {6, 7}, 6},
        {"an arrow", [&] { press(strip, Qt::Key_Left, Qt::NoModifier); }, {5}, 5},
        {"every page", [&] { strip.SelectAll(); }, {0, 1, 2, 3, 4, 5, 6, 7}, 5},
        {"a click on one of several", [&] { clickOn(strip, 1, Qt::NoModifier); }, {1}, 1},
        {"Ctrl click on the only one", [&] { clickOn(strip, 1, Qt::ControlModifier); }, {}, -1},
    };
    for (const auto& step : steps) {
        const int before = told;
        step.act();
        EXPECT_EQ(strip.SelectedImages(), step.selected) << step.what;
        EXPECT_EQ(strip.SelectedIndex(), step.current) << step.what;
        // One signal for each step, however many pages it selects or drops.
        EXPECT_EQ(told, before + 1) << step.what;
    }
    // Without multiple selection the modifiers change nothing: one page is selected.
    strip.SetMultiSelect(false);
    clickOn(strip, 2, Qt::NoModifier);
    clickOn(strip, 5, Qt::ShiftModifier);
    EXPECT_EQ(strip.SelectedIndex(), 5);
    // In single selection the page is told by SelectedIndex alone; the list stays empty although
    // page 5 is selected.
    EXPECT_TRUE(strip.SelectedImages().empty());
}

TEST(Strip, ADragShowsWhereThePagesWouldGoAndEscapeGivesItUp) {
    TImageEnMView strip;
    strip.resize(900, 200);
    strip.SetThumbWidth(100);
    strip.SetThumbHeight(150);
    strip.SetMultiSelect(true);
    strip.SetDragReorder(true);
    strip.SetShowPageNumbers(true);
    for (int i = 0; i < 6; ++i) strip.Pages().InsertImage(whitePage(100, 140), {});
    strip.show();
    std::vector<std::pair<QList<int>, int>> moved;
    QObject::connect(&strip, &TImageEnMView::ImagesMoved,
                     [&](const QList<int>& pages, int before) { moved.emplace_back(pages, before); });
    clickOn(strip, 0, Qt::NoModifier);
    // Without the release the drag stays open, so that the gap can be read and Escape pressed in
    // the middle of it.
    const auto drag = [&](QPoint to, bool release) {
        const QPoint from = strip.ThumbRect(0).center();
        const auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
            QMouseEvent event(type, at, strip.viewport()->mapToGlobal(at), Qt::LeftButton, buttons,
                              Qt::NoModifier);
            QCoreApplication::sendEvent(strip.viewport(), &event);
        };
        send(QEvent::MouseButtonPress, from, Qt::LeftButton);
        send(QEvent::MouseMove, (from + to) / 2, Qt::LeftButton);
        send(QEvent::MouseMove, to, Qt::LeftButton);
        if (release) send(QEvent::MouseButtonRelease, to, Qt::NoButton);
    };
    drag(QPoint(strip.ThumbRect(3).left() + 10, 50), false);
    // Gap i lies before page i: a point 10 pixels inside the left edge of page 3 means gap 3.
    // After Escape -1 stands for no gap.
    EXPECT_EQ(strip.DropGap(), 3);
    press(strip, Qt::Key_Escape, Qt::NoModifier);
    EXPECT_EQ(strip.DropGap(), -1);
    EXPECT_TRUE(moved.empty());
    drag(QPoint(strip.ThumbRect(5).right() - 10, 50), true);
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_EQ(moved[0].first, QList<int>{0});
    // The right part of the last page means the gap after it, 6 in a strip of 6 pages. The number
    // counts the dragged page as still in its place; without it the gap would be 5.
    EXPECT_EQ(moved[0].second, 6);
    // The page numbers take room under each thumbnail.
    const QImage drawn = strip.viewport()->grab().toImage();
    const QRect box = strip.ThumbRect(2);
    bool inkBelow = false;
    // The page is white, so a dark pixel this close to the bottom of its box is taken as part of
    // the number. One is enough, since digits leave gaps.
    for (int x = box.left() + 40; x < box.right() - 40; ++x)
        inkBelow = inkBelow || qGray(drawn.pixel(x, box.bottom() - 8)) < 128;
    EXPECT_TRUE(inkBelow);
}

}  // namespace
}  // namespace pagimo::app
