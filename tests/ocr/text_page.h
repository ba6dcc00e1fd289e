// Pages of known text for the tests that run the real OCR engine: one sample page rendered
// at 300 dpi as a bilevel bitmap, cut down to its text, with the rows of each paragraph.
#pragma once

#include <algorithm>
#include <array>
#include <cctype>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/assets/sample_text.h"
#include "app/assets/text_render.h"
#include "app/core/bitmap_transform.h"
#include "formats/bitmap.h"

namespace pagimo::test {

// Rows [top, bottom) of a block of text: the heading or one paragraph.
struct Block {
    int top;
    int bottom;
};

inline bool rowHasInk(const formats::TIEBitmap& page, int y) {
    for (int x = 0; x < page.Width(); ++x)
        if (!page.GetBit(x, y)) return true;
    return false;
}

// Splits the page into blocks of inked rows separated by more than 40 white rows: the lines
// of a paragraph are a few rows apart, paragraphs a blank line (about 60 rows at 300 dpi).
inline std::vector<Block> textBlocks(const formats::TIEBitmap& page) {
    constexpr int kMinGap = 40;
    std::vector<Block> blocks;
    int lastInk = -kMinGap - 1;
    for (int y = 0; y < page.Height(); ++y) {
        if (!rowHasInk(page, y)) continue;
        if (y - lastInk > kMinGap) blocks.push_back({y, y + 1});
        blocks.back().bottom = y + 1;
        lastInk = y;
    }
    return blocks;
}

// Leftmost and rightmost inked columns + 1.
inline std::pair<int, int> inkColumns(const formats::TIEBitmap& page) {
    int left = page.Width();
    int right = 0;
    for (int y = 0; y < page.Height(); ++y)
        for (int x = 0; x < page.Width(); ++x)
            if (!page.GetBit(x, y)) {
                left = std::min(left, x);
                right = std::max(right, x + 1);
            }
    return {left, right};
}

inline std::vector<std::string> paragraphsOf(const std::string& body) {
    std::vector<std::string> paragraphs;
    std::size_t start = 0;
    for (std::size_t end; (end = body.find("\n\n", start)) != std::string::npos; start = end + 2)
        paragraphs.push_back(body.substr(start, end - start));
    paragraphs.push_back(body.substr(start));
    return paragraphs;
}

inline std::string joinLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

// The words of a text, lower case, without punctuation.
inline std::set<std::string> wordsOf(const std::string& text) {
    std::set<std::string> words;
    std::string word;
    for (const char c : text + " ") {
        if (std::isalpha(static_cast<unsigned char>(c))) {
            word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        } else if (!word.empty()) {
            words.insert(word);
            word.clear();
        }
    }
    return words;
}

// White kept around the text: wider than the margins the clean-up paints black, so no
// letter is painted over.
inline constexpr int kTextPagePadding = 100;

struct TextPage {
    std::string heading;
    std::vector<std::string> paragraphs;
    formats::TIEBitmap page;    // the text with kTextPagePadding of white on every side
    std::vector<Block> blocks;  // rows of the heading and of each paragraph on page

    // Heading and paragraphs, one per line.
    std::string text() const {
        std::string all = heading;
        for (const std::string& p : paragraphs) all += "\n" + p;
        return all;
    }

    // The full-width rectangle (x, y, width, height) around paragraph i, with white above
    // and below deeper than the margins the clean-up paints. Needs blocks to hold the
    // heading and every paragraph.
    std::array<int, 4> paragraphRect(std::size_t i) const {
        const Block& b = blocks.at(i + 1);
        return {0, b.top - 60, page.Width(), b.bottom - b.top + 120};
    }
};

// The words of recognised that belong only to paragraphs other than `chosen` of page.
inline std::vector<std::string> foreignWords(const std::string& recognised, const TextPage& page,
                                             std::size_t chosen) {
    std::set<std::string> foreign = wordsOf(page.text());
    for (const std::string& w : wordsOf(page.paragraphs.at(chosen))) foreign.erase(w);
    std::vector<std::string> found;
    for (const std::string& w : wordsOf(recognised))
        if (foreign.count(w) != 0) found.push_back(w);
    return found;
}

// Sample page `index` rendered at 300 dpi, bilevel, cut down to its text.
inline TextPage renderSampleTextPage(std::size_t index) {
    const assets::SamplePage& sample = assets::kSamplePages.at(index);
    TextPage result{sample.heading, paragraphsOf(sample.body), {}, {}};
    const formats::TIEBitmap full = assets::toBilevel(assets::renderTextPage(sample.heading, sample.body));
    const auto [left, right] = inkColumns(full);
    const std::vector<Block> blocks = textBlocks(full);
    result.page = app::CropBitmap(full, left - kTextPagePadding, blocks.front().top - kTextPagePadding,
                                  right - left + 2 * kTextPagePadding,
                                  blocks.back().bottom - blocks.front().top + 2 * kTextPagePadding);
    result.blocks = textBlocks(result.page);
    return result;
}

}  // namespace pagimo::test
