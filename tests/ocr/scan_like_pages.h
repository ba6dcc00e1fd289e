// Pages made the way real scans look, with their true text: rendered text laid on grey or
// uneven paper with sensor noise, a coloured band, dark scanner edges, specks, a ruled
// table, other scripts and other resolutions.
#pragma once

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QString>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "app/assets/sample_text.h"
#include "app/assets/text_render.h"
#include "formats/bitmap.h"

namespace pagimo::test {

// Paper shade (0 black .. 255 white) at a pixel of a page.
using Paper = std::function<double(int x, int y)>;

// The shade falls by `levels` from the top left corner to the bottom right one.
inline Paper gradientPaper(int width, int height, double lightest, double levels) {
    return [=](int x, int y) {
        return lightest - levels * (static_cast<double>(x) / width + static_cast<double>(y) / height) / 2;
    };
}

inline Paper flatPaper(double shade) {
    return [=](int, int) { return shade; };
}

// A grey (ie8g) scan of a rendered page: where the rendering is white the paper shows,
// where it is black the ink, anti-aliased edges in between, with Gaussian sensor noise.
inline formats::TIEBitmap greyScan(const QImage& rendered, const Paper& paper, double ink, double noise,
                                   unsigned seed) {
    const QImage grey = rendered.convertToFormat(QImage::Format_Grayscale8);
    formats::TIEBitmap page;
    if (!page.Allocate(grey.width(), grey.height(), formats::TIEPixelFormat::ie8g)) return page;
    std::mt19937 random(seed);
    std::normal_distribution<double> sensor(0.0, noise);
    for (int y = 0; y < grey.height(); ++y) {
        const uchar* in = grey.constScanLine(y);
        std::uint8_t* out = page.Row(y);
        for (int x = 0; x < grey.width(); ++x) {
            const double cover = in[x] / 255.0;
            const double v = ink + (paper(x, y) - ink) * cover + (noise > 0 ? sensor(random) : 0.0);
            out[x] = static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L));
        }
    }
    return page;
}

// Rows [top, bottom) of the first text on a rendered page: its heading.
inline std::pair<int, int> headingRows(const QImage& rendered) {
    const QImage grey = rendered.convertToFormat(QImage::Format_Grayscale8);
    int top = -1;
    for (int y = 0; y < grey.height(); ++y) {
        const uchar* row = grey.constScanLine(y);
        const bool ink = std::any_of(row, row + grey.width(), [](uchar v) { return v < 128; });
        if (ink && top < 0) top = y;
        if (!ink && top >= 0) return {top, y};
    }
    return {0, 0};
}

// A colour (ie24RGB) page of white paper whose heading stands on a band of `band` (red,
// green, blue) reaching `pad` rows above and below the heading, across the text width.
inline formats::TIEBitmap bandedColourPage(const QImage& rendered, std::array<int, 3> band, int pad) {
    const QImage rgb = rendered.convertToFormat(QImage::Format_RGB888);
    const auto [top, bottom] = headingRows(rendered);
    formats::TIEBitmap page = assets::toColour(rendered);
    const int margin = rendered.width() / 9;
    for (int y = std::max(0, top - pad); y < std::min(page.Height(), bottom + pad); ++y)
        for (int x = margin; x < page.Width() - margin; ++x) {
            std::uint8_t* p = page.Row(y) + 3 * x;
            const double cover = rgb.constScanLine(y)[3 * x] / 255.0;
            for (int c = 0; c < 3; ++c)  // blue, green, red
                p[c] = static_cast<std::uint8_t>(std::lround(band[static_cast<std::size_t>(2 - c)] * cover));
        }
    return page;
}

// Dark scanner edges on a grey scan: beyond the paper's left, right and top edges the
// lid's shadow, near black at the outside, then a mottled band of blotches the size of
// letters where the paper's torn edge and the shadow meet, its inner border ragged.
inline void addDarkEdges(formats::TIEBitmap& page, unsigned seed) {
    std::mt19937 random(seed);
    std::normal_distribution<double> noise(0.0, 1.0);
    std::uniform_int_distribution<int> wobble(-1, 1);
    const int width = page.Width(), height = page.Height();
    // Blotches: white noise smoothed over about 15 pixels, on a grid 4 pixels apart.
    const int gw = width / 4 + 2, gh = height / 4 + 2;
    std::vector<double> grid(static_cast<std::size_t>(gw) * static_cast<std::size_t>(gh));
    for (double& v : grid) v = noise(random);
    std::vector<double> smooth(grid.size());
    const auto cell = [gw](std::vector<double>& g, int x, int y) -> double& {
        return g[static_cast<std::size_t>(y) * static_cast<std::size_t>(gw) + static_cast<std::size_t>(x)];
    };
    for (int pass = 0; pass < 2; ++pass) {
        for (int y = 0; y < gh; ++y)
            for (int x = 0; x < gw; ++x) {
                double sum = 0;
                int n = 0;
                for (int dy = -2; dy <= 2; ++dy)
                    for (int dx = -2; dx <= 2; ++dx) {
                        const int u = x + dx, v = y + dy;
                        if (u < 0 || v < 0 || u >= gw || v >= gh) continue;
                        sum += cell(grid, u, v);
                        ++n;
                    }
                cell(smooth, x, y) = sum / n * 5;
            }
        grid.swap(smooth);
    }
    const auto blotch = [&](int x, int y) { return cell(grid, x / 4, y / 4); };
    // distance: pixels from the page's edge; shadow: the shadow's width there.
    const auto shade = [&](int x, int y, int distance, int shadow) {
        if (distance >= shadow + 40) return;
        std::uint8_t& p = page.Row(y)[x];
        const double v = distance < shadow ? 30 + 8 * noise(random)
                                           : std::min<double>(p, 120 + 110 * blotch(x, y) + 8 * noise(random));
        p = static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L));
    };
    int left = 48, right = 36;
    for (int y = 0; y < height; ++y) {
        left = std::clamp(left + wobble(random), 40, 56);
        right = std::clamp(right + wobble(random), 28, 44);
        for (int x = 0; x < left + 40; ++x) shade(x, y, x, left);
        for (int x = width - right - 40; x < width; ++x) shade(x, y, width - 1 - x, right);
    }
    int top = 30;
    for (int x = 0; x < width; ++x) {
        top = std::clamp(top + wobble(random), 24, 36);
        for (int y = 0; y < top + 40; ++y) shade(x, y, y, top);
    }
}

