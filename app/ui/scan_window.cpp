#include "app/ui/scan_window.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QCheckBox>
#include <QCloseEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QThread>
#include <QToolButton>
#include <dlfcn.h>
#include <unistd.h>

#include "app/ui/aux_windows.h"
#include "app/ui/icons.h"
#include "app/ui/image_mview.h"
#include "app/ui/image_view.h"
#include "app/ui/main_window.h"
#include "app/ui/shell.h"
#include "app/ui/ui_helpers.h"
#include "scan/page_checks.h"

namespace pagimo::app {
namespace {

// The manager's optional status report ("Searching for scanners..." while it lists the
// devices, an empty text when done), called inside DSM_Entry on this thread.
using StatusCallback = void (*)(const char* text, void* context);
using SetStatusCallback = void (*)(StatusCallback callback, void* context);
constexpr const char* kStatusEntry = "PagimoDsmSetStatusCallback";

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
    setWindowTitle("Twain Scanning");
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
    // callback must not reach this window after it is gone.
    void* library = m_io1->TWainParams().DsmCache.library;
    if (!m_listening || library == nullptr) return;
    if (const auto set = reinterpret_cast<SetStatusCallback>(::dlsym(library, kStatusEntry))) set(nullptr, nullptr);
}

void TFormScan::buildControls() {
    label(this, "Label1", "Selected Scanner:", QRect(10, 12, 125, 18), true);
    m_label2 = named(new SourceNameLabel("None", this), "Label2");
    m_label2->setGeometry(QRect(136, 12, 176, 18));
    auto* select = button<QPushButton>(this, "Button1", "Select Scanner >>", QRect(316, 8, 119, 26));
    connect(select, &QPushButton::clicked, this, &TFormScan::Button1Click);

    auto* scan = named(new QToolButton(this), "SpeedButton1");
    scan->setText("Scan");
    scan->setIcon(themedIcon("scanner"));
    scan->setIconSize(QSize(32, 32));
    scan->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    scan->setGeometry(10, 42, 72, 60);
    connect(scan, &QToolButton::clicked, this, &TFormScan::SpeedButton1Click);
    m_rad1 = button<QRadioButton>(this, "rad1", "200 DPI", QRect(96, 48, 90, 22));
    m_rad1->setChecked(true);
    button<QRadioButton>(this, "RadioButton2", "300 DPI", QRect(96, 76, 90, 22));
    m_checkBox3 = button<QCheckBox>(this, "CheckBox3", "B+W high compression", QRect(196, 48, 239, 22));
    m_checkBox3->setChecked(true);
    m_checkBox2 = button<QCheckBox>(this, "CheckBox2", "Show Scanner Dialog", QRect(196, 76, 239, 22));
    m_checkBox2->setChecked(true);

    m_label3 = label(this, "Label3", "0 Page Document", QRect(10, 114, 200, 18), true);
    // Which page is arriving while a scan runs.
    m_label4 = label(this, "Label4", QString(), QRect(210, 114, 225, 18));
    m_label4->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_en1 = named(new TImageEnMView(this), "EN1");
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

    auto* clear = button<QPushButton>(this, "Button3", "Clear Document", QRect(10, 316, 120, 28));
    connect(clear, &QPushButton::clicked, this, &TFormScan::Button3Click);
    auto* save = button<QPushButton>(this, "Button4", "Save", QRect(235, 316, 95, 28));
    connect(save, &QPushButton::clicked, this, &TFormScan::Button4Click);
    auto* cancel = button<QPushButton>(this, "Button5", "Cancel", QRect(340, 316, 95, 28));
    connect(cancel, &QPushButton::clicked, this, &TFormScan::Button5Click);

    // Carriers of the scan action and of the three stored options, never shown.
    m_button2 = button<QPushButton>(this, "Button2", "imageen Scan", QRect(0, 0, 0, 0));
    connect(m_button2, &QPushButton::clicked, this, &TFormScan::Button2Click);
    m_checkBox5 = button<QCheckBox>(this, "CheckBox5", "Inverse", QRect(0, 0, 0, 0));
    m_checkBox4 = button<QCheckBox>(this, "CheckBox4", "Use Buffer", QRect(0, 0, 0, 0));
    m_checkBox1 = button<QCheckBox>(this, "CheckBox1", "File Transfer", QRect(0, 0, 0, 0));
    for (QWidget* hidden : std::initializer_list<QWidget*>{m_button2, m_checkBox5, m_checkBox4, m_checkBox1})
        hidden->hide();
}

void TFormScan::FormCreate() {
    m_sink = std::make_unique<PageListSink>(m_en1->Pages());
    m_io1 = std::make_unique<scan::TwainPageIO>(m_sink.get());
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
    m_io1->OnAcquireBitmap = [this](formats::TIEBitmap& bitmap, bool& handled) { IO1AcquireBitmap(bitmap, handled); };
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
            case QEvent::MouseButtonDblClick:
                return true;
            default:
                break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TFormScan::closeEvent(QCloseEvent* event) {
    if (m_scanning || m_saving) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

void TFormScan::FormActivate() {
    if (m_activating) return;
    m_activating = true;
    if (!m_io1->TWainParams().SourceNamesRead) {
        // Listing asks every scanner family once; some take seconds.
        m_label2->setText("Searching for scanners...");
        m_label2->repaint();
    }
    showSourceName();
    listenToManager();
    showPageCount();
    // One text for the three reads: a read that fails leaves the previous key's text.
    std::string text;
    const std::pair<const char*, QCheckBox*> options[] = {
        {"bw", m_checkBox5}, {"2", m_checkBox4}, {"3", m_checkBox1}};
    for (const auto& [key, box] : options) {
        box->setChecked(false);
        m_form1.ReadReg(key, text);
        if (text == "true") box->setChecked(true);
    }
    m_activating = false;
}

// Once the manager is loaded, what it reports while it makes the user wait shows in the
// status line, in place of the arriving page, until it reports that it is done.
void TFormScan::listenToManager() {
    void* library = m_io1->TWainParams().DsmCache.library;
    if (m_listening || library == nullptr) return;
    m_listening = true;
    const auto set = reinterpret_cast<SetStatusCallback>(::dlsym(library, kStatusEntry));
    if (set == nullptr) return;
    set(
        [](const char* text, void* context) {
            auto* window = static_cast<TFormScan*>(context);
            const QString status = QString::fromUtf8(text);
            window->m_label4->setText(status.isEmpty() ? window->m_scanStatus : status);
            window->m_label4->repaint();
        },
        this);
}

void TFormScan::showPageCount() {
    m_label3->setText(QString::number(m_en1->ImageCount()) + " Page Document");
}

void TFormScan::showScanning(int page) {
    m_scanStatus = page > 0 ? "Scanning page " + QString::number(page) + "..." : QString();
    m_label4->setText(m_scanStatus);
}

void TFormScan::Button1Click() {
    m_io1->ChooseSource();
    showSourceName();
}

void TFormScan::showSourceName() {
    const QString name = QString::fromStdString(m_io1->SourceNames(m_io1->TWainParams().CurrentSourceIndex));
    m_label2->setText(name);
    m_label2->setToolTip(name);
}

void TFormScan::SpeedButton1Click() { m_button2->click(); }

void TFormScan::Button2Click() {
    if (m_scanning || m_saving) return;
    scan::TIETWainParams& params = m_io1->Capabilities();
    params.PixelType.SetCurrent(m_checkBox3->isChecked() ? 0 : 2);
    const double resolution = m_rad1->isChecked() ? 200 : 300;
    params.XResolution.SetCurrent(resolution);
    params.YResolution.SetCurrent(resolution);
    params.UseMemoryXfer = m_checkBox4->isChecked();
    params.UseFileXfer = m_checkBox1->isChecked();
    params.ShowSourceUI = m_checkBox2->isChecked();
    // Arriving pages go after the last page.
    m_en1->Deselect();
    m_scanning = true;
    showScanning(m_en1->ImageCount() + 1);
    m_io1->AcquirePages();
    m_scanning = false;
    showScanning(0);
    showPageCount();
}

void TFormScan::enableWindows(bool enable) {
    if (!enable) {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window == m_proxy.get() || !window->isVisible() || !window->isEnabled()) continue;
            window->setEnabled(false);
            m_disabled.emplace_back(window);
        }
        return;
    }
    for (const QPointer<QWidget>& window : m_disabled)
        if (window) window->setEnabled(true);
    m_disabled.clear();
}

void TFormScan::IO1AcquireBitmap(formats::TIEBitmap& bitmap, bool& handled) {
    if (scan::IsWiaSourceName(m_label2->text().toStdString())) handled = scan::IsBlackPage(bitmap);
}

void TFormScan::IO1AfterAcquireBitmap(int) {
    showPageCount();
    const int last = m_en1->ImageCount() - 1;
    if (m_checkBox5->isChecked()) {
        m_en1->SelectImage(last);
        if (scan::InvertBilevelPage(m_en1->SelectedBitmap())) m_en1->UpdateImage(last);
        // The next page still goes after this one.
        m_en1->Deselect();
    }
    show();
    showScanning(last + 2);
    // The strip shows the new page before the next transfer starts.
    QCoreApplication::processEvents();
}

void TFormScan::Button3Click() {
    if (!m_shell.askOkCancel(this, "Confirm", "Clear this document, are you sure")) return;
    m_en1->ClearImages();
    showPageCount();
}

void TFormScan::Button5Click() {
    if (m_en1->ImageCount() > 0 &&
        m_shell.askOkCancel(this, "Confirm", "Do you want to save this document before quiting") && !save())
        return;  // the pages stay for another try
    m_en1->ClearImages();
    hide();
}

void TFormScan::Button4Click() { save(); }

bool TFormScan::save() {
    if (m_en1->ImageCount() == 0 || m_saving || m_scanning || m_form5 == nullptr) return false;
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
        m_form5->Label1()->setText("Processing Page 1");
        showPainted(*m_form5);
        SaveScannedPages(
            m_en1->Pages(), path, [&](int i) { step("Processing Page " + QString::number(i + 1), i == 0); },
            [&] { step("Saving...", true); });
        handOver(path);
        saved = true;
    } catch (const std::exception& failure) {
        // The strip keeps every page; the user may free space or fix the folder and save again.
        m_form5->hide();
        m_shell.showError(this, QString::fromUtf8(failure.what()));
    }
    m_saving = false;
    if (!saved) return false;
    m_label3->setText("Document Saved");
    m_en1->ClearImages();
    m_form5->hide();
    hide();
    QCoreApplication::processEvents();
    return true;
}

void TFormScan::handOver(const std::string& path) {
    ProgramState& state = m_form1.State();
    state.CurrentDocumentPath = path;
    m_form1.setStatusText("Scanned Document");
    state.CurrentPage = 1;
    m_form1.IO1().Params().ImageIndex = state.CurrentPage - 1;
    state.PageCount = openedPageCount(m_form1.IO1().LoadTiffPage(path));
    m_form1.EnView1()->Deselect();
    m_form1.writePageLabel();
}

}  // namespace pagimo::app
