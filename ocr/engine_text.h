// The engine's text made fit to show, save and put in a PDF: the engine is another
// program, and what it writes is checked like any other outside input.
#pragma once

#include <string>
#include <string_view>

namespace pagimo::ocr {

// text as well-formed UTF-8: each byte that starts no well-formed sequence becomes U+FFFD;
// control characters (C0 but line feed and tab, DEL, C1; so NUL, CR and form feed go),
// the byte order mark U+FEFF and the bidirectional embeddings, overrides and isolates
// (U+202A to U+202E, U+2066 to U+2069), which would reorder the text around them, are
// dropped. Everything else is kept as it is.
std::string cleanEngineText(std::string_view text);

}  // namespace pagimo::ocr
