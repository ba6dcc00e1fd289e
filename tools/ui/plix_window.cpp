#include "tools/ui/plix_window.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <optional>

#include "app/core/file_kind.h"
#include "app/widgets/ui_helpers.h"
#include "platform/error.h"
#include "tools/core/coverage.h"
#include "tools/core/document_size.h"
#include "tools/core/page_operations.h"

namespace pagimo::plix {

namespace {

constexpr int kDesignWidth = 582;
constexpr int kDesignHeight = 420;
// The strip keeps room for thumbnails of a legible size.
constexpr int kMinimumStripHeight = 100;
// The tool bar's background: the desktop's inactive caption colour.
const QColor kToolBarColour(191, 205, 219);

// The argument without surrounding blanks and control characters.
std::string trimmed(const std::string& text) {
    const auto blank = [](unsigned char c) { return c <= ' '; };
    const auto first = std::find_if_not(text.begin(), text.end(), blank);
    const auto last = std::find_if_not(text.rbegin(), text.rend(), blank).base();
    return first < last ? std::string(first, last) : std::string();
}

}  // namespace

class PlixWindow::LoopScope {
public:
    // The strip is drawn again when the loop ends: following the loop page by page would
    // draw a new thumbnail for every page, several times the work of the loop itself.
    explicit LoopScope(PlixWindow& form) : m_form(form) {
        m_form.m_busy = true;
        m_form.setCommandsEnabled(false);
        m_form.m_mview->setUpdatesEnabled(false);
    }
    ~LoopScope() {
        m_form.m_busy = false;
        m_form.setCommandsEnabled(true);
        m_form.m_mview->setUpdatesEnabled(true);
    }
    LoopScope(const LoopScope&) = delete;
    LoopScope& operator=(const LoopScope&) = delete;

private:
    PlixWindow& m_form;
};

PlixWindow::PlixWindow(std::string firstArgument, Prompts prompts, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint),
      m_firstArgument(std::move(firstArgument)), m_prompts(std::move(prompts)),
      m_client(new QWidget(this)), m_mview(new app::TImageEnMView(m_client)), m_mio(*m_mview) {
    setObjectName("Form1");
    m_client->setObjectName("ClientArea");
    setWindowTitle("Pagimo Multipage Tiff Imaging Tools");
    // The buttons' captions fit their fixed sizes at the desktop's small dialog font.
    QFont small = font();
    small.setPixelSize(11);
    setFont(small);
    // Rows from top to bottom, each with its own side margins, spaced as the design
    // places them: at the design size every control is where the design has it, and
    // the window cannot be made so small that controls overlap.
    auto* window = new QVBoxLayout(this);
    window->setContentsMargins(0, 0, 0, 0);
    window->addWidget(m_client);
    auto* rows = new QVBoxLayout(m_client);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    const auto addRow = [rows](QLayout* row, int left, int top, int right, int bottom) {
        row->setContentsMargins(left, top, right, bottom);
        rows->addLayout(row);
    };
    auto* toolRow = new QHBoxLayout;
    toolRow->addWidget(toolBar());
    addRow(toolRow, 8, 8, 9, 0);
    rows->addSpacing(11);
    auto* labels = new QHBoxLayout;
    labels->setSpacing(6);
    m_label2 = label("Label2", "Count");
    m_label2->setFixedWidth(270);
    m_label1 = label("Label1", "Page ");
    m_label1->installEventFilter(this);
    labels->addWidget(m_label2);
    labels->addWidget(m_label1, 1);
    addRow(labels, 12, 0, 10, 0);
    rows->addSpacing(3);
    m_mview->setObjectName("Mview");
    m_mview->SetThumbWidth(400);
    m_mview->SetThumbHeight(500);
    m_mview->SetSelectionWidth(3);
    m_mview->SetSelectionColor(Qt::red);
    m_mview->SetThumbnailsBorderColor(Qt::black);
    m_mview->setMinimumHeight(kMinimumStripHeight);
    m_mview->installEventFilter(this);
    connect(m_mview, &app::TImageEnMView::ImageSelect, this, &PlixWindow::MviewImageSelect);
    m_commands.push_back(m_mview);
    auto* strip = new QHBoxLayout;
    strip->addWidget(m_mview);
    addRow(strip, 12, 0, 10, 0);
    rows->setStretchFactor(strip, 1);
    rows->addSpacing(12);
    addRow(bottomRow(), 12, 0, 10, 10);
    auto* image1 = app::named(new QLabel(this), "Image1");
    image1->setScaledContents(true);
    image1->hide();
    m_timer1 = app::named(new QTimer(this), "Timer1");
    m_timer1->setInterval(100);
    connect(m_timer1, &QTimer::timeout, this, &PlixWindow::Timer1Timer);
    resize(kDesignWidth, kDesignHeight);
    window->activate();
    FormCreate();
    // Nothing can act on the document before it is loaded.
    setCommandsEnabled(false);
    m_timer1->start();
}

PlixWindow::~PlixWindow() = default;

QPushButton* PlixWindow::button(const char* name, const QString& caption, QSize size,
                                void (PlixWindow::*slot)()) {
    auto* pushButton = app::named(new QPushButton(caption, this), name);
    pushButton->setFixedSize(size);
    connect(pushButton, &QPushButton::clicked, this, slot);
    m_commands.push_back(pushButton);
    return pushButton;
}

QWidget* PlixWindow::toolBar() {
    auto* shape = app::named(new QFrame(this), "Shape1");
    app::setBackground(shape, kToolBarColour);
    shape->setFixedHeight(93);
    auto* rows = new QVBoxLayout(shape);
    rows->setContentsMargins(12, 12, 10, 12);
    rows->setSpacing(19);
    auto* first = new QHBoxLayout;
    first->setSpacing(19);
    first->addWidget(button("Button3", "Rotate Selected Page", {121, 25}, &PlixWindow::Button3Click));
    first->addWidget(button("Button1", "Rotate all Pages", {121, 25}, &PlixWindow::Button1Click));
    first->addWidget(button("Button6", "Rotate Page 90 deg", {121, 25}, &PlixWindow::Button6Click));
    // "Remove Blank Pages" keeps to the right edge.
    first->addStretch(1);
    first->addWidget(button("Button8", "Remove Blank Pages", {123, 25}, &PlixWindow::Button8Click));
    rows->addLayout(first);
    auto* second = new QHBoxLayout;
    second->setSpacing(19);
    second->addWidget(button("Button5", "Clean Image", {93, 25}, &PlixWindow::Button5Click));
    second->addWidget(button("Button2", "Delete Page", {93, 25}, &PlixWindow::Button2Click));
    second->addWidget(button("Button9", "Undo all Changes", {105, 25}, &PlixWindow::Button9Click));
    m_bar1 = app::named(new QProgressBar(this), "bar1");
    m_bar1->setTextVisible(false);
    m_bar1->setFixedHeight(21);
    m_bar1->setMinimumWidth(60);
    // The bar stretches with the window and sits level with the buttons' lower edge.
    second->addWidget(m_bar1, 1, Qt::AlignBottom);
    rows->addLayout(second);
    return shape;
}

QWidget* PlixWindow::straightenMenu() {
    // The straightening commands share one drop-down button in the free corner at the
    // bottom left, so that every other control keeps its place.
    auto* menuButton = app::named(new QToolButton(this), "ToolButton1");
    menuButton->setText("Straighten");
    menuButton->setPopupMode(QToolButton::InstantPopup);
    menuButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    menuButton->setFixedSize(121, 29);
    const struct {
        const char* name;
        const char* caption;
        void (PlixWindow::*slot)();
    } commands[] = {{"Button10", "Straighten Page", &PlixWindow::Button10Click},
                    {"Button11", "Straighten all Pages", &PlixWindow::Button11Click}};
    for (const auto& command : commands) {
        auto* action = app::named(new QAction(command.caption, menuButton), command.name);
        connect(action, &QAction::triggered, this, command.slot);
        menuButton->addAction(action);
    }
    m_commands.push_back(menuButton);
    return menuButton;
}

QLayout* PlixWindow::bottomRow() {
    auto* row = new QHBoxLayout;
    row->setSpacing(35);
    row->addWidget(straightenMenu());
    row->addStretch(1);
    QPushButton* discard = button("BitBtn2", "Exit and Discard Changes", {173, 29}, &PlixWindow::BitBtn2Click);
    discard->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    // Leaving without writing stays possible while a loop runs.
    std::erase(m_commands, discard);
    row->addWidget(discard);
    QPushButton* apply = button("BitBtn1", "Exit and Apply Changes", {173, 29}, &PlixWindow::BitBtn1Click);
    apply->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    row->addWidget(apply);
    return row;
}

QLabel* PlixWindow::label(const char* name, const QString& caption) {
    auto* text = app::named(new QLabel(caption, this), name);
    QFont bold = text->font();
    bold.setBold(true);
    bold.setPixelSize(13);
    text->setFont(bold);
    text->setFixedHeight(17);
    return text;
}

void PlixWindow::setCommandsEnabled(bool enabled) {
    for (QWidget* command : m_commands) {
        command->setEnabled(enabled);
        // A drop-down's commands are blocked with it, also when triggered directly.
        for (QAction* action : command->actions()) action->setEnabled(enabled);
    }
}

void PlixWindow::FormCreate() { m_threshold = tools::kBlankThreshold; }

void PlixWindow::FormResize() {
    // The thumbnails fill the strip's height; a strip too low for that keeps them at one pixel.
    const int height = std::max(m_mview->height() - 30, 1);
    m_mview->SetThumbHeight(height);
    m_mview->SetThumbWidth(height / 3 * 2 + 40);
}

void PlixWindow::closeEvent(QCloseEvent* event) {
    // Closing the window leaves without writing; a running loop stops at its next page.
    m_closing = true;
    event->accept();
}

bool PlixWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_label1 && event->type() == QEvent::MouseButtonDblClick) {
        Label1DblClick();
        return true;
    }
    // The thumbnails follow the strip's height, which follows the window's.
    if (watched == m_mview && event->type() == QEvent::Resize) FormResize();
    return QWidget::eventFilter(watched, event);
}

