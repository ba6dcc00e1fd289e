// The main window's desktop habits: recognition languages in the OCR menu, keys, the
// file argument and dropped files, the window's place and the recent documents.
#include <QAction>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <fstream>

#include "app/core/settings.h"
#include "tests/app/ui/gui_fixture.h"

namespace pagimo::app::testing {
namespace {

QAction* languageItem(TForm1* form, const char* code) {
    auto* menu = form->findChild<QMenu*>("Language1");
    if (menu == nullptr) return nullptr;
    emit menu->aboutToShow();
    return menu->findChild<QAction*>(QString("Language_") + code);
}

std::string storedLanguages() {
    std::string value;
    ReadReg("languages", value);
    return value;
}

// Each item is looked up afresh: the menu is filled anew each time it opens.
// The program folder's own English data and the system's (Debian's tesseract-ocr-deu
// among the test packages).
TEST_F(GuiTest, LanguageMenuListsTheDataByNameAndKeepsTheChoice) {
    start(false);
    auto* menu = m_form1->findChild<QMenu*>("Language1");
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->title(), "Language");
    QStringList names;
    for (QAction* item : menu->actions()) names << item->text();
    EXPECT_TRUE(names.contains("English")) << names.join(",").toStdString();
    EXPECT_TRUE(names.contains("Deutsch")) << names.join(",").toStdString();
    EXPECT_FALSE(names.contains("osd"));
    ASSERT_TRUE(languageItem(m_form1, "eng") && languageItem(m_form1, "deu"));
    EXPECT_TRUE(languageItem(m_form1, "eng")->isChecked()) << "English without a choice";
    EXPECT_FALSE(languageItem(m_form1, "deu")->isChecked());

    languageItem(m_form1, "deu")->trigger();
    EXPECT_EQ(storedLanguages(), "deu+eng");
    languageItem(m_form1, "eng")->trigger();
    EXPECT_EQ(storedLanguages(), "deu");
    QAction* last = languageItem(m_form1, "deu");
    last->trigger();
    EXPECT_TRUE(last->isChecked()) << "the last language stays";
    EXPECT_EQ(storedLanguages(), "deu");

    languageItem(m_form1, "eng")->trigger();
    m_windows.reset();
    start(false);
    EXPECT_TRUE(languageItem(m_form1, "deu")->isChecked()) << "remembered across runs";
    EXPECT_TRUE(languageItem(m_form1, "eng")->isChecked());
}

// A stored language whose data went away: the run says so and recognises in English.
TEST_F(GuiTest, MissingLanguageDataIsNamedBeforeTheRun) {
    const QString cwd = QDir::currentPath();
    start(true);
    SaveReg("languages", "xyz");
    click("SpeedButton6");
    QDir::setCurrent(cwd);
    ASSERT_FALSE(m_messages.empty());
    EXPECT_EQ(m_messages.front(),
              "The language data of xyz (xyz) is not installed: English is used instead.");
}

}  // namespace
}  // namespace pagimo::app::testing
