// The main window's View menu, its desktop habits and the files dropped on it. Keys are
// those of the commands, shown in the menus; the text pane keeps the keys that move its
// cursor.
#include "app/ui/main_window.h"

#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QUrl>

#include "app/widgets/file_names.h"
#include "app/widgets/image_view.h"
#include "app/widgets/ui_helpers.h"

namespace pagimo::app {
namespace {

// The endings of the open dialog's filter: the files a drop may open.
bool openableName(const QString& filter, const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix.isEmpty()) return false;
    static const QRegularExpression pattern(R"(\*\.([A-Za-z0-9]+))");
    for (auto match = pattern.globalMatch(filter); match.hasNext();)
        if (match.next().captured(1).toLower() == suffix) return true;
    return false;
}

}  // namespace

void TForm1::buildDesktopHabits() {
    buildViewMenu();
    buildRecentMenu();
    setAcceptDrops(true);
    m_memo->installEventFilter(this);
    m_memo->viewport()->installEventFilter(this);
    // The page has the keys at start; a click in the text pane gives them to the text.
    m_view->setFocusPolicy(Qt::StrongFocus);
    m_view->setFocus();
}

void TForm1::buildViewMenu() {
    // Between "File" and "OCR", where desktop programs keep it.
    auto* ocrMenu = requireChild<QMenu>(this, "OCR1");
    auto* view = named(new QMenu(tr("&View"), this), "View1");
    menuBar()->insertMenu(ocrMenu->menuAction(), view);
    view->addActions(
        {command("PreviousPage1"), command("NextPage1"), command("FirstPage1"), command("LastPage1")});
    view->addSeparator();
    view->addActions({command("ZoomIn1"), command("ZoomOut1"), command("FitImage1"), command("FitWidth1")});
    view->addSeparator();
    view->addActions({command("RotateRight1"), command("RotateLeft1")});
}

// Page Up, Page Down, Home and End move the text pane's cursor while it has the focus:
// asked first whether it takes a key, the pane says yes.
bool TForm1::textPaneKeepsKey(QObject* watched, QEvent* event) const {
    if (watched != m_memo || event->type() != QEvent::ShortcutOverride) return false;
    switch (static_cast<QKeyEvent*>(event)->key()) {
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End: event->accept(); return true;
    default: return false;
    }
}

// A file dropped on the text pane opens like one dropped anywhere else on the window;
// dropped text still goes into the pane.
bool TForm1::textPaneTakesDrop(QObject* watched, QEvent* event) {
    if (m_memo == nullptr || watched != m_memo->viewport()) return false;
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (openableDrop(drag->mimeData()).isEmpty()) return false;
        drag->acceptProposedAction();
        return true;
    }
    case QEvent::Drop: return openDroppedFile(static_cast<QDropEvent*>(event));
    default: return false;
    }
}

// The first file of a drop; the others are left, as Open opens one file.
QString TForm1::openableDrop(const QMimeData* mime) const {
    const QList<QUrl> urls = mime->urls();
    if (urls.isEmpty() || !urls.front().isLocalFile()) return {};
    const QString path = localFileName(urls.front());
    return openableName(m_od1.filter, path) ? path : QString();
}

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
    if (!openableDrop(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* event) { openDroppedFile(event); }

bool TForm1::openDroppedFile(QDropEvent* event) {
    const QString path = openableDrop(event->mimeData());
    if (path.isEmpty()) return false;
    event->acceptProposedAction();
    openFile(path);
    return true;
}

}  // namespace pagimo::app
