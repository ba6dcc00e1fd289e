// Both programs' windows in the user's language: the catalogue chosen by LANGUAGE and the
// message locale, German windows, menus and messages (Qt's own buttons too), English
// exactly as written when English or no catalogue is asked for, and a German catalogue
// that translates every text and keeps every placeholder and mnemonic sound.
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAccessible>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDomDocument>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSet>
#include <QToolButton>
#include <QTranslator>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>

#include "app/ui/scan_window.h"
#include "app/widgets/core_texts.h"
#include "app/widgets/translations.h"
#include "ocr/languages.h"
#include "platform/error.h"
#include "scan/batch_end.h"
#include "tests/app/ui/gui_fixture.h"
#include "tests/tools/plix_fixture.h"

namespace {

const QString kBuiltCatalogues = PAGIMO_BIN_DIR "/translations";

// The user's languages, best first, while a test runs; the translators installed go with it.
class Languages {
public:
    explicit Languages(QStringList languages) : m_languages(std::move(languages)) {}
    ~Languages() {
        for (auto* translator : qApp->findChildren<QTranslator*>(Qt::FindDirectChildrenOnly)) {
            QCoreApplication::removeTranslator(translator);
            delete translator;
        }
    }
    QString install(const QString& folder = kBuiltCatalogues) {
        return pagimo::app::installTranslations(*qApp, folder, m_languages);
    }
    Languages(const Languages&) = delete;
    Languages& operator=(const Languages&) = delete;

private:
    QStringList m_languages;
};

QStringList menuTitles(const QWidget& window) {
    QStringList titles;
    for (QAction* menu : window.findChild<QMenuBar*>("MainMenu1")->actions()) titles << menu->text();
    return titles;
}

// The letter after a single "&": what Alt and the letter choose.
QChar mnemonic(const QString& text) {
    static const QRegularExpression marked("(?:^|[^&])&([^&])");
    const QRegularExpressionMatch match = marked.match(text);
    return match.hasMatch() ? match.captured(1).at(0).toLower() : QChar();
}

// Every menu of the window and its bar: each entry has a mnemonic and no two share one.
void expectMenusReachableByKeys(const QWidget& window) {
    const auto check = [](const QList<QAction*>& actions, const QString& where) {
        QSet<QChar> used;
        for (QAction* action : actions) {
            if (action->isSeparator() || !action->isVisible()) continue;
            const QChar key = mnemonic(action->text());
            EXPECT_FALSE(key.isNull()) << where.toStdString() << ": " << action->text().toStdString();
            EXPECT_FALSE(used.contains(key)) << where.toStdString() << ": " << action->text().toStdString();
            used.insert(key);
        }
    };
    const auto* bar = window.findChild<QMenuBar*>("MainMenu1");
    check(bar->actions(), "menu bar");
    for (const QMenu* menu : window.findChildren<QMenu*>()) {
        // Each recent document is numbered; the language menu lists the engine's data.
        if (menu->objectName() == "OpenRecent1" || menu->objectName() == "Language1") continue;
        check(menu->actions(), menu->title());
    }
}

// Controls that show no text of their own (views, strips, the text pane, picture-only
// buttons, level boxes, bars) still tell assistive technology what they are.
void expectControlsNamed(const QWidget& window) {
    for (QWidget* control : window.findChildren<QWidget*>()) {
        const bool unlabelled = qobject_cast<QAbstractScrollArea*>(control) ||
                                qobject_cast<QToolButton*>(control) || qobject_cast<QComboBox*>(control) ||
                                qobject_cast<QAbstractSlider*>(control) || qobject_cast<QProgressBar*>(control);
        // Qt's own parts (a menu bar's overflow button) are left to Qt.
        if (!unlabelled || qobject_cast<QScrollBar*>(control) || control->objectName().isEmpty() ||
            control->objectName().startsWith("qt_"))
            continue;
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
        ASSERT_NE(accessible, nullptr);
        EXPECT_FALSE(accessible->text(QAccessible::Name).trimmed().isEmpty())
            << control->objectName().toStdString();
    }
}

}  // namespace

