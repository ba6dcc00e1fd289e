#include "tools/ui/plix_window.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "app/widgets/image_view.h"
#include "app/widgets/ui_helpers.h"
#include "tools/core/coverage.h"
#include "tools/core/page_words.h"
#include "tools/ui/blank_review_window.h"

namespace pagimo::plix {

namespace {

// The page tools' names of the editing steps, marked here for the translators: the Edit
// menu shows them through tr() after Undo and Redo.
[[maybe_unused]] constexpr const char* kStepNames[] = {
    QT_TRANSLATE_NOOP("pagimo::plix::PlixWindow", "Rotate"),
    QT_TRANSLATE_NOOP("pagimo::plix::PlixWindow", "Straighten"),
    QT_TRANSLATE_NOOP("pagimo::plix::PlixWindow", "Clean Image"),
    QT_TRANSLATE_NOOP("pagimo::plix::PlixWindow", "Move Pages"),
    QT_TRANSLATE_NOOP("pagimo::plix::PlixWindow", "Insert Pages"),
    QT_TRANSLATE_NOOP("pagimo::plix::PlixWindow", "Duplicate Pages"),
    QT_TRANSLATE_NOOP("pagimo::plix::PlixWindow", "Interleave"),
    QT_TRANSLATE_NOOP("pagimo::plix::PlixWindow", "Remove Blank Pages"),
    QT_TRANSLATE_NOOP("pagimo::plix::PlixWindow", "Delete Pages"),
    QT_TRANSLATE_NOOP("pagimo::plix::PlixWindow", "Undo all Changes"),
};

constexpr int kDesignWidth = 582;
constexpr int kDesignHeight = 420;
// The strip keeps room for thumbnails of a legible size.
constexpr int kMinimumStripHeight = 100;
// The window's size when the preview is first shown, where the screen allows.
constexpr QSize kPreviewWindow(900, 860);
// The tool bar's background, the desktop's inactive caption colour: the window colour
// tinted a quarter of the way to the selection colour (191, 205, 219 on a light desktop).
QColor toolBarColour(const QPalette& palette) {
    const QColor window = palette.color(QPalette::Window);
    const QColor tint = palette.color(QPalette::Inactive, QPalette::Highlight);
    const auto mix = [](int base, int other) { return (3 * base + other) / 4; };
    return QColor(mix(window.red(), tint.red()), mix(window.green(), tint.green()),
                  mix(window.blue(), tint.blue()));
}

}  // namespace

PlixWindow::PlixWindow(std::string firstArgument, Prompts prompts, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint), m_firstArgument(std::move(firstArgument)),
      m_prompts(std::move(prompts)), m_client(new QWidget(this)), m_mview(new app::TImageEnMView(m_client)) {
    setObjectName("Form1");
    m_client->setObjectName("ClientArea");
    setWindowTitle("Pagimo Multipage Tiff Imaging Tools");
    // The buttons' captions fit their fixed sizes at the desktop's small dialog font.
    QFont small = font();
    small.setPixelSize(11);
    setFont(small);
    auto* window = new QVBoxLayout(this);
    window->setContentsMargins(0, 0, 0, 0);
    window->addWidget(m_client);
    // Rows from top to bottom, each with its own side margins, spaced as the design
    // places them: at the design size every control is where the design has it, and
    // the window cannot be made so small that controls overlap.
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
    m_label2 = label("Label2", tr("Count"));
    m_label2->setFixedWidth(270);
    m_label1 = label("Label1", tr("Page "));
    m_label1->installEventFilter(this);
    labels->addWidget(m_label2);
    labels->addWidget(m_label1, 1);
    addRow(labels, 12, 0, 10, 0);
    rows->addSpacing(3);
    auto* strip = new QHBoxLayout;
    strip->addWidget(stripAndPreview());
    addRow(strip, 12, 0, 10, 0);
    rows->setStretchFactor(strip, 1);
    rows->addSpacing(12);
    addRow(bottomRow(), 12, 0, 10, 10);
    window->setMenuBar(menus());
    auto* image1 = app::named(new QLabel(this), "Image1");
    image1->setScaledContents(true);
    image1->hide();
    m_timer1 = app::named(new QTimer(this), "Timer1");
    m_timer1->setInterval(100);
    connect(m_timer1, &QTimer::timeout, this, &PlixWindow::Timer1Timer);
    resize(kDesignWidth, kDesignHeight + m_menus->sizeHint().height());
    window->activate();
    FormCreate();
    // Nothing can act on the document before it is loaded.
    setCommandsEnabled(false);
    m_timer1->start();
}

PlixWindow::~PlixWindow() = default;

tools::PageWords PlixWindow::pageWords() {
    tools::PageWords made;
    made.onePageCount = tr("1 Page").toStdString();
    made.pageCount = tr("%1 Pages").toStdString();
    made.onePage = tr("page %1").toStdString();
    made.pageRun = tr("pages %1 to %2").toStdString();
    made.pageList = tr("pages %1 and %2").toStdString();
    made.listSeparator = tr(", ").toStdString();
    made.manyPages = tr("%1 pages").toStdString();
    made.noneSelected = tr("No Page Selected").toStdString();
    made.selected = tr("%1 Selected").toStdString();
    made.manySelected = tr("%1 Pages Selected").toStdString();
    made.deleteQuestion = tr("Delete %1?").toStdString();
    made.discardOnePage = tr("Discard the changes to 1 page?").toStdString();
    made.discardPages = tr("Discard the changes to %1 pages?").toStdString();
    return made;
}

QPushButton* PlixWindow::button(const char* name, const QString& caption, QSize size,
                                void (PlixWindow::*slot)()) {
    auto* pushButton = app::named(new QPushButton(caption, this), name);
    // Wider only where a caption (a translated one) would not fit between the frame's edges.
    const int needed = pushButton->fontMetrics().horizontalAdvance(QString(caption).remove('&')) + 4;
    pushButton->setFixedSize(std::max(size.width(), needed), size.height());
    connect(pushButton, &QPushButton::clicked, this, slot);
    m_commands.push_back(pushButton);
    return pushButton;
}

QWidget* PlixWindow::toolBar() {
    auto* shape = app::named(new QFrame(this), "Shape1");
    app::setBackground(shape, toolBarColour(palette()));
    shape->setFixedHeight(93);
    auto* rows = new QVBoxLayout(shape);
    rows->setContentsMargins(12, 12, 10, 12);
    rows->setSpacing(19);
    auto* first = new QHBoxLayout;
    first->setSpacing(19);
    first->addWidget(button("Button3", tr("Rotate Selected Page"), {121, 25}, &PlixWindow::Button3Click));
    first->addWidget(button("Button1", tr("Rotate all Pages"), {121, 25}, &PlixWindow::Button1Click));
    first->addWidget(button("Button6", tr("Rotate Page 90 deg"), {121, 25}, &PlixWindow::Button6Click));
    // "Remove Blank Pages" keeps to the right edge.
    first->addStretch(1);
    first->addWidget(button("Button8", tr("Remove Blank Pages"), {123, 25}, &PlixWindow::Button8Click));
    rows->addLayout(first);
    auto* second = new QHBoxLayout;
    second->setSpacing(19);
    second->addWidget(button("Button5", tr("Clean Image"), {93, 25}, &PlixWindow::Button5Click));
    second->addWidget(button("Button2", tr("Delete Page"), {93, 25}, &PlixWindow::Button2Click));
    second->addWidget(button("Button9", tr("Undo all Changes"), {105, 25}, &PlixWindow::Button9Click));
    m_bar1 = app::named(new QProgressBar(this), "bar1");
    m_bar1->setAccessibleName(tr("Progress"));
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
    menuButton->setText(tr("Straighten"));
    menuButton->setPopupMode(QToolButton::InstantPopup);
    menuButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    menuButton->setFixedSize(121, 29);
    const struct {
        const char* name;
        const char* caption;
        void (PlixWindow::*slot)();
    } commands[] = {{"Button10", QT_TR_NOOP("Straighten Page"), &PlixWindow::Button10Click},
                    {"Button11", QT_TR_NOOP("Straighten all Pages"), &PlixWindow::Button11Click}};
    for (const auto& command : commands) {
        auto* made = app::named(new QAction(tr(command.caption), menuButton), command.name);
        connect(made, &QAction::triggered, this, command.slot);
        menuButton->addAction(made);
    }
    m_commands.push_back(menuButton);
    return menuButton;
}

QLayout* PlixWindow::bottomRow() {
    auto* row = new QHBoxLayout;
    row->setSpacing(35);
    row->addWidget(straightenMenu());
    row->addStretch(1);
    QPushButton* discard = button("BitBtn2", tr("Exit and Discard Changes"), {173, 29},
                                  &PlixWindow::BitBtn2Click);
    discard->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    // Leaving without writing stays possible while a loop runs.
    std::erase(m_commands, discard);
    row->addWidget(discard);
    QPushButton* apply = button("BitBtn1", tr("Exit and Apply Changes"), {173, 29}, &PlixWindow::BitBtn1Click);
    apply->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    row->addWidget(apply);
    return row;
}

QWidget* PlixWindow::stripAndPreview() {
    m_mview->setObjectName("Mview");
    m_mview->setAccessibleName(tr("Pages"));
    m_mview->SetThumbWidth(400);
    m_mview->SetThumbHeight(500);
    m_mview->SetSelectionWidth(3);
    m_mview->SetSelectionColor(Qt::red);
    m_mview->SetThumbnailsBorderColor(Qt::black);
    m_mview->SetMultiSelect(true);
    m_mview->SetDragReorder(true);
    m_mview->SetShowPageNumbers(true);
    m_mview->setMinimumHeight(kMinimumStripHeight);
    m_mview->installEventFilter(this);
    m_mview->setContextMenuPolicy(Qt::ActionsContextMenu);
    // The label follows the whole selection, which the strip tells after each change.
    connect(m_mview, &app::TImageEnMView::SelectionChanged, this,
            [this] { MviewImageSelect(m_mview->SelectedIndex()); });
    connect(m_mview, &app::TImageEnMView::ImagesMoved, this, &PlixWindow::imagesMoved);
    connect(m_mview, &app::TImageEnMView::ImageDoubleClick, this, [this] { m_showPreview->setChecked(true); });
    m_commands.push_back(m_mview);
    // The preview of the current page, below the strip, once the user asks for it.
    m_preview = app::named(new app::TImageEnView(this), "Preview");
    m_preview->setAccessibleName(tr("Page preview"));
    m_preview->SetAutoFit(true);
    m_preview->hide();
    m_splitter = app::named(new QSplitter(Qt::Vertical, this), "Splitter1");
    m_splitter->setChildrenCollapsible(false);
    m_splitter->addWidget(m_mview);
    m_splitter->addWidget(m_preview);
    m_splitter->setStretchFactor(1, 3);
    return m_splitter;
}

QMenuBar* PlixWindow::menus() {
    m_menus = app::named(new QMenuBar(this), "MainMenu1");
    // Entries for the buttons perform their clicks, so both run one handler.
    const auto clickOf = [this](const char* name) {
        return [this, name] { app::requireChild<QPushButton>(this, name)->click(); };
    };
    const auto entry = [this](QMenu* menu, const char* name, const QString& caption, const QKeySequence& keys,
                              const std::function<void()>& run) {
        auto* made = app::named(new QAction(caption, this), name);
        made->setShortcut(keys);
        connect(made, &QAction::triggered, this, run);
        menu->addAction(made);
        m_actions.push_back(made);
        return made;
    };
    QMenu* file = m_menus->addMenu(tr("&File"));
    entry(file, "InsertBefore1", tr("Insert Pages &Before Selection..."), {}, [this] { InsertBeforeClick(); });
    entry(file, "InsertAfter1", tr("Insert Pages A&fter Selection..."), QKeySequence("Ctrl+I"),
          [this] { InsertAfterClick(); });
    entry(file, "SaveAs1", tr("&Save As..."), QKeySequence::SaveAs, [this] { SaveAsClick(); });
    file->addSeparator();
    entry(file, "Apply1", tr("Exit and &Apply Changes"), {}, clickOf("BitBtn1"));
    // Leaving without writing stays possible while a loop runs.
    QAction* discard = entry(file, "Discard1", tr("Exit and &Discard Changes"), {}, clickOf("BitBtn2"));
    std::erase(m_actions, discard);
    QMenu* edit = m_menus->addMenu(tr("&Edit"));
    m_undo = entry(edit, "Undo1", tr("&Undo"), QKeySequence::Undo, [this] { UndoClick(); });
    m_redo = entry(edit, "Redo1", tr("&Redo"), QKeySequence("Ctrl+Shift+Z"), [this] { RedoClick(); });
    m_redo->setShortcuts({QKeySequence("Ctrl+Shift+Z"), QKeySequence("Ctrl+Y")});
    entry(edit, "UndoAll1", tr("Undo all &Changes"), {}, clickOf("Button9"));
    edit->addSeparator();
    entry(edit, "SelectAll1", tr("Select &All"), QKeySequence::SelectAll, [this] { SelectAllClick(); });
    QAction* remove = entry(edit, "Delete1", tr("&Delete Pages"), QKeySequence::Delete, clickOf("Button2"));
    entry(edit, "Duplicate1", tr("Du&plicate Pages"), QKeySequence("Ctrl+D"), [this] { DuplicateClick(); });
    entry(edit, "Interleave1", tr("&Interleave Fronts and Backs"), {}, [this] { InterleaveClick(); });
    QMenu* pages = m_menus->addMenu(tr("&Pages"));
    QAction* left = entry(pages, "RotateLeft1", tr("&Rotate Page 90 deg"), QKeySequence("Ctrl+Shift+R"),
                          clickOf("Button6"));
    QAction* right = entry(pages, "RotateRight1", tr("Rotate Page 90 deg &Clockwise"), QKeySequence("Ctrl+R"),
                           [this] { RotateRightClick(); });
    QAction* half = entry(pages, "Rotate1801", tr("Rotate Page &180 deg"), {}, clickOf("Button3"));
    entry(pages, "RotateAll1", tr("Rotate &all Pages"), {}, clickOf("Button1"));
    QAction* straighten = entry(pages, "Straighten1", tr("&Straighten Page"), {}, [this] { Button10Click(); });
    entry(pages, "StraightenAll1", tr("Straighten all &Pages"), {}, [this] { Button11Click(); });
    QAction* clean = entry(pages, "Clean1", tr("Clean &Image"), {}, clickOf("Button5"));
    pages->addSeparator();
    entry(pages, "RemoveBlank1", tr("Remove &Blank Pages"), {}, clickOf("Button8"));
    entry(pages, "ReviewBlank1", tr("Re&view Blank Pages..."), {}, [this] { ReviewBlankClick(); });
    QMenu* view = m_menus->addMenu(tr("&View"));
    m_showPreview = entry(view, "ShowPreview1", tr("Show &Preview"), QKeySequence("F3"), [] {});
    m_showPreview->setCheckable(true);
    connect(m_showPreview, &QAction::toggled, this, &PlixWindow::ShowPreviewClick);
    std::erase(m_actions, m_showPreview);
    // The strip's own menu holds the commands on the selected pages.
    m_mview->addActions({left, right, half, straighten, clean, remove});
    return m_menus;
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
        for (QAction* action : command->actions())
            if (action->parent() == command) action->setEnabled(enabled);
    }
    for (QAction* action : m_actions) action->setEnabled(enabled);
    if (enabled) updateCommands();
}

