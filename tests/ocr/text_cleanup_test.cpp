#include "ocr/text_cleanup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pagimo::ocr {
namespace {

using Lines = std::vector<std::string>;

// Whether a word alone on a line survives at levels 1, 2 and 3.
struct WordCase {
    // In the table below, no word rejected at one level is accepted at a higher one.
    std::string word;
    bool level1, level2, level3;
};

// Besides giving the verdict, this checks that a kept word comes back unaltered with its trailing
// space. A rejected word leaves its line empty but does not remove it.
bool survives(const std::string& word, int level) {
    const Lines out = CleanupText({word}, level);
    EXPECT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0], "");
    if (out[1].empty()) return false;
    EXPECT_EQ(out[1], word + " ");
    return true;
}

TEST(CleanupText, WordsByLevel) {
    const std::string high = "\xE2\x80\xA2";  // U+2022 bullet, one odd character above 127
    const WordCase cases[] = {
        {"q", false, false, false},
        {"a", true, true, true},
        {"A", true, true, true},
        {"7", true, true, true},
        {"I", true, true, false},
        {"x", true, true, false},
        {"E", true, true, false},
        {"&", true, true, false},
        {"=", true, true, false},
        {"-", true, false, false},
        {":", true, false, false},
        {"\\", true, false, false},
        {"{", true, false, false},
        {",", false, false, false},
        {".", false, false, false},
        {"?", false, false, false},
        {high, false, false, false},
        {"ab,", true, true, false},    // rule 3 after the increment
        {"a,,", false, false, false},  // two odd characters in a short word
        {"Hello,", true, true, true},
        {"ab,;.x", false, false, false},  // three odd characters, shorter than 8
        {"abcd,;.xyz", true, true, false},
        {"a,b;c.d!e?f", true, false, false},             // five odd: more than 4 at level 2
        {"a,b;c.d!e?f'g", false, false, false},          // six odd characters
        {"abcdefghijklmnopqrstuv", true, false, false},  // 22 letters
        {"abcdefghijklmnopqrstu", true, true, true},     // 21 letters
        {"aaa", false, false, false},
        {"eeeeeeee", false, false, false},
        {"aab", true, true, false},
        {"1111", true, true, true},
        {"sassiness", true, true, false},
        {"ab" + high + high + "cd", true, true, false},  // six characters, two high odd ones
        {"\xFF\xFE"
         "abcd",
         true, true, false},           // invalid bytes count as high characters
        {"a/b\\c", true, true, true},  // slashes are not odd
    };
    for (const WordCase& c : cases) {
        SCOPED_TRACE(c.word);
        EXPECT_EQ(survives(c.word, 1), c.level1);
        EXPECT_EQ(survives(c.word, 2), c.level2);
        EXPECT_EQ(survives(c.word, 3), c.level3);
    }
}

TEST(CleanupText, MisreadDogIsCorrected) {
    for (int level = 1; level <= 3; ++level) {
        SCOPED_TRACE(level);
        // The correction needs lower case and the closing quote together: below, "Doq" with a
        // quote and "doq" without one both stay.
        EXPECT_EQ(CleanupText({"the doq\" ran"}, level), (Lines{"", "the dog\" ran "}));
        EXPECT_EQ(CleanupText({"Doq\" doq"}, level), (Lines{"", "Doq\" doq "}));
    }
}

