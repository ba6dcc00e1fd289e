#include "app/ui/main_window.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QResizeEvent>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <cstdlib>
#include <unistd.h>

#include "app/core/settings.h"
#include "app/ui/icons.h"
#include "app/widgets/image_view.h"
#include "app/widgets/ui_helpers.h"
#include "platform/work_folders.h"

namespace pagimo::app {
namespace {

const QColor kLabelColour(218, 218, 223);
const QColor kViewColour(183, 183, 255);
const QColor kTextColour(232, 232, 255);
// The levels' captions; each item carries its level as its data (the item's index).
const QStringList kLevelItems{"0 - None", "1 - Light", "2 - Medium", "3 - Heavy"};
// The image clean-up has one level more, for speckled copies.
const QString kSpeckledItem = "4 - Speckled";
constexpr int kSpeckledLevel = 4;

QFrame* separator(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Raised);
    return line;
}

QLabel* toolBarLabel(QWidget* parent, const char* name, const QString& text) {
    auto* label = named(new QLabel(text, parent), name);
    setBackground(label, kLabelColour);
    label->setContentsMargins(3, 0, 3, 0);
    return label;
}

QComboBox* levelBox(QWidget* parent, const char* name, const QString& hint) {
    auto* box = named(new QComboBox(parent), name);
    for (int level = 0; level < kLevelItems.size(); ++level) box->addItem(kLevelItems[level], level);
    box->setCurrentIndex(1);
    box->setEditable(false);
    box->setToolTip(hint);
    return box;
}

}  // namespace

TForm1::TForm1(ProgramState& state, Shell& shell, QWidget* parent)
    : QMainWindow(parent), m_state(state), m_shell(shell), m_view(new TImageEnView), m_io1(*m_view),
      m_proc1(&m_view->Bitmap()) {
    setObjectName("Form1");
    setWindowTitle("Tarnvik Pagimo");
    useIconTheme();
    m_od1.save = false;
    m_od1.filter = "Supported Files|*.tif;*.tiff;*.fax;*.g3n;*.g3f;*.pdf;*.jpg;*.jpeg;*.jpe;*.pcx;*.bmp;"
                   "*.dib;*.rle;*.ico;*.cur;*.png;*.wmf;*.emf;*.tga;*.targa;*.vda;*.icb;*.vst;"
                   "*.pix;*.pxm;*.ppm;*.pgm;*.pbm;*.wbmp;*.j2k;*.jpc;*.j2c";
    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildToolBar(central));
    auto* row = new QHBoxLayout;
    row->setSpacing(0);
    column->addLayout(row, 1);
    row->addWidget(buildViewTools(central));
    m_splitter = named(new QSplitter(Qt::Horizontal, central), "Splitter1");
    m_splitter->setHandleWidth(6);
    m_splitter->installEventFilter(this);
    m_splitter->setChildrenCollapsible(false);
    row->addWidget(m_splitter, 1);
    m_view->setObjectName("EnView1");
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setMinimumWidth(80);
    setBackground(m_view->viewport(), kViewColour);
    m_splitter->addWidget(m_view);
    buildTextPane();
    setCentralWidget(central);
    auto* status = named(new QStatusBar(this), "StatusBar1");
    status->setSizeGripEnabled(false);
    m_statusText = named(new QLabel(status), "SimpleText");
    status->addWidget(m_statusText, 1);
    setStatusBar(status);
    buildMenus();
    m_timer1 = named(new QTimer(this), "Timer1");
    m_timer1->setInterval(1500);
    wireOcr();
    buildDesktopHabits();
    m_splitter->setSizes({344, 787 - 45 - 6 - 344});
    resize(787, 526 + menuBar()->sizeHint().height());
    FormCreate();
}

TForm1::~TForm1() = default;

QToolButton* TForm1::toolButton(QWidget* parent, const char* name, const char* iconName,
                                const QString& hint, void (TForm1::*slot)()) {
    auto* button = named(new QToolButton(parent), name);
    button->setIcon(themedIcon(iconName));
    button->setToolTip(hint);
    button->setAutoRaise(true);
    if (slot != nullptr) connect(button, &QToolButton::clicked, this, slot);
    return button;
}

QWidget* TForm1::buildToolBar(QWidget* parent) {
    auto* panel = named(new QFrame(parent), "Panel1");
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Sunken);
    panel->setFixedHeight(89);
    auto* rows = new QVBoxLayout(panel);
    rows->setContentsMargins(1, 1, 1, 1);
    rows->setSpacing(0);
    rows->addWidget(buildUpperRow(panel), 1);
    rows->addWidget(buildLowerRow(panel));
    return panel;
}

