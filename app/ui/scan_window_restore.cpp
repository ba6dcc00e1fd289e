// The scan window's restore: the pages of a scan that a crash, a kill or a power cut left
// in the recovery store are offered at the next start.
#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <exception>
#include <vector>

#include "app/core/scan_store.h"
#include "app/ui/main_window.h"
#include "app/ui/scan_window.h"
#include "app/ui/shell.h"
#include "app/widgets/core_texts.h"

namespace pagimo::app {
namespace {

// The locale's long date without weekday and year ("2 January", "January 2"), then its
// short time without seconds ("14:05", "2:05 PM").
QString dayAndTime(std::int64_t seconds) {
    const QLocale locale;
    QString dateFormat = locale.dateFormat(QLocale::LongFormat);
    dateFormat.remove(QRegularExpression("d{4}|y+"));
    static const QRegularExpression ends("^[\\s,]+|[\\s,]+$");
    dateFormat.remove(ends);
    // Some locales' short time has seconds too.
    QString timeFormat = locale.timeFormat(QLocale::ShortFormat);
    timeFormat.remove(QRegularExpression("[:.]?s+"));
    const QDateTime when = QDateTime::fromSecsSinceEpoch(seconds);
    return locale.toString(when.date(), dateFormat) + " " + locale.toString(when.time(), timeFormat);
}

QString restoreQuestion(const AbandonedScan& scan) {
    const QString pages = scan.pages == 1 ? TFormScan::tr("1 scanned page")
                                          : TFormScan::tr("%1 scanned pages").arg(scan.pages);
    return TFormScan::tr("Restore %1 from %2?").arg(pages, dayAndTime(scan.started));
}

}  // namespace

void TFormScan::offerRestore() {
    std::vector<AbandonedScan> found;
    try {
        found = FindAbandonedScans(ScanStoreRoot());
    } catch (const std::exception&) {
        return;  // no private store folder: nothing can have been kept
    }
    for (const AbandonedScan& scan : found) {
        if (!m_shell.askChoice(&m_form1, tr("Restore Scan"), restoreQuestion(scan), tr("Restore"),
                               tr("Discard"))) {
            ScanStore::Remove(scan.folder);
            continue;
        }
        try {
            m_strip->Adopt(ScanStore::Adopt(scan.folder));
        } catch (const std::exception& failure) {
            m_shell.showError(&m_form1, translatedCoreText(QString::fromUtf8(failure.what())));
            continue;
        }
        showPageCount();
        show();
        raise();
        activateWindow();
        return;
    }
}

}  // namespace pagimo::app