void PlixWindow::showPageCount() { m_label2->setText(QString::number(m_mview->ImageCount()) + " Pages"); }

void PlixWindow::loadDocument() {
    m_documentPath = trimmed(m_firstArgument);
    // Without a document there is nothing to read, and the count stays as it was.
    if (m_documentPath.empty()) return;
    try {
        tools::checkDocumentFits(m_documentPath, tools::documentMemoryBudget());
        m_mio.LoadDocument(m_documentPath);
        m_loadIncomplete = false;
        showPageCount();
    } catch (const std::exception&) {
        // An unreadable document leaves the strip with what could be read.
        m_loadIncomplete = true;
        if (m_mview->ImageCount() > 0) showPageCount();
    }
}

void PlixWindow::Timer1Timer() {
    m_timer1->stop();
    m_label1->setText("Loading Pages, Please Wait....");
    QCoreApplication::processEvents();
    // The window may have been closed meanwhile.
    if (m_closing) return;
    loadDocument();
    m_label1->setText(" ");
    if (m_mview->ImageCount() >= 1) m_mview->SelectImage(0);
    setCommandsEnabled(true);
}

void PlixWindow::MviewImageSelect(int index) { m_label1->setText("Page " + QString::number(index + 1) + " Selected"); }

void PlixWindow::rotateSelected(double angle) {
    try {
        tools::rotateSelectedPage(m_mview->Pages(), angle);
        m_mview->UpdateImage(m_mview->SelectedIndex());
    } catch (const std::exception&) {
        // A page that cannot be turned stays as it was.
    }
}

