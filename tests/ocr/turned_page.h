// Rendered text pages turned by a known angle, as a crooked feed would scan them: Qt
// turns the grey page with smooth sampling on white paper, then it is made bilevel.
#pragma once

#include <QImage>
#include <QPainter>

#include "app/assets/sample_text.h"
#include "app/assets/text_render.h"
#include "formats/bitmap.h"

namespace pagimo::test {

// The grey A4 page of sample `index` at 300 dpi.
inline QImage renderSampleGreyPage(std::size_t index) {
    const assets::SamplePage& sample = assets::kSamplePages.at(index);
    return assets::renderTextPage(sample.heading, sample.body);
}

// `page` turned counter-clockwise by `degrees` about its middle, same size, white corners.
inline QImage turnedImage(const QImage& page, double degrees) {
    QImage turned(page.size(), QImage::Format_RGB32);
    turned.fill(Qt::white);
    QPainter painter(&turned);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.translate(page.width() / 2.0, page.height() / 2.0);
    painter.rotate(-degrees);  // Qt turns clockwise on screen for positive angles
    painter.translate(-page.width() / 2.0, -page.height() / 2.0);
    painter.drawImage(0, 0, page);
    return turned;
}

inline formats::TIEBitmap turnedBilevelPage(const QImage& page, double degrees) {
    return assets::toBilevel(turnedImage(page, degrees));
}

}  // namespace pagimo::test
