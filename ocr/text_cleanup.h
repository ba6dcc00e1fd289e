// Character rejection for recognised text: drops the words a fixed heuristic judges to
// be recognition garbage, at one of three strictness levels.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pagimo::ocr {

// Character classes of the heuristic, decided on one character. A character is one
// ASCII byte, one UTF-8 encoded code point above 127, or one byte of invalid UTF-8; the
// last two count as "high" characters, which are odd and never accepted alone.
bool IsDigitChar(std::string_view character);
// Not a digit, not an ASCII letter, and neither "/" nor "\"; every high character is odd.
bool IsOddChar(std::string_view character);
// Whether the character may stand alone as a one-character word at level 1, 2 or 3.
bool IsAcceptedSingle(std::string_view character, int level);

// Rejects poorly recognised words of the given lines at level 1 (light), 2 (medium) or
// 3 (heavy) and returns the rebuilt lines: one empty line first, then one line per input
// line holding its surviving words in order, each followed by one space. Words are split
// at spaces only and trimmed of bytes 0..32; the word "doq" followed by a double quote
// becomes "dog" followed by a double quote. The text is UTF-8; invalid bytes are kept.
// An empty input gives one empty line. Runs in time linear in the text's length.
std::vector<std::string> CleanupText(const std::vector<std::string>& lines, int level);

}  // namespace pagimo::ocr
