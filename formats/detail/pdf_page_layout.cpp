#include "formats/detail/pdf_page_layout.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace pagimo::formats::detail {

namespace {

constexpr double kPointsPerInch = 72.0;
constexpr int kMinRenderDpi = 72;
const PdfRect kLetter{0, 0, 612, 792};  // the media box of a page that states none

std::optional<PdfRect> RectOf(QPDFObjectHandle box) {
    if (!box.isArray() || box.getArrayNItems() != 4) return std::nullopt;
    double v[4];
    for (int i = 0; i < 4; ++i) {
        QPDFObjectHandle item = box.getArrayItem(i);
        if (!item.isNumber()) return std::nullopt;
        v[i] = item.getNumericValue();
        if (!std::isfinite(v[i])) return std::nullopt;
    }
    return PdfRect{std::min(v[0], v[2]), std::min(v[1], v[3]), std::max(v[0], v[2]), std::max(v[1], v[3])};
}

PdfRect PageBox(const PdfPageEntry& page) {
    const PdfRect media = RectOf(page.mediaBox).value_or(kLetter);
    const PdfRect crop = RectOf(page.cropBox).value_or(media).intersected(media);
    return crop.empty() ? media : crop;
}

int RotationOf(const PdfPageEntry& page) {
    QPDFObjectHandle rotate = page.rotate;
    if (!rotate.isInteger()) return 0;
    const long long r = rotate.getIntValue() % 360;
    const long long turned = r < 0 ? r + 360 : r;
    return turned % 90 == 0 ? static_cast<int>(turned) : 0;
}

// A user-space vector as the page shows it, in a frame whose y grows downward.
std::pair<double, double> Shown(double x, double y, int rotate) {
    switch (rotate) {
    case 90: return {y, x};
    case 180: return {-x, y};
    case 270: return {-y, -x};
    default: return {x, -y};
    }
}

// 0 for +x, 1 for -x, 2 for +y, 3 for -y (down); -1 for a vector along neither axis.
int AxisOf(std::pair<double, double> v) {
    const double ax = std::abs(v.first);
    const double ay = std::abs(v.second);
    if (ax > 1000 * ay) return v.first > 0 ? 0 : 1;
    if (ay > 1000 * ax) return v.second > 0 ? 2 : 3;
    return -1;
}

// The TIFF Orientation of an image drawn with matrix m on a page turned by rotate: where
// its rows (right) and columns (down) go as shown. 0 when it is not axis-aligned.
int OrientationOf(const PdfMatrix& m, int rotate) {
    const int right = AxisOf(Shown(m.a, m.b, rotate));
    const int down = AxisOf(Shown(-m.c, -m.d, rotate));
    static constexpr int kTable[4][4] = {
        // down: +x, -x, +y, -y
        {0, 0, 1, 4},  // right +x
        {0, 0, 2, 3},  // right -x
        {5, 6, 0, 0},  // right +y
        {8, 7, 0, 0},  // right -y
    };
    if (right < 0 || down < 0) return 0;
    return kTable[right][down];
}

int Dpi(int pixels, double points) {
    return std::max(1, static_cast<int>(std::lround(pixels * kPointsPerInch / points)));
}

// The page as one image: the image fills the page box, nothing else visible is drawn and no
// clip or effect changes it. Sets image, plan, orientation, target and the pixel info.
PdfResult LayOutImage(const ContentScan& scan, PageLayout& layout, const PdfReadLimits& limits) {
    if (scan.images.size() != 1 || scan.otherPainting || scan.effects) return {};
    const DrawnImage& drawn = scan.images.front();
    if (!drawn.matrix.finite()) return {};
    const PdfRect placed = MappedBounds(drawn.matrix, 0, 0, 1, 1);
    if (!Matches(placed, layout.box)) return {};
    if (!std::all_of(scan.clips.begin(), scan.clips.end(),
                     [&](const PdfRect& c) { return Covers(c, layout.box); }))
        return {};
    const int orientation = OrientationOf(drawn.matrix, layout.info.rotate);
    if (orientation == 0) return {};
    ImagePlan plan;
    if (const PdfResult r = PlanImage(drawn.image, drawn.resources, limits, plan); !r.ok()) return r;
    if (plan.coding == PdfPageCoding::Rendered) return {};
    layout.image = drawn;
    layout.plan = plan;
    layout.orientation = orientation;
    layout.target = placed;
    PdfPageInfo& info = layout.info;
    info.coding = plan.coding;
    info.filter = plan.filter;
    info.faxK = plan.faxK;
    info.pixelFormat = plan.pixelFormat;
    const bool swapped = orientation >= 5;
    info.width = swapped ? plan.height : plan.width;
    info.height = swapped ? plan.width : plan.height;
    info.dpiX = Dpi(info.width, info.widthPoints);
    info.dpiY = Dpi(info.height, info.heightPoints);
    return {};
}

// The resolution of the page's largest image (most pixels), as drawn.
double LargestImageDpi(const ContentScan& scan) {
    double dpi = 0;
    double most = 0;
    for (const DrawnImage& drawn : scan.images) {
        QPDFObjectHandle image = drawn.image;
        QPDFObjectHandle dict = image.getDict();
        QPDFObjectHandle w = dict.getKey("/Width");
        QPDFObjectHandle h = dict.getKey("/Height");
        if (!w.isNumber() || !h.isNumber()) continue;
        const double across = std::hypot(drawn.matrix.a, drawn.matrix.b);
        const double down = std::hypot(drawn.matrix.c, drawn.matrix.d);
        const double pixels = w.getNumericValue() * h.getNumericValue();
        if (across <= 0 || down <= 0 || !std::isfinite(pixels) || pixels <= most) continue;
        most = pixels;
        dpi = std::max(w.getNumericValue() * kPointsPerInch / across,
                       h.getNumericValue() * kPointsPerInch / down);
    }
    return dpi;
}

PdfResult LayOutRendering(const ContentScan& scan, PageLayout& layout, const PdfReadLimits& limits) {
    PdfPageInfo& info = layout.info;
    const double wanted = std::min<double>(std::max<double>(limits.renderDpi, LargestImageDpi(scan)),
                                           limits.maxRenderDpi);
    // The highest resolution whose rendering (a pixel more each way) stays within the limits.
    const double w = info.widthPoints / kPointsPerInch;
    const double h = info.heightPoints / kPointsPerInch;
    const double byPixels = std::sqrt(static_cast<double>(limits.maxPixels) / (w * h)) - 2 / std::min(w, h);
    const double byDimension = (limits.maxDimension - 1) / std::max(w, h);
    const int dpi = static_cast<int>(std::floor(std::min({wanted, byPixels, byDimension})));
    if (!(dpi >= std::min(kMinRenderDpi, limits.renderDpi)) || dpi < 1)
        return {Status::TooLarge, PdfProblem::PageTooLarge};
    info.coding = PdfPageCoding::Rendered;
    info.filter.clear();
    info.dpiX = info.dpiY = dpi;
    // poppler's rendering has the page's size in pixels rounded.
    info.width = std::max(1, static_cast<int>(std::lround(w * dpi)));
    info.height = std::max(1, static_cast<int>(std::lround(h * dpi)));
    info.pixelFormat = TIEPixelFormat::ie24RGB;
    layout.target = layout.box;
    return {};
}

}  // namespace