// A grey page made bilevel at 128, as the scan window stores grey pages.
inline formats::TIEBitmap bilevelAt128(const formats::TIEBitmap& grey) {
    formats::TIEBitmap page;
    if (!page.Allocate(grey.Width(), grey.Height(), formats::TIEPixelFormat::ie1g)) return page;
    for (int y = 0; y < grey.Height(); ++y)
        for (int x = 0; x < grey.Width(); ++x) page.SetBit(x, y, grey.Row(y)[x] >= 128);
    return page;
}

// Black square specks of `side` pixels on a bilevel page, each where it and a one-pixel
// surround are white, so every speck stands alone.
inline void addSquareSpecks(formats::TIEBitmap& page, int count, int side, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> xs(1, page.Width() - side - 2);
    std::uniform_int_distribution<int> ys(1, page.Height() - side - 2);
    for (int placed = 0, tries = 0; placed < count && tries < 50 * count; ++tries) {
        const int x = xs(random);
        const int y = ys(random);
        bool white = true;
        for (int dy = -1; dy <= side && white; ++dy)
            for (int dx = -1; dx <= side && white; ++dx) white = page.GetBit(x + dx, y + dy);
        if (!white) continue;
        for (int dy = 0; dy < side; ++dy)
            for (int dx = 0; dx < side; ++dx) page.SetBit(x + dx, y + dy, false);
        ++placed;
    }
}

struct RenderedPage {
    QImage image;
    std::string text;  // what is printed, one line per heading, paragraph or table row
};

// Sample page `index` as rendered (an A4 page at `dpi`) with its text.
inline RenderedPage sampleRendering(std::size_t index, int dpi = 300) {
    const assets::SamplePage& sample = assets::kSamplePages.at(index);
    return {assets::renderTextPage(sample.heading, sample.body, dpi),
            std::string(sample.heading) + "\n" + sample.body};
}

inline RenderedPage textRendering(const std::string& heading, const std::string& body) {
    return {assets::renderTextPage(QString::fromStdString(heading), QString::fromStdString(body)),
            heading + "\n" + body};
}

// A ruled table at 300 dpi: a heading line above a grid of `rows` with lines 3 pixels
// wide round every cell, each cell holding a word or a number in a 12-point sans face.
inline RenderedPage ruledTable(const std::vector<std::vector<std::string>>& rows) {
    const int width = 2480, cellHeight = 110, top = 500, left = 250;
    const std::vector<int> columns = {700, 560, 420, 300};
    QImage image(width, top + cellHeight * static_cast<int>(rows.size()) + 400, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QFont font("DejaVu Sans");
    font.setPixelSize(12 * 300 / 72);
    painter.setFont(font);
    painter.setPen(Qt::black);
    std::string text = "Quarterly delivery summary";
    painter.drawText(left, top - 120, QString::fromStdString(text));
    text += "\n";
    int tableWidth = 0;
    for (const int c : columns) tableWidth += c;
    painter.setPen(QPen(Qt::black, 3));
    for (std::size_t r = 0; r <= rows.size(); ++r) {
        const int y = top + cellHeight * static_cast<int>(r);
        painter.drawLine(left, y, left + tableWidth, y);
    }
    const int bottom = top + cellHeight * static_cast<int>(rows.size());
    for (std::size_t c = 0, x = left; c <= columns.size(); ++c) {
        painter.drawLine(static_cast<int>(x), top, static_cast<int>(x), bottom);
        if (c < columns.size()) x += static_cast<std::size_t>(columns[c]);
    }
    painter.setPen(Qt::black);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        int x = left;
        for (std::size_t c = 0; c < rows[r].size() && c < columns.size(); ++c) {
            const QRect cell(x + 30, top + cellHeight * static_cast<int>(r), columns[c] - 60, cellHeight);
            painter.drawText(cell, Qt::AlignVCenter | Qt::AlignLeft, QString::fromStdString(rows[r][c]));
            text += (c > 0 ? " " : "") + rows[r][c];
            x += columns[c];
        }
        text += "\n";
    }
    return {image, text};
}

}  // namespace pagimo::test
