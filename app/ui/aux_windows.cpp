/*
 * Builds the program's small secondary windows in code: About, splash, selection tip and save
 * progress. Child widgets get object names through shared helpers, and some handlers find or
 * recognise a widget by that name, so the names are part of the logic. Actions that reach beyond a
 * window leave through what its creator supplied: the shell for links, a callback for saving a
 * setting, another for cancelling. The helper showPainted serves callers that need a window drawn
 * before they go on.
 */
#include "app/ui/aux_windows.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>

#include "app/ui/icons.h"
#include "app/ui/shell.h"
#include "app/widgets/ui_helpers.h"

namespace pagimo::app {
namespace {

// QT_TRANSLATE_NOOP only marks the text for translation under the context TForm2; the lookup
// happens where tr is called, so both must name the same context.
constexpr const char* kVersionText = QT_TRANSLATE_NOOP("pagimo::app::TForm2",
                                                       "Program Version 1.4.3  May 2008");

// The licence, and those of what the programs use, below the About window's text.
constexpr const char* kLicenceText = QT_TRANSLATE_NOOP(
    "pagimo::app::TForm2",
    "Pagimo is free software: you may share and change it under the GNU General Public "
    "License, version 3 or (at your option) any later version. It comes with no warranty.\n"
    "It uses Qt (LGPL-3.0), SANE (GPL-2.0 or later with the SANE exception), Tesseract "
    "(Apache-2.0), libjpeg-turbo (IJG and BSD-3-Clause), libpng (libpng licence), zlib "
    "(zlib licence), OpenJPEG (BSD-2-Clause), and for PDF files qpdf (Apache-2.0) and "
    "poppler (GPL-2.0 or GPL-3.0).");

// The selection tip's text; the label wraps it to the window's width.
constexpr const char* kSelectionTipText = QT_TRANSLATE_NOOP(
    "pagimo::app::TForm4",
    "The selection tool greatly increases accuracy when OCR'ing documents that contain "
    "images or columns\n"
    "\n"
    "To make a selection just draw a box on the document (as shown below) and OCR columns "
    "one at a time.\n"
    "\n"
    "Also if your document contains images then the OCR engine will attempt to read "
    "characters from them which could result in poor output");

// The picture is stretched to the label, so place decides its shown size. The parent owns the
// label.
QLabel* pictureLabel(QWidget* parent, const char* name, const QString& resource, QRect place) {
    auto* label = named(new QLabel(parent), name);
    label->setPixmap(bundledPicture(resource, place.size()));
    label->setScaledContents(true);
    label->setGeometry(place);
    return label;
}

QLabel* textLabel(QWidget* parent, const char* name, const QString& text, QRect place) {
    auto* label = named(new QLabel(text, parent), name);
    label->setGeometry(place);
    return label;
}

// A size in pixels keeps the text in proportion to labels that are placed by pixel coordinates.
QFont arial(int pixels, bool bold = false) {
    QFont font("Arial");
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

// A white card on the black window, as the About and splash windows show.
QWidget* whiteCard(QWidget* window, QRect place) {
    window->setAutoFillBackground(true);
    setBackground(window, Qt::black);
    auto* card = new QWidget(window);
    card->setGeometry(place);
    card->setAutoFillBackground(true);
    setBackground(card, Qt::white);
    return card;
}

// Exposed, and the widget has seen it: a window shown again may report its old state
// before the window system's answer to the new show() has been handled.
bool isExposed(const QWidget& window) {
    // The native handle is null until the window has first been created, so a window never shown
    // counts as not exposed.
    const QWindow* handle = window.windowHandle();
    return handle != nullptr && handle->isExposed() && window.testAttribute(Qt::WA_Mapped);
}

}  // namespace

// Shows the window and handles events until it is really on screen, then paints it at once, so it
// has its content even if the caller goes on to block the event loop. The wait is bounded by
// kExposeWait; after that the function carries on with a window that may still be unexposed.
void showPainted(QWidget& window) {
    window.show();
    // The timer wakes the wait below when no window system event comes in time.
    QTimer wake;
    wake.setSingleShot(true);
    wake.start(kExposeWait);
    const QDeadlineTimer deadline(kExposeWait);
    // WaitForMoreEvents sleeps until something arrives, which is why the deadline alone would not
    // end the loop. User input is held back, so no click or key can start another command from
    // inside this wait.
    while (!isExposed(window) && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents);
    // repaint draws immediately, where update would only queue a paint event for a later pass of
    // the event loop.
    window.repaint();
}

TForm2::TForm2(Shell& shell, QWidget* parent) : QDialog(parent), m_shell(shell) {
    setObjectName("Form2");
    setWindowTitle(tr(" About Pagimo"));
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    QWidget* card = whiteCard(this, QRect(12, 12, 337, 193));
    pictureLabel(card, "Image1", ":/icons/banner.png", QRect(18, 8, 300, 53));
    textLabel(card, "Label2", tr(kVersionText), QRect(18, 70, 300, 18));
    textLabel(card, "Label1", "Tarnvik Software", QRect(18, 92, 300, 26))->setFont(arial(21));
    const QString address = kMakerAddress;
    auto* link = textLabel(card, "Label3",
                           "<a href=\"" + address + "\" style=\"color:blue\">" + QUrl(address).host() + "</a>",
                           QRect(18, 124, 300, 18));
    // The tooltip also serves as storage: Label3Click opens the address it finds here, while the
    // visible text shows just the host.
    link->setToolTip(address);
    link->setCursor(Qt::PointingHandCursor);
    connect(link, &QLabel::linkActivated, this, &TForm2::Label3Click);
    // Wrapped at the text's width; the card and the window grow by the lines it needs.
    auto* licence = textLabel(card, "Label4", tr(kLicenceText), QRect(18, 148, 300, 0));
    licence->setWordWrap(true);
    // The height is measured for the same 300 pixels the label gets, and only after word wrap is
    // on, since the wrapped lines decide it.
    const int licenceHeight = licence->heightForWidth(300);
    licence->resize(300, licenceHeight);
    // Everything under the licence moves down by its height plus a gap of 6. A height of 100 gives
    // 106: the button sits at y 260, the card is 299 high and the window 325, still 26 more than
    // the card.
    const int below = licenceHeight + 6;
    auto* ok = named(new QPushButton(tr("Ok"), card), "Button1");
    ok->setGeometry(131, 154 + below, 75, 25);
    connect(ok, &QPushButton::clicked, this, &TForm2::Button1Click);
    card->resize(337, 193 + below);
    setFixedSize(363, 219 + below);
}

void TForm2::Label3Click() {
    const auto* link = findChild<QLabel*>("Label3");
    m_shell.openUrl(QUrl(link->toolTip()));
}

void TForm2::Button1Click() { close(); }

TForm3::TForm3(QWidget* parent) : QWidget(parent) {
    setObjectName("Form3");
    setWindowTitle(" Tarnvik Software");
    setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint);
    setFixedSize(342, 153);
    QWidget* card = whiteCard(this, QRect(8, 8, 325, 137));
    pictureLabel(card, "Image1", ":/icons/banner.png", QRect(12, 6, 300, 53));
    // Translated through TForm2 because the text is registered in that context; the splash's own
    // tr would look under TForm3 and miss it.
    textLabel(card, "Label2", TForm2::tr(kVersionText), QRect(12, 64, 260, 18));
    textLabel(card, "Label1", "Tarnvik Software", QRect(12, 84, 260, 26))->setFont(arial(21));
    textLabel(card, "Label3", tr("Loading..."), QRect(12, 112, 200, 18));
    QLabel* small = pictureLabel(card, "Image2", ":/icons/splash_small.png", QRect(280, 92, 37, 37));
    // A QLabel has no clicked signal, so the splash watches the label's events itself. The filter
    // recognises the label by its object name Image2.
    small->installEventFilter(this);
}

bool TForm3::eventFilter(QObject* watched, QEvent* event) {
    // Releasing any mouse button over the small picture closes the splash, and returning true
    // keeps the event from the label. Other events take the normal route.
    if (event->type() == QEvent::MouseButtonRelease && watched->objectName() == "Image2") {
        Image2Click();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TForm3::Image2Click() { close(); }

TForm4::TForm4(SaveSetting saveReg, QWidget* parent) : QDialog(parent), m_saveReg(std::move(saveReg)) {
    setObjectName("Form4");
    setWindowTitle(tr("You Have not Selected an Area"));
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // Laid out rather than placed, so every line shows whatever the fonts' widths.
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 10, 12, 12);
    column->setSpacing(6);
    auto* title = named(new QLabel(tr("About the Selection Tool"), this), "Label1");
    title->setFont(arial(19));
    column->addWidget(title);
    auto* memo = named(new QLabel(tr(kSelectionTipText), this), "Memo1");
    memo->setWordWrap(true);
    column->addWidget(memo);
    QLabel* picture = pictureLabel(this, "Image1", ":/icons/selection_tip.png", QRect(0, 0, 205, 172));
    // The layout would override the geometry set by pictureLabel, so the size is fixed at 205 by
    // 172 to keep the picture from being stretched.
    picture->setFixedSize(picture->size());
    column->addWidget(picture, 0, Qt::AlignHCenter);
    auto* hint = named(new QLabel(tr("For best results just select the text area in your document."), this),
                       "Label2");
    hint->setFont(arial(13, true));
    hint->setWordWrap(true);
    column->addWidget(hint);
    // Takes up the spare height, which keeps the check box row at the bottom edge when the window
    // grows.
    column->addStretch(1);
    auto* row = new QHBoxLayout;
    m_checkBox = named(new QCheckBox(tr("Dont show me this message again"), this), "CheckBox1");
    row->addWidget(m_checkBox, 1);
    auto* ok = named(new QPushButton(tr("Ok"), this), "Button1");
    ok->setMinimumSize(75, 25);
    connect(ok, &QPushButton::clicked, this, &TForm4::Button1Click);
    row->addWidget(ok);
    column->addLayout(row);
    resize(415, 458);
}

void TForm4::Button1Click() {
    // The choice is stored only on Ok. Closing the tip in another way saves nothing, even with the
    // box ticked.
    if (m_checkBox->isChecked()) m_saveReg("disableSel", "yes");
    accept();
}

TForm5::TForm5(QWidget* parent) : QWidget(parent) {
    setObjectName("Form5");
    setWindowTitle(tr(" Progress"));
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(355, 61);
    textLabel(this, "Label2", tr("Please Wait"), QRect(8, 6, 339, 18));
    m_label1 = textLabel(this, "Label1", tr("Please Wait ..."), QRect(8, 30, 339, 18));
    m_label1->setFont(arial(13, true));
    // The bar lies below the client area: commands set it, nobody sees it.
    m_progBar1 = named(new QProgressBar(this), "ProgBar1");
    m_progBar1->setAccessibleName(tr(" Progress").trimmed());
    m_progBar1->setGeometry(3, 66, 349, 16);
    m_cancel = named(new QPushButton(tr("Cancel"), this), "Cancel1");
    m_cancel->setGeometry(140, 90, 75, 25);
    m_cancel->hide();
    // The callback is looked up at the moment of the click, so offerCancel can replace or remove
    // it without connecting the button again.
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        if (m_onCancel) m_onCancel();
    });
    centreOnScreen(*this);
}

// Switches the window between two forms. A callback shows the button and makes the window 122
// high, enough for the button's y range of 90 to 115; an empty one hides the button, returns to 61
// and turns Escape back into an ordinary key.
void TForm5::offerCancel(std::function<void()> onCancel) {
    m_onCancel = std::move(onCancel);
    m_cancel->setVisible(static_cast<bool>(m_onCancel));
    setFixedSize(355, m_onCancel ? 122 : 61);
}

// Escape does the same as the Cancel button while a callback is set. The window itself stays open
// here; whether it closes is up to the callback's owner.
void TForm5::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && m_onCancel) {
        m_onCancel();
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace pagimo::app