// The first of the user's languages that has a catalogue wins; English, the language the
// texts are written in, stops the search.
TEST(TranslationChoice, TheFirstLanguageWithACatalogueWinsAndEnglishStops) {
    const struct {
        QStringList languages;
        const char* chosen;
    } cases[] = {
        {{"de"}, "de"},
        {{"de-AT"}, "de"},
        {{"fr", "de-DE"}, "de"},
        {{"en"}, ""},
        {{"en-GB", "de"}, ""},
        {{"fr"}, ""},
        {{"C"}, ""},
        {{}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.languages.join(",").toStdString());
        Languages languages(c.languages);
        EXPECT_EQ(languages.install(), c.chosen);
        EXPECT_EQ(QCoreApplication::translate("pagimo::app::TForm1", "&File"), *c.chosen ? "&Datei" : "&File");
    }
    Languages german({"de"});
    EXPECT_EQ(german.install(PAGIMO_SOURCE_DIR "/no-such-folder"), "") << "no catalogue there";
    EXPECT_EQ(QCoreApplication::translate("pagimo::app::TForm1", "&File"), "&File");
}

// What the programs pass, from the environment of a run: the test runs itself with LANGUAGE
// and LANG set, and that run reports the catalogue it chose.
TEST(TranslationChoice, FollowsLanguageThenTheMessageLocale) {
    if (std::getenv("PAGIMO_REPORT_LANGUAGE") != nullptr) {
        Languages system(QLocale::system().uiLanguages());
        std::printf("chosen=[%s]\n", qPrintable(system.install()));
        return;
    }
    const struct {
        const char* language;
        const char* lang;
        const char* chosen;
    } cases[] = {
        {"de", "C.UTF-8", "de"},   {"fr:de", "C.UTF-8", "de"},      {nullptr, "de_DE.UTF-8", "de"},
        {"en", "de_DE.UTF-8", ""}, {"en_GB:de", "de_DE.UTF-8", ""}, {nullptr, "C.UTF-8", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.language ? c.language : "(unset)") + " " + c.lang);
        QProcess run;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES"}) environment.remove(name);
        if (c.language) environment.insert("LANGUAGE", c.language);
        environment.insert("LANG", c.lang);
        environment.insert("PAGIMO_REPORT_LANGUAGE", "1");
        run.setProcessEnvironment(environment);
        run.start(QCoreApplication::applicationFilePath(),
                  {"--gtest_filter=TranslationChoice.FollowsLanguageThenTheMessageLocale"});
        ASSERT_TRUE(run.waitForFinished(30000));
        EXPECT_EQ(run.exitCode(), 0);
        EXPECT_TRUE(run.readAllStandardOutput().contains(QByteArray("chosen=[") + c.chosen + "]"));
    }
}

