// Affine matrices and rectangles of PDF user space (ISO 32000-1, 8.3.3).
#pragma once

#include <algorithm>
#include <cmath>

namespace pagimo::formats::detail {

// [a b c d e f]: x' = a x + c y + e, y' = b x + d y + f.
struct PdfMatrix {
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;

    // This matrix applied first, then m (the "cm" rule: the new CTM is this x CTM).
    PdfMatrix then(const PdfMatrix& m) const {
        return {a * m.a + b * m.c, a * m.b + b * m.d,       c * m.a + d * m.c,
                c * m.b + d * m.d, e * m.a + f * m.c + m.e, e * m.b + f * m.d + m.f};
    }
    void apply(double x, double y, double& outX, double& outY) const {
        outX = a * x + c * y + e;
        outY = b * x + d * y + f;
    }
    bool finite() const {
        return std::isfinite(a) && std::isfinite(b) && std::isfinite(c) && std::isfinite(d) &&
               std::isfinite(e) && std::isfinite(f);
    }
};

struct PdfRect {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    double width() const { return x1 - x0; }
    double height() const { return y1 - y0; }
    bool empty() const { return !(x1 > x0 && y1 > y0); }
    PdfRect intersected(const PdfRect& r) const {
        return {std::max(x0, r.x0), std::max(y0, r.y0), std::min(x1, r.x1), std::min(y1, r.y1)};
    }
};

// The bounding box of the rectangle (x, y, w, h) mapped by m.
inline PdfRect MappedBounds(const PdfMatrix& m, double x, double y, double w, double h) {
    double xs[4], ys[4];
    m.apply(x, y, xs[0], ys[0]);
    m.apply(x + w, y, xs[1], ys[1]);
    m.apply(x, y + h, xs[2], ys[2]);
    m.apply(x + w, y + h, xs[3], ys[3]);
    return {*std::min_element(xs, xs + 4), *std::min_element(ys, ys + 4), *std::max_element(xs, xs + 4),
            *std::max_element(ys, ys + 4)};
}

// Whether inner covers outer but for a tolerance on each edge: a point and a half, or half a
// percent of the side, whichever is more.
inline bool Covers(const PdfRect& inner, const PdfRect& outer) {
    const double tx = std::max(1.5, 0.005 * outer.width());
    const double ty = std::max(1.5, 0.005 * outer.height());
    return inner.x0 <= outer.x0 + tx && inner.y0 <= outer.y0 + ty && inner.x1 >= outer.x1 - tx &&
           inner.y1 >= outer.y1 - ty;
}

// Whether inner matches outer on every edge within that tolerance.
inline bool Matches(const PdfRect& inner, const PdfRect& outer) {
    const double tx = std::max(1.5, 0.005 * outer.width());
    const double ty = std::max(1.5, 0.005 * outer.height());
    return std::abs(inner.x0 - outer.x0) <= tx && std::abs(inner.y0 - outer.y0) <= ty &&
           std::abs(inner.x1 - outer.x1) <= tx && std::abs(inner.y1 - outer.y1) <= ty;
}

}  // namespace pagimo::formats::detail
