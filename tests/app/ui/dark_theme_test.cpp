// The main window and the About window under a light and a dark palette: the colours
// they fix stay, and every text on them stays readable.
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>

#include "tests/app/ui/dark_palette.h"
#include "tests/app/ui/gui_fixture.h"

namespace pagimo::app::testing {
namespace {

int contrast(const QColor& a, const QColor& b) { return std::abs(a.lightness() - b.lightness()); }

// The lightness of the darkest pixel of a painted widget.
int darkestLightness(QWidget* widget) {
    const QImage image = widget->grab().toImage();
    int darkest = 255;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) darkest = std::min(darkest, image.pixelColor(x, y).lightness());
    return darkest;
}

class ThemeTest : public GuiTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        m_saved = QApplication::palette();
        if (GetParam()) QApplication::setPalette(darkPalette());
        start(false);
        m_form1->show();
    }
    void TearDown() override {
        GuiTest::TearDown();
        QApplication::setPalette(m_saved);
    }
    QPalette m_saved;
};

TEST_P(ThemeTest, FixedColoursStayAndTheirTextReads) {
    QPlainTextEdit* memo = m_form1->Memo1();
    const QPalette pane = memo->palette();
    EXPECT_EQ(pane.color(QPalette::Base), QColor(232, 232, 255));
    EXPECT_GE(contrast(pane.color(QPalette::Text), pane.color(QPalette::Base)), 110);
    EXPECT_EQ(view()->viewport()->palette().color(QPalette::Window), QColor(183, 183, 255));
    for (const char* name : {"Label1", "Label3", "Label4"}) {
        const QPalette label = m_form1->findChild<QLabel*>(name)->palette();
        EXPECT_EQ(label.color(QPalette::Window), QColor(218, 218, 223)) << name;
        EXPECT_GE(contrast(label.color(QPalette::WindowText), label.color(QPalette::Window)), 110) << name;
    }
    // The page label's text, painted: dark ink on the light label under either theme.
    auto* pageLabel = m_form1->findChild<QLabel*>("Label1");
    EXPECT_LT(darkestLightness(pageLabel), 80);
    memo->setPlainText("MMMMMMMM\nWWWWWWWW");
    memo->resize(300, 120);
    EXPECT_LT(darkestLightness(memo->viewport()), 80);
    // The About window's texts on its white card.
    for (const char* name : {"Label1", "Label2"})
        EXPECT_LT(darkestLightness(m_windows->Form2->findChild<QLabel*>(name)), 80) << name;
}

INSTANTIATE_TEST_SUITE_P(LightAndDark, ThemeTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& run) {
                             return run.param ? "Dark" : "Light";
                         });

}  // namespace
}  // namespace pagimo::app::testing
