#include "formats/pdf_text_layer.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "formats/deflate.h"
#include "formats/pdf_writer.h"
#include "formats/utf8.h"

namespace pagimo::formats {

namespace {

constexpr const char* kFontName = "GlyphLessFont";
// Every glyph is 1000 units (one em) wide, so a word of n characters at size s is n x s
// wide before Tz stretches it to its box.
constexpr int kGlyphWidth = 1000;

// The code points of UTF-8 text, each one outside the Basic Multilingual Plane as U+FFFD.
std::u32string CodePoints(const std::string& text) {
    std::u32string out = DecodeUtf8(text);
    for (char32_t& cp : out)
        if (cp > 0xFFFF) cp = kReplacementCharacter;
    return out;
}

void AppendHex4(std::vector<std::uint8_t>& out, unsigned value) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    for (int shift = 12; shift >= 0; shift -= 4)
        out.push_back(static_cast<std::uint8_t>(kDigits[(value >> shift) & 0xF]));
}

// Positions and sizes in tenths of a point (0.035 mm), stretches in tenths of a percent.
double Rounded(double value) { return std::round(value * 10) / 10; }
void AppendRounded(std::vector<std::uint8_t>& out, double value) {
    AppendPdfNumber(out, Rounded(value));
}

void AppendFont(std::vector<std::uint8_t>& c, double size) {
    AppendText(c, "/");
    AppendText(c, kTextLayerFont);
    AppendText(c, " ");
    AppendRounded(c, size);
    AppendText(c, " Tf\n");
}

// The word's codes, two bytes each, as a literal string.
void AppendCodes(std::vector<std::uint8_t>& c, const std::u32string& text) {
    std::string codes;
    for (const char32_t cp : text) {
        codes.push_back(static_cast<char>(cp >> 8));
        codes.push_back(static_cast<char>(cp & 0xFF));
    }
    AppendPdfString(c, codes);
}

// The first word of a line is placed on the page (Tm), each next one moved from the one
// before (Td), which the rounding of lineX keeps exact.
void AppendWord(std::vector<std::uint8_t>& c, const std::u32string& text, double x, double baseline,
                double size, double width, std::optional<double>& lineX) {
    AppendRounded(c, 100.0 * width / (static_cast<double>(text.size()) * size));
    if (lineX) {
        AppendText(c, " Tz ");
        AppendRounded(c, Rounded(x) - *lineX);
        AppendText(c, " 0 Td ");
    } else {
        AppendText(c, " Tz 1 0 0 1 ");
        AppendRounded(c, x);
        AppendText(c, " ");
        AppendRounded(c, baseline);
        AppendText(c, " Tm ");
    }
    lineX = Rounded(x);
    AppendCodes(c, text);
    AppendText(c, " Tj\n");
}

// ToUnicode: every two-byte code is its own code point, in one range per high byte (a
// range never crosses one), surrogates left out; at most 100 ranges per block.
std::vector<std::uint8_t> ToUnicodeMap() {
    std::vector<unsigned> highs;
    for (unsigned high = 0; high < 0x100; ++high)
        if (high < 0xD8 || high > 0xDF) highs.push_back(high);
    std::vector<std::uint8_t> m;
    AppendText(m,
               "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
               "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
               "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
               "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n");
    for (std::size_t start = 0; start < highs.size(); start += 100) {
        const std::size_t end = std::min(highs.size(), start + 100);
        AppendPdfNumber(m, static_cast<double>(end - start));
        AppendText(m, " beginbfrange\n");
        for (std::size_t i = start; i < end; ++i) {
            const unsigned base = highs[i] << 8;
            AppendText(m, "<");
            AppendHex4(m, base);
            AppendText(m, "> <");
            AppendHex4(m, base | 0xFF);
            AppendText(m, "> <");
            AppendHex4(m, base);
            AppendText(m, ">\n");
        }
        AppendText(m, "endbfrange\n");
    }
    AppendText(m, "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend");
    return m;
}

std::unique_ptr<TIEPDFArrayObject> NumberArray(std::initializer_list<double> values) {
    auto array = std::make_unique<TIEPDFArrayObject>();
    for (const double v : values) array->Add(PdfNumber(v));
    return array;
}

}  // namespace

