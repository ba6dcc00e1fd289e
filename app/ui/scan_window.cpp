#include "app/ui/scan_window.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QCheckBox>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QProgressBar>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QThread>
#include <QToolButton>
#include <algorithm>
#include <string_view>
#include <unistd.h>

#include "app/core/scan_outcome.h"
#include "app/core/scanner_settings.h"
#include "app/ui/aux_windows.h"
#include "app/ui/icons.h"
#include "app/ui/main_window.h"
#include "app/ui/shell.h"
#include "app/widgets/core_texts.h"
#include "app/widgets/image_mview.h"
#include "app/widgets/file_names.h"
#include "app/widgets/image_view.h"
#include "app/widgets/ui_helpers.h"

namespace pagimo::app {
namespace {

// The selected scanner's name, shortened in the middle when it does not fit, so that the
// end that tells two alike scanners apart ("(test:0)", "(test:1)") stays in view; its
// text stays whole, and a tooltip shows it.
class SourceNameLabel : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.drawText(contentsRect(), static_cast<int>(alignment()),
                         fontMetrics().elidedText(text(), Qt::ElideMiddle, contentsRect().width()));
    }
};

// The status line: a sentence too long for it is painted in a font up to a quarter
// smaller, then shortened in the middle; its text stays whole.
class StatusLabel : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        QFont fitted = font();
        const int room = contentsRect().width();
        const int needed = fontMetrics().horizontalAdvance(text());
        if (needed > room && fitted.pointSizeF() > 0)
            fitted.setPointSizeF(std::max(fitted.pointSizeF() * room / needed, fitted.pointSizeF() * 0.75));
        painter.setFont(fitted);
        painter.drawText(contentsRect(), static_cast<int>(alignment()),
                         QFontMetrics(fitted).elidedText(text(), Qt::ElideMiddle, room));
    }
};

// The core's sentence when no scanner is found, marked here for the translators.
constexpr const char* kNoScannerSource = QT_TRANSLATE_NOOP(
    "pagimo::app::TFormScan", "No scanner was found. Connect one and press Select Scanner.");
static_assert(std::string_view(kNoScannerSource) == kNoScannerText);

constexpr int kThumbHeight = 120;
// An A4 or letter page 120 pixels high is 85 to 93 wide.
constexpr int kThumbWidth = 96;
// Milliseconds between two repaints of the windows while Save writes the pages.
constexpr qint64 kRepaintInterval = 40;

QLabel* label(QWidget* parent, const char* name, const QString& text, const QRect& place, bool bold = false) {
    auto* made = named(new QLabel(text, parent), name);
    made->setGeometry(place);
    if (bold) {
        QFont font = made->font();
        font.setBold(true);
        made->setFont(font);
    }
    return made;
}

template <typename Button>
Button* button(QWidget* parent, const char* name, const QString& caption, const QRect& place) {
    auto* made = named(new Button(caption, parent), name);
    made->setGeometry(place);
    return made;
}

}  // namespace

TFormScan::TFormScan(TForm1& form1, Shell& shell, QWidget* parent)
    : QWidget(parent), m_form1(form1), m_shell(shell), m_proxy(std::make_unique<QWidget>()) {
    setObjectName("FormScan");
    setWindowTitle(tr("Twain Scanning"));
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(445, 353);
    m_proxy->setObjectName("AcquireProxy");
    m_proxy->setWindowTitle("Acquire Proxy");
    buildControls();
    centreOnScreen(*this);
    FormCreate();
}

TFormScan::~TFormScan() {
    // The manager library stays loaded until the scanner parameters go: its status
    // reports must not reach this window after it is gone.
    m_io1->TWainParams().Host.Status = [](const std::string&) {};
}

