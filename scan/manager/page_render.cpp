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
        const std::uint8_t v = ((x / n + y / n) % 2 == 0) ? 0 : 255;
        return {v, v, v};
    }
    case PageContent::Colour:
        return {static_cast<std::uint8_t>(x * 255 / std::max(1, w - 1)),
                static_cast<std::uint8_t>(y * 255 / std::max(1, h - 1)), 128};
    case PageContent::Image: {
        if (image == nullptr || image->Empty()) return {255, 255, 255};
        const int sx = static_cast<int>(static_cast<long long>(x) * image->Width() / w);
        const int sy = static_cast<int>(static_cast<long long>(y) * image->Height() / h);
        const std::uint8_t* p = image->Row(sy) + 3 * sx;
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
                const bool white = (21 * c.r + 71 * c.g + 8 * c.b) / 100 >= 128;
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

std::vector<std::uint8_t> PackedDib(const RenderedPage& page, int extraRows) {
    const std::uint32_t colours = page.bits == 1 ? 2 : page.bits == 8 ? 256 : 0;
    std::vector<std::uint8_t> out;
    out.reserve(40 + 4 * colours + page.rows.size());
    put32(out, 40);
    put32(out, static_cast<std::uint32_t>(page.width));
    put32(out, static_cast<std::uint32_t>(page.height + extraRows));
    put16(out, 1);
    put16(out, static_cast<std::uint16_t>(page.bits));
    put32(out, 0);  // uncompressed
    put32(out, static_cast<std::uint32_t>(page.rows.size()));
    put32(out, 11811);  // 300 dpi in pixels per metre
    put32(out, 11811);
    put32(out, colours);
    put32(out, 0);
    for (std::uint32_t i = 0; i < colours; ++i) {
        const auto v = static_cast<std::uint8_t>(colours == 2 ? i * 255 : i);
        out.insert(out.end(), {v, v, v, 0});
    }
    for (int y = page.height - 1; y >= 0; --y) {
        const std::uint8_t* row = page.rows.data() + static_cast<std::size_t>(y) * page.stride;
        if (page.bits == 24) {
            for (int x = 0; x < page.width; ++x) {
                const std::uint8_t* p = row + 3 * static_cast<std::size_t>(x);
                out.insert(out.end(), {p[2], p[1], p[0]});
            }
            out.resize(out.size() + (page.stride - 3 * static_cast<std::size_t>(page.width)), 0);
        } else {
            out.insert(out.end(), row, row + page.stride);
        }
    }
    return out;
}

std::vector<std::uint8_t> BmpFile(const RenderedPage& page) {
    const std::vector<std::uint8_t> dib = PackedDib(page);
    const std::uint32_t colours = page.bits == 1 ? 2 : page.bits == 8 ? 256 : 0;
    std::vector<std::uint8_t> out{'B', 'M'};
    put32(out, static_cast<std::uint32_t>(14 + dib.size()));
    put32(out, 0);
    put32(out, 14 + 40 + 4 * colours);
    out.insert(out.end(), dib.begin(), dib.end());
    return out;
}

}  // namespace pagimo::scan::manager
