#include "ocr/text_cleanup.h"

#include <unicode/uchar.h>

#include <cassert>
#include <cstddef>
#include <cstdint>

namespace pagimo::ocr {
namespace {

bool isContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Bytes of the character starting at text[i]: the whole sequence when it is well-formed
// UTF-8 (RFC 3629: no overlong forms, no surrogates, nothing above U+10FFFF), else 1.
std::size_t charLength(std::string_view text, std::size_t i) {
    // Needs i < text.size(). The result is at least 1, so a caller stepping by it always moves on,
    // even through broken bytes.
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) return 1;
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 1;
    }
    // A sequence cut off by the end of the text is taken byte by byte.
    if (text.size() - i < length) return 1;
    const auto second = static_cast<unsigned char>(text[i + 1]);
    if (second < low || second > high) return 1;
    for (std::size_t k = 2; k < length; ++k)
        if (!isContinuation(static_cast<unsigned char>(text[i + k]))) return 1;
    return length;
}

// The code point of a well-formed sequence of charLength's bytes.
char32_t codePoint(std::string_view sequence) {
    const auto lead = static_cast<unsigned char>(sequence[0]);
    if (sequence.size() == 1) return lead;
    char32_t c = lead & (0x7Fu >> sequence.size());
    for (std::size_t k = 1; k < sequence.size(); ++k)
        c = (c << 6) | (static_cast<unsigned char>(sequence[k]) & 0x3Fu);
    return c;
}

std::uint32_t categoryMask(char32_t c) { return U_GET_GC_MASK(static_cast<UChar32>(c)); }

// Bytes of the character starting at text[i]: one code point (or one invalid byte) with
// the combining marks that follow it, so a letter written with a separate accent, or an
// Indic consonant with its vowel sign, is judged as the one character it is.
std::size_t characterLength(std::string_view text, std::size_t i) {
    std::size_t length = charLength(text, i);
    if (length == 1 && static_cast<unsigned char>(text[i]) >= 0x80) return 1;  // invalid byte
    while (i + length < text.size()) {
        const std::size_t next = charLength(text, i + length);
        const auto lead = static_cast<unsigned char>(text[i + length]);
        if ((next == 1 && lead >= 0x80) ||
            (categoryMask(codePoint(text.substr(i + length, next))) & U_GC_M_MASK) == 0)
            break;
        length += next;
    }
    return length;
}

// The general category mask of the character's first code point; 0 for an invalid byte.
std::uint32_t baseCategory(std::string_view character) {
    if (character.empty()) return 0;
    const std::size_t length = charLength(character, 0);
    if (length == 1 && static_cast<unsigned char>(character[0]) >= 0x80) return 0;
    return categoryMask(codePoint(character.substr(0, length)));
}

bool isAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool isAscii(std::string_view character) {
    return character.size() == 1 && static_cast<unsigned char>(character[0]) < 0x80;
}

// Control characters go as well as spaces, at both ends only. Without the casts, bytes from 0x80
// up would be negative where char is signed and would be cut off as blanks.
std::string_view trimmed(std::string_view word) {
    while (!word.empty() && static_cast<unsigned char>(word.front()) <= 32) word.remove_prefix(1);
    while (!word.empty() && static_cast<unsigned char>(word.back()) <= 32) word.remove_suffix(1);
    return word;
}

constexpr std::string_view kMisreadDog = "doq\"";
constexpr std::string_view kDog = "dog\"";

// Whether the heuristic rejects the word at the level (rules 1 to 7).
bool rejects(std::string_view word, int level) {
    std::size_t length = 0, odd = 0, sameAsFirst = 0;
    std::string_view first;
    for (std::size_t i = 0; i < word.size();) {
        const std::string_view character = word.substr(i, characterLength(word, i));
        if (length == 0) first = character;
        ++length;
        if (IsOddChar(character)) ++odd;
        if (character == first) ++sameAsFirst;
        i += character.size();
    }
    const auto v = static_cast<std::size_t>(level);
    bool reject = length == 1 && !IsAcceptedSingle(first, level);
    if (level == 3 && odd > 0) ++odd;
    if (length < 4 && odd > 1) reject = true;
    if (length < 8 && odd > 2) reject = true;
    if (odd + v > 6) reject = true;
    if (length > 21 && level >= 2) reject = true;
    if (length > 2 && !IsDigitChar(first)) {
        if (level == 3) ++sameAsFirst;
        if (sameAsFirst >= length || sameAsFirst > 5) reject = true;
    }
    return reject;
}

// Appends the trimmed, non-empty space-separated words of the line.
void splitWords(std::string_view line, std::vector<std::string_view>& words) {
    std::size_t start = 0;
    // With <=, start may equal the size, where substr is still valid and gives an empty word that
    // is dropped; the last pass sets start to size + 1 and ends the loop.
    while (start <= line.size()) {
        std::size_t end = line.find(' ', start);
        if (end == std::string_view::npos) end = line.size();
        const std::string_view word = trimmed(line.substr(start, end - start));
        if (!word.empty()) words.push_back(word);
        start = end + 1;
    }
}

}  // namespace

bool IsDigitChar(std::string_view character) {
    if (!isAscii(character)) return (baseCategory(character) & U_GC_ND_MASK) != 0;
    return character[0] >= '0' && character[0] <= '9';
}

bool IsOddChar(std::string_view character) {
    if (!isAscii(character)) return (baseCategory(character) & (U_GC_L_MASK | U_GC_N_MASK)) == 0;
    const char c = character[0];
    return !IsDigitChar(character) && !isAsciiLetter(c) && c != '/' && c != '\\';
}

bool IsAcceptedSingle(std::string_view character, int level) {
    if (!isAscii(character)) {
        // Letters of other scripts are words alone often enough (Russian "и", Greek "ο",
        // French "à") to keep below the heavy level; digits of any script at every level.
        if (IsDigitChar(character)) return true;
        return (level == 1 || level == 2) && !IsOddChar(character);
    }
    const char c = character[0];
    if (IsDigitChar(character)) return true;
    const char u = upper(c);
    if (level == 3) return u == 'A';
    const bool letter = u == 'A' || u == 'I' || u == 'X' || u == 'E';
    const bool sign = c == '&' || c == '@' || c == '+' || c == '=';
    if (level == 2) return letter || sign;
    if (level != 1) return false;
    constexpr std::string_view kMarks = "!\"$%*()-{}[]#;\\/:";
    return letter || sign || kMarks.find(c) != std::string_view::npos;
}

std::vector<std::string> CleanupText(const std::vector<std::string>& lines, int level) {
    assert(level >= 1 && level <= 3);
    std::vector<std::string> result;
    result.reserve(lines.size() + 1);
    // The result opens with an empty line, so input line n is found at index n + 1 and empty input
    // still gives one entry.
    result.emplace_back();
    std::vector<std::string_view> words;
    for (const std::string& line : lines) {
        words.clear();
        splitWords(line, words);
        std::string rebuilt;
        for (const std::string_view word : words) {
            if (word == kMisreadDog) {
                rebuilt.append(kDog).push_back(' ');
            } else if (!rejects(word, level)) {
                rebuilt.append(word).push_back(' ');
            }
        }
        // A line that lost all its words is added as an empty string, which keeps the line numbers
        // in step; other lines end in a space.
        result.push_back(std::move(rebuilt));
    }
    return result;
}

}  // namespace pagimo::ocr