TEST(CleanupText, RebuildsLines) {
    struct Case {
        const char* name;
        Lines in;
        int level;
        Lines out;
    };
    // Runs of spaces and tabs between words shrink to one space, but a lone tab inside "ab\tcd" is
    // kept as part of the word. An input without lines still gives the leading empty line.
    const Case cases[] = {
        {"two lines", {"I   see    q", "abc"}, 1, {"", "I see ", "abc "}},
        {"one rejected word", {"q"}, 2, {"", ""}},
        {"empty pane", {}, 1, {""}},
        {"blank lines stay", {"", "   ", "ok"}, 1, {"", "", "", "ok "}},
        {"edge tabs are trimmed, inner tab kept", {"\tab\tcd\t  \t  x"}, 1, {"", "ab\tcd x "}},
        {"leading and trailing spaces", {"  end  "}, 3, {"", "end "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CleanupText(c.in, c.level), c.out);
    }
}

TEST(CleanupText, CharacterClasses) {
    EXPECT_TRUE(IsDigitChar("0"));
    EXPECT_FALSE(IsDigitChar("a"));
    for (const char* odd : {" ", "!", ":", "@", "[", "`", "{", "~", "\x7F", "\xE2\x80\xA2", "\x80"}) {
        SCOPED_TRACE(odd);
        EXPECT_TRUE(IsOddChar(odd));
    }
    for (const char* plain : {"0", "9", "A", "Z", "a", "z", "/", "\\"}) {
        SCOPED_TRACE(plain);
        EXPECT_FALSE(IsOddChar(plain));
    }
    EXPECT_TRUE(IsAcceptedSingle("i", 2));
    EXPECT_FALSE(IsAcceptedSingle("\xC3\x89", 3));  // E with acute is not E
}

// Above ASCII the Unicode category decides: letters and numbers of every script are
// plain characters, everything else is odd, and a combining mark belongs to the
// character before it.
TEST(CleanupText, CharactersOfOtherScripts) {
    struct Case {
        const char* name;
        std::string character;
        bool odd;
        bool digit;
        bool single1, single3;  // accepted alone at level 1 (and 2), at level 3
    };
    const Case cases[] = {
        {"e acute", "\xC3\xA9", false, false, true, false},
        {"Greek omicron", "\xCE\xBF", false, false, true, false},
        {"Cyrillic i", "\xD0\xB8", false, false, true, false},
        {"Han", "\xE4\xB8\xAD", false, false, true, false},
        {"Arabic-Indic seven", "\xD9\xA7", false, true, true, true},
        {"vulgar half", "\xC2\xBD", false, false, true, false},
        {"e with a combining acute", "e\xCC\x81", false, false, true, false},
        {"Devanagari ka with vowel sign i", "\xE0\xA4\x95\xE0\xA4\xBF", false, false, true, false},
        {"Greek question mark", "\xCD\xBE", true, false, false, false},
        {"left double quotation mark", "\xE2\x80\x9C", true, false, false, false},
        {"euro sign", "\xE2\x82\xAC", true, false, false, false},
        {"no-break space", "\xC2\xA0", true, false, false, false},
        {"combining acute alone", "\xCC\x81", true, false, false, false},
        {"invalid byte", "\xC3", true, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsOddChar(c.character), c.odd);
        EXPECT_EQ(IsDigitChar(c.character), c.digit);
        EXPECT_EQ(IsAcceptedSingle(c.character, 1), c.single1);
        EXPECT_EQ(IsAcceptedSingle(c.character, 2), c.single1);
        EXPECT_EQ(IsAcceptedSingle(c.character, 3), c.single3);
        EXPECT_EQ(survives(c.character, 1), c.single1);
        EXPECT_EQ(survives(c.character, 3), c.single3);
    }
}

// Words of other scripts meet the rules English words meet, character for character.
TEST(CleanupText, WordsOfOtherScriptsByLevel) {
    const WordCase cases[] = {
        {"\xCE\x95\xCE\xBB\xCE\xBB\xCE\xB7\xCE\xBD\xCE\xB9\xCE\xBA\xCE\xAC", true, true, true},  // Greek word
        {"\xD1\x81\xD0\xBB\xD0\xBE\xD0\xB2\xD0\xBE,", true, true, true},  // Cyrillic word and comma
        {"\xD0\xB4\xD0\xB0,", true, true, false},                         // three characters, one odd: as "ab,"
        {"caf\xC3\xA9", true, true, true},
        {"cafe\xCC\x81", true, true, true},                      // the accent as a combining mark
        {"\xD0\xB0\xD0\xB0\xD0\xB0", false, false, false},       // repeated letter, as "aaa"
        {"\xD9\xA1\xD9\xA1\xD9\xA1\xD9\xA1", true, true, true},  // a leading digit skips repetition
        // 22 Cyrillic letters: too long at levels 2 and 3, counted in characters, not bytes.
        {"\xD0\xB0\xD0\xB1\xD0\xB2\xD0\xB3\xD0\xB4\xD0\xB5\xD0\xB6\xD0\xB7\xD0\xB8\xD0\xB9\xD0\xBA"
         "\xD0\xBB\xD0\xBC\xD0\xBD\xD0\xBE\xD0\xBF\xD1\x80\xD1\x81\xD1\x82\xD1\x83\xD1\x84\xD1\x85",
         true, false, false},
        {"\xE2\x80\x9C\xE2\x80\x9D\xE2\x80\xA2", false, false, false},  // three odd marks
    };
    for (const WordCase& c : cases) {
        SCOPED_TRACE(c.word);
        EXPECT_EQ(survives(c.word, 1), c.level1);
        EXPECT_EQ(survives(c.word, 2), c.level2);
        EXPECT_EQ(survives(c.word, 3), c.level3);
    }
}

}  // namespace
}  // namespace pagimo::ocr
