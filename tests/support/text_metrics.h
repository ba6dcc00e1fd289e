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

// Edit distance (insertions, deletions, substitutions) / expected length, after folding
// white space in both texts.
inline double characterErrorRate(const std::string& recognised, const std::string& expected) {
    const std::string a = foldWhitespace(recognised);
    const std::string b = foldWhitespace(expected);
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
    return b.empty() ? (a.empty() ? 0.0 : 1.0)
                     : static_cast<double>(row[b.size()]) / static_cast<double>(b.size());
}

}  // namespace pagimo::test
