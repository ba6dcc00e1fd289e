// The text layer's font program: a TrueType font (Apple TrueType Reference Manual,
// OpenType 1.9 for the tables) of two glyphs, .notdef and one empty glyph, each one em
// wide. Embedded, it lets every reader and every rewriting pass take the invisible text
// as a real font's, whatever its codes; nothing of it is ever drawn.
#pragma once

#include <cstdint>
#include <vector>

namespace pagimo::formats {

// Units per em of the font; its glyphs advance by this much.
inline constexpr int kGlyphlessUnitsPerEm = 1000;

// The glyph every code of the text layer shows.
inline constexpr int kGlyphlessGlyph = 1;

// The font file's bytes: table directory, then the tables, each 4-byte aligned and
// check-summed, with head's checkSumAdjustment set.
std::vector<std::uint8_t> GlyphlessTrueType();

}  // namespace pagimo::formats
