// The user guide as built: its words can be found by a reader's search.
#include <gtest/gtest.h>

#include <string>

#include "tests/app/ui/gui_fixture.h"

namespace {

std::string guideText(const std::string& name) {
    return pagimo::app::testing::output("pdftotext '" + std::string(PAGIMO_BIN_DIR) + "/" + name +
                                        "' - 2>/dev/null");
}

// The guide's words with its line breaks as blanks.
std::string words(const std::string& text) {
    std::string joined;
    for (const char c : text) {
        const bool blank = c == ' ' || c == '\n';
        if (!(blank && (joined.empty() || joined.back() == ' '))) joined += blank ? ' ' : c;
    }
    return joined;
}

TEST(UserGuide, WordsAreLettersNotLigatures) {
    const std::string text = guideText("help.pdf");
    ASSERT_FALSE(text.empty());
    // U+FB00..U+FB06 (ff, fi, fl, ffi, ffl, long st, st) are EF AC 80..86 in UTF-8.
    EXPECT_EQ(text.find("\xEF\xAC"), std::string::npos);
    const std::string all = words(text);
    for (const char* phrase :
         {"choose a file", "Fit Image", "flatbed", "Save Searchable PDF", "Keep Grey Pages Grey",
          "pagimo-cli ocr", "Interleave Fronts and Backs", "Review Blank Pages", "Straighten Pages Before OCR"})
        EXPECT_NE(all.find(phrase), std::string::npos) << phrase;
}

// The German guide names the commands as the German windows show them.
TEST(UserGuide, GermanGuideIsWrittenWithTheGermanCaptions) {
    const std::string text = guideText("help-de.pdf");
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.find("\xEF\xAC"), std::string::npos);
    const std::string all = words(text);
    for (const char* phrase : {"Pagimo Benutzerhandbuch", "Durchsuchbares PDF speichern",
                               "Graue Seiten grau lassen", "Datei", "Scanner wählen", "pagimo-cli ocr"})
        EXPECT_NE(all.find(phrase), std::string::npos) << phrase;
    EXPECT_EQ(all.find("{{"), std::string::npos) << "a caption left unfilled";
}

}  // namespace
