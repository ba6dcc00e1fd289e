// Painting the margins of a page black before recognition, so that scanner edges and
// shadows are not read as text, and adding white margins around a selection.
#pragma once

#include "formats/bitmap.h"

namespace pagimo::ocr {

// Paints black, with M = width div 40: columns 0..M and width - M..width - 1 of every
// row, rows 0..M div 2 and height - M div 2..height - 1 across the whole width (the left
// and top margins are one pixel wider). Black is bit 0 in ie1g, all-zero bytes in the
// grey, RGB and CIELab formats, K = 255 with no other ink in ieCMYK, opaque
// black in 32-bit RGB, and in ie8p the
// darkest palette entry (the first of equal ones). Nothing outside the image is written;
// an empty bitmap is left alone.
void paintMargins(formats::TIEBitmap& page);

// The margins the OCR run gives a bilevel page: the strips of paintMargins, painted black
// only where the page's own edge is already dark. Each strip is judged in bands of
// max(8, M) pixels along its edge: a band whose outer quarter (the quarter of the
// strip's depth nearest the edge, at least one pixel) is at least half black is painted,
// and so is the shadow beyond it, slice by slice of that quarter's depth while each is
// at least a quarter black, to at most twice the strip's depth. A scanner's dark edge
// or shadow becomes one clean black block, while white paper stays white (a black
// frame closed round a page makes the engine drop the cells of a ruled table). Every
// band is judged on the page as it was before the call. A page in another format gets
// paintMargins' frame; an empty bitmap is left alone.
void paintMarginsWhereDark(formats::TIEBitmap& page);

// For a selection cut from a page: the crop, made bilevel, with paintMarginsWhereDark
// applied to it, inside white margins as wide as paintMargins paints on the crop's own
// size (M = crop width div 40: M + 1 columns left, M right, M div 2 + 1 rows above,
// M div 2 below) and a further white band of max(M, 16) pixels, so that no letter at
// the edge of what the user selected touches the image's border. An empty crop, or one
// too large to enlarge, is returned as it is.
formats::TIEBitmap withMarginsAround(const formats::TIEBitmap& crop);

}  // namespace pagimo::ocr
