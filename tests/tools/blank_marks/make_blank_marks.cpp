// Build tool: renders the marks the blank-page tests place on their pages, at 600 dpi in
// 8-bit grey (0 = full ink), each cut down to its ink with a little white around it.
//   pagimo-make-blank-marks OUTDIR
// writes folio.tif, word.tif, notes.tif, line.tif and signature.tif. The files are kept
// in the source tree, so the tests that read them need no display library.
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QString>

#include <cmath>
#include <cstdio>
#include <exception>

#include "app/core/document_io.h"

namespace {

using namespace pagimo;

constexpr int kDpi = 600;
constexpr int kPad = 12;

int points(double pt) { return static_cast<int>(std::lround(pt * kDpi / 72.0)); }

QImage canvas(int width, int height) {
    QImage image(width, height, QImage::Format_Grayscale8);
    image.fill(Qt::white);
    return image;
}

// The image cut down to its ink plus kPad of white on every side.
QImage cropToInk(const QImage& image) {
    int left = image.width(), right = -1, top = image.height(), bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        const uchar* row = image.constScanLine(y);
        for (int x = 0; x < image.width(); ++x)
            if (row[x] < 250) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
    }
    if (right < 0) return image;
    return image.copy(left - kPad, top - kPad, right - left + 1 + 2 * kPad, bottom - top + 1 + 2 * kPad);
}

QImage text(const QString& words, double pt) {
    QImage image = canvas(points(pt) * static_cast<int>(words.size() + 2), points(pt) * 3);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QFont font("DejaVu Serif");
    font.setPixelSize(points(pt));
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(points(pt), points(pt) * 2, words);
    painter.end();
    return cropToInk(image);
}

// A hand-written name: loops along a wavering baseline, then an underline flourish, in a
// 0.4 mm ballpoint line about 45 mm long.
QImage signature() {
    const double mm = kDpi / 25.4;
    QImage image = canvas(static_cast<int>(60 * mm), static_cast<int>(24 * mm));
    QPainterPath path;
    const double x0 = 5 * mm, y0 = 14 * mm;
    path.moveTo(x0, y0);
    for (int i = 1; i <= 400; ++i) {
        const double t = i / 400.0 * 7 * 2 * M_PI;
        const double height = (3.5 + 2.5 * std::sin(t / 5.0)) * mm;
        path.lineTo(x0 + t * 0.9 * mm - 1.6 * mm * std::sin(t),
                    y0 - height * (0.5 - 0.5 * std::cos(t)) + 0.8 * mm * std::sin(t / 3.0));
    }
    path.cubicTo(48 * mm, 18 * mm, 20 * mm, 20 * mm, 8 * mm, 17 * mm);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 0.4 * mm, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(path);
    painter.end();
    return cropToInk(image);
}

void write(const QImage& image, const QString& path) {
    formats::TIEBitmap bitmap;
    if (!bitmap.Allocate(image.width(), image.height(), formats::TIEPixelFormat::ie8g))
        throw std::runtime_error("out of memory");
    for (int y = 0; y < image.height(); ++y) std::copy_n(image.constScanLine(y), image.width(), bitmap.Row(y));
    formats::TIOParamsVals params;
    params.BitsPerSample = 8;
    params.SamplesPerPixel = 1;
    params.PhotometricInterpretation = 1;
    params.TIFFCompression = 9;  // Deflate
    params.DpiX = params.DpiY = kDpi;
    app::PageList pages;
    pages.InsertImage(std::move(bitmap), std::move(params));
    app::SaveTiffDocument(pages, path.toStdString());
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: pagimo-make-blank-marks OUTDIR\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]) + "/";
    try {
        write(text("- 12 -", 11), out + "folio.tif");
        write(text("Yes", 12), out + "word.tif");
        write(text("Notes:", 12), out + "notes.tif");
        write(text("Please sign and return the second copy.", 12), out + "line.tif");
        write(signature(), out + "signature.tif");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "pagimo-make-blank-marks: %s\n", e.what());
        return 1;
    }
    return 0;
}
