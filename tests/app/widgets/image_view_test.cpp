/*
 * Drives an image view with made-up mouse events and checks what it reports and draws: selection,
 * cropping with undo, zoom and reduced drawing. The fixture gives its tests the same 200 x 100
 * striped page at 100 %, and page coordinates are turned into screen positions on the assumption
 * that the page is centred at that zoom. Mouse input goes to the viewport as press, moves and
 * release, and the selection is read back in page pixels. The last test needs no view and checks
 * the conversion to QImage alone.
 */
#include <QApplication>
#include <QMouseEvent>
#include <algorithm>

#include "app/widgets/image_display.h"
#include "app/widgets/image_view.h"
#include "formats/bitmap.h"
#include <gtest/gtest.h>

namespace pagimo::app {
namespace {

using formats::TIEBitmap;
using formats::TIEPixelFormat;

// A 200 x 100 bilevel page, white with black stripes two pixels wide every four columns.
TIEBitmap stripes() {
    TIEBitmap page;
    // EXPECT, since ASSERT returns without a value and so cannot stand in a function that returns
    // one.
    EXPECT_TRUE(page.Allocate(200, 100, TIEPixelFormat::ie1g));
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x) page.SetBit(x, y, x % 4 >= 2);
    return page;
}

class ImageViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_view.resize(400, 300);
        m_view.show();
        // Lets the view settle at its shown size before the page is set. Auto-fit goes off before
        // the zoom is set, so that 100 % stays.
        QApplication::processEvents();
        m_view.SetAutoFit(false);
        m_view.SetBitmap(stripes());
        m_view.SetZoom(100);
    }
    // Page pixel (x, y) on the screen: the page is centred in the view at 100 %.
    QPointF at(int x, int y) const {
        const QSize area = m_view.viewport()->size();
        // The half pixel aims at the middle of a page pixel. In an area of 400 x 300 the page
        // starts at (100, 100), so at(20, 10) is (120.5, 110.5).
        return {(area.width() - 200) / 2 + x + 0.5, (area.height() - 100) / 2 + y + 0.5};
    }
    void mouse(QEvent::Type type, QPointF point) {
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, point, m_view.viewport()->mapToGlobal(point), Qt::LeftButton, held,
                          Qt::NoModifier);
        QApplication::sendEvent(m_view.viewport(), &event);
    }
    void drag(QPointF from, QPointF to) {
        mouse(QEvent::MouseButtonPress, from);
        mouse(QEvent::MouseMove, (from + to) / 2);
        mouse(QEvent::MouseMove, to);
        mouse(QEvent::MouseButtonRelease, to);
    }

    TImageEnView m_view;
};

TEST_F(ImageViewTest, MouseDrawsMovesResizesAndClearsTheSelection) {
    EXPECT_FALSE(m_view.HasSelection());
    drag(at(60, 50), at(20, 10));
    ASSERT_TRUE(m_view.HasSelection());
    // Dragged up and to the left, the corners come out in order all the same. A QRect made of two
    // points includes both, so this one is 41 x 41.
    EXPECT_EQ(m_view.SelectionRect(), QRect(QPoint(20, 10), QPoint(60, 50)));

    drag(at(40, 30), at(70, 40));  // inside: moves
    EXPECT_EQ(m_view.SelectionRect(), QRect(QPoint(50, 20), QPoint(90, 60)));

    drag(at(190, 90), at(250, 150));  // a drag past the edge is clipped to the page
    // The press lies outside the old selection and so starts a new one; the page's last pixel is
    // (199, 99).
    EXPECT_EQ(m_view.SelectionRect(), QRect(QPoint(190, 90), QPoint(199, 99)));

    drag(at(20, 20), at(60, 60));
    drag(at(60, 60), at(80, 70));  // the bottom-right handle
    EXPECT_EQ(m_view.SelectionRect(), QRect(QPoint(20, 20), QPoint(80, 70)));
    // Halfway down the edge, (20 + 70) / 2 = 45, only the left side moves.
    drag(at(20, 45), at(10, 45));  // the left edge
    EXPECT_EQ(m_view.SelectionRect(), QRect(QPoint(10, 20), QPoint(80, 70)));

    drag(at(150, 10), at(150, 10));  // a click outside removes it
    EXPECT_FALSE(m_view.HasSelection());
    m_view.Select(QRect(5, 5, 10, 10));
    m_view.Deselect();
    EXPECT_FALSE(m_view.HasSelection());
}

TEST_F(ImageViewTest, CropSelKeepsOneUndo) {
    EXPECT_FALSE(m_view.CropSel()) << "nothing selected";
    const TIEBitmap page = m_view.Bitmap();
    m_view.Select(QRect(10, 20, 30, 40));
    ASSERT_TRUE(m_view.CropSel());
    EXPECT_EQ(m_view.Bitmap().Width(), 30);
    EXPECT_EQ(m_view.Bitmap().Height(), 40);
    for (int x = 0; x < 30; ++x) EXPECT_EQ(m_view.Bitmap().GetBit(x, 0), page.GetBit(10 + x, 20));
    EXPECT_EQ(m_view.SelectionRect(), QRect(0, 0, 30, 40)) << "the whole cut page";
    ASSERT_TRUE(m_view.Undo());
    EXPECT_EQ(m_view.Bitmap(), page);
    EXPECT_EQ(m_view.SelectionRect(), QRect(10, 20, 30, 40)) << "back on the whole page";
    EXPECT_FALSE(m_view.Undo()) << "only one level";
}

