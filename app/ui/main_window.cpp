/*
 * Builds the main window and puts it into its start state. The constructor makes the commands
 * first, because the tool buttons and menus refer to them by name, then stacks the tool bar over a
 * row of view tools and a splitter with the page view and the text pane. FormCreate ends the
 * construction with the work folders and the sample page. Later resizes come in through the event
 * filter on the splitter, which shares out the width again, and closing goes through readyToQuit.
 * Levels, page numbers and folders are kept in the shared ProgramState.
 */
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
#include "app/widgets/core_texts.h"
#include "app/widgets/file_names.h"
#include "app/widgets/image_view.h"
#include "app/widgets/ui_helpers.h"
#include "platform/work_folders.h"

namespace pagimo::app {
namespace {

const QColor kLabelColour(218, 218, 223);
const QColor kViewColour(183, 183, 255);
const QColor kTextColour(232, 232, 255);
// The levels' captions; each item carries its level as its data (the item's index).
constexpr const char* kLevelItems[] = {QT_TR_NOOP("0 - None"), QT_TR_NOOP("1 - Light"),
                                       QT_TR_NOOP("2 - Medium"), QT_TR_NOOP("3 - Heavy")};
// The image clean-up has one level more, for speckled copies.
constexpr const char* kSpeckledItem = QT_TR_NOOP("4 - Speckled");
// Comes after the items 0 to 3, so in ComboBox3 this item's index equals its level too; a longer
// kLevelItems would need a higher number here.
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
    // QT_TR_NOOP only marks the captions; the lookup happens here, so the translations must be
    // installed before the window is built.
    for (int level = 0; level < std::ssize(kLevelItems); ++level)
        box->addItem(QCoreApplication::translate("pagimo::app", kLevelItems[level]), level);
    // Matches the level 1 that FormCreate writes to the state. The change slots are connected to
    // activated, which only a user's choice emits, so setting the index from code does not reach
    // the state.
    box->setCurrentIndex(1);
    box->setEditable(false);
    box->setToolTip(hint);
    return box;
}

}  // namespace

// m_io1 and m_proc1 are initialised from m_view, so the class must declare the view before them.
// The view starts without a parent and belongs to the splitter once it is added there.
TForm1::TForm1(ProgramState& state, Shell& shell, QWidget* parent)
    : QMainWindow(parent), m_state(state), m_shell(shell), m_view(new TImageEnView), m_io1(*m_view),
      m_proc1(&m_view->Bitmap()) {
    setObjectName("Form1");
    setWindowTitle("Tarnvik Pagimo");
    // Comes before the commands and buttons are built, so that icons looked up for them find the
    // theme.
    useIconTheme();
    m_od1.save = false;
    // One filter entry: the caption before the bar is translated, the patterns after it are
    // separated by semicolons.
    m_od1.filter = tr("Supported Files") +
                   "|*.tif;*.tiff;*.fax;*.g3n;*.g3f;*.pdf;*.jpg;*.jpeg;*.jpe;*.pcx;*.bmp;"
                   "*.dib;*.rle;*.ico;*.cur;*.png;*.wmf;*.emf;*.tga;*.targa;*.vda;*.icb;*.vst;"
                   "*.pix;*.pxm;*.ppm;*.pgm;*.pbm;*.wbmp;*.j2k;*.jpc;*.j2c";
    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    buildCommands();
    column->addWidget(buildToolBar(central));
    auto* row = new QHBoxLayout;
    row->setSpacing(0);
    column->addLayout(row, 1);
    row->addWidget(buildViewTools(central));
    m_splitter = named(new QSplitter(Qt::Horizontal, central), "Splitter1");
    m_splitter->setHandleWidth(6);
    m_splitter->installEventFilter(this);
    // With the minimum width of 80 on both panes, this keeps the handle from dragging either one
    // out of sight.
    m_splitter->setChildrenCollapsible(false);
    row->addWidget(m_splitter, 1);
    m_view->setObjectName("EnView1");
    m_view->setAccessibleName(tr("Page view"));
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setMinimumWidth(80);
    // The colour goes to the viewport because that child covers the scroll area's inside.
    setBackground(m_view->viewport(), kViewColour);
    m_splitter->addWidget(m_view);
    buildTextPane();
    setCentralWidget(central);
    auto* status = named(new QStatusBar(this), "StatusBar1");
    status->setSizeGripEnabled(false);
    // The text sits in a label rather than in showMessage, so a temporary message covers it only
    // until that message is cleared.
    m_statusText = named(new QLabel(status), "SimpleText");
    status->addWidget(m_statusText, 1);
    setStatusBar(status);
    buildMenus();
    m_timer1 = named(new QTimer(this), "Timer1");
    m_timer1->setInterval(1500);
    wireOcr();
    buildDesktopHabits();
    // Of the window's 787, the view tools take 45 and the handle 6; with 344 for the view, 392
    // remain for the text pane.
    m_splitter->setSizes({344, 787 - 45 - 6 - 344});
    // 526 is the height under the menu bar. The bar's size hint is added, so the menus have to be
    // filled before this.
    resize(787, 526 + menuBar()->sizeHint().height());
    // Must stay last: it loads the sample into the view and may write to the status label.
    FormCreate();
}

