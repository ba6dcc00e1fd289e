// Fuzz target for the reader of the engine's word boxes (its TSV file): the first four
// bytes give the page's width and height (1 to 65536 pixels each, little-endian), the
// rest is the file. What the reader accepts is checked: every line and word box lies on
// the page, no line is without words, and every word's text is well-formed UTF-8 that the
// engine-text clean-up would leave as it is, not blank.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "formats/utf8.h"
#include "ocr/engine_text.h"
#include "ocr/word_boxes.h"

namespace {

bool onPage(const pagimo::formats::TextBox& b, int width, int height) {
    return b.left >= 0 && b.top >= 0 && b.width > 0 && b.height > 0 && b.width <= width - b.left &&
           b.height <= height - b.top;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    const int width = 1 + (data[0] | data[1] << 8);
    const int height = 1 + (data[2] | data[3] << 8);
    const auto lines = pagimo::ocr::parseWordBoxes(std::span(data + 4, size - 4), width, height);
    if (!lines) return 0;
    for (const auto& line : *lines) {
        if (!onPage(line.box, width, height) || line.words.empty()) std::abort();
        for (const auto& word : line.words) {
            bool valid = false;
            pagimo::formats::DecodeUtf8(word.text, &valid);
            if (!onPage(word.box, width, height) || !valid || word.text.empty() ||
                pagimo::ocr::cleanEngineText(word.text) != word.text)
                std::abort();
        }
    }
    return 0;
}
