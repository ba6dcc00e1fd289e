// The main window's text pane: clearing, font size, clipboard, Save Text and Export Text.
#include "app/ui/main_window.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QStandardPaths>
#include <QTextBlock>
#include <QUrl>
#include <string>
#include <vector>

#include "app/core/text_export.h"
#include "app/widgets/core_texts.h"
#include "app/widgets/file_names.h"

namespace pagimo::app {
namespace {

constexpr int kLargestFont = 50;
constexpr int kSmallestFont = 6;

std::vector<std::string> paneLines(const QPlainTextEdit& pane) {
    std::vector<std::string> lines;
    for (QTextBlock block = pane.document()->begin(); block.isValid(); block = block.next())
        lines.push_back(block.text().toStdString());
    return lines;
}

}  // namespace

// Text is added at the end of the pane: the caret goes there and the pane scrolls to it,
// so the newest text is what the user sees.
void TForm1::showTextEnd() {
    m_memo->moveCursor(QTextCursor::End);
    m_memo->ensureCursorVisible();
}

void TForm1::SpeedButton7Click() { m_memo->clear(); }

void TForm1::ClearAllText1Click() { m_memo->clear(); }

void TForm1::setFontTag(int size) {
    m_memoTag = size;
    QFont font = m_memo->font();
    font.setPointSize(size);
    m_memo->setFont(font);
}

void TForm1::SpeedButton28Click() {
    if (m_memoTag >= kLargestFont) return;
    setFontTag(m_memoTag + 2);
}

void TForm1::SpeedButton29Click() {
    if (m_memoTag <= kSmallestFont) return;
    setFontTag(m_memoTag - 2);
}

void TForm1::SpeedButton23Click() {
    m_memo->selectAll();
    m_memo->copy();
    QTextCursor cursor = m_memo->textCursor();
    cursor.movePosition(QTextCursor::Start);
    m_memo->setTextCursor(cursor);
}

void TForm1::SpeedButton25Click() { m_memo->copy(); }

void TForm1::Copy1Click() { command("Copy1")->trigger(); }

void TForm1::SpeedButton24Click() { m_memo->paste(); }

void TForm1::Paste1Click() { command("Paste1")->trigger(); }

void TForm1::SpeedButton30Click() { QGuiApplication::clipboard()->clear(); }

void TForm1::SpeedButton10Click() {
    if (m_memo->document()->isEmpty()) return;
    if (m_save1.title.isEmpty()) {
        m_save1.save = true;
        m_save1.title = tr("Save OCR Text");
        m_save1.fileName = "Document.txt";
        m_save1.defaultSuffix = "txt";
        m_save1.filter = tr("Text Files") + "|txt";
        m_save1.folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        m_save1.confirmOverwrite = true;
    }
    aimAtDocument(m_save1, m_save1AimedAt, ".txt");
    if (!m_shell.fileDialog(this, m_save1)) return;
    try {
        const std::string target = bytesFromName(m_save1.fileName);
        const std::vector<std::string> lines = paneLines(*m_memo);
        SaveTextFile(target, lines);
        showSaved(lines.size() == 1 ? tr("1 line") : tr("%1 lines").arg(lines.size()), target);
    } catch (const std::exception& failure) {
        showFailure(failure);
    }
}

void TForm1::SpeedButton8Click() {
    if (m_memo->document()->isEmpty()) return;
    try {
        const QString path = absoluteName("Document.rtf");
        ExportRtfFile(bytesFromName(path), paneLines(*m_memo), m_memoTag);
        setStatusText(tr("Exported the text to %1").arg(fileNamePart(path)));
        m_shell.openUrl(QUrl::fromLocalFile(path));
    } catch (const std::exception& failure) {
        // An export that cannot be written (the word processor may hold it) is named in
        // the status bar only.
        setStatusText(translatedCoreText(nameFromBytes(failure.what())));
    }
}

}  // namespace pagimo::app