TForm1::~TForm1() = default;

QWidget* TForm1::buildToolBar(QWidget* parent) {
    auto* panel = named(new QFrame(parent), "Panel1");
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Sunken);
    panel->setFixedHeight(89);
    auto* rows = new QVBoxLayout(panel);
    rows->setContentsMargins(1, 1, 1, 1);
    rows->setSpacing(0);
    // The stretch gives this row whatever the lower row's fixed 33 leaves of the panel's height.
    rows->addWidget(buildUpperRow(panel), 1);
    rows->addWidget(buildLowerRow(panel));
    return panel;
}

QWidget* TForm1::buildUpperRow(QWidget* parent) {
    auto* upper = new QWidget(parent);
    auto* row = new QHBoxLayout(upper);
    row->setContentsMargins(4, 1, 4, 1);
    row->setSpacing(2);
    // Ties a button's object name to the command it runs; separatorAfter ends a group with a
    // vertical line.
    struct Big {
        const char* name;
        const char* command;
        bool separatorAfter;
    };
    const Big buttons[] = {
        {"SpeedButton3", "ScanNewDocument1", false},     {"SpeedButton4", "OpenImage1", true},
        {"SpeedButton5", "SaveScannedDocument1", false}, {"SpeedButton31", "SaveSearchablePDF1", false},
        {"SpeedButton11", "ImagingTools1", true},        {"SpeedButton6", "StartOcrProcess1", false},
        {"SpeedButton27", "OcrSelection1", true},        {"SpeedButton10", "SaveText1", false},
        {"SpeedButton8", "ExportText1", true},
    };
    QFont smallFont = font();
    smallFont.setPixelSize(10);
    const auto add = [&](const char* name, const char* command) {
        QToolButton* button = toolButton(upper, name, command);
        button->setFont(smallFont);
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setIconSize(QSize(24, 24));
        button->setFixedSize(61, 51);
        row->addWidget(button);
    };
    for (const Big& big : buttons) {
        add(big.name, big.command);
        if (big.separatorAfter) row->addWidget(separator(upper));
    }
    // The stretch takes the spare width and so pushes the help button to the right end.
    row->addStretch(1);
    add("SpeedButton9", "OpenHelpPDF1");
    return upper;
}

QWidget* TForm1::buildLowerRow(QWidget* parent) {
    // A label serves as the container: its picture, stretched to the row's size, is the
    // background, and the layout places the tools on top of it.
    auto* lower = named(new QLabel(parent), "Image_toolbar");
    lower->setPixmap(bundledPicture(":/icons/toolbar_background.png", QSize(64, 33)));
    lower->setScaledContents(true);
    lower->setFixedHeight(33);
    auto* row = new QHBoxLayout(lower);
    row->setContentsMargins(4, 3, 4, 3);
    row->setSpacing(4);
    row->addWidget(toolButton(lower, "SpeedButton2", "PreviousPage1"));
    row->addWidget(toolButton(lower, "SpeedButton1", "NextPage1"));
    // Start text only; writePageLabel replaces it with the numbers in the state.
    m_pageLabel = toolBarLabel(lower, "Label1", tr("Page %1 of %2").arg(1).arg(1));
    row->addWidget(m_pageLabel);
    row->addStretch(1);
    // Each level box and its label carry the same hint.
    const QString cleanupHint = tr("Clean spots from image to improve OCR accuracy");
    const QString rejectionHint = tr("Reject poorly recognised characters");
    QLabel* cleanupLabel = toolBarLabel(lower, "Label4", tr("Image Cleanup"));
    cleanupLabel->setToolTip(cleanupHint);
    row->addWidget(cleanupLabel);
    auto* cleanup = levelBox(lower, "ComboBox3", cleanupHint);
    cleanup->setAccessibleName(cleanupLabel->text());
    cleanup->addItem(QCoreApplication::translate("pagimo::app", kSpeckledItem), kSpeckledLevel);
    connect(cleanup, &QComboBox::activated, this, &TForm1::ComboBox3Change);
    row->addWidget(cleanup);
    QLabel* rejectionLabel = toolBarLabel(lower, "Label3", tr("Character Rejection"));
    rejectionLabel->setToolTip(rejectionHint);
    row->addWidget(rejectionLabel);
    auto* rejection = levelBox(lower, "ComboBox2", rejectionHint);
    rejection->setAccessibleName(rejectionLabel->text());
    connect(rejection, &QComboBox::activated, this, &TForm1::ComboBox2Change);
    row->addWidget(rejection);
    return lower;
}

