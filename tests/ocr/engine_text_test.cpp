// The engine's text made fit to show and store.
#include "ocr/engine_text.h"

#include <gtest/gtest.h>

#include <string>

namespace pagimo::ocr {
namespace {

TEST(EngineText, KeepsTextAndDropsWhatCouldHideOrReorderIt) {
    // Several literals are split because a hex escape takes in every hex digit that follows:
    // "\x9Fb" would be read as one number.
    const struct {
        const char* what;
        // A std::string, so that the input can contain a NUL, with its length given where it does.
        std::string in;
        std::string out;
    } cases[] = {
        {"plain text, tabs and line breaks", "one\ttwo\nthree\n", "one\ttwo\nthree\n"},
        {"letters of every length", "é Ω € 𝄞 ‎",
         "é Ω € 𝄞 ‎"},  // the last one is U+200E, kept
        {"CR of CR LF", "line\r\nnext\r", "line\nnext"},
        {"NUL and other C0 controls", std::string("a\0b\x01\x1B[0m\f\v", 9), "ab[0m"},
        {"DEL and C1 controls",
         "a\x7F\xC2\x80\xC2\x9F"
         "b",
         "ab"},
        {"byte order marks", "\xEF\xBB\xBFstart \xEF\xBB\xBFmiddle", "start middle"},
        {"bidirectional embeddings, overrides and isolates",
         "\xE2\x80\xAA"
         "a\xE2\x80\xAB"
         "b\xE2\x80\xAC"
         "c\xE2\x80\xAD"
         "d\xE2\x80\xAE"
         "e"
         "\xE2\x81\xA6"
         "f\xE2\x81\xA7"
         "g\xE2\x81\xA8"
         "h\xE2\x81\xA9",
         "abcdefgh"},
        {"invalid bytes",
         "a\xFF"
         "b\xC0\xAF"
         "c",
         "a\uFFFDb\uFFFD\uFFFDc"},
        {"a sequence cut short", "word\xE2\x82", "word\uFFFD\uFFFD"},
        {"an encoded surrogate", "\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},
        {"past U+10FFFF", "\xF4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD"},
    };
    // Malformed input gives one U+FFFD per byte, not per sequence: the three bytes of the
    // surrogate become three marks. Of an escape sequence only the control byte goes, so "[0m"
    // stays as text.
    for (const auto& c : cases) EXPECT_EQ(cleanEngineText(c.in), c.out) << c.what;
}

}  // namespace
}  // namespace pagimo::ocr