PdfResult LayOutPage(const PdfPageEntry& page, const PdfReadLimits& limits, PageLayout& layout, bool rendered) {
    layout = {};
    layout.box = PageBox(page);
    PdfPageInfo& info = layout.info;
    info.rotate = RotationOf(page);
    const bool sideways = info.rotate == 90 || info.rotate == 270;
    info.widthPoints = sideways ? layout.box.height() : layout.box.width();
    info.heightPoints = sideways ? layout.box.width() : layout.box.height();
    if (!(info.widthPoints > 0 && info.heightPoints > 0)) return {Status::BadCode, PdfProblem::Damaged};
    ContentScan scan;
    QPDFObjectHandle object = page.page;
    if (const PdfResult r = ScanPageContent(object.getKey("/Contents"), page.resources, limits, scan); !r.ok())
        return r;
    info.hasText = scan.text;
    info.textIsInvisible = scan.text && !scan.visibleText;
    if (!rendered) {
        if (const PdfResult r = LayOutImage(scan, layout, limits); !r.ok()) return r;
        if (layout.image) return {};
    }
    return LayOutRendering(scan, layout, limits);
}

PdfMatrix LayerMatrix(const PageLayout& layout, int width, int height) {
    const PdfRect& t = layout.target;
    const int rotate = layout.info.rotate;
    const bool sideways = rotate == 90 || rotate == 270;
    const double sx = (sideways ? t.height() : t.width()) / std::max(width, 1);
    const double sy = (sideways ? t.width() : t.height()) / std::max(height, 1);
    switch (rotate) {
    case 90: return {0, sx, -sy, 0, t.x1, t.y0};
    case 180: return {-sx, 0, 0, -sy, t.x1, t.y1};
    case 270: return {0, -sx, sy, 0, t.x0, t.y1};
    default: return {sx, 0, 0, sy, t.x0, t.y0};
    }
}

}  // namespace pagimo::formats::detail
