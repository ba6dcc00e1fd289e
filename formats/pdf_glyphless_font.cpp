#include "formats/pdf_glyphless_font.h"

#include <array>
#include <string_view>

namespace pagimo::formats {

namespace {

using Bytes = std::vector<std::uint8_t>;

void Put16(Bytes& out, unsigned v) {
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
}

void Put32(Bytes& out, std::uint32_t v) {
    Put16(out, v >> 16);
    Put16(out, v & 0xFFFF);
}

void PutAll16(Bytes& out, std::initializer_list<int> values) {
    for (const int v : values) Put16(out, static_cast<unsigned>(v) & 0xFFFF);
}

constexpr int kEm = kGlyphlessUnitsPerEm;
constexpr int kGlyphs = 2;
constexpr std::string_view kName = "GlyphLessFont";

Bytes Head() {
    Bytes t;
    Put32(t, 0x00010000);  // version
    Put32(t, 0x00010000);  // fontRevision
    Put32(t, 0);           // checkSumAdjustment, set once the font is whole
    Put32(t, 0x5F0F3CF5);  // magicNumber
    // flags: baseline at y = 0, left sidebearing at x = 0, integer scaling.
    PutAll16(t, {0x000B, kEm});
    for (int i = 0; i < 4; ++i) Put32(t, 0);  // created, modified
    // Bounding box, macStyle, lowestRecPPEM, fontDirectionHint, short loca, glyf format 0.
    PutAll16(t, {0, 0, kEm, kEm, 0, 3, 2, 0, 0});
    return t;
}

Bytes Hhea() {
    Bytes t;
    Put32(t, 0x00010000);
    // ascender, descender, lineGap, advanceWidthMax, min left and right sidebearings,
    // xMaxExtent, caret slope rise and run, caret offset, four reserved, metric format,
    // numberOfHMetrics.
    PutAll16(t, {kEm, 0, 0, kEm, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, kGlyphs});
    return t;
}

Bytes Maxp() {
    Bytes t;
    Put32(t, 0x00010000);
    // numGlyphs, then no points, contours, composites, one zone, no instructions.
    PutAll16(t, {kGlyphs, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0});
    return t;
}

Bytes Hmtx() {
    Bytes t;
    for (int g = 0; g < kGlyphs; ++g) PutAll16(t, {kEm, 0});
    return t;
}

// Both glyphs are empty: every offset is 0 and the glyf table holds no bytes.
Bytes Loca() {
    Bytes t;
    for (int g = 0; g <= kGlyphs; ++g) Put16(t, 0);
    return t;
}

// A Windows Unicode map (format 4) of only the closing segment: no character maps to a
// glyph; the PDF font names its glyphs by CIDToGIDMap.
Bytes Cmap() {
    Bytes t;
    PutAll16(t, {0, 1, 3, 1});
    Put32(t, 12);
    // format, length, language, segCountX2, searchRange, entrySelector, rangeShift,
    // endCode, reservedPad, startCode, idDelta, idRangeOffset.
    PutAll16(t, {4, 24, 0, 2, 2, 0, 0, 0xFFFF, 0, 0xFFFF, 1, 0});
    return t;
}

// Family (1), subfamily (2), full name (4) and PostScript name (6), Windows Unicode.
Bytes Name() {
    const std::string_view subfamily = "Regular";
    const std::array<std::pair<int, std::string_view>, 4> records = {
        {{1, kName}, {2, subfamily}, {4, kName}, {6, kName}}};
    Bytes t;
    PutAll16(t, {0, static_cast<int>(records.size()), static_cast<int>(6 + 12 * records.size())});
    Bytes strings;
    for (const auto& [id, text] : records) {
        // Records of the same text share its bytes.
        const int offset = id == 2 ? static_cast<int>(2 * kName.size()) : 0;
        PutAll16(t, {3, 1, 0x409, id, static_cast<int>(2 * text.size()), offset});
    }
    for (const std::string_view text : {kName, subfamily})
        for (const char ch : text) Put16(strings, static_cast<unsigned char>(ch));
    t.insert(t.end(), strings.begin(), strings.end());
    return t;
}

// Version 3: no glyph names. Fixed pitch.
Bytes Post() {
    Bytes t;
    Put32(t, 0x00030000);
    Put32(t, 0);  // italicAngle
    PutAll16(t, {-100, 50});
    Put32(t, 1);  // isFixedPitch
    for (int i = 0; i < 4; ++i) Put32(t, 0);
    return t;
}

std::uint32_t CheckSum(const Bytes& bytes, std::size_t from, std::size_t length) {
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < length; i += 4) {
        std::uint32_t word = 0;
        for (std::size_t k = 0; k < 4; ++k) word = word << 8 | (i + k < length ? bytes[from + i + k] : 0u);
        sum += word;
    }
    return sum;
}

}  // namespace

std::vector<std::uint8_t> GlyphlessTrueType() {
    // In tag order, as the table directory wants them.
    const std::array<std::pair<std::string_view, Bytes>, 9> tables = {{
        {"cmap", Cmap()},
        {"glyf", {}},
        {"head", Head()},
        {"hhea", Hhea()},
        {"hmtx", Hmtx()},
        {"loca", Loca()},
        {"maxp", Maxp()},
        {"name", Name()},
        {"post", Post()},
    }};
    constexpr int kCount = static_cast<int>(tables.size());
    // searchRange = 16 x the largest power of two not above the count; entrySelector its log2.
    int power = 1, log2 = 0;
    while (power * 2 <= kCount) power *= 2, ++log2;
    Bytes font;
    Put32(font, 0x00010000);
    PutAll16(font, {kCount, 16 * power, log2, 16 * (kCount - power)});
    Bytes body;
    std::size_t headOffset = 0;
    const std::size_t start = font.size() + 16 * tables.size();
    for (const auto& [tag, table] : tables) {
        const std::size_t offset = start + body.size();
        for (const char ch : tag) font.push_back(static_cast<std::uint8_t>(ch));
        Put32(font, CheckSum(table, 0, table.size()));
        Put32(font, static_cast<std::uint32_t>(offset));
        Put32(font, static_cast<std::uint32_t>(table.size()));
        if (tag == "head") headOffset = offset;
        body.insert(body.end(), table.begin(), table.end());
        body.resize((body.size() + 3) / 4 * 4, 0);
    }
    font.insert(font.end(), body.begin(), body.end());
    const std::uint32_t adjustment = 0xB1B0AFBA - CheckSum(font, 0, font.size());
    for (int k = 0; k < 4; ++k)
        font[headOffset + 8 + static_cast<std::size_t>(k)] =
            static_cast<std::uint8_t>(adjustment >> (24 - 8 * k));
    return font;
}

}  // namespace pagimo::formats