std::vector<std::uint8_t> PdfTextLayerContent(const std::vector<TextLine>& lines,
                                              int imageWidth, int imageHeight, int paperWidth,
                                              int paperHeight) {
    std::vector<std::uint8_t> c;
    if (imageWidth <= 0 || imageHeight <= 0) return c;
    const PdfImageSize drawn = PdfFitImage(imageWidth, imageHeight, paperWidth, paperHeight);
    const double sx = static_cast<double>(drawn.width) / imageWidth;
    const double sy = static_cast<double>(drawn.height) / imageHeight;
    for (const TextLine& line : lines) {
        const double size = line.box.height * sy;
        const double baseline = paperHeight - (line.box.top + line.box.height) * sy;
        std::optional<double> lineX;
        for (const TextWord& word : line.words) {
            const std::u32string text = CodePoints(word.text);
            if (text.empty() || size <= 0 || word.box.width <= 0) continue;
            if (c.empty()) AppendText(c, "BT\n3 Tr\n");
            if (!lineX) AppendFont(c, size);
            AppendWord(c, text, word.box.left * sx, baseline, size, word.box.width * sx, lineX);
        }
    }
    if (!c.empty()) AppendText(c, "ET");
    return c;
}

void SetFlateData(TIEPDFStreamObject& stream, std::vector<std::uint8_t> data) {
    DeflateEncoder encoder;
    std::vector<std::uint8_t> coded;
    if (encoder.begin(-1) != Status::Ok || encoder.encode(data, coded) != Status::Ok ||
        encoder.finish(coded) != Status::Ok) {
        stream.SetData(std::move(data));
        return;
    }
    stream.SetData(std::move(coded));
    stream.dictionary().Add("Filter", PdfName("FlateDecode"));
}

PdfObjectPtr PdfTextLayerFontResource(int first) {
    auto fonts = std::make_unique<TIEPDFDictionaryObject>();
    fonts->Add(kTextLayerFont, PdfRef(first));
    return fonts;
}

std::vector<PdfObjectPtr> PdfTextLayerFontObjects(int first) {
    auto type0 = std::make_unique<TIEPDFDictionaryObject>();
    type0->Add("Type", PdfName("Font"));
    type0->Add("Subtype", PdfName("Type0"));
    type0->Add("BaseFont", PdfName(kFontName));
    type0->Add("Encoding", PdfName("Identity-H"));
    auto descendants = std::make_unique<TIEPDFArrayObject>();
    descendants->Add(PdfRef(first + 1));
    type0->Add("DescendantFonts", std::move(descendants));
    type0->Add("ToUnicode", PdfRef(first + 3));

    auto cidFont = std::make_unique<TIEPDFDictionaryObject>();
    cidFont->Add("Type", PdfName("Font"));
    cidFont->Add("Subtype", PdfName("CIDFontType2"));
    cidFont->Add("BaseFont", PdfName(kFontName));
    auto systemInfo = std::make_unique<TIEPDFDictionaryObject>();
    systemInfo->Add("Registry", PdfString("Adobe"));
    systemInfo->Add("Ordering", PdfString("Identity"));
    systemInfo->Add("Supplement", PdfNumber(0));
    cidFont->Add("CIDSystemInfo", std::move(systemInfo));
    cidFont->Add("FontDescriptor", PdfRef(first + 2));
    cidFont->Add("DW", PdfNumber(kGlyphWidth));
    cidFont->Add("CIDToGIDMap", PdfName("Identity"));

    // Ascent one em and (almost) no descent: the glyphs fill the line from its bottom edge
    // up, so an extractor's word boxes cover the line's height.
    auto descriptor = std::make_unique<TIEPDFDictionaryObject>();
    descriptor->Add("Type", PdfName("FontDescriptor"));
    descriptor->Add("FontName", PdfName(kFontName));
    descriptor->Add("Flags", PdfNumber(5));
    descriptor->Add("FontBBox", NumberArray({0, 0, kGlyphWidth, 1000}));
    descriptor->Add("ItalicAngle", PdfNumber(0));
    descriptor->Add("Ascent", PdfNumber(1000));
    descriptor->Add("Descent", PdfNumber(-1));
    descriptor->Add("CapHeight", PdfNumber(1000));
    descriptor->Add("StemV", PdfNumber(80));

    auto toUnicode = std::make_unique<TIEPDFStreamObject>();
    SetFlateData(*toUnicode, ToUnicodeMap());

    std::vector<PdfObjectPtr> objects;
    objects.push_back(std::move(type0));
    objects.push_back(std::move(cidFont));
    objects.push_back(std::move(descriptor));
    objects.push_back(std::move(toUnicode));
    return objects;
}

}  // namespace pagimo::formats
