/*
 * Serialises PDF objects by appending to one growing byte buffer. Each WriteBody adds its own
 * delimiters and leaves number formatting and escaping to the Append functions; arrays,
 * dictionaries and streams call WriteBody on what they hold, so a tree is written depth first in
 * one pass. Object numbers and positions are neither set nor written here.
 */
#include "formats/pdf_objects.h"

#include <array>
#include <charconv>
#include <cmath>
#include <string_view>

namespace pagimo::formats {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// Delimiters end a name token (ISO 32000-1, 7.2.2); "#" starts an escape.
bool NameByteNeedsEscape(std::uint8_t c) {
    // Being unsigned, c puts bytes of 0x80 and above past '~', so they are escaped along with
    // controls and the space.
    if (c < '!' || c > '~') return true;
    return std::string_view("#()<>[]{}/%").find(static_cast<char>(c)) != std::string_view::npos;
}

void AppendChars(std::vector<std::uint8_t>& out, const char* first, const char* last) {
    out.insert(out.end(), first, last);
}

}  // namespace

void AppendText(std::vector<std::uint8_t>& out, std::string_view text) {
    out.insert(out.end(), text.begin(), text.end());
}

void AppendPdfNumber(std::vector<std::uint8_t>& out, double value) {
    // NaN and the infinities have no PDF form and become 0. Negative zero equals 0.0 as well, so
    // it loses its sign here instead of being written as -0.
    if (!std::isfinite(value) || value == 0.0) value = 0.0;
    std::array<char, 64> buf{};
    // Fifteen digits hide binary rounding: 0.1 + 0.2 comes out as 0.3.
    auto [end, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), value, std::chars_format::general, 15);
    if (ec != std::errc{}) {
        out.push_back('0');
        return;
    }
    // Exponents appear only below 0.0001 or from 1e15 up; other values are finished here.
    if (std::string_view(buf.data(), static_cast<std::size_t>(end - buf.data())).find('e') ==
        std::string_view::npos) {
        AppendChars(out, buf.data(), end);
        return;
    }
    // PDF has no exponent form: write the same 15 significant digits in fixed form.
    const int magnitude = static_cast<int>(std::floor(std::log10(std::fabs(value))));
    // Places the 15th significant digit: 0.00001234 has magnitude -5, so 19 decimals cover digits
    // 5 to 19. Large values get no decimals.
    const int precision = std::max(0, 14 - magnitude);
    // Room for the extremes: the largest double has 309 digits, and the smallest needs about 340
    // characters.
    std::array<char, 400> fixed{};
    auto [fend, fec] = std::to_chars(fixed.data(), fixed.data() + fixed.size(), value, std::chars_format::fixed,
                                     precision);
    if (fec != std::errc{}) {
        out.push_back('0');
        return;
    }
    std::string_view text(fixed.data(), static_cast<std::size_t>(fend - fixed.data()));
    // Zeros may be trimmed only behind a point; without this test 100000000000000000000 would
    // shrink to 1.
    if (text.find('.') != std::string_view::npos) {
        text = text.substr(0, text.find_last_not_of('0') + 1);
        if (text.back() == '.') text.remove_suffix(1);
    }
    AppendText(out, text);
}

// "A B" becomes /A#20B, and an empty name just the slash.
void AppendPdfName(std::vector<std::uint8_t>& out, std::string_view name) {
    out.push_back('/');
    for (const char ch : name) {
        const auto c = static_cast<std::uint8_t>(ch);
        if (NameByteNeedsEscape(c)) {
            out.push_back('#');
            out.push_back(static_cast<std::uint8_t>(kHexDigits[c >> 4]));
            out.push_back(static_cast<std::uint8_t>(kHexDigits[c & 15]));
        } else {
            out.push_back(c);
        }
    }
}

