#include "formats/pdf_text_layer.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "formats/deflate.h"
#include "formats/pdf_glyphless_font.h"
#include "formats/pdf_writer.h"
#include "formats/utf8.h"

namespace pagimo::formats {

namespace {

constexpr const char* kFontName = "GlyphLessFont";
// Every glyph is 1000 units (one em) wide, so a word of n characters at size s is n x s
// wide before Tz stretches it to its box.
constexpr int kGlyphWidth = kGlyphlessUnitsPerEm;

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
void AppendRounded(std::vector<std::uint8_t>& out, double value) { AppendPdfNumber(out, Rounded(value)); }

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

// A map from the pixels of the frame the boxes were measured in to page points:
// x' = a x + c y + e, y' = b x + d y + f.
struct Affine {
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;

    // This map applied after `inner`.
    Affine after(const Affine& inner) const {
        return {a * inner.a + c * inner.b, b * inner.a + d * inner.b,     a * inner.c + c * inner.d,
                b * inner.c + d * inner.d, a * inner.e + c * inner.f + e, b * inner.e + d * inner.f + f};
    }
    double x(double px, double py) const { return a * px + c * py + e; }
    double y(double px, double py) const { return b * px + d * py + f; }
};

// From the frame's pixels to the image's: the straightening undone about the middle of
// the turned copy, then each quarter turn undone ((X, Y) of a turned w x h image came from
// (w - Y, X)).
Affine FrameToImage(const TextFrame& frame, int imageWidth, int imageHeight) {
    const int turns = ((frame.quarterTurns % 4) + 4) % 4;
    const bool sideways = turns % 2 == 1;
    const double w = sideways ? imageHeight : imageWidth;
    const double h = sideways ? imageWidth : imageHeight;
    const double radians = frame.degrees * 3.14159265358979323846 / 180.0;
    const double cs = std::cos(radians);
    const double sn = std::sin(radians);
    Affine map{cs, sn, -sn, cs, w / 2 - cs * w / 2 + sn * h / 2, h / 2 - sn * w / 2 - cs * h / 2};
    for (int k = turns; k > 0; --k) {
        // The image before turn k is imageWidth wide after an even number of turns.
        const double before = (k - 1) % 2 == 0 ? imageWidth : imageHeight;
        map = Affine{0, 1, -1, 0, before, 0}.after(map);
    }
    return map;
}

// The matrix entries of a turned line, to a millionth, so level lines write 1 and 0.
double Unit(double value) { return std::round(value * 1e6) / 1e6; }

// How a line's words go onto the page. Their glyphs advance along `advance`, the page
// direction of the line before it was straightened (a multiple of 90 degrees), and stand
// on `up`, square to the line as it lies on the image. Text extractors take a word whose
// glyphs drift off their first glyph's baseline for several words, so a turned line's
// words are each placed where they start on it, their letters running level from there.
struct LinePlacement {
    double advanceX = 1, advanceY = 0;  // unit vector of the glyphs' advance on the page
    double upX = 0, upY = 1;            // unit vector of their up
    double along = 1;                   // points of advance per frame pixel along the line
    double across = 1;                  // points per frame pixel across the line
    bool level = true;                  // the line runs along the advance: words go by Td
};

LinePlacement Placement(const Affine& map, const Affine& unturned) {
    LinePlacement p;
    const double advance = std::hypot(unturned.a, unturned.b);
    p.across = std::hypot(map.c, map.d);
    if (advance <= 0 || p.across <= 0) return p;
    p.advanceX = Unit(unturned.a / advance);
    p.advanceY = Unit(unturned.b / advance);
    p.upX = Unit(-map.c / p.across);
    p.upY = Unit(-map.d / p.across);
    p.along = map.a * p.advanceX + map.b * p.advanceY;
    p.level = p.upX == -p.advanceY && p.upY == p.advanceX;
    return p;
}

// A text matrix at a word's baseline start.
void AppendMatrix(std::vector<std::uint8_t>& c, const LinePlacement& p, double x, double y) {
    for (const double v : {p.advanceX, p.advanceY, p.upX, p.upY}) {
        AppendPdfNumber(c, v);
        AppendText(c, " ");
    }
    AppendRounded(c, x);
    AppendText(c, " ");
    AppendRounded(c, y);
    AppendText(c, " Tm ");
}

// Where a word goes: along its line in points (for Td), its width along the advance, and
// its baseline's start on the page (for Tm).
struct WordPlace {
    double along;
    double width;
    double startX, startY;
};

// A word stretched (Tz) over its box, a following space running on past its end. The
// first word of a level line is placed by the text matrix (Tm), each next one moved along
// the line from the one before (Td), which the rounding of lineX keeps exact; each word of
// a turned line gets a matrix of its own.
void AppendWord(std::vector<std::uint8_t>& c, std::u32string text, const WordPlace& place,
                const LinePlacement& line, double size, bool spaceAfter, std::optional<double>& lineX) {
    AppendRounded(c, 100.0 * place.width / (static_cast<double>(text.size()) * size));
    AppendText(c, " Tz ");
    if (lineX && line.level) {
        AppendRounded(c, Rounded(place.along) - *lineX);
        AppendText(c, " 0 Td ");
    } else {
        AppendMatrix(c, line, place.startX, place.startY);
    }
    lineX = Rounded(place.along);
    if (spaceAfter) text.push_back(U' ');
    AppendCodes(c, text);
    AppendText(c, " Tj\n");
}

// The height of a line's type in pixels: the middle one of the heights its words reach
// above the line's bottom. A speck that makes the engine's line box tall leaves it alone;
// extractors part words by gaps measured against the type's size, so large type on a
// tall box runs the words together.
int TypeHeight(const TextLine& line) {
    const int bottom = line.box.top + line.box.height;
    std::vector<int> heights;
    for (const TextWord& word : line.words)
        if (!word.text.empty() && word.box.width > 0)
            heights.push_back(std::clamp(bottom - word.box.top, 1, std::max(line.box.height, 1)));
    if (heights.empty()) return line.box.height;
    const auto middle = heights.begin() + static_cast<std::ptrdiff_t>(heights.size() / 2);
    std::nth_element(heights.begin(), middle, heights.end());
    return *middle;
}

// ToUnicode: every two-byte code is its own code point, in one range per high byte (a
// range never crosses one), surrogates left out; at most 100 ranges per block.
std::vector<std::uint8_t> ToUnicodeMap() {
    std::vector<unsigned> highs;
    for (unsigned high = 0; high < 0x100; ++high)
        if (high < 0xD8 || high > 0xDF) highs.push_back(high);
    std::vector<std::uint8_t> m;
    AppendText(m, "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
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

std::vector<std::uint8_t> PdfTextLayerContent(const std::vector<TextLine>& lines, int imageWidth,
                                              int imageHeight, int paperWidth, int paperHeight,
                                              const TextFrame& frame) {
    std::vector<std::uint8_t> c;
    if (imageWidth <= 0 || imageHeight <= 0) return c;
    const PdfImageSize drawn = PdfFitImage(imageWidth, imageHeight, paperWidth, paperHeight);
    const Affine toPage{static_cast<double>(drawn.width) / imageWidth,    0, 0,
                        -static_cast<double>(drawn.height) / imageHeight, 0, static_cast<double>(paperHeight)};
    const Affine map = toPage.after(FrameToImage(frame, imageWidth, imageHeight));
    const Affine unturned = toPage.after(FrameToImage({frame.quarterTurns, 0}, imageWidth, imageHeight));
    const LinePlacement placement = Placement(map, unturned);
    for (const TextLine& line : lines) {
        const double size = TypeHeight(line) * placement.across;
        const int bottom = line.box.top + line.box.height;
        std::vector<std::u32string> texts;
        std::size_t last = 0;
        for (const TextWord& word : line.words) {
            texts.push_back(CodePoints(word.text));
            if (!texts.back().empty() && word.box.width > 0) last = texts.size();
        }
        std::optional<double> lineX;
        for (std::size_t i = 0; i < line.words.size(); ++i) {
            const TextWord& word = line.words[i];
            if (texts[i].empty() || size <= 0 || word.box.width <= 0) continue;
            if (c.empty()) AppendText(c, "BT\n3 Tr\n");
            if (!lineX) AppendFont(c, size);
            const WordPlace place{word.box.left * placement.along, word.box.width * placement.along,
                                  map.x(word.box.left, bottom), map.y(word.box.left, bottom)};
            AppendWord(c, texts[i], place, placement, size, i + 1 < last, lineX);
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
    auto widths = std::make_unique<TIEPDFArrayObject>();
    for (const double v : {0.0, 65535.0, static_cast<double>(kGlyphWidth)}) widths->Add(PdfNumber(v));
    cidFont->Add("W", std::move(widths));
    cidFont->Add("CIDToGIDMap", PdfRef(first + 5));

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
    descriptor->Add("FontFile2", PdfRef(first + 4));

    auto toUnicode = std::make_unique<TIEPDFStreamObject>();
    SetFlateData(*toUnicode, ToUnicodeMap());

    std::vector<std::uint8_t> program = GlyphlessTrueType();
    auto fontFile = std::make_unique<TIEPDFStreamObject>();
    fontFile->dictionary().Add("Length1", PdfNumber(static_cast<double>(program.size())));
    SetFlateData(*fontFile, std::move(program));

    // Every code shows the one empty glyph.
    std::vector<std::uint8_t> glyphs(2 * 65536);
    for (std::size_t i = 1; i < glyphs.size(); i += 2) glyphs[i] = kGlyphlessGlyph;
    auto cidToGid = std::make_unique<TIEPDFStreamObject>();
    SetFlateData(*cidToGid, std::move(glyphs));

    std::vector<PdfObjectPtr> objects;
    objects.push_back(std::move(type0));
    objects.push_back(std::move(cidFont));
    objects.push_back(std::move(descriptor));
    objects.push_back(std::move(toUnicode));
    objects.push_back(std::move(fontFile));
    objects.push_back(std::move(cidToGid));
    return objects;
}

}  // namespace pagimo::formats
