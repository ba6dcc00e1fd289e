// A fixture that starts the page tools window on a document in a private folder, with
// message boxes the test answers and records, and libtiff's tiffinfo as the judge of the
// file written back.
#pragma once

#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <deque>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"
#include "tools/ui/plix_window.h"

namespace pagimo::plix::testing {

namespace fs = std::filesystem;

// One page of a TIFF file as tiffinfo reports it.
struct TiffinfoPage {
    int width = 0;
    int height = 0;
    int bitsPerSample = 0;
    int samplesPerPixel = 0;
    std::string compression;
    double xResolution = 0;
    double yResolution = 0;
};

// The pages of a TIFF file according to tiffinfo (none for an empty or unreadable file).
std::vector<TiffinfoPage> tiffinfoPages(const fs::path& path);

class PlixTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Creates the window with `argument` as the first command-line argument (none when
    // nullopt), shows it and runs the timer's first tick.
    void start(const std::optional<std::string>& argument);

    QPushButton* button(const char* name) const;
    void click(const char* name) const { button(name)->click(); }
    // Triggers a menu command by its object name.
    void trigger(const char* name) const;
    // A click on page i's thumbnail, with Ctrl or Shift when given, as the user makes it.
    void clickThumbnail(int i, Qt::KeyboardModifiers modifiers = Qt::NoModifier) const;
    // Page i of the document with its edits, decoded.
    formats::TIEBitmap pageBitmap(int i) const { return *m_form->Document().Pixels(i); }
    QString label(const char* name) const;
    // Where a control is in the window's client area (empty when there is none).
    QRect placeOf(const char* name) const;

    pagimo::test::TempFolder m_temp{"plix-test"};
    fs::path m_folder = m_temp.path();
    fs::path m_document;
    std::unique_ptr<PlixWindow> m_form;

    std::deque<bool> m_confirmAnswers;
    std::vector<QString> m_questions;  // "title|text", of confirm and choose
    std::deque<int> m_choiceAnswers;   // -1 (closed) when none is left
    // Names the save dialog gives, with the kind chosen; cancelled when none is left.
    std::deque<std::pair<QString, bool>> m_saveNames;
    std::vector<QString> m_suggestedNames;  // what the save dialog was opened with
    std::deque<QStringList> m_openFiles;
    std::vector<QString> m_messages;
    std::vector<QString> m_errors;
    int m_terminated = 0;
};

}  // namespace pagimo::plix::testing