void PlixWindow::updateCommands() {
    if (m_busy) return;
    m_undo->setEnabled(m_document.CanUndo());
    m_redo->setEnabled(m_document.CanRedo());
    m_undo->setText(m_document.CanUndo() ? tr("&Undo %1").arg(tr(m_document.UndoName().c_str())) : tr("&Undo"));
    m_redo->setText(m_document.CanRedo() ? tr("&Redo %1").arg(tr(m_document.RedoName().c_str())) : tr("&Redo"));
}

void PlixWindow::FormCreate() { m_threshold = tools::kBlankThreshold; }

void PlixWindow::FormResize() {
    // The thumbnails fill the strip's height.
    const int height = std::max(m_mview->height() - 30, 1);
    m_mview->SetThumbHeight(height);
    m_mview->SetThumbWidth(height / 3 * 2 + 40);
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

void PlixWindow::showDocument() {
    app::PageList& strip = m_mview->Pages();
    strip.ClearImages();
    for (int i = 0; i < m_document.Count(); ++i) {
        try {
            strip.InsertImage(m_previews.Of(m_document, i), m_document.Page(i).Params());
        } catch (const std::exception&) {
            // A page that cannot be decoded any more is shown as an empty box.
            strip.InsertImage({}, m_document.Page(i).Params());
        }
    }
    m_previews.Trim(m_document);
    if (m_documentRead)
        m_label2->setText(QString::fromStdString(tools::pageCountText(m_document.Count(), pageWords())));
    showSelection();
    updateCommands();
}

void PlixWindow::showSelection() {
    const tools::PageSelection& selection = m_document.Selection();
    m_mview->SetSelectedImages(selection.pages, selection.current);
    m_label1->setText(QString::fromStdString(tools::selectionText(selection, pageWords())));
    showPreview();
}

void PlixWindow::showPreview() {
    if (!m_preview->isVisible()) return;
    const int current = m_document.Selection().current;
    try {
        m_preview->SetBitmap(current >= 0 ? *m_document.Pixels(current) : formats::TIEBitmap());
    } catch (const std::exception&) {
        m_preview->SetBitmap({});
    }
}

void PlixWindow::MviewImageSelect(int index) {
    m_document.Select({m_mview->SelectedImages(), index});
    m_label1->setText(QString::fromStdString(tools::selectionText(m_document.Selection(), pageWords())));
    showPreview();
}

void PlixWindow::imagesMoved(const QList<int>& pages, int before) {
    if (m_busy) return;
    command([&] { tools::movePages(m_document, std::vector<int>(pages.begin(), pages.end()), before); });
}

void PlixWindow::ShowPreviewClick(bool shown) {
    m_preview->setVisible(shown);
    if (!shown) return;
    // A window at its design size has no room for a preview: it grows where it can.
    const QRect screen = this->screen()->availableGeometry();
    const QSize wanted = kPreviewWindow.boundedTo(screen.size() - QSize(40, 80)).expandedTo(size());
    if (wanted != size()) resize(wanted);
    m_splitter->setSizes({std::max(kMinimumStripHeight, m_splitter->height() / 4), m_splitter->height()});
    showPreview();
}

void PlixWindow::closeEvent(QCloseEvent* event) {
    // Closing the window leaves without writing, once the user agreed to lose the
    // changes; a running loop stops at its next page.
    if (!m_closing && !mayDiscard()) {
        event->ignore();
        return;
    }
    m_closing = true;
    event->accept();
}

}  // namespace pagimo::plix