void TFormScan::buildControls() {
    label(this, "Label1", tr("Selected Scanner:"), QRect(10, 12, 125, 18), true);
    m_label2 = named(new SourceNameLabel(tr("None"), this), "Label2");
    m_label2->setGeometry(QRect(136, 12, 176, 18));
    auto* select = button<QPushButton>(this, "Button1", tr("Select Scanner >>"), QRect(316, 8, 119, 26));
    connect(select, &QPushButton::clicked, this, &TFormScan::Button1Click);

    auto* scan = named(new QToolButton(this), "SpeedButton1");
    scan->setText(tr("Scan"));
    scan->setIcon(themedIcon("scanner"));
    scan->setIconSize(QSize(32, 32));
    scan->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    scan->setGeometry(10, 42, 72, 60);
    connect(scan, &QToolButton::clicked, this, &TFormScan::SpeedButton1Click);
    m_rad1 = button<QRadioButton>(this, "rad1", "200 DPI", QRect(96, 48, 90, 22));
    m_rad1->setChecked(true);
    button<QRadioButton>(this, "RadioButton2", "300 DPI", QRect(96, 76, 90, 22));
    m_checkBox3 = button<QCheckBox>(this, "CheckBox3", tr("B+W high compression"), QRect(196, 48, 239, 22));
    m_checkBox3->setChecked(true);
    m_checkBox2 = button<QCheckBox>(this, "CheckBox2", tr("Show Scanner Dialog"), QRect(196, 76, 239, 22));
    m_checkBox2->setChecked(true);

    m_label3 = label(this, "Label3", tr("0 Page Document"), QRect(10, 114, 200, 18), true);
    // Busy while a batch runs; the rows of the page arriving when the source tells them.
    m_busy = named(new QProgressBar(this), "ProgressBar1");
    m_busy->setAccessibleName(tr("Scan progress"));
    m_busy->setGeometry(QRect(235, 116, 200, 14));
    m_busy->setTextVisible(false);
    m_busy->hide();
    m_en1 = named(new TImageEnMView(this), "EN1");
    m_en1->setAccessibleName(tr("Scanned pages"));
    m_en1->setGeometry(10, 136, 425, 152);
    m_en1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_en1->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_en1->SetThumbHeight(kThumbHeight);
    m_en1->SetThumbWidth(kThumbWidth);
    m_en1->SetSelectionWidth(0);
    m_en1->SetSelectionColor(Qt::gray);
    m_en1->SetThumbnailsBorderColor(Qt::black);
    // The strip only shows the pages: no selecting, moving or deleting by mouse or keys.
    m_en1->setFocusPolicy(Qt::NoFocus);
    m_en1->viewport()->installEventFilter(this);

    // The page arriving while a scan runs, and how the last batch ended.
    m_label4 = named(new StatusLabel(this), "Label4");
    m_label4->setGeometry(QRect(10, 292, 425, 20));
    auto* clear = button<QPushButton>(this, "Button3", tr("Clear Document"), QRect(10, 316, 120, 28));
    connect(clear, &QPushButton::clicked, this, &TFormScan::Button3Click);
    auto* save = button<QPushButton>(this, "Button4", tr("Save"), QRect(235, 316, 95, 28));
    connect(save, &QPushButton::clicked, this, &TFormScan::Button4Click);
    auto* cancel = button<QPushButton>(this, "Button5", tr("Cancel"), QRect(340, 316, 95, 28));
    connect(cancel, &QPushButton::clicked, this, &TFormScan::Button5Click);
    // Shown while a batch runs, when the other controls are disabled.
    m_stop = button<QPushButton>(this, "Button6", tr("Stop"), QRect(135, 316, 95, 28));
    connect(m_stop, &QPushButton::clicked, this, &TFormScan::StopClick);
    m_stop->hide();
    m_batchControls = {select, scan, m_rad1, findChild<QRadioButton*>("RadioButton2"), m_checkBox3, m_checkBox2,
                       clear,  save, cancel};

    // Carriers of the scan action and of the four stored options, never shown.
    m_button2 = button<QPushButton>(this, "Button2", "imageen Scan", QRect(0, 0, 0, 0));
    connect(m_button2, &QPushButton::clicked, this, &TFormScan::Button2Click);
    m_checkBox5 = button<QCheckBox>(this, "CheckBox5", "Inverse", QRect(0, 0, 0, 0));
    m_checkBox4 = button<QCheckBox>(this, "CheckBox4", "Use Buffer", QRect(0, 0, 0, 0));
    m_checkBox1 = button<QCheckBox>(this, "CheckBox1", "File Transfer", QRect(0, 0, 0, 0));
    m_checkBox6 = button<QCheckBox>(this, "CheckBox6", "Keep Grey", QRect(0, 0, 0, 0));
    for (QWidget* hidden :
         std::initializer_list<QWidget*>{m_button2, m_checkBox5, m_checkBox4, m_checkBox1, m_checkBox6})
        hidden->hide();
}

