#include <QCheckBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTextDocumentFragment>
#include <QWindow>

#include "app/core/settings.h"
#include "tests/app/ui/gui_fixture.h"

namespace pagimo::app::testing {
namespace {

std::string setting(const std::string& name) {
    // The starting value tells a setting read as empty from a ReadReg that left its argument
    // alone: the tests expect "" for a setting not stored yet.
    std::string value = "unchanged";
    ReadReg(name, value);
    return value;
}

TEST_F(GuiTest, SelectionTipStoresDisableSelOnlyThroughOkWithTheBoxTicked) {
    start(false);
    TForm4* tip = m_windows->Form4.get();
    EXPECT_EQ(tip->windowTitle(), "You Have not Selected an Area");
    auto* box = tip->findChild<QCheckBox*>("CheckBox1");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), "Dont show me this message again");
    EXPECT_FALSE(box->isChecked());

    // click() works on a hidden window too, so the tip need not be shown first.
    tip->findChild<QPushButton*>("Button1")->click();  // Ok, box unticked
    EXPECT_EQ(setting("disableSel"), "");
    // The tick alone must store nothing. The window is shown and closed with the box ticked, and
    // the setting has to stay empty until Ok is clicked.
    box->setChecked(true);
    tip->show();
    tip->close();  // the frame's close button stores nothing
    EXPECT_EQ(setting("disableSel"), "");
    EXPECT_TRUE(box->isChecked()) << "the box keeps its state between showings";
    tip->findChild<QPushButton*>("Button1")->click();
    EXPECT_EQ(setting("disableSel"), "yes");

    // Later runs see it, through the main window's settings access.
    m_windows.reset();
    // tip and box belonged to the windows just reset and must not be used from here on.
    start(false);
    std::string value;
    m_form1->ReadReg("disableSel", value);
    EXPECT_EQ(value, "yes");
}

TEST_F(GuiTest, AuxiliaryWindowsHaveTheirCaptionsAndSizes) {
    start(false);
    EXPECT_EQ(m_windows->Form2->windowTitle(), " About Pagimo");
    // The About window is as wide as designed, and taller by its licence text.
    EXPECT_EQ(m_windows->Form2->width(), 363);
    EXPECT_GT(m_windows->Form2->height(), 219);
    EXPECT_EQ(m_windows->Form3->size(), QSize(342, 153));
    EXPECT_EQ(m_windows->Form5->windowTitle(), " Progress");
    EXPECT_EQ(m_windows->Form5->size(), QSize(355, 61));
    EXPECT_EQ(m_windows->Form5->Label1()->text(), "Please Wait ...");
    // The bar lies below the client area.
    EXPECT_GE(m_windows->Form5->ProgBar1()->geometry().top(), 61);
    EXPECT_EQ(m_windows->FormScan->windowTitle(), "Twain Scanning");
    EXPECT_EQ(m_windows->Form6->windowTitle(), "Settings");
    for (QWidget* window : std::initializer_list<QWidget*>{m_windows->FormScan.get(), m_windows->Form2.get(),
                                                           m_windows->Form3.get(), m_windows->Form4.get(),
                                                           m_windows->Form5.get(), m_windows->Form6.get()})
        EXPECT_FALSE(window->isVisible()) << window->objectName().toStdString();
}

TEST_F(GuiTest, AuxiliaryWindowsShowCentredOnTheScreen) {
    start(false);
    for (QWidget* window : std::initializer_list<QWidget*>{m_windows->Form2.get(), m_windows->Form4.get(),
                                                           m_windows->Form5.get()}) {
        SCOPED_TRACE(window->objectName().toStdString());
        window->show();
        // Lets the show take effect before the frame is measured.
        QApplication::processEvents();
        const QPoint offset = window->frameGeometry().center() - window->screen()->availableGeometry().center();
        // The Manhattan length adds both distances: 5 pixels across and 3 down still pass, 5 and 4
        // do not.
        EXPECT_LE(offset.manhattanLength(), 8) << "the frame may add a few pixels";
        window->hide();
    }
}

// The tip's text controls each get the room their text needs at the window's width, so
// every line shows, wrapped, with no scroll bar, in whatever fonts the machine has.
TEST_F(GuiTest, SelectionTipShowsAllItsTextWrappedWithoutScrollBars) {
    start(false);
    TForm4* tip = m_windows->Form4.get();
    // Children of a hidden window are never visible, so without this the scroll bar check below
    // would pass whatever the layout.
    tip->show();
    QApplication::processEvents();
    // Lower bounds, since larger fonts may need a larger window.
    EXPECT_GE(tip->width(), 415);
    EXPECT_GE(tip->height(), 458);
    for (const QScrollBar* bar : tip->findChildren<QScrollBar*>()) EXPECT_FALSE(bar->isVisible());
    const auto* memo = tip->findChild<QLabel*>("Memo1");
    ASSERT_NE(memo, nullptr);
    const QString text = memo->text();
    for (const char* words : {"The selection tool greatly increases accuracy when OCR'ing documents",
                              "draw a box on the document (as shown below) and OCR columns one at a time.",
                              "which could result in poor output"})
        EXPECT_TRUE(text.contains(words)) << words;
    for (const char* name : {"Label1", "Memo1", "Label2", "CheckBox1", "Button1"}) {
        SCOPED_TRACE(name);
        const auto* control = tip->findChild<QWidget*>(name);
        ASSERT_NE(control, nullptr);
        // geometry() is in the parent's coordinates, so the comparison with the tip's rect suits
        // direct children of the tip.
        EXPECT_TRUE(tip->rect().contains(control->geometry())) << "inside the window";
        const QSize needed = control->sizeHint();
        // A wrapping control needs more height the narrower it is, so it is measured at its actual
        // width; for the others the size hint is enough.
        if (control->hasHeightForWidth()) {
            EXPECT_GE(control->height(), control->heightForWidth(control->width()));
        } else {
            EXPECT_GE(control->width(), needed.width());
            EXPECT_GE(control->height(), needed.height());
        }
    }
    tip->hide();
}

