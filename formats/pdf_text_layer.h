// Invisible text over a page image, so that viewers can search, select and copy the words
// of a scan where they stand. Words are drawn in rendering mode 3 (neither filled nor
// stroked) with one embedded glyphless CID font: Identity-H codes are the characters' Unicode code
// points (the Basic Multilingual Plane) and a ToUnicode map gives them back, so any text,
// accented, ligatured or non-Latin, is extracted as it was recognised.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "formats/pdf_objects.h"

namespace pagimo::formats {

// A rectangle of the page image in pixels from its top left corner.
struct TextBox {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

struct TextWord {
    std::string text;  // UTF-8
    TextBox box;
};

// One text line in reading order: its box and its words from left to right.
struct TextLine {
    TextBox box;
    std::vector<TextWord> words;
};

// Where the words' boxes were measured: on the page image itself (the default), or on a
// copy of it turned counter-clockwise by quarterTurns quarter turns (pixel (x, y) of a
// W x H image going to (y, W - 1 - x) for each) and then by `degrees` counter-clockwise
// about its middle, keeping its size (a point p of the turned copy shows the point
// m + R(p - m) of the copy before, with m the middle and R the rotation by `degrees` in
// pixel coordinates: x' = x cos - y sin, y' = x sin + y cos). Such a copy is what the
// engine reads of a page found lying on its side and turned upright, then straightened.
struct TextFrame {
    int quarterTurns = 0;
    double degrees = 0;
};

// The resource name of the text layer's font.
inline constexpr const char* kTextLayerFont = "F1";

// Content stream operators drawing the lines' words, invisible, on a page image of
// imageWidth x imageHeight pixels drawn as PdfFitImage places it on a paperWidth x
// paperHeight page, the boxes measured in `frame`. Each word is set in the font at the
// height of its line's type (the middle one of the heights its words reach above the
// line's bottom, so that a speck making the line's box tall does not enlarge it), its
// baseline on the line's bottom edge, and stretched (Tz) to its box's width, so a text
// extractor finds it over the word's image; every word but a line's last is followed by
// a space, so extracted words do not run together. The words of a turned line are placed
// one by one where they start on it, with a text matrix whose up stands square to the
// line (their letters run level: extractors split a word whose letters drift). Empty
// when there is no word. Characters beyond the Basic Multilingual Plane, surrogates and
// bytes that are not UTF-8 become U+FFFD.
std::vector<std::uint8_t> PdfTextLayerContent(const std::vector<TextLine>& lines, int imageWidth,
                                              int imageHeight, int paperWidth, int paperHeight,
                                              const TextFrame& frame = {});

// Gives the stream the bytes Flate-coded with "Filter" FlateDecode, or as they are when
// the coder fails.
void SetFlateData(TIEPDFStreamObject& stream, std::vector<std::uint8_t> data);

// The resources' "Font" dictionary naming the text layer's font, whose objects start at
// object number first.
PdfObjectPtr PdfTextLayerFontResource(int first);

// The font's objects, to be numbered first, first + 1, ...: the Type0 font, its CID font,
// the font descriptor, the ToUnicode map, the embedded font program (GlyphlessTrueType)
// and the CIDToGIDMap that shows its one glyph for every code.
std::vector<PdfObjectPtr> PdfTextLayerFontObjects(int first);

}  // namespace pagimo::formats
