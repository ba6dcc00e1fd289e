// Character error rate between recognised and expected text, for OCR tests.
#pragma once

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

namespace pagimo::test {

// The text with every run of white space folded to one space and the ends trimmed.
inline std::string foldWhitespace(const std::string& text) {
    std::string out;
    bool space = false;
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (std::isspace(c)) {
            space = !out.empty();
            continue;
        }
        if (space) out += ' ';
        space = false;
        out += ch;
    }
    return out;
}

// Edit distance (insertions, deletions, substitutions) between two sequences.
template <typename Text>
std::size_t editDistance(const Text& a, const Text& b) {
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1])});
            diagonal = above;
        }
    }
    return row[b.size()];
}

template <typename Text>
double errorRate(const Text& a, const Text& b) {
    return b.empty() ? (a.empty() ? 0.0 : 1.0)
                     : static_cast<double>(editDistance(a, b)) / static_cast<double>(b.size());
}

// Edit distance (insertions, deletions, substitutions) / expected length, after folding
// white space in both texts; characters are bytes.
inline double characterErrorRate(const std::string& recognised, const std::string& expected) {
    return errorRate(foldWhitespace(recognised), foldWhitespace(expected));
}

// The code points of UTF-8 text; a byte that starts no well-formed sequence counts as one.
inline std::u32string codePoints(const std::string& text) {
    std::u32string out;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        if (i + length > text.size()) {
            out.push_back(lead);
            ++i;
            continue;
        }
        char32_t c = length == 1 ? lead : lead & (0x7Fu >> length);
        for (std::size_t k = 1; k < length; ++k)
            c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3Fu);
        out.push_back(c);
        i += length;
    }
    return out;
}

// characterErrorRate counted in code points of UTF-8 text, for scripts beyond ASCII.
inline double codePointErrorRate(const std::string& recognised, const std::string& expected) {
    return errorRate(codePoints(foldWhitespace(recognised)), codePoints(foldWhitespace(expected)));
}

}  // namespace pagimo::test