void PlixWindow::Button3Click() { rotateSelected(180); }

void PlixWindow::Button6Click() { rotateSelected(90); }

void PlixWindow::startProgress() {
    m_bar1->setRange(0, std::max(m_mview->ImageCount() - 1, 1));
    m_bar1->setValue(0);
}

bool PlixWindow::letEventsThrough(int page, const QString& status) {
    m_label1->setText(status);
    m_bar1->setValue(page);
    QCoreApplication::processEvents();
    if (m_onEventsLetThrough) m_onEventsLetThrough();
    return !m_closing;
}

void PlixWindow::Button1Click() {
    if (m_busy) return;
    LoopScope loop(*this);
    try {
        startProgress();
        tools::rotateAllPages(m_mview->Pages(), 180, [this](int page) {
            // The page before has just been turned into new pixels: its old thumbnail goes
            // before the freed pixels' address can come back for another page.
            if (page > 0) m_mview->UpdateImage(page - 1);
            return letEventsThrough(page, "Processing page " + QString::number(page));
        });
    } catch (const std::exception&) {
        // The pages turned so far stay turned.
        m_mview->SelectImage(0);
    }
    m_mview->UpdateImage(m_mview->ImageCount() - 1);
    m_label1->setText(" ");
    showPageCount();
}

void PlixWindow::Button10Click() {
    const int index = m_mview->SelectedIndex();
    if (m_busy || index < 0) return;
    const QString page = "Page " + QString::number(index + 1);
    try {
        if (const std::optional<double> angle = tools::straightenSelectedPage(m_mview->Pages())) {
            m_mview->UpdateImage(index);
            m_label1->setText(page + " turned by " + QString::number(*angle, 'f', 2) + " deg");
        } else {
            m_label1->setText(page + " is already straight");
        }
    } catch (const std::exception&) {
        // A page that cannot be turned stays as it was.
    }
}

