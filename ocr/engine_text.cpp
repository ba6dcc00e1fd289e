/*
 * Decodes the engine's output to code points, leaves out the unwanted ones and encodes the rest
 * again, so the result is well-formed whatever bytes came in.
 */
#include "ocr/engine_text.h"

#include "formats/utf8.h"

namespace pagimo::ocr {

namespace {

bool dropped(char32_t c) {
    const bool control = (c < 0x20 && c != '\n' && c != '\t') || (c >= 0x7F && c <= 0x9F);
    const bool bidiControl = (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
    return control || bidiControl || c == 0xFEFF;
}

// RFC 3629: c is a scalar value, as DecodeUtf8 gives.
void appendUtf8(std::string& out, char32_t c) {
    // Keeps the low 8 bits. U+20AC, for example, takes the three-byte branch and becomes E2 82 AC.
    const auto byte = [&out](char32_t b) { out.push_back(static_cast<char>(static_cast<unsigned char>(b))); };
    if (c < 0x80) {
        byte(c);
    } else if (c < 0x800) {
        byte(0xC0 | (c >> 6));
        byte(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        byte(0xE0 | (c >> 12));
        byte(0x80 | ((c >> 6) & 0x3F));
        byte(0x80 | (c & 0x3F));
    } else {
        byte(0xF0 | (c >> 18));
        byte(0x80 | ((c >> 12) & 0x3F));
        byte(0x80 | ((c >> 6) & 0x3F));
        byte(0x80 | (c & 0x3F));
    }
}

}  // namespace

std::string cleanEngineText(std::string_view text) {
    std::string out;
    // Only a first guess: a stray byte replaced by U+FFFD grows to three bytes, so the result can
    // be longer than the input.
    out.reserve(text.size());
    for (const char32_t c : formats::DecodeUtf8(text))
        if (!dropped(c)) appendUtf8(out, c);
    return out;
}

}  // namespace pagimo::ocr
