#include "tools/ui/plix_window.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <optional>

#include "app/core/document_io.h"
#include "app/core/file_kind.h"
#include "app/core/list_pdf_save.h"
#include "app/core/pdf_load.h"
#include "app/ui/ui_helpers.h"
#include "platform/error.h"
#include "tools/core/coverage.h"
#include "tools/core/document_size.h"
#include "tools/core/page_operations.h"

namespace pagimo::plix {

namespace {

constexpr int kDesignWidth = 582;
constexpr int kDesignHeight = 420;
// The tool bar's background: the desktop's inactive caption colour.
const QColor kToolBarColour(191, 205, 219);

// The argument without surrounding blanks and control characters.
std::string trimmed(const std::string& text) {
    const auto blank = [](unsigned char c) { return c <= ' '; };
    const auto first = std::find_if_not(text.begin(), text.end(), blank);
    const auto last = std::find_if_not(text.rbegin(), text.rend(), blank).base();
    return first < last ? std::string(first, last) : std::string();
}

// Writes the pages to a TIFF or PDF file the user chooses (the document's name with ".tif"
// offered); false when the user cancels. Failures throw.
bool saveToChosenFile(Prompts& prompts, QWidget* parent, app::PageList& pages, const std::string& document) {
    QString suggested = QString::fromStdString(document);
    suggested = suggested.left(suggested.size() - 4) + ".tif";
    const std::string target = prompts.chooseSaveName(parent, suggested).toStdString();
    if (target.empty()) return false;
    if (app::IsPdfName(target)) {
        app::SavePagesAsPdf(pages, target);
    } else {
        app::SaveTiffDocument(pages, target);
    }
    return true;
}

}  // namespace

class TForm1::LoopScope {
public:
    // The strip is drawn again when the loop ends: following the loop page by page would
    // draw a new thumbnail for every page, several times the work of the loop itself.
    explicit LoopScope(TForm1& form) : m_form(form) {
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
    TForm1& m_form;
};

TForm1::TForm1(std::string firstArgument, Prompts prompts, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint),
      m_firstArgument(std::move(firstArgument)), m_prompts(std::move(prompts)),
      m_mview(new app::TImageEnMView(this)), m_mio(*m_mview) {
    setObjectName("Form1");
    setWindowTitle("Pagimo Multipage Tiff Imaging Tools");
    // The buttons' captions fit their fixed sizes at the desktop's small dialog font.
    QFont small = font();
    small.setPixelSize(11);
    setFont(small);
    auto* shape = app::named(new QFrame(this), "Shape1");
    app::setBackground(shape, kToolBarColour);
    place(shape, {8, 8, 565, 93}, kLeft | kTop | kRight);
    button("Button3", "Rotate Selected Page", {20, 20, 121, 25}, kLeft | kTop, &TForm1::Button3Click);
    button("Button1", "Rotate all Pages", {160, 20, 121, 25}, kLeft | kTop, &TForm1::Button1Click);
    button("Button6", "Rotate Page 90 deg", {300, 20, 121, 25}, kLeft | kTop, &TForm1::Button6Click);
    button("Button8", "Remove Blank Pages", {440, 20, 123, 25}, kRight | kTop, &TForm1::Button8Click);
    button("Button5", "Clean Image", {20, 64, 93, 25}, kLeft | kTop, &TForm1::Button5Click);
    button("Button2", "Delete Page", {132, 64, 93, 25}, kLeft | kTop, &TForm1::Button2Click);
    button("Button9", "Undo all Changes", {244, 64, 105, 25}, kLeft | kTop, &TForm1::Button9Click);
    m_bar1 = app::named(new QProgressBar(this), "bar1");
    m_bar1->setTextVisible(false);
    place(m_bar1, {368, 68, 195, 21}, kLeft | kTop | kRight);
    m_label2 = label("Label2", "Count", {12, 112, 270, 17});
    m_label1 = label("Label1", "Page ", {288, 112, 284, 17});
    m_label1->installEventFilter(this);
    m_mview->setObjectName("Mview");
    m_mview->SetThumbWidth(400);
    m_mview->SetThumbHeight(500);
    m_mview->SetSelectionWidth(3);
    m_mview->SetSelectionColor(Qt::red);
    m_mview->SetThumbnailsBorderColor(Qt::black);
    connect(m_mview, &app::TImageEnMView::ImageSelect, this, &TForm1::MviewImageSelect);
    place(m_mview, {12, 132, 560, 237}, kLeft | kTop | kRight | kBottom);
    m_commands.push_back(m_mview);
    straightenMenu();
    QPushButton* discard = button("BitBtn2", "Exit and Discard Changes", {191, 381, 173, 29},
                                  kRight | kBottom, &TForm1::BitBtn2Click);
    discard->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    // Leaving without writing stays possible while a loop runs.
    std::erase(m_commands, discard);
    QPushButton* apply = button("BitBtn1", "Exit and Apply Changes", {399, 381, 173, 29},
                                kRight | kBottom, &TForm1::BitBtn1Click);
    apply->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    auto* image1 = app::named(new QLabel(this), "Image1");
    image1->setScaledContents(true);
    image1->hide();
    m_timer1 = app::named(new QTimer(this), "Timer1");
    m_timer1->setInterval(100);
    connect(m_timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);
    resize(kDesignWidth, kDesignHeight);
    FormCreate();
    // Nothing can act on the document before it is loaded.
    setCommandsEnabled(false);
    m_timer1->start();
}

TForm1::~TForm1() = default;

QPushButton* TForm1::button(const char* name, const QString& caption, const QRect& design,
                            int anchors, void (TForm1::*slot)()) {
    auto* pushButton = app::named(new QPushButton(caption, this), name);
    connect(pushButton, &QPushButton::clicked, this, slot);
    place(pushButton, design, anchors);
    m_commands.push_back(pushButton);
    return pushButton;
}

void TForm1::straightenMenu() {
    // The straightening commands share one drop-down button in the free corner at the
    // bottom left, so that every other control keeps its place.
    auto* menuButton = app::named(new QToolButton(this), "ToolButton1");
    menuButton->setText("Straighten");
    menuButton->setPopupMode(QToolButton::InstantPopup);
    menuButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    const struct {
        const char* name;
        const char* caption;
        void (TForm1::*slot)();
    } commands[] = {{"Button10", "Straighten Page", &TForm1::Button10Click},
                    {"Button11", "Straighten all Pages", &TForm1::Button11Click}};
    for (const auto& command : commands) {
        auto* action = app::named(new QAction(command.caption, menuButton), command.name);
        connect(action, &QAction::triggered, this, command.slot);
        menuButton->addAction(action);
    }
    place(menuButton, {12, 381, 121, 29}, kLeft | kBottom);
    m_commands.push_back(menuButton);
}

QLabel* TForm1::label(const char* name, const QString& caption, const QRect& design) {
    auto* text = app::named(new QLabel(caption, this), name);
    QFont bold = text->font();
    bold.setBold(true);
    bold.setPixelSize(13);
    text->setFont(bold);
    place(text, design, kLeft | kTop);
    return text;
}

void TForm1::place(QWidget* widget, const QRect& design, int anchors) {
    widget->setGeometry(design);
    m_placed.push_back({widget, design, anchors});
}

void TForm1::setCommandsEnabled(bool enabled) {
    for (QWidget* command : m_commands) {
        command->setEnabled(enabled);
        // A drop-down's commands are blocked with it, also when triggered directly.
        for (QAction* action : command->actions()) action->setEnabled(enabled);
    }
}

void TForm1::FormCreate() { m_threshold = tools::kBlankThreshold; }

void TForm1::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int grownX = width() - kDesignWidth;
    const int grownY = height() - kDesignHeight;
    for (const Placed& placed : m_placed) {
        QRect r = placed.design;
        if ((placed.anchors & kRight) != 0) {
            if ((placed.anchors & kLeft) != 0) r.setWidth(std::max(r.width() + grownX, 0));
            else r.moveLeft(r.left() + grownX);
        }
        if ((placed.anchors & kBottom) != 0) {
            if ((placed.anchors & kTop) != 0) r.setHeight(std::max(r.height() + grownY, 0));
            else r.moveTop(r.top() + grownY);
        }
        placed.widget->setGeometry(r);
    }
    FormResize();
}

void TForm1::FormResize() {
    // The thumbnails fill the strip's height; a strip too low for that keeps them at one pixel.
    const int height = std::max(m_mview->height() - 30, 1);
    m_mview->SetThumbHeight(height);
    m_mview->SetThumbWidth(height / 3 * 2 + 40);
}

void TForm1::closeEvent(QCloseEvent* event) {
    // Closing the window leaves without writing; a running loop stops at its next page.
    m_closing = true;
    event->accept();
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_label1 && event->type() == QEvent::MouseButtonDblClick) {
        Label1DblClick();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TForm1::showPageCount() { m_label2->setText(QString::number(m_mview->ImageCount()) + " Pages"); }

void TForm1::loadDocument() {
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

void TForm1::Timer1Timer() {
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

void TForm1::MviewImageSelect(int index) { m_label1->setText("Page " + QString::number(index + 1) + " Selected"); }

void TForm1::rotateSelected(double angle) {
    try {
        tools::rotateSelectedPage(m_mview->Pages(), angle);
        m_mview->UpdateImage(m_mview->SelectedIndex());
    } catch (const std::exception&) {
        // A page that cannot be turned stays as it was.
    }
}

void TForm1::Button3Click() { rotateSelected(180); }

void TForm1::Button6Click() { rotateSelected(90); }

void TForm1::startProgress() {
    m_bar1->setRange(0, std::max(m_mview->ImageCount() - 1, 1));
    m_bar1->setValue(0);
}

bool TForm1::letEventsThrough(int page, const QString& status) {
    m_label1->setText(status);
    m_bar1->setValue(page);
    QCoreApplication::processEvents();
    if (m_onEventsLetThrough) m_onEventsLetThrough();
    return !m_closing;
}

void TForm1::Button1Click() {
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

void TForm1::Button10Click() {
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

void TForm1::Button11Click() {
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

void TForm1::Button8Click() {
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

void TForm1::Button5Click() {
    try {
        tools::cleanSelectedPage(m_mview->Pages());
        m_mview->UpdateImage(m_mview->SelectedIndex());
    } catch (const std::exception&) {
        // A page that cannot be cleaned stays as it was.
    }
}

void TForm1::Button2Click() {
    // Nothing to ask about with one page or none: the last page stays.
    if (m_mview->ImageCount() <= 1) return;
    if (!m_prompts.confirm(this, "Confirm", "Delete Page, are you sure ?")) return;
    if (m_mview->SelectedIndex() >= 0) m_mview->RemoveImage(m_mview->SelectedIndex());
    showPageCount();
}

void TForm1::Button9Click() {
    m_mview->ClearImages();
    loadDocument();
}

void TForm1::BitBtn1Click() {
    try {
        if (m_loadIncomplete) {
            throw Error(cannotCreateText(m_documentPath,
                                         "The document could not be read completely, so it is left as it is."));
        }
        // A PDF is not replaced: its pages go to a TIFF or PDF file of the user's choosing.
        if (app::IsPdfName(m_documentPath)) {
            if (!saveToChosenFile(m_prompts, this, m_mview->Pages(), m_documentPath)) return;
            m_prompts.terminate();
            return;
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

void TForm1::BitBtn2Click() {
    m_closing = true;
    m_prompts.terminate();
}

void TForm1::Label1DblClick() {
    if (!m_busy) ReadCoverage();
}

int TForm1::get_coverage() { return tools::inkCoverage(m_mview->SelectedBitmap()); }

void TForm1::ReadCoverage() {
    if (m_mview->SelectedIndex() < 0) {
        m_prompts.showMessage(this, "No page selected");
        return;
    }
    m_prompts.showMessage(this, "Coverage is " + QString::number(get_coverage()) + ", Threshold is set to " +
                                    QString::number(m_threshold) + " ");
}

}  // namespace pagimo::plix