void TFormScan::FormCreate() {
    // A preview twice the thumbnail box keeps thumbnails sharp on any screen.
    m_strip = std::make_unique<ScanStrip>(m_en1->Pages(), 2 * kThumbWidth, 2 * kThumbHeight);
    m_io1 = std::make_unique<scan::TwainPageIO>(m_strip.get());
    scan::TwainHost& host = m_io1->TWainParams().Host;
    // The modal loop asks for one pass at a time; a short rest keeps it from spinning
    // while the user works in the scanner's dialog.
    host.ProcessEvents = [] {
        QCoreApplication::processEvents();
        QThread::msleep(1);
        return true;
    };
    host.EnableWindows = [this](bool enable) { enableWindows(enable); };
    host.RestoreActiveWindow = [this] {
        if (isVisible()) activateWindow();
    };
    host.ProxyWindow = m_proxy.get();
    // What the manager reports while the program waits on it ("Searching for
    // scanners...", "Receiving page N: R of H lines") shows in the status line.
    host.Status = [this](const std::string& text) { showManagerStatus(QString::fromStdString(text)); };
    m_io1->OnAcquireBitmap = [this](formats::TIEBitmap& bitmap, bool& handled) {
        IO1AcquireBitmap(bitmap, handled);
    };
    m_io1->OnAfterAcquireBitmap = [this](int index) { IO1AfterAcquireBitmap(index); };
    // A buffered transfer reports each strip: the windows repaint within a page too.
    m_io1->OnProgress = [](int) { QCoreApplication::processEvents(); };
}

bool TFormScan::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate) FormActivate();
    return QWidget::event(event);
}