QWidget* TForm1::buildUpperRow(QWidget* parent) {
    auto* upper = new QWidget(parent);
    auto* row = new QHBoxLayout(upper);
    row->setContentsMargins(4, 1, 4, 1);
    row->setSpacing(2);
    struct Big {
        const char* name;
        const char* caption;
        const char* icon;
        const char* hint;
        void (TForm1::*slot)();
        bool separatorAfter;
    };
    // The OCR buttons are wired by the OCR run; the others here.
    const Big buttons[] = {
        {"SpeedButton3", "Scan", "scanner", "Scan new document", &TForm1::SpeedButton3Click, false},
        {"SpeedButton4", "Open", "document-open", "Open document", &TForm1::SpeedButton4Click, true},
        {"SpeedButton5", "Save Scan", "document-save-as", "Save scanned document as Tif or PDF",
         &TForm1::SpeedButton5Click, false},
        {"SpeedButton31", "Searchable", "edit-find",
         "Save Searchable PDF: every page recognised, its text searchable under the image",
         &TForm1::SpeedButton31Click, false},
        {"SpeedButton11", "Plix. Tools", "applications-graphics", "Open Imaging Tools",
         &TForm1::SpeedButton11Click, true},
        {"SpeedButton6", "OCR Page", "insert-text", "OCR the whole page", nullptr, false},
        {"SpeedButton27", "OCR Sel.", "edit-select-all", "OCR the selected area", nullptr, true},
        {"SpeedButton10", "Save Text", "document-save", "Save OCR text", &TForm1::SpeedButton10Click, false},
        {"SpeedButton8", "Export Text", "x-office-document",
         "Export text to your default word processor", &TForm1::SpeedButton8Click, true},
    };
    QFont smallFont = font();
    smallFont.setPixelSize(10);
    for (const Big& big : buttons) {
        QToolButton* button = toolButton(upper, big.name, big.icon, big.hint, big.slot);
        button->setText(big.caption);
        button->setFont(smallFont);
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setIconSize(QSize(24, 24));
        button->setFixedSize(61, 51);
        row->addWidget(button);
        if (big.separatorAfter) row->addWidget(separator(upper));
    }
    row->addStretch(1);
    QToolButton* help = toolButton(upper, "SpeedButton9", "help-browser", "Open Help File (PDF Document)",
                                   &TForm1::SpeedButton9Click);
    help->setText("Help");
    help->setFont(smallFont);
    help->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    help->setIconSize(QSize(24, 24));
    help->setFixedSize(61, 51);
    row->addWidget(help);
    return upper;
}

QWidget* TForm1::buildLowerRow(QWidget* parent) {
    auto* lower = named(new QLabel(parent), "Image_toolbar");
    lower->setPixmap(bundledPicture(":/icons/toolbar_background.png", QSize(64, 33)));
    lower->setScaledContents(true);
    lower->setFixedHeight(33);
    auto* row = new QHBoxLayout(lower);
    row->setContentsMargins(4, 3, 4, 3);
    row->setSpacing(4);
    row->addWidget(toolButton(lower, "SpeedButton2", "go-previous", QString(), &TForm1::SpeedButton2Click));
    row->addWidget(toolButton(lower, "SpeedButton1", "go-next", QString(), &TForm1::SpeedButton1Click));
    m_pageLabel = toolBarLabel(lower, "Label1", "Page 1 of 1");
    row->addWidget(m_pageLabel);
    row->addStretch(1);
    // Each level box and its label carry the same hint.
    const QString cleanupHint = "Clean spots from image to improve OCR accuracy";
    const QString rejectionHint = "Reject poorly recognised characters";
    QLabel* cleanupLabel = toolBarLabel(lower, "Label4", "Image Cleanup");
    cleanupLabel->setToolTip(cleanupHint);
    row->addWidget(cleanupLabel);
    auto* cleanup = levelBox(lower, "ComboBox3", cleanupHint);
    cleanup->addItem(kSpeckledItem, kSpeckledLevel);
    connect(cleanup, &QComboBox::activated, this, &TForm1::ComboBox3Change);
    row->addWidget(cleanup);
    QLabel* rejectionLabel = toolBarLabel(lower, "Label3", "Character Rejection");
    rejectionLabel->setToolTip(rejectionHint);
    row->addWidget(rejectionLabel);
    auto* rejection = levelBox(lower, "ComboBox2", rejectionHint);
    connect(rejection, &QComboBox::activated, this, &TForm1::ComboBox2Change);
    row->addWidget(rejection);
    return lower;
}

