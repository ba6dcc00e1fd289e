// A quick look at whether a page of text stands upright, so that the engine's orientation
// detection, which costs a good part of a recognition, is only asked about pages that may
// not: feeders deliver most pages the right way up.
#pragma once

#include "formats/bitmap.h"

namespace pagimo::ocr {

// True only when the page clearly holds level lines of upright Latin-like text: at least
// kMinUprightLines bands of inked rows, each a text line's height and parted by white
// rows, whose letters reach up above their core (ascenders, capitals) at least
// kMinAscenderShare times as much as they reach down below it (descenders); a page turned
// upside down reaches down instead, one lying on its side has no such bands. Anything
// else, including upright text of scripts with few ascenders, gives false and is left to
// the engine. The page should be level (straightened); a fortieth of it at each edge,
// which scanner edges darken, is not looked at. Pages that are not bilevel are taken as
// dark below 128.
bool looksUpright(const formats::TIEBitmap& page);

inline constexpr int kMinUprightLines = 5;
inline constexpr double kMinAscenderShare = 2.0;

}  // namespace pagimo::ocr