bool TFormScan::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_en1->viewport()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick: return true;
        default: break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TFormScan::closeEvent(QCloseEvent* event) {
    if (m_scanning) stopBatch();
    if (m_scanning || m_saving) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

void TFormScan::keyPressEvent(QKeyEvent* event) {
    if (m_scanning && event->key() == Qt::Key_Escape) {
        stopBatch();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TFormScan::FormActivate() {
    if (m_activating) return;
    m_activating = true;
    if (!m_io1->TWainParams().SourceNamesRead) {
        // Listing asks every scanner family once; some take seconds.
        m_label2->setText(tr("Searching for scanners..."));
        m_label2->repaint();
    }
    showSourceName();
    selectRememberedSource();
    showPageCount();
    // One text for the reads: a read that fails leaves the previous key's text.
    std::string text;
    const std::pair<const char*, QCheckBox*> options[] = {
        {"bw", m_checkBox5}, {"2", m_checkBox4}, {"3", m_checkBox1}, {kKeepGreyKey, m_checkBox6}};
    for (const auto& [key, box] : options) {
        box->setChecked(false);
        m_form1.ReadReg(key, text);
        if (text == "true") box->setChecked(true);
    }
    m_activating = false;
}

void TFormScan::showPageCount() { m_label3->setText(tr("%1 Page Document").arg(m_strip->PageCount())); }

void TFormScan::Button1Click() {
    // A scanner plugged in since the list was read is offered too.
    rereadSources();
    if (m_io1->ChooseSource()) SaveSelectedScanner(m_io1->SourceNames(m_io1->TWainParams().CurrentSourceIndex));
    showSourceName();
}

void TFormScan::showSourceName() {
    const int count = m_io1->SourceCount();
    const QString name =
        count > 0 ? QString::fromStdString(m_io1->SourceNames(m_io1->TWainParams().CurrentSourceIndex))
                  : tr("None");
    m_label2->setText(name);
    m_label2->setToolTip(name);
    if (m_scanning) return;
    if (count == 0) {
        m_label4->setText(tr(kNoScannerText));
    } else if (m_label4->text() == tr(kNoScannerText)) {
        m_label4->clear();
    }
}

void TFormScan::rereadSources() {
    scan::TIETWainParams& params = m_io1->TWainParams();
    const std::string selected = m_io1->SourceNames(params.CurrentSourceIndex);
    params.SourceNamesRead = false;
    m_label2->setText(tr("Searching for scanners..."));
    m_label2->repaint();
    const int found = sourceIndexNamed(selected);
    if (found != params.CurrentSourceIndex) params.CapabilitiesRead = false;
    params.CurrentSourceIndex = std::max(found, 0);
}

int TFormScan::sourceIndexNamed(const std::string& name) {
    for (int i = 0, count = m_io1->SourceCount(); i < count; ++i)
        if (m_io1->SourceNames(i) == name) return i;
    return -1;
}

void TFormScan::selectRememberedSource() {
    if (m_rememberedSelected) return;
    m_rememberedSelected = true;
    const int remembered = sourceIndexNamed(ReadSelectedScanner());
    scan::TIETWainParams& params = m_io1->TWainParams();
    if (remembered < 0 || remembered == params.CurrentSourceIndex) return;
    params.CurrentSourceIndex = remembered;
    params.CapabilitiesRead = false;
    showSourceName();
}

void TFormScan::Button3Click() {
    if (!m_shell.askOkCancel(this, tr("Confirm"), tr("Clear this document, are you sure"))) return;
    discardPages();
}

void TFormScan::Button5Click() {
    if (m_strip->PageCount() > 0 &&
        m_shell.askOkCancel(this, tr("Confirm"), tr("Do you want to save this document before quiting")) &&
        !save())
        return;  // the pages stay for another try
    m_strip->Clear();
    hide();
}

void TFormScan::Button4Click() { save(); }

int TFormScan::unsavedPages() const { return m_strip->PageCount(); }

void TFormScan::discardPages() {
    m_strip->Clear();
    showPageCount();
}

bool TFormScan::save() {
    if (m_strip->PageCount() == 0 || m_saving || m_scanning || m_form5 == nullptr) return false;
    m_saving = true;
    // The progress text follows every page; the windows repaint at most every
    // kRepaintInterval (a bilevel page takes a few milliseconds, a colour page far more).
    QElapsedTimer sinceRepaint;
    const auto step = [&](const QString& text, bool always) {
        m_form5->Label1()->setText(text);
        if (!always && sinceRepaint.isValid() && sinceRepaint.elapsed() < kRepaintInterval) return;
        QCoreApplication::processEvents();
        sinceRepaint.start();
    };
    bool saved = false;
    try {
        ScanPlaces places;
        places.scanTempFolder = m_form1.State().ScanTempFolder;
        places.privateFolder = m_form1.workFolder().parentPath();
        places.firstInstance = m_form1.workFolder().holdsProgramLock();
        places.owner = ::geteuid();
        const std::string path = m_place.Path(places);
        m_form5->Label1()->setText(tr("Processing Page 1"));
        showPainted(*m_form5);
        // The pages are stored coded: the file is written from them without coding again.
        m_strip->SaveTiff(path, [&](int i) { step(tr("Processing Page %1").arg(i + 1), i == 0); });
        step(tr("Saving..."), true);
        handOver(path);
        saved = true;
    } catch (const std::exception& failure) {
        // The strip keeps every page; the user may free space or fix the folder and save again.
        m_form5->hide();
        m_shell.showError(this, translatedCoreText(QString::fromUtf8(failure.what())));
    }
    m_saving = false;
    if (!saved) return false;
    m_label3->setText(tr("Document Saved"));
    m_strip->Clear();
    m_form5->hide();
    hide();
    QCoreApplication::processEvents();
    return true;
}

// As an opened file: the saved document becomes current only once its first page shows.
// A page that cannot be read leaves the current document as it was, the status naming
// the failure, and the failure goes on to the save.
void TFormScan::handOver(const std::string& path) {
    TImageEnIO& io = m_form1.IO1();
    const int shownIndex = io.Params().ImageIndex;
    int count = 0;
    try {
        io.Params().ImageIndex = 0;
        count = openedPageCount(io.LoadTiffPage(path));
    } catch (const std::exception& failure) {
        io.Params().ImageIndex = shownIndex;
        m_form1.setStatusText(nameFromBytes(failure.what()));
        throw;
    }
    ProgramState& state = m_form1.State();
    state.CurrentDocumentPath = path;
    state.CurrentPage = 1;
    state.PageCount = count;
    m_form1.EnView1()->Deselect();
    m_form1.writePageLabel();
    m_form1.setStatusText(tr("Scanned Document"));
}

}  // namespace pagimo::app