QWidget* TForm1::buildToolColumn(QWidget* parent, const char* name, int width,
                                 std::span<const SmallTool> tools) {
    auto* panel = named(new QWidget(parent), name);
    panel->setFixedWidth(width);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(2, 6, 2, 6);
    column->setSpacing(4);
    for (const SmallTool& tool : tools) {
        QToolButton* button = toolButton(panel, tool.name, tool.icon, tool.hint, tool.slot);
        button->setIconSize(QSize(22, 22));
        button->setFixedSize(32, 32);
        column->addWidget(button, 0, Qt::AlignHCenter);
    }
    column->addStretch(1);
    return panel;
}

QWidget* TForm1::buildViewTools(QWidget* parent) {
    const SmallTool tools[] = {
        {"SpeedButton13", "zoom-fit-best", "Fit Image", &TForm1::SpeedButton13Click},
        {"SpeedButton14", "zoom-original", "Fit Width", &TForm1::SpeedButton14Click},
        {"SpeedButton17", "zoom-in", "Zoom In", &TForm1::SpeedButton17Click},
        {"SpeedButton18", "zoom-out", "Zoom Out", &TForm1::SpeedButton18Click},
        {"SpeedButton16", "object-rotate-right", "Rotate Right", &TForm1::SpeedButton16Click},
        {"SpeedButton15", "object-rotate-left", "Rotate Left", &TForm1::SpeedButton15Click},
        // Clicked by the OCR run, which wires it.
        {"SpeedButton20", "edit-clear", "Cleanup Image", nullptr},
    };
    QWidget* panel = buildToolColumn(parent, "Panel2", 45, tools);
    requireChild<QToolButton>(panel, "SpeedButton20")->hide();
    return panel;
}

QWidget* TForm1::buildTextTools(QWidget* parent) {
    const SmallTool tools[] = {
        {"SpeedButton7", "edit-clear-all", "Clear text window", &TForm1::SpeedButton7Click},
        {"SpeedButton28", "list-add", "Font size +", &TForm1::SpeedButton28Click},
        {"SpeedButton29", "list-remove", "Font size -", &TForm1::SpeedButton29Click},
        {"SpeedButton23", "edit-copy-all", "Copy all text to the clipboard", &TForm1::SpeedButton23Click},
        {"SpeedButton25", "edit-copy", "Copy selected text to the clipboard", &TForm1::SpeedButton25Click},
        {"SpeedButton24", "edit-paste", "Paste text", &TForm1::SpeedButton24Click},
        {"SpeedButton30", "edit-delete", "Clear Clipboard", &TForm1::SpeedButton30Click},
    };
    return buildToolColumn(parent, "Panel3", 38, tools);
}

void TForm1::buildTextPane() {
    auto* side = new QWidget(m_splitter);
    side->setMinimumWidth(80);
    auto* row = new QHBoxLayout(side);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(buildTextTools(side));
    auto* shape = named(new QFrame(side), "Shape1");
    shape->setFixedWidth(10);
    setBackground(shape, kTextColour);
    row->addWidget(shape);
    m_memo = named(new QPlainTextEdit(side), "Memo1");
    m_memo->setFrameShape(QFrame::NoFrame);
    m_memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont font("Arial");
    font.setPointSize(10);
    m_memo->setFont(font);
    QPalette palette = m_memo->palette();
    palette.setColor(QPalette::Base, kTextColour);
    palette.setColor(QPalette::Text, readableOn(kTextColour, palette.color(QPalette::Text)));
    // The selection stays visible while the pane has no focus.
    for (const auto role : {QPalette::Highlight, QPalette::HighlightedText})
        palette.setColor(QPalette::Inactive, role, palette.color(QPalette::Active, role));
    m_memo->setPalette(palette);
    m_memo->setContextMenuPolicy(Qt::CustomContextMenu);
    row->addWidget(m_memo, 1);
    m_splitter->addWidget(side);

    m_popup = named(new QMenu(this), "PopupMenu1");
    named(m_popup->addAction("Clear All Text", this, &TForm1::ClearAllText1Click), "ClearAllText1");
    m_popup->addSeparator();
    named(m_popup->addAction("Copy", this, &TForm1::Copy1Click), "Copy1");
    named(m_popup->addAction("Paste", this, &TForm1::Paste1Click), "Paste1");
    connect(m_memo, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { m_popup->popup(m_memo->mapToGlobal(at)); });
}