void PlixWindow::Button11Click() {
    if (m_busy) return;
    int turned = 0;
    {
        LoopScope loop(*this);
        const QString of = " of " + QString::number(m_mview->ImageCount());
        try {
            startProgress();
            turned = tools::straightenAllPages(m_mview->Pages(), [this, &of](int page) {
                // As when turning all pages: the page before may hold new pixels.
                if (page > 0) m_mview->UpdateImage(page - 1);
                return letEventsThrough(page, "Straightening page " + QString::number(page + 1) + of);
            });
        } catch (const std::exception&) {
            // The pages straightened so far stay straightened.
            m_mview->SelectImage(0);
        }
        m_mview->UpdateImage(m_mview->ImageCount() - 1);
    }
    m_label1->setText("Straightened " + QString::number(turned) + " Page(s)");
}

void PlixWindow::Button8Click() {
    if (m_busy) return;
    int removed = 0;
    {
        LoopScope loop(*this);
        startProgress();
        try {
            removed = tools::removeBlankPages(m_mview->Pages(), m_threshold,
                                              [this](int page) {
                return letEventsThrough(page, "Processing page " + QString::number(page));
            });
        } catch (const std::exception& failure) {
            // The loop ends at the page that failed; the pages removed before stay removed.
            m_prompts.showError(this, QString::fromStdString(failure.what()));
            return;
        }
        m_label1->setText(" ");
        showPageCount();
    }
    if (!m_closing) m_prompts.showMessage(this, "Removed " + QString::number(removed) + " Page(s)");
}

void PlixWindow::Button5Click() {
    try {
        tools::cleanSelectedPage(m_mview->Pages());
        m_mview->UpdateImage(m_mview->SelectedIndex());
    } catch (const std::exception&) {
        // A page that cannot be cleaned stays as it was.
    }
}

void PlixWindow::Button2Click() {
    // Nothing to ask about with one page or none: the last page stays.
    if (m_mview->ImageCount() <= 1) return;
    if (!m_prompts.confirm(this, "Confirm", "Delete Page, are you sure ?")) return;
    if (m_mview->SelectedIndex() >= 0) m_mview->RemoveImage(m_mview->SelectedIndex());
    showPageCount();
}

void PlixWindow::Button9Click() {
    m_mview->ClearImages();
    loadDocument();
}

void PlixWindow::BitBtn1Click() {
    try {
        if (m_loadIncomplete) {
            throw Error(cannotCreateText(m_documentPath,
                                         "The document could not be read completely, so it is left as it is."));
        }
        // Pages are written as TIFF: a file of another kind keeps its own format.
        if (!m_documentPath.empty() && !app::IsTiffFamily(m_documentPath)) {
            throw Error(cannotCreateText(m_documentPath, "Only TIFF documents are written back, so it is left as it is."));
        }
        m_mio.SaveTiffDocument(m_documentPath);
    } catch (const std::exception& failure) {
        m_prompts.showError(this, QString::fromStdString(failure.what()));
        return;
    }
    m_prompts.terminate();
}

void PlixWindow::BitBtn2Click() {
    m_closing = true;
    m_prompts.terminate();
}

void PlixWindow::Label1DblClick() {
    if (!m_busy) ReadCoverage();
}

int PlixWindow::get_coverage() { return tools::inkCoverage(m_mview->SelectedBitmap()); }

void PlixWindow::ReadCoverage() {
    if (m_mview->SelectedIndex() < 0) {
        m_prompts.showMessage(this, "No page selected");
        return;
    }
    m_prompts.showMessage(this, "Coverage is " + QString::number(get_coverage()) + ", Threshold is set to " +
                                    QString::number(m_threshold) + " ");
}

}  // namespace pagimo::plix
