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
#include <QPolygonF>
#include <array>
#include <functional>
#include <cstdio>
#include <utility>

namespace {

struct Glyph {
    const char* name;
    const char* text;  // drawn on a small page
    QRgb colour;
};

const Glyph kGlyphs[] = {
    {"scanner", "\u25A4", 0xff4a6fa5},
    {"document-open", "\u25B8", 0xffc58a1b},
    {"document-save-as", "\u21A7", 0xff2e7d32},
    {"applications-graphics", "\u25A6", 0xff7b1fa2},
    {"insert-text", "T", 0xff1565c0},
    {"edit-select-all", "\u25A2", 0xff1565c0},
    {"document-save", "\u2193", 0xff2e7d32},
    {"x-office-document", "W", 0xff283593},
    {"help-browser", "?", 0xff0277bd},
    {"object-rotate-right", "\u21BB", 0xff37474f},
    {"object-rotate-left", "\u21BA", 0xff37474f},
    {"edit-clear", "\u2736", 0xff6d4c41},
    {"edit-clear-all", "\u2715", 0xffc62828},
    {"list-add", "A+", 0xff37474f},
    {"list-remove", "A\u2212", 0xff37474f},
    {"edit-paste", "\u25A3", 0xff00695c},
    {"edit-delete", "\u2717", 0xffc62828},
};

// The view tools, page arrows and copy buttons are drawn as shapes in strong colours, so
// that they read as enabled on the grey tool columns and the two copy pictures differ.
const QColor kInk(0x0d, 0x47, 0xa1);   // outlines and signs
const QColor kFill(0x42, 0x8b, 0xe8);  // arrows and selections
const QColor kPaper(0xff, 0xff, 0xff);
const QColor kPaperEdge(0x45, 0x4f, 0x5a);
const QColor kTextLine(0x37, 0x47, 0x4f);

// Every picture is drawn once more at twice the pixels ("name@2x.png") for screens of
// device pixel ratio 2.
int gScale = 1;

bool save(const QImage& image, const QDir& folder, const QString& name) {
    const bool ok = image.save(folder.filePath(name + ".png"));
    if (!ok) std::fprintf(stderr, "cannot write %s\n", qPrintable(folder.filePath(name)));
    return ok;
}

QImage glyphIcon(const Glyph& glyph) {
    QImage image(32 * gScale, 32 * gScale, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(gScale, gScale);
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

// A 32 x 32 picture on a transparent ground, drawn anti-aliased by draw.
QImage drawn(const std::function<void(QPainter&)>& draw) {
    QImage image(32 * gScale, 32 * gScale, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(gScale, gScale);
    draw(p);
    return image;
}

void drawPaper(QPainter& p, const QRectF& sheet) {
    p.setPen(QPen(kPaperEdge, 1.5));
    p.setBrush(kPaper);
    p.drawRect(sheet);
}

// A lens with a handle and a plus or minus sign.
QImage magnifier(bool plus) {
    return drawn([plus](QPainter& p) {
        p.setPen(QPen(QColor(0x5d, 0x40, 0x37), 5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(20, 20), QPointF(28, 28));
        p.setPen(QPen(kInk, 3));
        p.setBrush(QColor(0xe3, 0xf2, 0xfd));
        p.drawEllipse(QPointF(13, 13), 10, 10);
        p.setPen(QPen(kInk, 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(8, 13), QPointF(18, 13));
        if (plus) p.drawLine(QPointF(13, 8), QPointF(13, 18));
    });
}

// A page with the four corners of the view around it.
QImage fitPage() {
    return drawn([](QPainter& p) {
        drawPaper(p, QRectF(9.5, 6.5, 13, 19));
        p.setPen(QPen(kInk, 3, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        p.setBrush(Qt::NoBrush);
        for (const auto& [x, y, dx, dy] : {std::array{3, 3, 1, 1}, std::array{29, 3, -1, 1},
                                           std::array{3, 29, 1, -1}, std::array{29, 29, -1, -1}}) {
            const QPointF corner(x, y);
            p.drawPolyline(QPolygonF{corner + QPointF(0, 7 * dy), corner, corner + QPointF(7 * dx, 0)});
        }
    });
}

// A page with a double arrow from edge to edge.
QImage fitWidth() {
    return drawn([](QPainter& p) {
        drawPaper(p, QRectF(7.5, 4.5, 17, 23));
        p.setPen(QPen(kInk, 2.5));
        p.drawLine(QPointF(2, 8), QPointF(2, 24));
        p.drawLine(QPointF(30, 8), QPointF(30, 24));
        p.drawLine(QPointF(6, 16), QPointF(26, 16));
        p.setPen(Qt::NoPen);
        p.setBrush(kInk);
        p.drawPolygon(QPolygonF{QPointF(4, 16), QPointF(11, 10), QPointF(11, 22)});
        p.drawPolygon(QPolygonF{QPointF(28, 16), QPointF(21, 10), QPointF(21, 22)});
    });
}

// A solid arrow head pointing left or right.
QImage pageArrow(bool next) {
    return drawn([next](QPainter& p) {
        QPolygonF head{QPointF(10, 4), QPointF(26, 16), QPointF(10, 28)};
        if (!next)
            for (QPointF& point : head) point.setX(32 - point.x());
        QLinearGradient fill(0, 4, 0, 28);
        fill.setColorAt(0, kFill.lighter(125));
        fill.setColorAt(1, kInk);
        p.setPen(QPen(kInk, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(fill);
        p.drawPolygon(head);
    });
}

// A page behind a page of text lines. Copying all text: every line is selected (white on
// blue); copying a selection: one short span of a line is.
QImage copyText(bool all) {
    return drawn([all](QPainter& p) {
        drawPaper(p, QRectF(2.5, 2.5, 17, 21));
        const QRectF front(11.5, 8.5, 18, 22);
        drawPaper(p, front);
        if (all) p.fillRect(front.adjusted(2, 2, -2, -2), kFill);
        for (int line = 0; line < 5; ++line) {
            const double y = 12.5 + 4 * line;
            if (!all && line == 2) {
                p.fillRect(QRectF(14, y - 2, 10, 4), kFill);
                p.setPen(QPen(kPaper, 1.6));
                p.drawLine(QPointF(15, y), QPointF(23, y));
            } else {
                p.setPen(QPen(all ? kPaper : kTextLine, 1.6));
                p.drawLine(QPointF(15, y), QPointF(line == 4 ? 21 : 26, y));
            }
        }
    });
}

QImage banner() {
    QImage image(300 * gScale, 53 * gScale, QImage::Format_RGB32);
    QPainter p(&image);
    p.scale(gScale, gScale);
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
    QImage image(37 * gScale, 37 * gScale, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.scale(gScale, gScale);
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
    QImage image(205 * gScale, 172 * gScale, QImage::Format_RGB32);
    image.fill(QColor(0xee, 0xee, 0xee));
    QPainter p(&image);
    p.scale(gScale, gScale);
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
    QImage image(64 * gScale, 33 * gScale, QImage::Format_RGB32);
    QPainter p(&image);
    p.scale(gScale, gScale);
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
    for (const int scale : {1, 2}) {
        gScale = scale;
        const QString suffix = scale == 1 ? "" : "@2x";
        for (const Glyph& glyph : kGlyphs) ok = save(glyphIcon(glyph), folder, glyph.name + suffix) && ok;
        const std::pair<QImage, const char*> shapes[] = {
            {magnifier(true), "zoom-in"},      {magnifier(false), "zoom-out"},    {fitPage(), "zoom-fit-best"},
            {fitWidth(), "zoom-original"},     {pageArrow(false), "go-previous"}, {pageArrow(true), "go-next"},
            {copyText(true), "edit-copy-all"}, {copyText(false), "edit-copy"},
        };
        for (const auto& [image, name] : shapes) ok = save(image, folder, name + suffix) && ok;
        ok = save(banner(), folder, "banner" + suffix) && ok;
        ok = save(splashSmall(), folder, "splash_small" + suffix) && ok;
        ok = save(selectionTip(), folder, "selection_tip" + suffix) && ok;
        ok = save(toolbarBackground(), folder, "toolbar_background" + suffix) && ok;
    }
    return ok ? 0 : 1;
}
