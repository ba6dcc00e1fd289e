// Finding how far the text lines of a scanned page are turned, and turning the page
// level again: paper runs through a feeder a little crooked, and the engine reads
// turned lines badly.
#pragma once

#include <optional>

#include "formats/bitmap.h"

namespace pagimo::ocr {

// Largest skew that is looked for, either way, in degrees.
inline constexpr double kMaxSkewDegrees = 10.0;

struct SkewEstimate {
    // False for pages without enough lines of text to tell (blank, photo, noise):
    // the page is then left as it is.
    bool found = false;
    // Counter-clockwise angle of the text lines in degrees (positive: the lines rise to
    // the right), within kMaxSkewDegrees; 0 when not found.
    double angle = 0;
    // How clearly one angle stands out, 0 (not at all) to 1.
    double confidence = 0;
};

// Measures the skew of a page from the row profiles of its ink sheared over candidate
// angles, coarse to fine; pages that are not bilevel are measured on their bilevel
// conversion. Memory and time grow with the page, never with its content; pages with a
// side above 65536 pixels are not measured.
SkewEstimate findSkew(const formats::TIEBitmap& page);

// The angle by which to turn `page` counter-clockwise to make its lines level, when a
// skew was found that is large enough to be worth turning (at least 0.05 degrees).
std::optional<double> straighteningAngle(const formats::TIEBitmap& page);

// Turns the page level when straighteningAngle gives an angle; the page keeps its size
// and the corners turned in are white. Returns the angle turned (counter-clockwise,
// degrees), or nullopt when the page was left as it is.
std::optional<double> straightenPage(formats::TIEBitmap& page);

}  // namespace pagimo::ocr