// The span is read only during the call, so callers can pass a local array. The margins take 2 on
// each side: a width of 38 leaves 34 for the buttons of 32.
QWidget* TForm1::buildToolColumn(QWidget* parent, const char* name, int width,
                                 std::span<const SmallTool> tools) {
    auto* panel = named(new QWidget(parent), name);
    panel->setFixedWidth(width);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(2, 6, 2, 6);
    column->setSpacing(4);
    for (const SmallTool& tool : tools) {
        QToolButton* button = toolButton(panel, tool.name, tool.command);
        button->setIconSize(QSize(22, 22));
        button->setFixedSize(32, 32);
        column->addWidget(button, 0, Qt::AlignHCenter);
    }
    column->addStretch(1);
    return panel;
}

QWidget* TForm1::buildViewTools(QWidget* parent) {
    const SmallTool tools[] = {
        {"SpeedButton13", "FitImage1"},
        {"SpeedButton14", "FitWidth1"},
        {"SpeedButton17", "ZoomIn1"},
        {"SpeedButton18", "ZoomOut1"},
        {"SpeedButton16", "RotateRight1"},
        {"SpeedButton15", "RotateLeft1"},
        // Hidden: the OCR run cleans the page itself.
        {"SpeedButton20", "CleanupImage1"},
    };
    QWidget* panel = buildToolColumn(parent, "Panel2", 45, tools);
    // The button is found by its object name, which must match the table above. Only the button is
    // hidden; the command itself is not touched here.
    requireChild<QToolButton>(panel, "SpeedButton20")->hide();
    return panel;
}