// Escaping each parenthesis means unbalanced ones cannot end the string early. A raw carriage
// return would be read back as a line feed, hence its escape. Zero and high bytes pass unchanged,
// which UTF-16 text depends on.
void AppendPdfString(std::vector<std::uint8_t>& out, std::string_view text) {
    out.push_back('(');
    for (const char ch : text) {
        switch (ch) {
        case '\b': AppendText(out, "\\b"); break;
        case '\t': AppendText(out, "\\t"); break;
        case '\n': AppendText(out, "\\n"); break;
        case '\f': AppendText(out, "\\f"); break;
        case '\r': AppendText(out, "\\r"); break;
        case '(': AppendText(out, "\\("); break;
        case ')': AppendText(out, "\\)"); break;
        case '\\': AppendText(out, "\\\\"); break;
        default: out.push_back(static_cast<std::uint8_t>(ch)); break;
        }
    }
    out.push_back(')');
}

void TIEPDFNumericObject::WriteBody(std::vector<std::uint8_t>& out) const { AppendPdfNumber(out, m_value); }

void TIEPDFBooleanObject::WriteBody(std::vector<std::uint8_t>& out) const {
    AppendText(out, m_value ? "true" : "false");
}

void TIEPDFNameObject::WriteBody(std::vector<std::uint8_t>& out) const { AppendPdfName(out, m_name); }

void TIEPDFStringObject::WriteBody(std::vector<std::uint8_t>& out) const { AppendPdfString(out, m_text); }

void TIEPDFRefObject::WriteBody(std::vector<std::uint8_t>& out) const {
    // An int has at most ten digits, so it is written whole, without point or exponent: 12 gives
    // "12 0 R".
    AppendPdfNumber(out, m_target);
    AppendText(out, " 0 R");
}

void TIEPDFArrayObject::WriteBody(std::vector<std::uint8_t>& out) const {
    out.push_back('[');
    // Items are written in place in full, so an indirect object must be added as a
    // TIEPDFRefObject. Null items are not allowed.
    for (const auto& item : m_items) {
        item->WriteBody(out);
        out.push_back(' ');
    }
    out.push_back(']');
}

void TIEPDFDictionaryObject::WriteBody(std::vector<std::uint8_t>& out) const {
    AppendText(out, "<< ");
    for (const auto& [key, value] : m_entries) {
        AppendPdfName(out, key);
        out.push_back(' ');
        value->WriteBody(out);
        out.push_back('\n');
    }
    AppendText(out, ">>");
}

// Does not look for an existing key; use Set where the key may already be present.
void TIEPDFDictionaryObject::Add(std::string key, PdfObjectPtr value) {
    m_entries.emplace_back(std::move(key), std::move(value));
}

void TIEPDFDictionaryObject::Insert(std::size_t index, std::string key, PdfObjectPtr value) {
    if (index > m_entries.size()) index = m_entries.size();
    m_entries.emplace(m_entries.begin() + static_cast<std::ptrdiff_t>(index), std::move(key), std::move(value));
}

// Keeps the entry's place in the order, which is how "Length" stays first in a stream.
void TIEPDFDictionaryObject::Set(const std::string& key, PdfObjectPtr value) {
    for (auto& entry : m_entries) {
        if (entry.first == key) {
            entry.second = std::move(value);
            return;
        }
    }
    Add(key, std::move(value));
}

// Present from the start, so a stream that never gets data still states its length, 0.
TIEPDFStreamObject::TIEPDFStreamObject() { m_dictionary.Add("Length", PdfNumber(0)); }

void TIEPDFStreamObject::SetData(std::vector<std::uint8_t> data) {
    m_data = std::move(data);
    // Reads the size from m_data, since data has been moved from by now.
    m_dictionary.Set("Length", PdfNumber(static_cast<double>(m_data.size())));
}

// "Length" counts only the bytes of m_data, not the line feeds around them. The bytes need no
// escaping, as a reader finds their end by that count.
void TIEPDFStreamObject::WriteBody(std::vector<std::uint8_t>& out) const {
    m_dictionary.WriteBody(out);
    AppendText(out, "\nstream\n");
    out.insert(out.end(), m_data.begin(), m_data.end());
    AppendText(out, "\nendstream");
}

}  // namespace pagimo::formats
