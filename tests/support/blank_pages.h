// Scanned-looking pages for the blank-page tests: the marks rendered once at 600 dpi into
// tests/tools/blank_marks (a page number, a word, "Notes:", a line of text, a signature)
// placed on white, grey or coloured paper, A4 at 200, 300 or 600 dpi or a small page, with
// what a scanner adds to blank paper (dust, a dark edge, a shadow at the top, noise), as
// bilevel, grey or colour pages.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "app/core/document_io.h"
#include "formats/bitmap.h"
#include "formats/io_params.h"
#include "formats/pixel_convert.h"

namespace pagimo::tools::test {

using formats::TIEBitmap;
using formats::TIEPixelFormat;

enum class Content {
    White,
    PageNumber,
    Word,
    Notes,
    Signature,
    Line,
    Text,
    Dust,
    DarkEdge,
    WideEdge,
    TopShadow,
    FineNoise
};

inline const char* nameOf(Content c) {
    static constexpr std::array<const char*, 12> kNames = {
        "white", "page number", "one word",  "Notes:",         "signature",  "one line",
        "text",  "dust",        "dark edge", "wide dark edge", "top shadow", "fine noise"};
    return kNames[static_cast<std::size_t>(c)];
}

inline bool holdsContent(Content c) {
    return c == Content::Word || c == Content::Notes || c == Content::Signature || c == Content::Line ||
           c == Content::Text;
}

// A page size; its marks are drawn at 600 / reduction dpi.
struct PageSize {
    const char* name;
    int width;
    int height;
    int dpi;
    int reduction;
};

inline constexpr std::array<PageSize, 4> kPageSizes = {{
    {"A4 200 dpi", 1654, 2339, 200, 3},
    {"A4 300 dpi", 2480, 3508, 300, 2},
    {"A4 600 dpi", 4960, 7016, 600, 1},
    {"496 x 351", 496, 351, 300, 6},  // a small page whose text is drawn at 100 dpi
}};

struct Colour {
    int red, green, blue;
};

struct Paper {
    const char* name;
    Colour tone;
};

inline constexpr Paper kWhitePaper = {"white", {255, 255, 255}};
inline constexpr Paper kGreyPaper = {"grey", {196, 196, 196}};
inline constexpr Paper kColourPaper = {"yellow", {250, 236, 170}};

inline const char* nameOf(TIEPixelFormat f) {
    return f == TIEPixelFormat::ie1g ? "bilevel" : f == TIEPixelFormat::ie8g ? "grey" : "colour";
}

inline formats::TIOParamsVals paramsFor(const PageSize& size) {
    formats::TIOParamsVals params;
    params.DpiX = params.DpiY = size.dpi;
    return params;
}

// How much ink covers each pixel (0 none, 255 full), and of what colour.
struct InkPlane {
    int width;
    int height;
    std::vector<std::uint8_t> cover;
    Colour ink;
    int noise;  // standard deviation of the scanner's noise, in levels

    std::uint8_t& at(int x, int y) {
        return cover[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                     static_cast<std::size_t>(x)];
    }
    void add(int x, int y, int amount) {
        if (x < 0 || y < 0 || x >= width || y >= height) return;
        std::uint8_t& c = at(x, y);
        c = static_cast<std::uint8_t>(std::max<int>(c, amount));
    }
    void square(int x, int y, int side, int amount) {
        for (int dy = 0; dy < side; ++dy)
            for (int dx = 0; dx < side; ++dx) add(x + dx, y + dy, amount);
    }
};

// Mark file `name` of tests/tools/blank_marks, reduced by `reduction` (box average).
inline const TIEBitmap& mark(const std::string& name, int reduction) {
    static std::map<std::pair<std::string, int>, TIEBitmap> cache;
    TIEBitmap& reduced = cache[{name, reduction}];
    if (!reduced.Empty()) return reduced;
    TIEBitmap full;
    formats::TIOParamsVals params;
    app::LoadTiffPage(std::string(PAGIMO_SOURCE_DIR) + "/tests/tools/blank_marks/" + name + ".tif", full,
                      params);
    const int w = full.Width() / reduction, h = full.Height() / reduction;
    if (!reduced.Allocate(w, h, TIEPixelFormat::ie8g)) return reduced;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int sum = 0;
            for (int dy = 0; dy < reduction; ++dy)
                for (int dx = 0; dx < reduction; ++dx) sum += full.Row(y * reduction + dy)[x * reduction + dx];
            reduced.Row(y)[x] = static_cast<std::uint8_t>(sum / (reduction * reduction));
        }
    return reduced;
}