QWidget* TForm1::buildTextTools(QWidget* parent) {
    const SmallTool tools[] = {
        {"SpeedButton7", "ClearTextWindow1"}, {"SpeedButton28", "FontLarger1"},
        {"SpeedButton29", "FontSmaller1"},    {"SpeedButton23", "CopyAllText1"},
        {"SpeedButton25", "Copy1"},           {"SpeedButton24", "Paste1"},
        {"SpeedButton30", "ClearClipboard1"},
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
    m_memo->setAccessibleName(tr("Recognised text"));
    m_memo->setFrameShape(QFrame::NoFrame);
    m_memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont font("Arial");
    font.setPointSize(10);
    m_memo->setFont(font);
    QPalette palette = m_memo->palette();
    palette.setColor(QPalette::Base, kTextColour);
    // The pale base is fixed while the text colour comes from the desktop's palette, which may be
    // just as pale under a dark theme, hence the pass through readableOn.
    palette.setColor(QPalette::Text, readableOn(kTextColour, palette.color(QPalette::Text)));
    // The selection stays visible while the pane has no focus.
    for (const auto role : {QPalette::Highlight, QPalette::HighlightedText})
        palette.setColor(QPalette::Inactive, role, palette.color(QPalette::Active, role));
    m_memo->setPalette(palette);
    // With this policy the editor emits customContextMenuRequested instead of opening its own
    // menu, and the connection below opens PopupMenu1.
    m_memo->setContextMenuPolicy(Qt::CustomContextMenu);
    row->addWidget(m_memo, 1);
    // Added after the view, so in each setSizes list the view's width comes first and this pane's
    // second.
    m_splitter->addWidget(side);

    m_popup = named(new QMenu(this), "PopupMenu1");
    m_popup->addAction(command("ClearAllText1"));
    m_popup->addSeparator();
    m_popup->addActions({command("Copy1"), command("Paste1")});
    connect(m_memo, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { m_popup->popup(m_memo->mapToGlobal(at)); });
}

void TForm1::buildMenus() {
    auto* bar = named(new QMenuBar(this), "MainMenu1");
    setMenuBar(bar);
    // A null name makes a separator; the others are looked up with command, so buildCommands must
    // have run.
    const auto entries = [this](QMenu* menu, std::initializer_list<const char*> names) {
        for (const char* name : names) {
            if (name == nullptr) menu->addSeparator();
            else menu->addAction(command(name));
        }
    };
    QMenu* file = named(bar->addMenu(tr("&File")), "File1");
    entries(file, {"OpenImage1", nullptr, "ScanNewDocument1", "SaveScannedDocument1", "SaveSearchablePDF1",
                   nullptr, "SaveText1", nullptr, "Exit1"});
    QMenu* ocr = named(bar->addMenu(tr("&OCR")), "OCR1");
    entries(ocr, {"StartOcrProcess1", "ClearTextWindow1", "StraightenPages1", "StraightenedPdfPages1",
                  "DetectOrientation1"});
    buildLanguageMenu(ocr);
    QMenu* settings = named(bar->addMenu(tr("&Settings")), "Settings1");
    entries(settings, {"ScanSettings1"});
    QMenu* help = named(bar->addMenu(tr("&Help")), "Help1");
    entries(help, {"OpenHelpPDF1", "About2"});
}

// Only the loading of the sample is guarded: a std::exception there ends as a status text, while
// one from the folder steps would leave the constructor.
void TForm1::FormCreate() {
    m_state.CleanupLevel = 1;
    m_state.RejectionLevel = 1;
    // The pointer leads into the environment and is used again below, so nothing in between may
    // change TEMP.
    const char* temp = std::getenv("TEMP");
    const platform::WorkFolderPlaces places = platform::workFolderPlaces(temp, std::getenv("TMPDIR"),
                                                                         std::getenv("XDG_RUNTIME_DIR"));
    // The engine runs from the program folder's "ocr"; the work folder only holds the
    // engine's input and output, so nothing is copied into it. Run folders that killed
    // programs left behind go first.
    platform::removeStaleRunFolders(places, ::geteuid());
    // Held in a member so that the folder object lives as long as the window.
    m_workFolder = platform::WorkFolder::forProgram(places, ::geteuid());
    m_state.WorkFolder = m_workFolder.path();
    // A set TEMP wins, even an empty one, since only null is tested. Otherwise scans go to the
    // folder that holds the work folder or, if no work folder could be made, to the base place.
    // The slash is added because the state keeps this folder with its separator.
    m_state.ScanTempFolder = temp != nullptr
                                 ? platform::absoluteFolder(temp) + "/"
                                 : (m_workFolder.valid() ? m_workFolder.parentPath() : places.base) + "/";
    // CurrentPage counts from 1 while ImageIndex below counts from 0, so both mean the first page.
    m_state.CurrentPage = 1;
    try {
        const std::string path = m_state.ProgramFolder + "test.tif";
        m_io1.Params().ImageIndex = 0;
        const int count = openedPageCount(m_io1.LoadTiffPage(path));
        // Reads the file again with the reader for its extension and, on success, replaces the
        // picture from the call above, which is still needed for the page count. A result of false
        // leaves that first picture in the view.
        m_io1.LoadImageFile(path);
        showOpenedDocument(path, count);
    } catch (const std::exception& failure) {
        // Without the sample the view stays empty and no document is current.
        setStatusText(translatedCoreText(nameFromBytes(failure.what())));
    }
}

// The splitter is resized exactly when the window is, after the window's layout gave it
// its new width; its own handler then keeps the sizes set here.
bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    // The order matters: FormResize sets the computed split, then applyStoredSplitter can override
    // it with a stored one. The event is not consumed here, so the splitter can still handle its
    // resize.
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
        // Without this the event would stay accepted and the window would close at once. The
        // callback calls close later, which brings control back into this handler for another try.
        event->ignore();
        return;
    }
    saveWindowPlace();
    QMainWindow::closeEvent(event);
    // Qt ends the loop by itself only when the last window closes, so another window still open
    // would keep the program running.
    QCoreApplication::quit();
}

// For a frame 787 wide the view gets 787 / 2 - 75 = 318, with the division rounded down. The
// splitter is then 742 wide; less its handle of 6 that is 736, so the text pane gets 418. If the
// view's share exceeds the total, the text pane is given 0 and the splitter raises that to its
// minimum width.
void TForm1::FormResize() {
    const int viewWidth = frameGeometry().width() / 2 - 75;
    const int total = m_splitter->width() - m_splitter->handleWidth();
    if (total <= 0) return;
    m_splitter->setSizes({viewWidth, std::max(0, total - viewWidth)});
}

void TForm1::writePageLabel() {
    m_pageLabel->setText(tr("Page %1 of %2").arg(m_state.CurrentPage).arg(m_state.PageCount));
}

// One line whatever the text holds: a file name's line break shows as "\n".
void TForm1::setStatusText(const QString& text) { m_statusText->setText(printableName(text)); }

// Returns the text as shown, after printableName, which can differ from what setStatusText was
// given.
QString TForm1::statusText() const { return m_statusText->text(); }

// The message is read as UTF-8, so bytes that are not valid UTF-8 come out as replacement
// characters.
void TForm1::showFailure(const std::exception& failure) {
    m_shell.showError(this, translatedCoreText(QString::fromUtf8(failure.what())));
}

// The qualifier selects the free function; without it the member would call itself without end.
// The same holds for ReadReg.
void TForm1::SaveReg(const std::string& name, const std::string& value) { app::SaveReg(name, value); }

void TForm1::ReadReg(const std::string& name, std::string& value) { app::ReadReg(name, value); }

}  // namespace pagimo::app
