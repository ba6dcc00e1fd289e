// Skew measurement and straightening on rendered text pages turned by known angles.
#include <gtest/gtest.h>

#include <QFont>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

#include "app/assets/text_render.h"
#include "ocr/angle_rotation.h"
#include "ocr/skew.h"
#include "tests/ocr/turned_page.h"

namespace pagimo::ocr {
namespace {

using formats::TIEBitmap;

class SkewPages : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_page = test::renderSampleGreyPage(0); }
    static inline QImage s_page;
};

TEST_F(SkewPages, KnownAnglesAreMeasuredToATenthOfADegree) {
    for (const double degrees : {-10.0, -8.3, -6.0, -4.5, -3.0, -2.0, -1.2, -0.5, 0.0, 0.25,
                                 0.7,   1.5,  2.0,  2.5,  3.0,  3.6,  5.0,  7.25, 9.0, 10.0}) {
        SCOPED_TRACE(degrees);
        const SkewEstimate skew = findSkew(test::turnedBilevelPage(s_page, degrees));
        std::printf("turned %6.2f: measured %7.3f (confidence %.2f)\n", degrees, skew.angle, skew.confidence);
        ASSERT_TRUE(skew.found);
        EXPECT_NEAR(skew.angle, degrees, 0.1);
    }
}

// A line of text drawn as one-pixel outlines, without anti-aliasing: every stroke of it
// is one pixel wide.
TIEBitmap outlinedTextLine() {
    QImage image(1800, 200, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(Qt::black, 0));  // cosmetic: one pixel whatever the transform
    QFont font("DejaVu Sans");
    font.setPixelSize(110);
    QPainterPath path;
    path.addText(40, 140, font, "Quick brown fox jumps");
    painter.drawPath(path);
    return assets::toBilevel(image);
}

int blackPixels(const TIEBitmap& page) {
    int n = 0;
    for (int y = 0; y < page.Height(); ++y)
        for (int x = 0; x < page.Width(); ++x) n += page.GetBit(x, y) ? 0 : 1;
    return n;
}

// Pieces of ink, touching sideways or across a corner.
int inkPieces(const TIEBitmap& page) {
    const int w = page.Width();
    const int h = page.Height();
    std::vector<char> seen(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0);
    const auto index = [w](int x, int y) {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x);
    };
    int pieces = 0;
    std::vector<std::pair<int, int>> stack;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (page.GetBit(x, y) || seen[index(x, y)]) continue;
            ++pieces;
            stack.push_back({x, y});
            seen[index(x, y)] = 1;
            while (!stack.empty()) {
                const auto [px, py] = stack.back();
                stack.pop_back();
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int nx = px + dx;
                        const int ny = py + dy;
                        if (nx < 0 || ny < 0 || nx >= w || ny >= h || page.GetBit(nx, ny) ||
                            seen[index(nx, ny)])
                            continue;
                        seen[index(nx, ny)] = 1;
                        stack.push_back({nx, ny});
                    }
            }
        }
    return pieces;
}

// Turned, each one-pixel stroke stays one piece: the shears move pixels whole and ink a
// pixel only where a step would part two that touched across a corner. A stroke grown
// thicker would add about as many pixels as it has; a lost one would take them away.
TEST(StraightenedStrokes, OnePixelStrokesStayWholeAndThin) {
    const TIEBitmap line = outlinedTextLine();
    const int pixels = blackPixels(line);
    const int pieces = inkPieces(line);
    ASSERT_GT(pieces, 15);
    for (const double degrees : {-10.0, -3.0, -2.0, 0.5, 2.0, 2.5, 3.0, 7.0}) {
        SCOPED_TRACE(degrees);
        const TIEBitmap turned = rotateByAngle(line, degrees, RotatedSize::WholeImage);
        EXPECT_EQ(inkPieces(turned), pieces) << "no stroke broken, lost or joined to another";
        EXPECT_GE(blackPixels(turned), pixels);
        EXPECT_LE(blackPixels(turned), pixels * 106 / 100) << "strokes grew thicker";
    }
}

}  // namespace
}  // namespace pagimo::ocr