// A window counting its paints, to see whether one happened.
class PaintCounter : public QWidget {
public:
    // Counts from construction and is never reset, so a later paint is seen by comparing with an
    // earlier value.
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override { ++paints; }
};

// The splash and the progress window are painted before their callers block: showPainted
// returns with the window exposed and painted, with no further event handling needed.
TEST(ShowPainted, ReturnsWithTheWindowExposedAndPainted) {
    PaintCounter window;
    window.resize(200, 100);
    showPainted(window);
    ASSERT_NE(window.windowHandle(), nullptr);
    EXPECT_TRUE(window.windowHandle()->isExposed());
    EXPECT_GE(window.paints, 1);
    const int before = window.paints;
    // Hiding first makes the second call a new showing, which must paint again and not rely on the
    // first paint.
    window.hide();
    showPainted(window);
    EXPECT_GT(window.paints, before) << "painted again when shown again";
}

// The About window keeps its text and places, and below them names the licence and the
// licences of what the programs use, whole, in whatever fonts the machine has: each text
// fits its label, the labels do not overlap, and all lie inside the white card.
TEST_F(GuiTest, AboutWindowNamesTheLicencesBelowItsTextWithNothingClipped) {
    start(false);
    TForm2* about = m_windows->Form2.get();
    about->show();
    QApplication::processEvents();
    const auto text = [about](const char* name) { return about->findChild<QLabel*>(name)->text(); };
    EXPECT_EQ(text("Label2"), "Program Version 1.4.3  May 2008");
    EXPECT_EQ(text("Label1"), "Tarnvik Software");
    const QString licence = text("Label4");
    for (const char* words : {"GNU General Public License, version 3 or (at your option) any later version",
                              "no warranty", "Qt (LGPL-3.0)", "SANE (GPL-2.0 or later with the SANE exception)",
                              "Tesseract (Apache-2.0)", "libjpeg-turbo", "libpng", "zlib",
                              "OpenJPEG (BSD-2-Clause)", "qpdf (Apache-2.0)", "poppler (GPL-2.0 or GPL-3.0)"})
        EXPECT_TRUE(licence.contains(words)) << words;
    const QWidget* card = about->findChild<QLabel*>("Label1")->parentWidget();
    EXPECT_TRUE(about->rect().contains(card->geometry()));
    const std::pair<const char*, QRect> places[] = {{"Image1", {18, 8, 300, 53}},
                                                    {"Label2", {18, 70, 300, 18}},
                                                    {"Label1", {18, 92, 300, 26}},
                                                    {"Label3", {18, 124, 300, 18}}};
    for (const auto& [name, place] : places)
        EXPECT_EQ(about->findChild<QWidget*>(name)->geometry(), place) << name;
    QRect above;
    for (const char* name : {"Label2", "Label1", "Label3", "Label4", "Button1"}) {
        SCOPED_TRACE(name);
        const QWidget* control = about->findChild<QWidget*>(name);
        EXPECT_TRUE(card->rect().contains(control->geometry())) << "inside the card";
        EXPECT_GE(control->geometry().top(), above.bottom()) << "below the one before";
        const auto* label = qobject_cast<const QLabel*>(control);
        if (label != nullptr && label->wordWrap()) {
            EXPECT_GE(control->height(), control->heightForWidth(control->width()));
        } else if (label != nullptr) {
            // The designed labels keep their sizes: the letters of their text fit them.
            const QString shown = Qt::mightBeRichText(label->text())
                                      ? QTextDocumentFragment::fromHtml(label->text()).toPlainText()
                                      : label->text();
            const QRect ink = label->fontMetrics().tightBoundingRect(shown);
            EXPECT_LE(ink.width(), label->width());
            EXPECT_LE(ink.height(), label->height());
        } else {
            const auto* button = qobject_cast<const QPushButton*>(control);
            EXPECT_LE(button->fontMetrics().horizontalAdvance(button->text()) + 16, button->width());
            EXPECT_LE(button->fontMetrics().height() + 4, button->height());
        }
        above = control->geometry();
    }
    EXPECT_GE(card->height() - above.bottom(), 8) << "room below the Ok button";
    about->hide();
}

TEST_F(GuiTest, AboutLinkOpensTheFullAddress) {
    start(false);
    auto* link = m_windows->Form2->findChild<QLabel*>("Label3");
    ASSERT_NE(link, nullptr);
    EXPECT_TRUE(link->text().contains(">www.tarnvik.example<"));
    // The handler is called directly, without a mouse click. The label shows a short form, while
    // the address opened must equal the one in its tool tip.
    m_windows->Form2->Label3Click();
    ASSERT_EQ(m_urlsOpened.size(), 1u);
    EXPECT_EQ(m_urlsOpened[0].toString(), link->toolTip());
    EXPECT_EQ(m_urlsOpened[0].scheme(), "https");
}

}  // namespace
}  // namespace pagimo::app::testing
