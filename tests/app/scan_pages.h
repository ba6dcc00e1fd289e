// Scanned pages for the store and the streaming save: each pattern depends on the page's
// number, so a page read back can be matched with the page that was added.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/core/page_list.h"

namespace pagimo::app::test {

enum class PageKind { Bilevel, Grey, Colour };

// A page of the kind: bilevel 1-bit stripes, grey a neutral ramp (grey-only pages are
// thresholded as bilevel), colour a ramp of hues; several strips high, whole bytes wide.
inline Page scannedPage(PageKind kind, int number, int width = 416, int height = 300) {
    using formats::TIEPixelFormat;
    Page page;
    const TIEPixelFormat format = kind == PageKind::Bilevel ? TIEPixelFormat::ie1g : TIEPixelFormat::ie24RGB;
    if (!page.bitmap.Allocate(width, height, format)) return page;
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = page.bitmap.Row(y);
        for (int x = 0; x < static_cast<int>(page.bitmap.RowLength()); ++x) {
            // A ramp with noise in its low bits, as a scan has: LZW finds little to share.
            const auto noise = static_cast<int>(
                ((static_cast<unsigned>(x) * 2654435761u) ^ (static_cast<unsigned>(y) * 40503u)) >> 28);
            const int ramp = x * 7 + y * 3 + number * 11 + noise;
            const int neutral = (x / 3) / 3 + y + number;  // the same for a pixel's three bytes
            const int value = kind == PageKind::Colour ? ramp
                              : kind == PageKind::Grey ? neutral
                                                       : (ramp - noise) & 0xF0;
            row[x] = static_cast<std::uint8_t>(value & 0xFF);
        }
    }
    page.params.DpiX = page.params.DpiY = 300;
    return page;
}

inline std::vector<std::uint8_t> fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace pagimo::app::test