// A page changed in place to another size (as a rotation does) keeps only the part of
// the selection that still lies on it.
TEST_F(ImageViewTest, UpdateClipsTheSelectionToThePageAsItIsNow) {
    const struct {
        QRect drawn;
        QRect after;
    } cases[] = {
        {QRect(150, 60, 40, 30), QRect()},
        {QRect(80, 20, 60, 30), QRect(80, 20, 20, 30)},
        {QRect(10, 10, 20, 20), QRect(10, 10, 20, 20)},
    };
    for (const auto& c : cases) {
        m_view.SetBitmap(stripes());
        m_view.Select(c.drawn);
        ASSERT_EQ(m_view.SelectionRect(), c.drawn);
        // Bitmap() hands out the view's own page, so its size changes here and the selection is
        // fitted to it by Update. The page goes from 200 x 100 to 100 x 200: of columns 80 to 139
        // only 80 to 99 remain, and a selection from column 150 on is gone.
        ASSERT_TRUE(m_view.Bitmap().Allocate(100, 200, TIEPixelFormat::ie1g));
        m_view.Update();
        EXPECT_EQ(m_view.HasSelection(), !c.after.isEmpty());
        EXPECT_EQ(m_view.SelectionRect(), c.after);
    }
}

TEST_F(ImageViewTest, FitAndAutoFitFollowTheViewSize) {
    m_view.Fit();
    const QSize area = m_view.maximumViewportSize();
    EXPECT_DOUBLE_EQ(m_view.Zoom(), 100.0 * std::min(area.width() / 200.0, area.height() / 100.0));
    m_view.SetAutoFit(true);
    m_view.resize(250, 300);
    QApplication::processEvents();
    // In 250 x 300 the width is the tighter limit for a page twice as wide as high.
    EXPECT_DOUBLE_EQ(m_view.Zoom(), 100.0 * m_view.maximumViewportSize().width() / 200.0);
    m_view.SetAutoFit(false);
    const double kept = m_view.Zoom();
    m_view.resize(600, 300);
    QApplication::processEvents();
    EXPECT_DOUBLE_EQ(m_view.Zoom(), kept);
}

// A bilevel page drawn at a quarter of its size shows grey levels (the stripes average
// out), not a pattern of black and white picked pixels.
TEST_F(ImageViewTest, ReducedBilevelPageIsDrawnInGrey) {
    m_view.SetZoom(25);
    QApplication::processEvents();
    const QImage shot = m_view.viewport()->grab().toImage();
    const QPoint onPage((shot.width() - 50) / 2 + 25, (shot.height() - 25) / 2 + 12);
    const int grey = qGray(shot.pixel(onPage));
    // Each drawn pixel stands for four columns, two black and two white, so the mean is near 127;
    // the bounds leave room for different ways of smoothing.
    EXPECT_GT(grey, 80);
    EXPECT_LT(grey, 180);
}

TEST(ToQImage, ConvertsEveryPixelFormatOnce) {
    TIEBitmap rgb;
    ASSERT_TRUE(rgb.Allocate(3, 2, TIEPixelFormat::ie24RGB));
    rgb.Row(1)[3] = 10;  // pixel (1, 1): blue 10, green 20, red 30
    rgb.Row(1)[4] = 20;
    rgb.Row(1)[5] = 30;
    EXPECT_EQ(toQImage(rgb).pixel(1, 1), qRgb(30, 20, 10));

    TIEBitmap palette;
    ASSERT_TRUE(palette.Allocate(2, 1, TIEPixelFormat::ie8p));
    // Blue comes first in a palette entry as in a row, so {1, 2, 3} is red 3, green 2, blue 1.
    palette.Palette()[7] = {1, 2, 3};
    palette.Row(0)[1] = 7;
    EXPECT_EQ(toQImage(palette).pixel(1, 0), qRgb(3, 2, 1));

    TIEBitmap bilevel;
    ASSERT_TRUE(bilevel.Allocate(10, 1, TIEPixelFormat::ie1g));
    bilevel.SetBit(9, 0, true);
    const QImage grey = toQImage(bilevel);
    EXPECT_EQ(grey.format(), QImage::Format_Grayscale8);
    EXPECT_EQ(qGray(grey.pixel(9, 0)), 255);
    EXPECT_EQ(qGray(grey.pixel(8, 0)), 0);

    EXPECT_TRUE(toQImage(TIEBitmap()).isNull());
}

}  // namespace
}  // namespace pagimo::app
