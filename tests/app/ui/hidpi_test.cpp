// The windows on a screen of device pixel ratio 2 (QT_SCALE_FACTOR=2): pages and
// thumbnails are drawn at the screen's own pixels, the tool pictures have pixels for it,
// and no control of the main window is cut off.
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QToolButton>
#include <cstdlib>
#include <gtest/gtest.h>

#include "app/widgets/image_mview.h"
#include "tests/app/ui/gui_fixture.h"

namespace pagimo::app::testing {
namespace {

// Vertical stripes one pixel wide: black in the even columns.
formats::TIEBitmap stripes(int width, int height) {
    formats::TIEBitmap page;
    EXPECT_TRUE(page.Allocate(width, height, formats::TIEPixelFormat::ie1g));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) page.SetBit(x, y, x % 2 == 1);
    return page;
}

// The share of the pixels of `part` of picture that are pure black or white and alternate
// column by column as the stripes do: 1 when the stripes are drawn one to one, near 0 when
// they were magnified (each stripe two pixels wide) or smoothed to grey.
double stripeShare(const QImage& picture, const QRect& part) {
    int matching = 0;
    for (int y = part.top(); y <= part.bottom(); ++y)
        for (int x = part.left(); x + 1 <= part.right(); ++x) {
            const int a = qGray(picture.pixel(x, y));
            const int b = qGray(picture.pixel(x + 1, y));
            matching += (a == 0 && b == 255) || (a == 255 && b == 0);
        }
    return static_cast<double>(matching) / ((part.width() - 1) * part.height());
}

TEST(HighDpi, TheScreenHasTwoDevicePixelsPerPixel) { EXPECT_EQ(qApp->devicePixelRatio(), 2.0); }

// At a zoom of 50 % one page pixel is one device pixel: the stripes stay sharp.
TEST(HighDpi, ThePageIsDrawnAtTheScreensPixels) {
    TImageEnView view;
    view.resize(300, 300);
    view.SetAutoFit(false);
    view.SetBitmap(stripes(400, 400));
    view.SetZoom(50);
    view.show();
    const QImage shot = view.viewport()->grab().toImage();
    ASSERT_EQ(shot.size(), QSize(2 * view.viewport()->width(), 2 * view.viewport()->height()));
    // The 200 x 200 page is centred: device pixels from 2 * origin.
    const int left = (view.viewport()->width() - 200) / 2 * 2;
    const int top = (view.viewport()->height() - 200) / 2 * 2;
    EXPECT_GT(stripeShare(shot, QRect(left + 4, top + 4, 392, 392)), 0.99);
}

TEST(HighDpi, ThumbnailsAreDrawnAtTheScreensPixels) {
    TImageEnMView strip;
    strip.resize(300, 300);
    strip.SetThumbWidth(108);  // a page box of 100 x 100 within the 4-pixel inset
    strip.SetThumbHeight(108);
    // 200 x 200 pixels: exactly the box in device pixels, so nothing is reduced.
    strip.Pages().InsertImage(stripes(200, 200), {});
    strip.show();
    const QImage shot = strip.viewport()->grab().toImage();
    const QRect box = strip.ThumbRect(0);
    const QRect page(2 * (box.left() + 4) + 4, 2 * (box.top() + 4) + 4, 192, 192);
    EXPECT_GT(stripeShare(shot, page), 0.99);
}

class HighDpiWindow : public GuiTest {};

// Every tool picture has a source with the device pixels it is shown at.
TEST_F(HighDpiWindow, ToolPicturesHavePixelsForTheScreen) {
    start(false);
    for (QToolButton* button : m_form1->findChildren<QToolButton*>()) {
        if (button->icon().isNull()) continue;
        SCOPED_TRACE(button->objectName().toStdString());
        const QSize shown = button->iconSize();
        const QPixmap picture = button->icon().pixmap(shown, 2.0);
        EXPECT_EQ(picture.devicePixelRatio(), 2.0);
        QSize largest;
        for (const QSize& size : button->icon().availableSizes()) largest = largest.expandedTo(size);
        EXPECT_GE(largest.width(), 2 * shown.width()) << "magnified from a smaller picture";
    }
}

// The pictures of the About, splash and selection tip windows and the tool bar's ground
// come with the screen's pixels too.
TEST_F(HighDpiWindow, WindowPicturesHavePixelsForTheScreen) {
    start(false);
    const std::pair<QWidget*, const char*> pictures[] = {{m_windows->Form2.get(), "Image1"},
                                                         {m_windows->Form3.get(), "Image1"},
                                                         {m_windows->Form3.get(), "Image2"},
                                                         {m_windows->Form4.get(), "Image1"},
                                                         {m_form1, "Image_toolbar"}};
    for (const auto& [window, name] : pictures) {
        SCOPED_TRACE(window->objectName().toStdString() + " " + name);
        auto* label = window->findChild<QLabel*>(name);
        ASSERT_NE(label, nullptr);
        const QPixmap picture = label->pixmap();
        EXPECT_EQ(picture.devicePixelRatio(), 2.0);
        if (std::string(name) != "Image_toolbar") {
            EXPECT_EQ(picture.deviceIndependentSize().toSize(), label->size());
        }
    }
}

// The controls of the main window at its start size keep at least the room their text
// asks for; a tool button of fixed size, the width of its caption (when it shows one) and
// the height of its picture and caption.
TEST_F(HighDpiWindow, NoControlOfTheMainWindowIsCutOff) {
    start(true);
    m_form1->show();
    QCoreApplication::processEvents();
    for (QWidget* control : m_form1->findChildren<QWidget*>()) {
        auto* button = qobject_cast<QToolButton*>(control);
        const bool text = qobject_cast<QLabel*>(control) != nullptr ||
                          qobject_cast<QComboBox*>(control) != nullptr || button != nullptr;
        if (!text || !control->isVisible() || control->objectName() == "Image_toolbar") continue;
        SCOPED_TRACE(control->objectName().toStdString());
        QSize needed = control->minimumSizeHint();
        if (button != nullptr) {
            const QFontMetrics metrics(button->font());
            const bool captioned = button->toolButtonStyle() == Qt::ToolButtonTextUnderIcon;
            // A button showing only its picture draws none of its action's text.
            const int textWidth = captioned ? metrics.horizontalAdvance(button->text()) : 0;
            needed = QSize(std::max(textWidth, button->iconSize().width()),
                           button->iconSize().height() + (captioned ? metrics.height() : 0));
        }
        EXPECT_GE(control->width(), needed.width());
        EXPECT_GE(control->height(), needed.height());
        const QRect inWindow(control->mapTo(m_form1, QPoint()), control->size());
        EXPECT_TRUE(m_form1->rect().contains(inWindow)) << "outside the window";
    }
}

}  // namespace
}  // namespace pagimo::app::testing

int main(int argc, char** argv) {
    setenv("QT_SCALE_FACTOR", "2", 1);
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (platform == nullptr || *platform == '\0') setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