// Places a mark with its top left corner at (x, y); its centre when centred.
inline void place(InkPlane& plane, const TIEBitmap& m, int x, int y, bool centred = false) {
    if (centred) x -= m.Width() / 2, y -= m.Height() / 2;
    for (int my = 0; my < m.Height(); ++my)
        for (int mx = 0; mx < m.Width(); ++mx) plane.add(x + mx, y + my, 255 - m.Row(my)[mx]);
}

inline double pixelsPerMm(const PageSize& size) { return 600.0 / size.reduction / 25.4; }

// Specks of dust: 600 on an A4 page's area, most under 0.3 mm, a few up to 0.8 mm.
inline void addDust(InkPlane& plane, const PageSize& size, std::mt19937& rng) {
    const double mm = pixelsPerMm(size);
    const int count = static_cast<int>(600.0 * plane.width * plane.height / (210 * 297 * mm * mm));
    std::uniform_int_distribution<int> x(0, plane.width - 1), y(0, plane.height - 1), kind(0, 99);
    for (int i = 0; i < count; ++i) {
        const int k = kind(rng);
        const double side = k < 70 ? 0.1 : k < 97 ? 0.3 : 0.8;
        plane.square(x(rng), y(rng), std::max(1, static_cast<int>(side * mm)), 156 + k);
    }
}

// A ragged black band along the left border, fromMm deep at the top to toMm at the
// bottom: where the scanner's lid shows beside the paper.
inline void addLeftBand(InkPlane& plane, double fromMm, double toMm, const PageSize& size, std::mt19937& rng) {
    const double mm = pixelsPerMm(size);
    std::uniform_real_distribution<double> jitter(-0.3, 0.3);
    for (int y = 0; y < plane.height; ++y) {
        const double depth = (fromMm + (toMm - fromMm) * y / plane.height + jitter(rng)) * mm;
        for (int x = 0; x < depth && x < plane.width; ++x) plane.add(x, y, 255);
    }
}

inline void addBottomBand(InkPlane& plane, double depthMm, const PageSize& size, std::mt19937& rng) {
    const double mm = pixelsPerMm(size);
    std::uniform_real_distribution<double> jitter(-0.3, 0.3);
    for (int x = 0; x < plane.width; ++x) {
        const double depth = (depthMm + jitter(rng)) * mm;
        for (int y = 0; y < depth && y < plane.height; ++y) plane.add(x, plane.height - 1 - y, 255);
    }
}

// The shadow the lid casts along the top: three quarters ink at the border, fading to
// nothing 12 mm in, a little uneven across the page.
inline void addTopShadow(InkPlane& plane, const PageSize& size) {
    const double depth = 12 * pixelsPerMm(size);
    for (int x = 0; x < plane.width; ++x) {
        const double strength = 0.75 * (0.9 + 0.1 * std::sin(x * 6.0 / plane.width));
        for (int y = 0; y < depth && y < plane.height; ++y)
            plane.add(x, y, static_cast<int>(255 * strength * (1 - y / depth)));
    }
}

// Noise of deviation 8 levels, and 1200 single dark pixels on an A4 page's area.
inline void addFineNoise(InkPlane& plane, const PageSize& size, std::mt19937& rng) {
    plane.noise = 8;
    const double mm = pixelsPerMm(size);
    const int count = static_cast<int>(1200.0 * plane.width * plane.height / (210 * 297 * mm * mm));
    std::uniform_int_distribution<int> x(0, plane.width - 1), y(0, plane.height - 1), amount(140, 255);
    for (int i = 0; i < count; ++i) plane.add(x(rng), y(rng), amount(rng));
}

// A page of the size with no ink yet, printed in black, with a little scanner noise.
inline InkPlane blankPlane(const PageSize& size) {
    return {
        size.width,
        size.height,
        std::vector<std::uint8_t>(static_cast<std::size_t>(size.width) * static_cast<std::size_t>(size.height)),
        {20, 20, 24},
        3};
}

inline InkPlane inkPlane(Content content, const PageSize& size, std::mt19937& rng) {
    InkPlane plane = blankPlane(size);
    const int r = size.reduction;
    const int left = size.width * 12 / 100, top = size.height * 12 / 100;
    switch (content) {
    case Content::White: break;
    case Content::PageNumber:
        place(plane, mark("folio", r), size.width / 2, size.height * 955 / 1000, true);
        break;
    case Content::Word: place(plane, mark("word", r), left, top); break;
    case Content::Notes: place(plane, mark("notes", r), left, top); break;
    case Content::Line: place(plane, mark("line", r), left, size.height * 15 / 100); break;
    case Content::Text:  // lines 14 points apart down the page
        for (int y = top; y < size.height * 88 / 100; y += size.height * 14 / 842)
            place(plane, mark("line", r), left, y);
        break;
    case Content::Signature:
        plane.ink = {30, 40, 140};  // blue ballpoint
        place(plane, mark("signature", r), size.width / 2, size.height * 72 / 100);
        break;
    case Content::Dust: addDust(plane, size, rng); break;
    case Content::DarkEdge:
        addLeftBand(plane, 3, 7, size, rng);
        addBottomBand(plane, 3, size, rng);
        break;
    case Content::WideEdge: addLeftBand(plane, 6, 18, size, rng); break;
    case Content::TopShadow: addTopShadow(plane, size); break;
    case Content::FineNoise: addFineNoise(plane, size, rng); break;
    }
    return plane;
}

