/*
 * Turns lines of UTF-8 text into a plain text or RTF byte string and writes it to a file. Each
 * document is built whole in memory before the write starts. For RTF, every line is decoded one
 * code point at a time and re-encoded as pure ASCII, so the result does not depend on a code page.
 */
#include "app/core/text_export.h"

#include <cstdint>
#include <span>
#include <string_view>

#include "platform/file_stream.h"

namespace pagimo::app {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes the UTF-8 character at text[i] (RFC 3629) and advances i past it; an invalid
// byte gives U+FFFD and advances by one.
char32_t nextCodePoint(std::string_view text, std::size_t& i) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    char32_t value = 0;
    char32_t minimum = 0;
    if (lead < 0x80) {
        ++i;
        return lead;
    }
    // C0 and C1 are left out because they could only start overlong forms of ASCII; they fall
    // through to the replacement branch.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1Fu;
        minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0Fu;
        minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07u;
        minimum = 0x10000;
    } else {
        ++i;
        return kReplacement;
    }
    if (text.size() - i < length) {
        ++i;
        return kReplacement;
    }
    for (std::size_t k = 1; k < length; ++k) {
        const auto c = static_cast<unsigned char>(text[i + k]);
        if ((c & 0xC0) != 0x80) {
            ++i;
            return kReplacement;
        }
        value = value << 6 | (c & 0x3Fu);
    }
    // Refuses what the lead byte alone cannot rule out: E0 80 80 decodes to 0, below the minimum
    // 0x800, and ED A0 80 to the surrogate 0xD800.
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        ++i;
        return kReplacement;
    }
    i += length;
    return value;
}

// \uN with N the UTF-16 unit as a signed 16-bit number, then the fallback character.
void appendUnicodeUnit(std::string& out, char32_t unit) {
    // U+20AC stays 8364, while U+FFFD is 65533 and becomes -3.
    const int n = unit > 0x7FFF ? static_cast<int>(unit) - 0x10000 : static_cast<int>(unit);
    out += "\\u" + std::to_string(n) + "\\'3f";
}

void appendRtfText(std::string& out, std::string_view line) {
    static constexpr char kHex[] = "0123456789abcdef";
    for (std::size_t i = 0; i < line.size();) {
        const char32_t c = nextCodePoint(line, i);
        if (c == '\\' || c == '{' || c == '}') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\t') {
            // The space ends the control word and is not part of the text.
            out += "\\tab ";
        } else if (c < 0x20 || c == 0x7F) {
            out += "\\'";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c <= 0xFFFF) {
            appendUnicodeUnit(out, c);
        } else {
            // Splits into a surrogate pair: U+1F600 leaves 0xF600, giving 0xD83D and 0xDE00,
            // written as -10179 and -8704.
            const char32_t v = c - 0x10000;
            appendUnicodeUnit(out, 0xD800 + (v >> 10));
            appendUnicodeUnit(out, 0xDC00 + (v & 0x3FF));
        }
    }
}

void writeText(const std::string& path, const std::string& text) {
    platform::writeFileAtomically(path,
                                  std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

}  // namespace

std::string PlainTextFile(const std::vector<std::string>& lines) {
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) out += "\r\n";
        out += lines[i];
    }
    return out;
}

std::string RtfDocument(const std::vector<std::string>& lines, int pointSize) {
    std::string out = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}}\r\n";
    out += "\\uc1\\pard\\f0\\fs" + std::to_string(2 * pointSize) + " ";
    for (const std::string& line : lines) {
        appendRtfText(out, line);
        out += "\\par\r\n";
    }
    out += "}\r\n";
    return out;
}

void SaveTextFile(const std::string& path, const std::vector<std::string>& lines) {
    writeText(path, PlainTextFile(lines));
}

void ExportRtfFile(const std::string& path, const std::vector<std::string>& lines, int pointSize) {
    writeText(path, RtfDocument(lines, pointSize));
}

}  // namespace pagimo::app
