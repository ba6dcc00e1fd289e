// Every page of a TIFF file as libtiff decodes it (TIFFReadRGBAImage), as grey samples:
// the independent reading of what our writer stored.
#pragma once

#include <tiffio.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/sane_rig.h"

namespace pagimo::scan::testing {

// Each page's red channel as 8-bit grey samples; empty when libtiff cannot open the file,
// a page without values when it cannot decode that page.
inline std::vector<Samples> LibtiffGreyPages(const std::string& path) {
    std::vector<Samples> pages;
    TIFF* tiff = TIFFOpen(path.c_str(), "r");
    if (tiff == nullptr) return pages;
    do {
        std::uint32_t width = 0, height = 0;
        TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
        TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
        std::vector<std::uint32_t> rgba(std::size_t{width} * height);
        Samples page{static_cast<int>(width), static_cast<int>(height), 8, {}};
        if (TIFFReadRGBAImageOriented(tiff, width, height, rgba.data(), ORIENTATION_TOPLEFT, 0)) {
            for (const std::uint32_t pixel : rgba)
                page.values.push_back(static_cast<std::uint8_t>(TIFFGetR(pixel)));
        }
        pages.push_back(std::move(page));
    } while (TIFFReadDirectory(tiff));
    TIFFClose(tiff);
    return pages;
}

// Bilevel samples (0 black, 1 white) as the grey samples 0 and 255.
inline Samples BilevelAsGrey(Samples bilevel) {
    bilevel.kind = 8;
    for (auto& v : bilevel.values) v = v != 0 ? 255 : 0;
    return bilevel;
}

}  // namespace pagimo::scan::testing
