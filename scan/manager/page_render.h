// The pages of the scripted sources: drawn once per page in the protocol's memory
// layout, then cut into strips, a packed bitmap or a BMP file.
#pragma once

#include <cstdint>
#include <vector>

#include "formats/bitmap.h"
#include "scan/manager/scan_script.h"

namespace pagimo::scan::manager {

// Rows top-down, each `stride` bytes (a multiple of 4): 1 bit per pixel with the
// leftmost pixel in the high bit (1 = white, or 0 = white when vanilla), 8-bit grey
// (0 = black), or red, green, blue bytes.
struct RenderedPage {
    int width = 0, height = 0, bits = 0;
    std::size_t stride = 0;
    std::vector<std::uint8_t> rows;
};

// Draws page at width x height pixels and the given depth. image: the page's picture
// (ie24RGB) for PageContent::Image, scaled to the page by nearest pixel. False when the
// page would be larger than the bitmap limit.
bool RenderPage(const ScriptPage& page, int width, int height, int bits, bool vanilla,
                const formats::TIEBitmap* image, RenderedPage& out);

// The page as a packed device-independent bitmap (40-byte header, colour table for 1
// and 8 bits, rows bottom-up). extraRows: rows the header claims beyond those present.
std::vector<std::uint8_t> PackedDib(const RenderedPage& page, int extraRows = 0);
// The same written straight into out, which holds PackedDibSize(page) bytes.
std::size_t PackedDibSize(const RenderedPage& page);
void WritePackedDib(const RenderedPage& page, int extraRows, std::uint8_t* out);

// The page as a BMP file: a 14-byte file header before the packed bitmap.
std::vector<std::uint8_t> BmpFile(const RenderedPage& page);

}  // namespace pagimo::scan::manager
