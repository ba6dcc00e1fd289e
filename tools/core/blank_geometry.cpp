/*
 * Lays a grid of cells 8 units wide and rows one unit high over a page, where a unit is one pixel
 * unscaled, or 1/300 inch adjusted for paper size. The factories choose the scale, the constructor
 * derives counts and margins from it, and the remaining methods turn grid indexes or millimetres
 * back into pixels.
 */
#include "tools/core/blank_geometry.h"

#include <algorithm>
#include <cmath>

namespace pagimo::tools {

namespace {

constexpr double kScaleDpi = 300;
constexpr double kLetterArea = 8.5 * 11;  // square inches
constexpr double kA2Area = 4 * (210 / 25.4) * (297 / 25.4);
constexpr double kMaxDpiRatio = 4;
constexpr int kMinDpi = 36;  // below, a resolution says nothing of the paper (a ratio, a default)
constexpr int kMaxDpi = 9600;
constexpr double kEpsilon = 1e-9;  // keeps exact products exact

// The resolution the page is read at: what params say when it is plausible.
void plausibleDpi(int& dpiX, int& dpiY) {
    if (dpiX < kMinDpi || dpiX > kMaxDpi) dpiX = 0;
    if (dpiY < kMinDpi || dpiY > kMaxDpi) dpiY = 0;
    if (dpiX <= 0 && dpiY <= 0) dpiX = dpiY = static_cast<int>(kScaleDpi);
    if (dpiX <= 0) dpiX = dpiY;
    if (dpiY <= 0) dpiY = dpiX;
    const double ratio = static_cast<double>(std::max(dpiX, dpiY)) / std::min(dpiX, dpiY);
    // Geometric mean, which keeps the pixel area per square inch: 1200 x 200 becomes 490 both
    // ways.
    if (ratio > kMaxDpiRatio) dpiX = dpiY = static_cast<int>(std::lround(std::sqrt(1.0 * dpiX * dpiY)));
}

}  // namespace

BlankGeometry::BlankGeometry(int width, int height, double sx, double sy)
    : m_width(std::max(width, 0)), m_height(std::max(height, 0)), m_cellWidth(8 * sx), m_rowHeight(sy) {
    const int cells = static_cast<int>(std::floor(m_width / m_cellWidth + kEpsilon));
    const int rows = static_cast<int>(std::floor(m_height / m_rowHeight + kEpsilon));
    m_area = static_cast<long long>(rows - 40) * cells - 3;
    // At exactly 180 rows and 45 cells, first and last coincide (60 and 15); anything smaller
    // would cross them.
    if (rows < 180 || cells < 45) return;
    m_firstCell = 15;
    m_lastCell = cells - 30;
    m_firstRow = 60;
    m_lastRow = rows - 120;
}

BlankGeometry BlankGeometry::unscaled(int width, int height) { return {width, height, 1, 1}; }

BlankGeometry BlankGeometry::scaled(int width, int height, int dpiX, int dpiY) {
    plausibleDpi(dpiX, dpiY);
    // At least one pixel each way keeps k above zero, since the constructor divides by the scale.
    const double area = (std::max(width, 1) / static_cast<double>(dpiX)) *
                        (std::max(height, 1) / static_cast<double>(dpiY));
    const double target = std::clamp(area, kLetterArea, kA2Area);
    // A 4.25 x 5.5 inch page gives k = 0.5, so it gets as many cells and rows as Letter.
    const double k = area == target ? 1.0 : std::sqrt(area / target);
    return {width, height, dpiX / kScaleDpi * k, dpiY / kScaleDpi * k};
}

int BlankGeometry::begin(int i, double size) { return static_cast<int>(std::floor(i * size + kEpsilon)); }

int BlankGeometry::end(int i, double size, int limit) {
    const int first = begin(i, size);
    // Sizes below one pixel still yield one pixel, so neighbours may overlap, unless limit cuts it
    // off.
    return std::min(limit, std::max(first + 1, begin(i + 1, size)));
}

double BlankGeometry::mmAcross(double mm) const { return mm * kScaleDpi / 25.4 * m_cellWidth / 8; }
double BlankGeometry::mmDown(double mm) const { return mm * kScaleDpi / 25.4 * m_rowHeight; }

}  // namespace pagimo::tools
