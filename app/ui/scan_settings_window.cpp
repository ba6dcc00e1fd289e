/*
 * Builds the settings dialog from one table of options and carries their states between the check
 * boxes and the settings store. A table row and the box at the same index belong together when
 * building, reading and storing. Showing the window loads the stored states, and Ok writes them
 * back through the main window. The reset button only unticks the boxes, so the store changes once
 * Ok follows.
 */
#include "app/ui/scan_settings_window.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/core/scanner_settings.h"
#include "app/ui/main_window.h"
#include "app/widgets/ui_helpers.h"

namespace pagimo::app {
namespace {

// The options: box, caption, stored under, and whether it is set apart from the
// troubleshooting options above it.
struct Option {
    const char* name;
    const char* caption;
    // Held untranslated: the constructor passes it to tr(), which finds it under the context
    // marked here.
    const char* key;
    bool apart = false;
};
// The loops count m_boxes, not these rows: a fifth row without a larger array would get no box,
// and with a row removed they would read past the end.
constexpr Option kOptions[] = {
    {"CheckBox1", QT_TRANSLATE_NOOP("pagimo::app::TForm6", "Correct B+W Negative Images"), "bw"},
    {"CheckBox2", QT_TRANSLATE_NOOP("pagimo::app::TForm6", "Twain Buffered Transfer"), "2"},
    {"CheckBox3", QT_TRANSLATE_NOOP("pagimo::app::TForm6", "File transfer mode"), "3"},
    {"CheckBox4", QT_TRANSLATE_NOOP("pagimo::app::TForm6", "Keep Grey Pages Grey"), kKeepGreyKey, true},
};

}  // namespace

TForm6::TForm6(TForm1& form1, QWidget* parent) : QDialog(parent), m_form1(form1) {
    setObjectName("Form6");
    setWindowTitle(tr("Settings"));
    auto* column = new QVBoxLayout(this);
    auto* heading = named(
        new QLabel(tr("Twain Scanning Settings, only change if you have problems with your scanner"), this),
        "Label1");
    heading->setWordWrap(true);
    column->addWidget(heading);
    for (std::size_t i = 0; i < m_boxes.size(); ++i) {
        m_boxes[i] = named(new QCheckBox(tr(kOptions[i].caption), this), kOptions[i].name);
        if (kOptions[i].apart) column->addSpacing(column->spacing() * 2);
        column->addWidget(m_boxes[i]);
    }
    auto* row = new QHBoxLayout;
    auto* reset = named(new QPushButton(tr("Reset to defaults"), this), "Button3");
    auto* ok = named(new QPushButton(tr("Ok"), this), "Button1");
    ok->setDefault(true);
    row->addWidget(reset);
    row->addStretch(1);
    row->addWidget(ok);
    column->addLayout(row);
    connect(ok, &QPushButton::clicked, this, &TForm6::Button1Click);
    connect(reset, &QPushButton::clicked, this, &TForm6::Button3Click);
    setFixedWidth(360);
}

void TForm6::showEvent(QShowEvent* event) {
    FormActivate();
    QDialog::showEvent(event);
}

void TForm6::FormActivate() {
    // One text for the reads: a read that fails leaves the previous key's text.
    std::string text;
    // Unticks first because the loop below only ticks: a stored "false" changes nothing there.
    Button3Click();
    for (std::size_t i = 0; i < m_boxes.size(); ++i) {
        m_form1.ReadReg(kOptions[i].key, text);
        if (text == "true") m_boxes[i]->setChecked(true);
    }
}

void TForm6::Button1Click() {
    // Writes each key, changed or not, in the exact spelling FormActivate compares with.
    for (std::size_t i = 0; i < m_boxes.size(); ++i)
        m_form1.SaveReg(kOptions[i].key, m_boxes[i]->isChecked() ? "true" : "false");
    accept();
}

void TForm6::Button3Click() {
    for (QCheckBox* box : m_boxes) box->setChecked(false);
}

}  // namespace pagimo::app
