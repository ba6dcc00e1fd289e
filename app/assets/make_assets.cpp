// Build tool: writes the installation's sample document and user guide.
//   pagimo-make-assets sample OUT.tif     three pages of printed text, bilevel, Group 4
//   pagimo-make-assets help IN.html OUT.pdf [PICTURE...]
//   pagimo-make-assets icon IN.svg SIZE OUT.png   the program's icon drawn at SIZE pixels
#include <QFile>
#include <QFont>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QGuiApplication>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextDocument>
#include <QUrl>

#include <cstdio>
#include <exception>

#include "app/assets/sample_text.h"
#include "app/assets/text_render.h"
#include "app/core/document_io.h"

namespace {

using namespace pagimo;

void writeSample(const QString& out) {
    app::PageList pages;
    for (const auto& text : assets::kSamplePages) {
        formats::TIOParamsVals params;
        params.BitsPerSample = 1;
        params.SamplesPerPixel = 1;
        params.TIFFCompression = 4;
        params.PhotometricInterpretation = 0;
        pages.InsertImage(assets::toBilevel(assets::renderTextPage(text.heading, text.body)), params);
    }
    app::SaveTiffDocument(pages, out.toStdString());
}

// Pictures are given as files and named in the guide by their file names.
bool writeHelp(const QString& in, const QString& out, const QStringList& pictures) {
    QFile file(in);
    if (!file.open(QIODevice::ReadOnly)) return false;
    QTextDocument document;
    // Without shaping, "fi" and "fl" stay two letters, so readers find "file" in the guide.
    QFont font = document.defaultFont();
    font.setStyleStrategy(QFont::PreferNoShaping);
    document.setDefaultFont(font);
    for (const QString& picture : pictures) {
        const QImage image(picture);
        if (image.isNull()) return false;
        document.addResource(QTextDocument::ImageResource, QUrl(QFileInfo(picture).fileName()), image);
    }
    document.setHtml(QString::fromUtf8(file.readAll()));
    QPdfWriter writer(out);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setResolution(300);
    writer.setTitle(document.metaInformation(QTextDocument::DocumentTitle));
    writer.setCreator("Pagimo");
    document.print(&writer);
    return true;
}

// Drawn from the vector picture at the size itself, so small icons are not scaled down
// from a large bitmap.
bool writeIcon(const QString& in, int size, const QString& out) {
    QImageReader reader(in);
    if (size <= 0) return false;
    reader.setScaledSize(QSize(size, size));
    const QImage image = reader.read();
    return !image.isNull() && image.convertToFormat(QImage::Format_ARGB32).save(out, "PNG");
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    try {
        if (args.size() == 3 && args[1] == "sample") {
            writeSample(args[2]);
            return 0;
        }
        if (args.size() >= 4 && args[1] == "help") return writeHelp(args[2], args[3], args.mid(4)) ? 0 : 1;
        if (args.size() == 5 && args[1] == "icon") return writeIcon(args[2], args[3].toInt(), args[4]) ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    std::fprintf(stderr, "usage: pagimo-make-assets sample OUT.tif | help IN.html OUT.pdf [PICTURE...] |\n"
                         "       icon IN.svg SIZE OUT.png\n");
    return 2;
}
