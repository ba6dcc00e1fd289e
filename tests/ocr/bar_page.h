// Drawn pages of text-like lines at an exact slope, for measuring and straightening skew.
#pragma once

#include <cmath>

#include "formats/bitmap.h"

namespace pagimo::ocr::test {

// A 1200 x 1600 page of text-like lines (bars 14 rows high, 40 rows apart, broken into
// words) whose lines rise to the right by `degrees`: each pixel is black when, turned
// back about the middle, it falls on a word.
inline formats::TIEBitmap barPage(double degrees, int width = 1200, int height = 1600) {
    formats::TIEBitmap page;
    if (!page.Allocate(width, height, formats::TIEPixelFormat::ie1g)) return page;
    constexpr double kPi = 3.14159265358979323846;
    const double c = std::cos(degrees * kPi / 180);
    const double s = std::sin(degrees * kPi / 180);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const double u = x - width / 2.0;
            const double v = y - height / 2.0;
            const double along = c * u - s * v + width / 2.0;  // turned back clockwise
            const double across = s * u + c * v + height / 2.0;
            const bool inText = along > 120 && along < width - 120 && across > 150 && across < height - 150;
            const int line = static_cast<int>(across) / 40;
            const bool onBar = static_cast<int>(across) % 40 < 14;
            const bool inWord = (static_cast<int>(along) + 37 * line) % 90 < 70;
            page.SetBit(x, y, !(inText && onBar && inWord));
        }
    return page;
}

}  // namespace pagimo::ocr::test
