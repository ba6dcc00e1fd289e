/*
 * These tests pin down how CleanupText filters recognised words at levels 1 to 3 and rebuilds the
 * lines. The result begins with an extra empty line, and each kept word is followed by one space,
 * so the expected values contain both. Single words are tried at every level first, then whole
 * lines, and finally the character tests IsDigitChar, IsOddChar and IsAcceptedSingle.
 */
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
    // These two bytes form one character, so lengths in the table count characters, not bytes:
    // "ab", two of these and "cd" make six.
    const std::string high = "\xC3\xA9";  // U+00E9, one character above 127
    // The literal with invalid bytes is split in two because a hex escape takes in every hex digit
    // after it, and "abcd" starts with some.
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
        {"ab,", true, true, false},     // rule 3 after the increment
        {"a,,", false, false, false},   // two odd characters in a short word
        {"Hello,", true, true, true},
        {"ab,;.x", false, false, false},  // three odd characters, shorter than 8
        {"abcd,;.xyz", true, true, false},
        {"a,b;c.d!e?f", true, false, false},  // five odd: more than 4 at level 2
        {"a,b;c.d!e?f'g", false, false, false},  // six odd characters
        {"abcdefghijklmnopqrstuv", true, false, false},   // 22 letters
        {"abcdefghijklmnopqrstu", true, true, true},      // 21 letters
        {"aaa", false, false, false},
        {"eeeeeeee", false, false, false},
        {"aab", true, true, false},
        {"1111", true, true, true},
        {"sassiness", true, true, false},
        {"ab" + high + high + "cd", true, true, false},  // six characters, two high
        {"\xFF\xFE" "abcd", true, true, false},  // invalid bytes count as high characters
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
    // Several of these sit right beside an accepted range: ':' follows '9', '@' precedes 'A' and
    // '{' follows 'z', so a bound off by one fails here.
    for (const char* odd : {" ", "!", ":", "@", "[", "`", "{", "~", "\x7F", "\xC3\xA9", "\x80"}) {
        SCOPED_TRACE(odd);
        EXPECT_TRUE(IsOddChar(odd));
    }
    // Both slashes lie outside the letters and digits and are accepted as exceptions.
    for (const char* plain : {"0", "9", "A", "Z", "a", "z", "/", "\\"}) {
        SCOPED_TRACE(plain);
        EXPECT_FALSE(IsOddChar(plain));
    }
    EXPECT_TRUE(IsAcceptedSingle("i", 2));
    EXPECT_FALSE(IsAcceptedSingle("\xC3\x89", 1));  // E with acute is not E
}

}  // namespace
}  // namespace pagimo::ocr
