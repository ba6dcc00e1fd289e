#include "app/widgets/translations.h"

#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace pagimo::app {

QString translationsFolder() {
    const QDir programFolder(QCoreApplication::applicationDirPath());
    const QString beside = programFolder.filePath("translations");
    if (QDir(beside).exists()) return beside;
    return QDir::cleanPath(programFolder.filePath("../../share/pagimo/translations"));
}

QString installTranslations(QCoreApplication& app, const QString& folder, const QStringList& languages) {
    for (const QString& name : languages) {
        const QLocale language(name);
        // The texts are written in English: nothing to load, and no later language either.
        if (language.language() == QLocale::English) return {};
        if (language.language() == QLocale::C) continue;
        auto* ours = new QTranslator(&app);
        if (!ours->load(language, "pagimo", "_", folder)) {
            delete ours;
            continue;
        }
        QCoreApplication::installTranslator(ours);
        // Qt's own texts in the same language; without them its dialogs stay English.
        auto* qt = new QTranslator(&app);
        if (qt->load(language, "qtbase", "_", QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
            QCoreApplication::installTranslator(qt);
        else delete qt;
        return QLocale::languageToCode(language.language());
    }
    return {};
}

}  // namespace pagimo::app
