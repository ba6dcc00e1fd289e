// Character rejection for recognised text: drops the words a fixed heuristic judges to
// be recognition garbage, at one of three strictness levels.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pagimo::ocr {

// Character classes of the heuristic, decided on one character: one ASCII byte, one
// UTF-8 encoded code point above 127 with the combining marks (Unicode category M) that
// follow it, or one byte of invalid UTF-8. ASCII is judged as it always was; above it,
// the Unicode general category of the character's first code point decides.

// A decimal digit (category Nd) of any script.
bool IsDigitChar(std::string_view character);
// ASCII: not a digit, not a letter, and neither "/" nor "\". Above ASCII: not a letter or
// number of any script (categories L and N), so Greek, Cyrillic or accented words are
// judged as English ones are. An invalid byte is odd.
bool IsOddChar(std::string_view character);
// Whether the character may stand alone as a one-character word at level 1, 2 or 3: for
// ASCII the fixed lists of each level; above ASCII a digit at every level, and any other
// letter or number at levels 1 and 2.
bool IsAcceptedSingle(std::string_view character, int level);

// Rejects poorly recognised words of the given lines at level 1 (light), 2 (medium) or
// 3 (heavy) and returns the rebuilt lines: one empty line first, then one line per input
// line holding its surviving words in order, each followed by one space. Words are split
// at spaces only and trimmed of bytes 0..32; the word "doq" followed by a double quote
// becomes "dog" followed by a double quote. The text is UTF-8; invalid bytes are kept.
// An empty input gives one empty line. Runs in time linear in the text's length.
std::vector<std::string> CleanupText(const std::vector<std::string>& lines, int level);

}  // namespace pagimo::ocr
