/*
 * Estimates how white a page is from a fixed grid of samples, so one threshold serves pages of
 * every size. IsBlackPage builds on ReducedWhiteCount, which samples first and converts to 24-bit
 * colour afterwards, so only the small copy is converted. The source name test and the inversion
 * are independent of this.
 */
#include "scan/page_checks.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "formats/pixel_convert.h"

namespace pagimo::scan {

namespace {

constexpr int kReduced = 100;

// The page reduced to 100 x 100 by nearest pixel, in its own pixel format.
formats::TIEBitmap reduce(const formats::TIEBitmap& page) {
    formats::TIEBitmap small;
    if (page.Empty() || !small.Allocate(kReduced, kReduced, page.PixelFormat())) return small;
    // Without the palette, the later conversion could not turn indexed pixels into their colours.
    small.Palette() = page.Palette();
    const double sx = static_cast<double>(page.Width()) / kReduced;
    const double sy = static_cast<double>(page.Height()) / kReduced;
    const int bits = page.BitsPerPixel();
    for (int y = 0; y < kReduced; ++y) {
        // Rounds down, so the index stays inside the page: at height 3508, y = 99 reads row 3472.
        // A side under 100 repeats pixels.
        const int from = static_cast<int>(y * sy);
        for (int x = 0; x < kReduced; ++x) {
            const int col = static_cast<int>(x * sx);
            if (bits == 1) {
                small.SetBit(x, y, page.GetBit(col, from));
            } else {
                const auto n = static_cast<std::size_t>(bits / 8);
                std::memcpy(small.Row(y) + n * static_cast<std::size_t>(x),
                            page.Row(from) + n * static_cast<std::size_t>(col), n);
            }
        }
    }
    return small;
}

}  // namespace

bool IsWiaSourceName(const std::string& name) {
    std::string upper = name;
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return upper.find("WIA") != std::string::npos;
}

int ReducedWhiteCount(const formats::TIEBitmap& page) {
    const formats::TIEBitmap small = reduce(page);
    if (small.Empty()) return 0;
    const formats::TIEBitmap rgb = formats::ConvertedCopy(small, formats::TIEPixelFormat::ie24RGB);
    if (rgb.Empty()) return 0;
    int white = 0;
    // The outer ring of samples is left out, so dark page edges do not count; 98 x 98 = 9604
    // samples remain.
    for (int y = 1; y < kReduced - 1; ++y) {
        const std::uint8_t* row = rgb.Row(y);
        for (int x = 1; x < kReduced - 1; ++x) {
            const std::uint8_t* p = row + 3 * x;
            if (formats::Luminance(p[2], p[1], p[0]) >= 160) ++white;
        }
    }
    return white;
}

// 400 of the 9604 samples is about 4 percent.
bool IsBlackPage(const formats::TIEBitmap& page) { return ReducedWhiteCount(page) < 400; }

bool InvertBilevelPage(formats::TIEBitmap& page) {
    if (page.PixelFormat() != formats::TIEPixelFormat::ie1g) return false;
    // Flips eight pixels at a time; pages in other formats are returned unchanged with false.
    for (std::uint8_t& b : page.Pixels()) b = static_cast<std::uint8_t>(~b);
    return true;
}

}  // namespace pagimo::scan
