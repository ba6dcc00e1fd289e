// The OCR menu's "Language" choice: one check item per language whose data the engine
// has, several at once; the choice is kept in the settings store as "deu+eng".
#include "app/ui/main_window.h"

#include <QAction>
#include <QMenu>
#include <QSignalBlocker>
#include <algorithm>
#include <unistd.h>

#include "app/widgets/ui_helpers.h"
#include "ocr/languages.h"

namespace pagimo::app {
namespace {

constexpr const char* kLanguagesSetting = "languages";

}  // namespace

std::vector<std::string> TForm1::languageFolders() const {
    return ocr::languageFolders(m_state.ProgramFolder + "ocr");
}

std::vector<std::string> TForm1::chosenLanguages() {
    std::string stored;
    ReadReg(kLanguagesSetting, stored);
    return ocr::splitLanguages(stored);
}

// Filled each time it opens, so data installed meanwhile shows.
void TForm1::buildLanguageMenu(QMenu* ocrMenu) {
    m_languageMenu = named(ocrMenu->addMenu(tr("&Language")), "Language1");
    connect(m_languageMenu, &QMenu::aboutToShow, this, &TForm1::fillLanguageMenu);
    fillLanguageMenu();
}

// The chosen languages that have data, or English: the languages a run recognises.
std::vector<std::string> TForm1::tickedLanguages(const std::vector<std::string>& installed) {
    std::vector<std::string> ticked = chosenLanguages();
    std::erase_if(ticked, [&](const std::string& code) {
        return std::find(installed.begin(), installed.end(), code) == installed.end();
    });
    if (ticked.empty()) ticked.push_back(ocr::kDefaultLanguage);
    return ticked;
}

void TForm1::fillLanguageMenu() {
    m_languageMenu->clear();
    const std::vector<std::string> installed = ocr::installedLanguages(languageFolders(), ::geteuid());
    const std::vector<std::string> chosen = tickedLanguages(installed);
    std::vector<std::pair<QString, std::string>> items;
    for (const std::string& code : installed)
        items.emplace_back(QString::fromStdString(ocr::languageName(code)), code);
    std::sort(items.begin(), items.end(),
              [](const auto& a, const auto& b) { return a.first.localeAwareCompare(b.first) < 0; });
    for (const auto& [name, code] : items) {
        QAction* item = m_languageMenu->addAction(name);
        item->setObjectName(QString::fromStdString("Language_" + code));
        item->setCheckable(true);
        item->setChecked(std::find(chosen.begin(), chosen.end(), code) != chosen.end());
        connect(item, &QAction::toggled, this, [this, item, code = code](bool on) {
            // The engine needs a language: the last one ticked stays ticked.
            if (!LanguageToggled(code, on)) {
                const QSignalBlocker quiet(item);
                item->setChecked(true);
            }
        });
    }
}

// A stored language whose data has gone (not in the menu) leaves the choice with the
// next change.
bool TForm1::LanguageToggled(const std::string& code, bool on) {
    std::vector<std::string> chosen = tickedLanguages(ocr::installedLanguages(languageFolders(), ::geteuid()));
    std::erase(chosen, code);
    if (on) chosen.push_back(code);
    if (chosen.empty()) return false;
    std::sort(chosen.begin(), chosen.end());
    SaveReg(kLanguagesSetting, ocr::joinLanguages(chosen));
    return true;
}

}  // namespace pagimo::app
