// Draws the pictures bundled with pagimo (tool button fallbacks, the About and splash
// pictures, the selection illustration) into the folder given as the only argument.
// Run by hand after changing a picture: pagimo_draw_icons app/ui/icons
#include <QApplication>
#include <QDir>
#include <QFont>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>

namespace {

struct Glyph {
    const char* name;
    const char* text;  // drawn on a small page
    QRgb colour;
};

const Glyph kGlyphs[] = {
    {"scanner", "\u25A4", 0xff4a6fa5},        {"document-open", "\u25B8", 0xffc58a1b},
    {"document-save-as", "\u21A7", 0xff2e7d32}, {"applications-graphics", "\u25A6", 0xff7b1fa2},
    {"insert-text", "T", 0xff1565c0},          {"edit-select-all", "\u25A2", 0xff1565c0},
    {"document-save", "\u2193", 0xff2e7d32},   {"x-office-document", "W", 0xff283593},
    {"help-browser", "?", 0xff0277bd},         {"go-previous", "\u25C0", 0xff37474f},
    {"go-next", "\u25B6", 0xff37474f},         {"zoom-fit-best", "\u2922", 0xff37474f},
    {"zoom-original", "\u2194", 0xff37474f},   {"zoom-in", "+", 0xff37474f},
    {"zoom-out", "\u2212", 0xff37474f},        {"object-rotate-right", "\u21BB", 0xff37474f},
    {"object-rotate-left", "\u21BA", 0xff37474f}, {"edit-clear", "\u2736", 0xff6d4c41},
    {"edit-clear-all", "\u2715", 0xffc62828},  {"list-add", "A+", 0xff37474f},
    {"list-remove", "A\u2212", 0xff37474f},    {"edit-copy-all", "\u2261", 0xff00695c},
    {"edit-copy", "\u2750", 0xff00695c},       {"edit-paste", "\u25A3", 0xff00695c},
    {"edit-delete", "\u2717", 0xffc62828},
};

bool save(const QImage& image, const QDir& folder, const QString& name) {
    const bool ok = image.save(folder.filePath(name + ".png"));
    if (!ok) std::fprintf(stderr, "cannot write %s\n", qPrintable(folder.filePath(name)));
    return ok;
}

QImage glyphIcon(const Glyph& glyph) {
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath page;
    page.moveTo(5, 2);
    page.lineTo(21, 2);
    page.lineTo(27, 8);
    page.lineTo(27, 30);
    page.lineTo(5, 30);
    page.closeSubpath();
    p.setPen(QPen(QColor(0x60, 0x60, 0x60), 1));
    p.setBrush(QColor(0xfa, 0xfa, 0xfa));
    p.drawPath(page);
    QFont font("DejaVu Sans");
    font.setPixelSize(qstrlen(glyph.text) > 3 ? 15 : 19);
    font.setBold(true);
    p.setFont(font);
    p.setPen(QColor::fromRgba(glyph.colour));
    p.drawText(QRect(3, 4, 26, 26), Qt::AlignCenter, QString::fromUtf8(glyph.text));
    return image;
}

QImage banner() {
    QImage image(300, 53, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient fill(0, 0, 300, 0);
    fill.setColorAt(0, QColor(0x1c, 0x3d, 0x6e));
    fill.setColorAt(1, QColor(0x4a, 0x7b, 0xc4));
    p.fillRect(image.rect(), fill);
    QFont font("DejaVu Sans");
    font.setPixelSize(30);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRect(14, 0, 286, 53), Qt::AlignVCenter | Qt::AlignLeft, "Pagimo");
    font.setPixelSize(11);
    font.setBold(false);
    p.setFont(font);
    p.drawText(QRect(0, 0, 290, 50), Qt::AlignBottom | Qt::AlignRight, "scan \u00B7 view \u00B7 OCR");
    return image;
}

QImage splashSmall() {
    QImage image(37, 37, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(0x4a, 0x7b, 0xc4));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(3, 3, 31, 31));
    p.setPen(QPen(Qt::white, 3));
    p.drawLine(11, 19, 17, 25);
    p.drawLine(17, 25, 27, 12);
    return image;
}

// A page with lines of text in two columns and a selection box drawn round one of them.
QImage selectionTip() {
    QImage image(205, 172, QImage::Format_RGB32);
    image.fill(QColor(0xee, 0xee, 0xee));
    QPainter p(&image);
    p.fillRect(QRect(20, 8, 165, 156), Qt::white);
    p.setPen(QColor(0x99, 0x99, 0x99));
    p.drawRect(QRect(20, 8, 165, 156));
    p.setPen(QPen(QColor(0x44, 0x44, 0x44), 2));
    for (int y = 22; y < 156; y += 9) {
        p.drawLine(30, y, 96, y);
        p.drawLine(110, y, 175 - (y % 3) * 8, y);
    }
    p.setPen(QPen(Qt::red, 2, Qt::DashLine));
    p.drawRect(QRect(105, 15, 76, 144));
    return image;
}

QImage toolbarBackground() {
    QImage image(64, 33, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient fill(0, 0, 0, 33);
    fill.setColorAt(0, QColor(0xe6, 0xe6, 0xec));
    fill.setColorAt(1, QColor(0xc8, 0xc8, 0xd2));
    p.fillRect(image.rect(), fill);
    return image;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    bool ok = true;
    for (const Glyph& glyph : kGlyphs) ok = save(glyphIcon(glyph), folder, glyph.name) && ok;
    ok = save(banner(), folder, "banner") && ok;
    ok = save(splashSmall(), folder, "splash_small") && ok;
    ok = save(selectionTip(), folder, "selection_tip") && ok;
    ok = save(toolbarBackground(), folder, "toolbar_background") && ok;
    return ok ? 0 : 1;
}
