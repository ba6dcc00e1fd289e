/*
 * Draws a heading and body text onto a white A4 image, and copies such images into the bitmap type
 * that the document code stores. Sizes follow from the dpi, so the layout keeps its proportions at
 * another resolution. The two copies first convert to a fixed Qt format, so the pixel loops can
 * rely on the byte layout, and return an empty bitmap if allocation fails.
 */
#include "app/assets/text_render.h"

#include <QFont>
#include <QPainter>
#include <QTextOption>

#include "formats/pixel_convert.h"

namespace pagimo::assets {

namespace {

// Multiplies before dividing to keep precision: 18 points at 300 dpi give 5400 / 72 = 75 pixels.
int points(int pt, int dpi) { return pt * dpi / 72; }

}  // namespace

QImage renderTextPage(const QString& heading, const QString& body, int dpi) {
    // 25.4 mm to the inch, kept in integers: 630000 / 254 gives 2480 pixels at 300 dpi.
    const int width = 210 * dpi * 10 / 254;  // A4: 210 x 297 mm
    const int height = 297 * dpi * 10 / 254;
    QImage page(width, height, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(Qt::black);
    const int margin = dpi;  // one inch
    QRect area(margin, margin, width - 2 * margin, height - 2 * margin);

    QFont headingFont("DejaVu Serif");
    headingFont.setPixelSize(points(18, dpi));
    headingFont.setBold(true);
    painter.setFont(headingFont);
    const QRect used = painter.boundingRect(area, Qt::TextWordWrap, heading);
    painter.drawText(area, Qt::TextWordWrap, heading);
    // The body starts one heading size below the measured heading.
    area.setTop(used.bottom() + points(18, dpi));

    QFont bodyFont("DejaVu Serif");
    bodyFont.setPixelSize(points(12, dpi));
    painter.setFont(bodyFont);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    painter.drawText(QRectF(area), body, option);
    return page;
}

formats::TIEBitmap toBilevel(const QImage& image) {
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    formats::TIEBitmap bitmap;
    if (!bitmap.Allocate(grey.width(), grey.height(), formats::TIEPixelFormat::ie1g)) return {};
    for (int y = 0; y < grey.height(); ++y) {
        const uchar* in = grey.constScanLine(y);
        for (int x = 0; x < grey.width(); ++x) bitmap.SetBit(x, y, in[x] >= 128);
    }
    return bitmap;
}

formats::TIEBitmap toColour(const QImage& image) {
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    formats::TIEBitmap bitmap;
    if (!bitmap.Allocate(rgb.width(), rgb.height(), formats::TIEPixelFormat::ie24RGB)) return {};
    for (int y = 0; y < rgb.height(); ++y) {
        const uchar* in = rgb.constScanLine(y);
        std::uint8_t* out = bitmap.Row(y);
        for (int x = 0; x < rgb.width(); ++x) {
            // Red and blue change places: Qt stores R, G, B, the bitmap B, G, R.
            out[3 * x] = in[3 * x + 2];
            out[3 * x + 1] = in[3 * x + 1];
            out[3 * x + 2] = in[3 * x];
        }
    }
    return bitmap;
}

}  // namespace pagimo::assets