void TForm1::buildMenus() {
    auto* bar = named(new QMenuBar(this), "MainMenu1");
    setMenuBar(bar);
    const auto entry = [this](QMenu* menu, const char* name, const QString& caption, void (TForm1::*slot)()) {
        named(menu->addAction(caption, this, slot), name);
    };
    QMenu* file = named(bar->addMenu("File"), "File1");
    entry(file, "OpenImage1", "Open Image", &TForm1::OpenImage1Click);
    file->addSeparator();
    entry(file, "ScanNewDocument1", "Scan New Document", &TForm1::ScanNewDocument1Click);
    entry(file, "SaveScannedDocument1", "Save Scanned Document", &TForm1::SaveScannedDocument1Click);
    entry(file, "SaveSearchablePDF1", "Save Searchable PDF...", &TForm1::SaveSearchablePDF1Click);
    file->addSeparator();
    entry(file, "SaveText1", "Save Text", &TForm1::SaveText1Click);
    file->addSeparator();
    entry(file, "Exit1", "Exit", &TForm1::Exit1Click);
    QMenu* ocr = named(bar->addMenu("OCR"), "OCR1");
    entry(ocr, "StartOcrProcess1", "Start Ocr Process", &TForm1::StartOcrProcess1Click);
    entry(ocr, "ClearTextWindow1", "Clear Text Window", &TForm1::ClearTextWindow1Click);
    entry(ocr, "StraightenPages1", "Straighten Pages Before OCR", &TForm1::StraightenPages1Click);
    entry(ocr, "StraightenedPdfPages1", "Keep Pages Straightened in Searchable PDF",
          &TForm1::StraightenedPdfPages1Click);
    entry(ocr, "DetectOrientation1", "Detect Page Orientation", &TForm1::DetectOrientation1Click);
    buildLanguageMenu(ocr);
    QMenu* settings = named(bar->addMenu("Settings"), "Settings1");
    entry(settings, "ScanSettings1", "Scan Settings", &TForm1::ScanSettings1Click);
    QMenu* help = named(bar->addMenu("Help"), "Help1");
    entry(help, "OpenHelpPDF1", "Open Help (PDF)", &TForm1::OpenHelpPDF1Click);
    entry(help, "About2", "About Pagimo", &TForm1::About2Click);
}

void TForm1::FormCreate() {
    m_state.CleanupLevel = 1;
    m_state.RejectionLevel = 1;
    const char* temp = std::getenv("TEMP");
    const platform::WorkFolderPlaces places =
        platform::workFolderPlaces(temp, std::getenv("TMPDIR"), std::getenv("XDG_RUNTIME_DIR"));
    // The engine runs from the program folder's "ocr"; the work folder only holds the
    // engine's input and output, so nothing is copied into it. Run folders that killed
    // programs left behind go first.
    platform::removeStaleRunFolders(places, ::geteuid());
    m_workFolder = platform::WorkFolder::forProgram(places, ::geteuid());
    m_state.WorkFolder = m_workFolder.path();
    m_state.ScanTempFolder =
        temp != nullptr ? platform::absoluteFolder(temp) + "/"
                        : (m_workFolder.valid() ? m_workFolder.parentPath() : places.base) + "/";
    try {
        const std::string path = m_state.ProgramFolder + "test.tif";
        setStatusText(QString::fromStdString(path));
        m_state.CurrentDocumentPath = path;
        m_state.CurrentPage = 1;
        m_io1.Params().ImageIndex = 0;
        m_state.PageCount = openedPageCount(m_io1.LoadTiffPage(path));
        writePageLabel();
        m_io1.LoadImageFile(path);
    } catch (const std::exception&) {
        // Start-up shows nothing: without the sample the view stays empty.
    }
}

// The splitter is resized exactly when the window is, after the window's layout gave it
// its new width; its own handler then keeps the sizes set here.
bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_splitter && event->type() == QEvent::Resize) {
        FormResize();
        applyStoredSplitter();
    }
    if (textPaneKeepsKey(watched, event) || textPaneTakesDrop(watched, event)) return true;
    return QMainWindow::eventFilter(watched, event);
}

void TForm1::closeEvent(QCloseEvent* event) {
    // A running batch is stopped first; the window closes once it has ended.
    if (!readyToQuit([this] { close(); })) {
        event->ignore();
        return;
    }
    saveWindowPlace();
    QMainWindow::closeEvent(event);
    QCoreApplication::quit();
}

void TForm1::FormResize() {
    const int viewWidth = frameGeometry().width() / 2 - 75;
    const int total = m_splitter->width() - m_splitter->handleWidth();
    if (total <= 0) return;
    m_splitter->setSizes({viewWidth, std::max(0, total - viewWidth)});
}

void TForm1::writePageLabel() {
    m_pageLabel->setText(QString::fromStdString(pageLabelText(m_state.CurrentPage, m_state.PageCount)));
}

void TForm1::setStatusText(const QString& text) { m_statusText->setText(text); }

QString TForm1::statusText() const { return m_statusText->text(); }

void TForm1::showFailure(const std::exception& failure) {
    m_shell.showError(this, QString::fromUtf8(failure.what()));
}

void TForm1::SaveReg(const std::string& name, const std::string& value) { app::SaveReg(name, value); }

void TForm1::ReadReg(const std::string& name, std::string& value) { app::ReadReg(name, value); }

}  // namespace pagimo::app