// Normal deviates of deviation `noise` (within 383 levels), drawn once per page; each row
// reads them from its own random place.
inline std::vector<int> noiseTable(int noise, std::mt19937& rng) {
    std::normal_distribution<double> normal(0, noise);
    std::vector<int> t(1 << 16);
    for (int& v : t) v = std::clamp(static_cast<int>(std::lround(normal(rng))), -383, 383);
    return t;
}

// One channel of the scan: the level of each amount of ink on the paper, and the level
// plus noise (offset by 384) kept in 0..255.
struct Channel {
    std::array<int, 256> level;
    std::array<std::uint8_t, 1024> clamped;

    Channel(int paper, int ink) {
        for (int c = 0; c < 256; ++c)
            level[static_cast<std::size_t>(c)] = paper + (ink - paper) * c / 255 + 384;
        for (int v = 0; v < 1024; ++v)
            clamped[static_cast<std::size_t>(v)] = static_cast<std::uint8_t>(std::clamp(v - 384, 0, 255));
    }

    // Fills every `step`th byte of out with the channel of `width` pixels of cover; the
    // noise of pixel x is noise[(at + x) mod 65536]. Plain loops: the tests run unoptimised.
    void row(const std::uint8_t* cover, int width, const int* noise, unsigned at, std::uint8_t* out,
             int step) const {
        const int* l = level.data();
        const std::uint8_t* c = clamped.data();
        for (int x = 0; x < width; ++x, out += step)
            *out = c[l[cover[x]] + noise[(at + static_cast<unsigned>(x)) & 0xFFFFu]];
    }
};

// The ink on paper as scanned in `format`: a bilevel page is the white-paper scan
// thresholded at half the range, as a scanner's bilevel mode gives it.
inline TIEBitmap scanned(const InkPlane& plane, const Paper& paper, TIEPixelFormat format, unsigned seed) {
    TIEBitmap page;
    if (!page.Allocate(plane.width, plane.height, format)) return page;
    std::mt19937 rng(seed);
    const std::vector<int> noise = noiseTable(plane.noise, rng);
    const Colour p = paper.tone, i = plane.ink;
    const int inkLevel = formats::Luminance(i.red, i.green, i.blue);
    const Channel grey(format == TIEPixelFormat::ie1g ? 255 : formats::Luminance(p.red, p.green, p.blue),
                       inkLevel);
    const std::array<Channel, 3> bgr = {Channel(p.blue, i.blue), Channel(p.green, i.green),
                                        Channel(p.red, i.red)};
    std::vector<std::uint8_t> levels(static_cast<std::size_t>(plane.width));
    for (int y = 0; y < plane.height; ++y) {
        std::uint8_t* row = page.Row(y);
        const std::uint8_t* cover = plane.cover.data() +
                                    static_cast<std::size_t>(y) * static_cast<std::size_t>(plane.width);
        const auto at = static_cast<unsigned>(rng());
        if (format == TIEPixelFormat::ie24RGB) {
            for (std::size_t c = 0; c < 3; ++c)
                bgr[c].row(cover, plane.width, noise.data(), at + 4099 * static_cast<unsigned>(c), row + c, 3);
        } else if (format == TIEPixelFormat::ie8g) {
            grey.row(cover, plane.width, noise.data(), at, row, 1);
        } else {
            grey.row(cover, plane.width, noise.data(), at, levels.data(), 1);
            std::fill_n(row, page.RowLength(), std::uint8_t{0xFF});
            for (int x = 0; x < plane.width; ++x)
                if (levels[static_cast<std::size_t>(x)] < 128)
                    row[x >> 3] = static_cast<std::uint8_t>(row[x >> 3] & ~(0x80u >> (x & 7)));
        }
    }
    return page;
}

inline TIEBitmap scannedPage(Content content, const Paper& paper, TIEPixelFormat format, const PageSize& size,
                             unsigned seed) {
    std::mt19937 rng(seed);
    return scanned(inkPlane(content, size, rng), paper, format, seed);
}

}  // namespace pagimo::tools::test
