/*
 * Draws a scripted page into top-down rows padded to four bytes, and packs such rows as a
 * bottom-up bitmap in memory or as a BMP file. RenderPage asks for one colour per pixel and
 * reduces it to 1, 8 or 24 bits; the packing functions then take width, stride and depth from the
 * RenderedPage, so they rely on RenderPage having succeeded. Colour rows are kept red first and
 * swapped only when packed.
 */
#include "scan/manager/page_render.h"

#include <cstring>

namespace pagimo::scan::manager {

namespace {

struct Rgb {
    std::uint8_t r, g, b;
};

Rgb pixel(const ScriptPage& page, const formats::TIEBitmap* image, int x, int y, int w, int h) {
    switch (page.content) {
    case PageContent::White: return {255, 255, 255};
    case PageContent::Black: return {0, 0, 0};
    case PageContent::Grey: {
        const auto v = static_cast<std::uint8_t>(page.contentValue);
        return {v, v, v};
    }
    case PageContent::Checker: {
        const int n = page.contentValue;
        // With n = 8, x = 7 and y = 0 give 0, black; x = 8 gives 1, white; x = 8 and y = 8 give 2,
        // black again. n must not be zero.
        const std::uint8_t v = ((x / n + y / n) % 2 == 0) ? 0 : 255;
        return {v, v, v};
    }
    case PageContent::Colour:
        // Runs from 0 at the first column to 255 at the last; max keeps a page one pixel wide from
        // dividing by zero.
        return {static_cast<std::uint8_t>(x * 255 / std::max(1, w - 1)),
                static_cast<std::uint8_t>(y * 255 / std::max(1, h - 1)), 128};
    case PageContent::Image: {
        if (image == nullptr || image->Empty()) return {255, 255, 255};
        // Takes the nearest source pixel at or before the scaled position: x = 99 of 100 in an
        // image 50 wide gives 49, so sx stays below the image's width. The product is formed in 64
        // bits to avoid overflow.
        const int sx = static_cast<int>(static_cast<long long>(x) * image->Width() / w);
        const int sy = static_cast<int>(static_cast<long long>(y) * image->Height() / h);
        const std::uint8_t* p = image->Row(sy) + 3 * sx;
        // The image stores blue first.
        return {p[2], p[1], p[0]};
    }
    }
    return {255, 255, 255};
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

}  // namespace

bool RenderPage(const ScriptPage& page, int width, int height, int bits, bool vanilla,
                const formats::TIEBitmap* image, RenderedPage& out) {
    out = RenderedPage{};
    // Bits round up to bytes, then bytes to a multiple of four: 10 pixels at 1 bit take 2 bytes
    // and a stride of 4, 3 pixels at 24 bits take 9 and a stride of 12.
    const std::size_t rowBytes = (static_cast<std::size_t>(width) * static_cast<std::size_t>(bits) + 7) / 8;
    const std::size_t stride = (rowBytes + 3) / 4 * 4;
    if (width < 1 || height < 1 || stride * static_cast<std::size_t>(height) > formats::kMaxBitmapBytes)
        return false;
    out.width = width;
    out.height = height;
    out.bits = bits;
    out.stride = stride;
    out.rows.assign(stride * static_cast<std::size_t>(height), 0);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = out.rows.data() + static_cast<std::size_t>(y) * stride;
        for (int x = 0; x < width; ++x) {
            const Rgb c = pixel(page, image, x, y, width, height);
            const auto ux = static_cast<std::size_t>(x);
            if (bits == 1) {
                // The weights add up to 100, so white stays 255; pure red gives 53 and counts as
                // black.
                const bool white = (21 * c.r + 71 * c.g + 8 * c.b) / 100 >= 128;
                // A set bit means white, or black when vanilla is true. The leftmost pixel is the
                // highest bit: x = 10 sets 0x20 in byte 1.
                if (white != vanilla) row[ux / 8] |= static_cast<std::uint8_t>(0x80u >> (ux % 8));
            } else if (bits == 8) {
                row[ux] = static_cast<std::uint8_t>((21 * c.r + 71 * c.g + 8 * c.b) / 100);
            } else {
                row[3 * ux] = c.r;
                row[3 * ux + 1] = c.g;
                row[3 * ux + 2] = c.b;
            }
        }
    }
    return true;
}

namespace {

std::uint32_t dibColours(const RenderedPage& page) { return page.bits == 1 ? 2 : page.bits == 8 ? 256 : 0; }

}  // namespace

std::size_t PackedDibSize(const RenderedPage& page) {
    return 40 + 4 * std::size_t{dibColours(page)} + page.rows.size();
}

// out must have room for PackedDibSize(page) bytes. extraRows changes only the height in the
// header, which then claims more rows than are written; the image size field still counts the real
// ones.
void WritePackedDib(const RenderedPage& page, int extraRows, std::uint8_t* out) {
    const std::uint32_t colours = dibColours(page);
    std::vector<std::uint8_t> head;
    head.reserve(40 + 4 * colours);
    put32(head, 40);
    put32(head, static_cast<std::uint32_t>(page.width));
    put32(head, static_cast<std::uint32_t>(page.height + extraRows));
    put16(head, 1);
    put16(head, static_cast<std::uint16_t>(page.bits));
    put32(head, 0);  // uncompressed
    put32(head, static_cast<std::uint32_t>(page.rows.size()));
    put32(head, 11811);  // 300 dpi in pixels per metre
    put32(head, 11811);
    put32(head, colours);
    put32(head, 0);
    for (std::uint32_t i = 0; i < colours; ++i) {
        // Two colours give black and white, 256 give a grey ramp, so pixel values serve directly
        // as palette indexes.
        const auto v = static_cast<std::uint8_t>(colours == 2 ? i * 255 : i);
        head.insert(head.end(), {v, v, v, 0});
    }
    std::memcpy(out, head.data(), head.size());
    out += head.size();
    const auto w = static_cast<std::size_t>(page.width);
    // A positive height in the header means the bottom row is stored first.
    for (int y = page.height - 1; y >= 0; --y, out += page.stride) {
        const std::uint8_t* row = page.rows.data() + static_cast<std::size_t>(y) * page.stride;
        if (page.bits != 24) {
            std::memcpy(out, row, page.stride);
            continue;
        }
        // Red, green, blue become the bitmap's blue, green, red; the padding stays zero.
        for (std::size_t x = 0; x < 3 * w; x += 3) {
            out[x] = row[x + 2];
            out[x + 1] = row[x + 1];
            out[x + 2] = row[x];
        }
        std::memset(out + 3 * w, 0, page.stride - 3 * w);
    }
}

std::vector<std::uint8_t> PackedDib(const RenderedPage& page, int extraRows) {
    std::vector<std::uint8_t> out(PackedDibSize(page));
    WritePackedDib(page, extraRows, out.data());
    return out;
}

std::vector<std::uint8_t> BmpFile(const RenderedPage& page) {
    const std::vector<std::uint8_t> dib = PackedDib(page);
    const std::uint32_t colours = dibColours(page);
    std::vector<std::uint8_t> out{'B', 'M'};
    put32(out, static_cast<std::uint32_t>(14 + dib.size()));
    put32(out, 0);
    // The pixels start after both headers and the palette: 62 for 1 bit, 1078 for 8 bits, 54 for
    // 24 bits.
    put32(out, 14 + 40 + 4 * colours);
    out.insert(out.end(), dib.begin(), dib.end());
    return out;
}

}  // namespace pagimo::scan::manager
