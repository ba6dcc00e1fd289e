// Telling a page the engine found nothing on because there is nothing (a blank sheet)
// from one that has print the engine could not read, which the user should hear of.
#pragma once

#include <string>
#include <vector>

#include "formats/bitmap.h"

namespace pagimo::ocr {

// What the user is told when a page with ink gives no text.
inline constexpr const char* kNoTextNotice = "No text was recognised on this page.";

// Whether the page carries ink: at least one dark pixel (black in a bilevel page, a grey
// value below 128 otherwise) in 20000 of its inner part, and at least 32, where the inner
// part leaves out a fortieth of the page at each edge, which scanner edges darken. A page
// of a format without a grey conversion counts as inked.
bool pageHasInk(const formats::TIEBitmap& page);

// Whether the lines hold any character other than white space.
bool hasText(const std::vector<std::string>& lines);

}  // namespace pagimo::ocr
