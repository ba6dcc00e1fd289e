// Small test pages drawn as text: '#' is a black pixel, '.' a white one.
#pragma once

#include <random>
#include <string>
#include <vector>

#include "formats/bitmap.h"

namespace pagimo::ocr::test {

inline formats::TIEBitmap bilevelFromArt(const std::vector<std::string>& rows) {
    formats::TIEBitmap b;
    if (!b.Allocate(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()),
                    formats::TIEPixelFormat::ie1g))
        return b;
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x)
            b.SetBit(x, y, rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] != '#');
    return b;
}

inline std::vector<std::string> artFromBilevel(const formats::TIEBitmap& b) {
    std::vector<std::string> rows;
    for (int y = 0; y < b.Height(); ++y) {
        std::string row;
        for (int x = 0; x < b.Width(); ++x) row += b.GetBit(x, y) ? '.' : '#';
        rows.push_back(row);
    }
    return rows;
}

// A bilevel page with roughly `blackPercent` % black pixels; padding bits are random too,
// so code that leaks them into pixels shows up.
inline formats::TIEBitmap randomBilevel(int width, int height, int blackPercent, unsigned seed) {
    std::mt19937 rng(seed);
    formats::TIEBitmap b;
    if (!b.Allocate(width, height, formats::TIEPixelFormat::ie1g)) return b;
    for (auto& byte : b.Pixels()) byte = static_cast<std::uint8_t>(rng());
    std::uniform_int_distribution<int> percent(0, 99);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) b.SetBit(x, y, percent(rng) >= blackPercent);
    return b;
}

// True when both pages have the same size, format and pixels (padding ignored).
inline bool samePixels(const formats::TIEBitmap& a, const formats::TIEBitmap& b) {
    if (a.Width() != b.Width() || a.Height() != b.Height() || a.PixelFormat() != b.PixelFormat()) return false;
    if (a.PixelFormat() == formats::TIEPixelFormat::ie1g) {
        for (int y = 0; y < a.Height(); ++y)
            for (int x = 0; x < a.Width(); ++x)
                if (a.GetBit(x, y) != b.GetBit(x, y)) return false;
        return true;
    }
    const auto used = static_cast<std::size_t>(a.Width() * a.BitsPerPixel() / 8);
    for (int y = 0; y < a.Height(); ++y)
        if (!std::equal(a.Row(y), a.Row(y) + used, b.Row(y))) return false;
    return true;
}

}  // namespace pagimo::ocr::test
