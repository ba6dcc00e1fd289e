// The thumbnail strip: thumbnails reduce bilevel pages by averaging, and a page changed
// or turned is drawn anew, never from a thumbnail of what it was.
#include <QCoreApplication>
#include <QKeyEvent>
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
    for (int x = 0; x < 16; ++x) EXPECT_EQ(qGray(thumb.pixel(x, 3)), x < 8 ? 0 : 127) << x;
}

TEST(Thumbnail, PaddingBitsAreNotPixels) {
    // 1701 pixels: the last stored byte holds 5 pixels, here black, and 3 padding bits,
    // here set. The last thumbnail column covers pixels 1690 to 1700: 6 white, 5 black.
    TIEBitmap page = whitePage(1701, 2200);
    for (int y = 0; y < page.Height(); ++y) page.Row(y)[212] = 0x07;
    const QImage thumb = thumbnailOf(page, 170, 220);
    ASSERT_EQ(thumb.size(), QSize(170, 220));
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
    EXPECT_LT(drawnGrey(strip, 1, true), 60);
    EXPECT_GT(drawnGrey(strip, 1, false), 200);
    // Turned pages get new pixels; a page changed in place is redrawn on request.
    for (int i = 0; i < 2; ++i) {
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
    EXPECT_GT(drawnGrey(strip, 0, true), 200);
    EXPECT_LT(drawnGrey(strip, 1, true), 60);
}

TEST(Strip, KeysMoveTheSelection) {
    TImageEnMView strip;
    for (int i = 0; i < 3; ++i) strip.Pages().InsertImage(whitePage(100, 100), {});
    std::vector<int> selected;
    QObject::connect(&strip, &TImageEnMView::ImageSelect, [&](int i) { selected.push_back(i); });
    for (const int key : {Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Left, Qt::Key_Home,
                          Qt::Key_End}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(&strip, &press);
    }
    EXPECT_EQ(selected, (std::vector<int>{0, 1, 2, 1, 0, 2}));
    EXPECT_EQ(strip.SelectedIndex(), 2);
}

}  // namespace
}  // namespace pagimo::app
