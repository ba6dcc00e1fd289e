// The programs' texts in the user's language: our catalogue and Qt's own (its dialogs and
// standard buttons), chosen by the languages the user prefers.
#pragma once

#include <QCoreApplication>
#include <QString>
#include <QStringList>

namespace pagimo::app {

// The folder of our catalogues (pagimo_LANG.qm): "translations/" beside the program in the
// build, PREFIX/share/pagimo/translations in an installation (the programs live in
// PREFIX/lib/pagimo).
QString translationsFolder();

// Installs translators on app for the first of languages (the user's, best first, as
// QLocale::system().uiLanguages() gives them from LANGUAGE or the message locale) that
// English or our catalogues in folder cover. English, the language the texts are written in,
// and languages without a catalogue leave every text as written. Returns the language whose
// catalogue was installed ("de"), or an empty string.
QString installTranslations(QCoreApplication& app, const QString& folder, const QStringList& languages);

}  // namespace pagimo::app