namespace pagimo::app::testing {

class GermanMainWindowTest : public GuiTest {};

// German when asked for; English exactly as written when English comes first.
TEST_F(GermanMainWindowTest, MenusButtonsAndMessagesAreGerman) {
    const struct {
        QStringList languages;
        QStringList menus;
        const char* scan;
        const char* scanHint;
        const char* page;
        const char* question;
        const char* cancel;
    } cases[] = {
        {{"de-DE"},
         {"&Datei", "&Ansicht", "&Texterkennung", "&Einstellungen", "&Hilfe"},
         "Scannen",
         "Neues Dokument scannen",
         "Seite 1 von 3",
         "Bestätigen|Dieses Dokument wirklich leeren?",
         "Abbrechen"},
        {{"en", "de"},
         {"&File", "&View", "&OCR", "&Settings", "&Help"},
         "Scan",
         "Scan new document",
         "Page 1 of 3",
         "Confirm|Clear this document, are you sure",
         "Cancel"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.languages.join(",").toStdString());
        Languages languages(c.languages);
        languages.install();
        m_questions.clear();
        start(true);
        EXPECT_EQ(menuTitles(*m_form1), c.menus);
        EXPECT_EQ(button("SpeedButton3")->text(), c.scan);
        EXPECT_EQ(button("SpeedButton3")->toolTip(), c.scanHint);
        EXPECT_EQ(pageLabel(), c.page);
        expectMenusReachableByKeys(*m_form1);
        for (const QWidget* window :
             {static_cast<QWidget*>(m_form1), static_cast<QWidget*>(m_windows->FormScan.get()),
              static_cast<QWidget*>(m_windows->Form5.get())})
            expectControlsNamed(*window);
        // A question of the scan window, and Qt's own standard buttons.
        m_windows->FormScan->findChild<QPushButton*>("Button3")->click();
        EXPECT_EQ(m_questions, std::vector<QString>{c.question});
        const QDialogButtonBox buttons(QDialogButtonBox::Cancel);
        EXPECT_EQ(buttons.button(QDialogButtonBox::Cancel)->text().remove('&'), c.cancel);
        m_windows.reset();
    }
}

// Help opens the guide in the window's language, and the English one where that is not
// installed.
TEST_F(GermanMainWindowTest, HelpOpensTheGuideInTheWindowsLanguage) {
    const struct {
        QStringList languages;
        bool germanGuide;
        const char* opened;
    } cases[] = {
        {{"de-DE"}, true, "help-de.pdf"},
        {{"de-DE"}, false, "help.pdf"},
        {{"en"}, true, "help.pdf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.opened);
        Languages languages(c.languages);
        languages.install();
        fs::remove(m_programFolder / "help-de.pdf");
        if (c.germanGuide) std::ofstream(m_programFolder / "help-de.pdf") << "%PDF-1.4\n";
        m_urlsOpened.clear();
        start(true);
        button("SpeedButton9")->click();
        ASSERT_EQ(m_urlsOpened.size(), 1u);
        EXPECT_EQ(m_urlsOpened[0].toLocalFile(), QString::fromStdString((m_programFolder / c.opened).string()));
        m_windows.reset();
    }
}

}  // namespace pagimo::app::testing

namespace pagimo::plix::testing {

class GermanPlixTest : public PlixTest {};

TEST_F(GermanPlixTest, MenusButtonsAndMessagesAreGerman) {
    for (const bool german : {true, false}) {
        SCOPED_TRACE(german ? "de" : "en");
        Languages languages({german ? "de" : "en"});
        ASSERT_EQ(languages.install(), german ? "de" : "");
        m_messages.clear();
        start(std::nullopt);
        EXPECT_EQ(menuTitles(*m_form), german ? (QStringList{"&Datei", "&Bearbeiten", "&Seiten", "&Ansicht"})
                                              : (QStringList{"&File", "&Edit", "&Pages", "&View"}));
        EXPECT_EQ(button("Button2")->text(), german ? "Seite löschen" : "Delete Page");
        expectMenusReachableByKeys(*m_form);
        expectControlsNamed(*m_form);
        EXPECT_EQ(tools::selectionText({{2, 3, 7}, 2}, PlixWindow::pageWords()),
                  german ? "Seiten 3, 4 und 8 ausgewählt" : "Pages 3, 4 and 8 Selected");
        EXPECT_EQ(tools::deleteQuestion({7}, PlixWindow::pageWords()),
                  german ? "Seite 8 löschen?" : "Delete page 8?");
        m_form->Label1DblClick();
        EXPECT_EQ(m_messages, std::vector<QString>{german ? "Keine Seite ausgewählt" : "No page selected"});
        m_form.reset();
    }
}

// The Edit menu names the step Undo and Redo take back or do again.
TEST_F(GermanPlixTest, UndoAndRedoNameTheirStepInGerman) {
    Languages languages({"de"});
    ASSERT_EQ(languages.install(), "de");
    app::testing::makeTiff(m_document, 2);
    start(m_document.string());
    trigger("SelectAll1");
    trigger("Duplicate1");
    EXPECT_EQ(m_form->findChild<QAction*>("Undo1")->text(), "&Rückgängig: Seiten duplizieren");
    click("Button1");
    trigger("Undo1");
    EXPECT_EQ(m_form->findChild<QAction*>("Redo1")->text(), "&Wiederholen: Drehen");
}

}  // namespace pagimo::plix::testing

// The scan window's sentence for how a batch ended, in English as it always read and in
// German; the scanner layer's reason stays in its words.
TEST(BatchEndSentence, SaysHowABatchEndedInTheUsersLanguage) {
    using pagimo::scan::BatchEnd;
    const struct {
        BatchEnd end;
        int pages;
        const char* reason;
        const char* english;
        const char* german;
    } cases[] = {
        {BatchEnd::Completed, 3, "", "", ""},
        {BatchEnd::Completed, 0, "", "No page was scanned.", "Es wurde keine Seite gescannt."},
        {BatchEnd::Stopped, 3, "", "Stopped: 3 pages were scanned.", "Angehalten: 3 Seiten wurden gescannt."},
        {BatchEnd::Stopped, 1, "", "Stopped: 1 page was scanned.", "Angehalten: 1 Seite wurde gescannt."},
        {BatchEnd::Jammed, 3, "the document feeder is jammed",
         "The document feeder is jammed: 3 pages were scanned.",
         "Papierstau im Vorlageneinzug: 3 Seiten wurden gescannt."},
        {BatchEnd::Jammed, 0, "", "The document feeder is jammed: no page was scanned.",
         "Papierstau im Vorlageneinzug: keine Seite wurde gescannt."},
        {BatchEnd::FeederEmpty, 2, "", "The feeder is empty: 2 pages were scanned.",
         "Der Vorlageneinzug ist leer: 2 Seiten wurden gescannt."},
        {BatchEnd::FeederEmpty, 0, "", "The feeder is empty.", "Der Vorlageneinzug ist leer."},
        {BatchEnd::NoSource, 0, "", "No scanner was found. Connect one and press Select Scanner.",
         "Es wurde kein Scanner gefunden. Schließen Sie einen an und klicken Sie auf „Scanner wählen“."},
        {BatchEnd::DeviceFailed, 2, "the scanner stopped answering",
         "The scanner stopped answering: 2 pages were scanned.",
         "The scanner stopped answering: 2 Seiten wurden gescannt."},
        {BatchEnd::DeviceFailed, 0, "", "The scanner failed: no page was scanned.",
         "Der Scanner hat versagt: keine Seite wurde gescannt."},
    };
    for (const bool german : {false, true}) {
        Languages languages({german ? "de" : "en"});
        languages.install();
        for (const auto& c : cases) {
            SCOPED_TRACE(c.english);
            pagimo::scan::AcquireResult result;
            result.end = c.end;
            result.pages = c.pages;
            result.reason = c.reason;
            EXPECT_EQ(pagimo::app::BatchEndSentence(result), german ? c.german : c.english);
        }
    }
}

// The texts the Qt-free libraries make, as the windows show them: German with the German
// catalogue, byte for byte as made with the English one, and a text of no known form as it came.
TEST(CoreTexts, AreShownInTheUsersLanguage) {
    const std::string oddName = "/tmp/100%2 %1.tif";
    const struct {
        std::string made;
        const char* german;
    } cases[] = {
        {"Searching for scanners...", "Scanner werden gesucht..."},
        {"Receiving page 3: 120 of 3300 lines", "Seite 3 wird empfangen: 120 von 3300 Zeilen"},
        {"Receiving page 1: 64 lines", "Seite 1 wird empfangen: 64 Zeilen"},
        {pagimo::scan::ConditionReason(TWCC_BUMMER), "der Scanner meldete einen Ein-/Ausgabefehler"},
        {pagimo::scan::ConditionReason(4711), "der Scanner hat versagt (Zustand 4711)"},
        {pagimo::cannotOpenText("/home/u/a.tif", "Unknown file format."),
         "Datei „/home/u/a.tif“ kann nicht geöffnet werden. Unbekanntes Dateiformat."},
        {pagimo::cannotOpenText("", "The file is too large."),
         "Datei „“ kann nicht geöffnet werden. Die Datei ist zu groß."},
        {pagimo::cannotCreateText("/home/u/b.pdf", "It is a link to \"/srv/b.pdf\". It is not a regular file."),
         "Datei „/home/u/b.pdf“ kann nicht angelegt werden. Sie ist eine Verknüpfung auf „/srv/b.pdf“. "
         "Sie ist keine reguläre Datei."},
        // A name holding a placeholder stays as it is; a reason of no known form (the
        // system's) stays as it came.
        {pagimo::cannotOpenText(oddName, "Permission denied"),
         "Datei „/tmp/100%2 %1.tif“ kann nicht geöffnet werden. Permission denied"},
        {"pages 2-4: the engine failed (exit status 1)",
         "Seiten 2-4: Die Texterkennung ist gescheitert (Rückgabewert 1)"},
        {pagimo::ocr::missingLanguagesText({"deu", "fra", "frk"}),
         "Die Sprachdaten für Deutsch (deu), Français (fra) und Deutsch (Fraktur) (frk) sind nicht installiert: "
         "Stattdessen wird Englisch verwendet."},
        {"Pages 2, 3 and 5 already have text and are left as they are.",
         "Die Seiten 2, 3 und 5 haben bereits Text und bleiben unverändert."},
        {"the scanner stopped answering", "the scanner stopped answering"},
        {"", ""},
    };
    for (const bool german : {false, true}) {
        Languages languages({german ? "de" : "en"});
        languages.install();
        for (const auto& c : cases) {
            SCOPED_TRACE(c.made);
            const QString shown = pagimo::app::translatedCoreText(QString::fromStdString(c.made));
            EXPECT_EQ(shown.toStdString(), german ? std::string(c.german) : c.made);
        }
    }
}

// A device fault the scanner layer names starts the batch-end sentence in German too.
TEST(BatchEndSentence, NamesADeviceFaultInTheUsersLanguage) {
    pagimo::scan::AcquireResult result;
    result.end = pagimo::scan::BatchEnd::DeviceFailed;
    result.pages = 2;
    result.reason = pagimo::scan::ConditionReason(TWCC_CHECKDEVICEONLINE);
    for (const bool german : {false, true}) {
        Languages languages({german ? "de" : "en"});
        languages.install();
        EXPECT_EQ(
            pagimo::app::BatchEndSentence(result),
            german ? "Der Scanner ist nicht angeschlossen oder nicht eingeschaltet: 2 Seiten wurden gescannt."
                   : "The scanner is not connected or not switched on: 2 pages were scanned.");
    }
}

// Every text of the source has a finished German translation that keeps its placeholders,
// its line breaks and, where the source has one, a mnemonic.
TEST(GermanCatalogue, TranslatesEveryTextKeepingPlaceholdersAndMnemonics) {
    QFile file(PAGIMO_SOURCE_DIR "/translations/pagimo_de.ts");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QDomDocument ts;
    ASSERT_TRUE(ts.setContent(&file));
    static const QRegularExpression placeholder("%\\d");
    const auto placeholders = [](const QString& text) {
        QStringList found;
        for (auto it = placeholder.globalMatch(text); it.hasNext();) found << it.next().captured();
        found.sort();
        return found;
    };
    const QDomNodeList messages = ts.elementsByTagName("message");
    ASSERT_GT(messages.size(), 200);
    for (int i = 0; i < messages.size(); ++i) {
        const QDomElement message = messages.at(i).toElement();
        const QString source = message.firstChildElement("source").text();
        const QDomElement translation = message.firstChildElement("translation");
        SCOPED_TRACE(source.toStdString());
        EXPECT_FALSE(translation.hasAttribute("type")) << translation.attribute("type").toStdString();
        EXPECT_FALSE(translation.text().isEmpty());
        EXPECT_EQ(placeholders(translation.text()), placeholders(source));
        EXPECT_EQ(translation.text().count('\n'), source.count('\n'));
        EXPECT_EQ(mnemonic(translation.text()).isNull(), mnemonic(source).isNull());
    }
}
