// What the main window keeps across runs in the settings store: its place, size and
// splitter, and the documents opened last.
#include "app/ui/main_window.h"

#include <QAction>
#include <QDir>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QSplitter>
#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/core/settings.h"
#include "app/widgets/file_names.h"
#include "app/widgets/ui_helpers.h"

namespace pagimo::app {
namespace {

constexpr const char* kScreenSetting = "windowScreen";
constexpr const char* kGeometrySetting = "windowGeometry";
constexpr const char* kMaximizedSetting = "windowMaximized";
constexpr const char* kSplitterSetting = "splitter";
// The recent documents as the system's bytes, one list item each; older runs kept them
// in one text joined by line breaks, which is read until the list is first stored.
constexpr const char* kRecentSetting = "recentFiles";
constexpr const char* kOldRecentSetting = "recentDocuments";
constexpr int kRecentCount = 8;

// "a,b,..." as exactly `count` numbers, or nothing.
QList<int> numbers(const std::string& text, qsizetype count) {
    QList<int> values;
    for (const QString& part : QString::fromStdString(text).split(',')) {
        bool ok = false;
        values << part.toInt(&ok);
        if (!ok) return {};
    }
    return values.size() == count ? values : QList<int>();
}

std::string joined(std::initializer_list<int> values) {
    std::string text;
    for (const int value : values) text += (text.empty() ? "" : ",") + std::to_string(value);
    return text;
}

// The screen of that name; on a platform that names no screen, the one under the
// window's centre. Null when it is gone.
QScreen* screenOf(const QString& name, const QRect& window) {
    if (name.isEmpty()) return QGuiApplication::screenAt(window.center());
    for (QScreen* screen : QGuiApplication::screens())
        if (screen->name() == name) return screen;
    return nullptr;
}

}  // namespace

void TForm1::restoreWindowPlace() {
    std::string screenName, geometry, maximized, splitter;
    ReadReg(kScreenSetting, screenName);
    ReadReg(kGeometrySetting, geometry);
    ReadReg(kMaximizedSetting, maximized);
    ReadReg(kSplitterSetting, splitter);
    const QList<int> rect = numbers(geometry, 4);
    QScreen* screen = rect.isEmpty() ? nullptr
                                     : screenOf(QString::fromStdString(screenName),
                                                QRect(rect[0], rect[1], rect[2], rect[3]));
    if (rect.isEmpty() || screen == nullptr) {
        // Nothing stored, or its screen is gone: centred on the primary screen.
        if (!rect.isEmpty()) resize(rect[2], rect[3]);
        setScreen(QGuiApplication::primaryScreen());
        resize(size().boundedTo(QGuiApplication::primaryScreen()->availableSize()));
        centreOnScreen(*this);
    } else {
        const QRect area = screen->availableGeometry();
        setScreen(screen);
        resize(QSize(rect[2], rect[3]).boundedTo(area.size()));
        const QRect placed(QPoint(rect[0], rect[1]), size());
        // A screen made smaller since: the window stays on it.
        if (area.intersected(placed).width() < 50 || area.intersected(placed).height() < 50)
            move(area.center() - this->rect().center());
        else move(placed.topLeft());
    }
    if (maximized == "true") setWindowState(windowState() | Qt::WindowMaximized);
    if (const QList<int> sizes = numbers(splitter, 2); !sizes.isEmpty()) {
        m_storedViewWidth = sizes[0];
        m_storedSplitterWidth = sizes[1];
        // The user's own split is kept only while the user has not moved it again.
        connect(
            m_splitter, &QSplitter::splitterMoved, this, [this] { m_storedSplitterWidth = -1; },
            Qt::SingleShotConnection);
    }
}

// The stored split holds when the splitter is as wide as it was; a window of another
// size gets the page width of the resize rule.
bool TForm1::applyStoredSplitter() {
    if (m_storedSplitterWidth < 0 || m_splitter->width() != m_storedSplitterWidth) return false;
    const int total = m_splitter->width() - m_splitter->handleWidth();
    m_splitter->setSizes({m_storedViewWidth, std::max(0, total - m_storedViewWidth)});
    m_storedSplitterWidth = -1;
    return true;
}

void TForm1::saveWindowPlace() {
    const bool maximized = isMaximized();
    const QRect normal = maximized ? normalGeometry() : QRect(pos(), size());
    SaveReg(kScreenSetting, screen()->name().toStdString());
    SaveReg(kGeometrySetting, joined({normal.x(), normal.y(), normal.width(), normal.height()}));
    SaveReg(kMaximizedSetting, maximized ? "true" : "false");
    const QList<int> sizes = m_splitter->sizes();
    if (!sizes.isEmpty()) SaveReg(kSplitterSetting, joined({sizes.front(), m_splitter->width()}));
}

void TForm1::buildRecentMenu() {
    auto* file = findChild<QMenu*>("File1");
    auto* open = findChild<QAction*>("OpenImage1");
    const QList<QAction*> entries = file->actions();
    const qsizetype at = entries.indexOf(open);
    m_recentMenu = named(new QMenu(tr("Open &Recent"), file), "OpenRecent1");
    file->insertMenu(at + 1 < entries.size() ? entries[at + 1] : nullptr, m_recentMenu);
    connect(m_recentMenu, &QMenu::aboutToShow, this, &TForm1::fillRecentMenu);
    fillRecentMenu();
}

QStringList TForm1::recentDocuments() {
    std::optional<std::vector<std::string>> stored = ReadRegList(kRecentSetting);
    if (!stored) {
        std::string old;
        ReadReg(kOldRecentSetting, old);
        stored.emplace();
        for (const QString& path : QString::fromStdString(old).split('\n', Qt::SkipEmptyParts))
            stored->push_back(path.toStdString());
    }
    QStringList documents;
    for (const std::string& path : *stored) {
        std::error_code failed;
        const QString name = nameFromBytes(path);
        if (std::filesystem::is_regular_file(path, failed) && !documents.contains(name) &&
            documents.size() < kRecentCount)
            documents << name;
    }
    return documents;
}

// Filled each time it opens, so files removed meanwhile are gone from it.
void TForm1::fillRecentMenu() {
    m_recentMenu->clear();
    const QStringList documents = recentDocuments();
    for (qsizetype i = 0; i < documents.size(); ++i) {
        const QString path = documents[i];
        QAction* item = m_recentMenu->addAction(
            QString("&%1 %2").arg(i + 1).arg(printableName(fileNamePart(path)).replace('&', "&&")));
        item->setObjectName(QString("Recent%1").arg(i + 1));
        item->setToolTip(printableName(QDir::toNativeSeparators(path)));
        item->setStatusTip(printableName(QDir::toNativeSeparators(path)));
        connect(item, &QAction::triggered, this, [this, path] { openFile(path); });
    }
    m_recentMenu->addSeparator();
    named(m_recentMenu->addAction(tr("&Clear List"), this, &TForm1::ClearRecent1Click), "ClearRecent1")
        ->setEnabled(!documents.isEmpty());
    m_recentMenu->menuAction()->setEnabled(!documents.isEmpty());
}

void TForm1::addRecentDocument(const QString& path) {
    const QString absolute = absoluteName(path);
    QStringList documents = recentDocuments();
    documents.removeAll(absolute);
    documents.prepend(absolute);
    std::vector<std::string> stored;
    for (const QString& document : documents.mid(0, kRecentCount)) stored.push_back(bytesFromName(document));
    SaveRegList(kRecentSetting, stored);
    fillRecentMenu();
}

void TForm1::ClearRecent1Click() {
    SaveRegList(kRecentSetting, {});
    fillRecentMenu();
}

}  // namespace pagimo::app
