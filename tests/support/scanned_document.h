// A scanned-looking bilevel A4 document at 300 dpi: pages of real rendered text and blank
// pages, both with what a scanner adds (specks of dust, dark edges where the scanner lid
// shows beside the paper). Needs a QGuiApplication for the text.
#pragma once

#include <QString>
#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <random>
#include <vector>

#include "app/assets/sample_text.h"
#include "app/assets/text_render.h"
#include "formats/bitmap.h"

namespace pagimo::tools::test {

// Black pixels in clusters of one to four at random places.
inline void addSpecks(formats::TIEBitmap& page, int count, std::mt19937& rng) {
    std::uniform_int_distribution<int> x(0, page.Width() - 2);
    std::uniform_int_distribution<int> y(0, page.Height() - 2);
    std::uniform_int_distribution<int> size(1, 2);
    for (int i = 0; i < count; ++i) {
        const int px = x(rng), py = y(rng), s = size(rng);
        for (int dy = 0; dy < s; ++dy)
            for (int dx = 0; dx < s; ++dx) page.SetBit(px + dx, py + dy, false);
    }
}

// Ragged black bands along the four edges, inside the margins the blank test leaves out
// (60 rows at the top, 119 at the bottom, 120 pixels at the left, 232 at the right).
inline void addScannerEdges(formats::TIEBitmap& page, std::mt19937& rng) {
    std::uniform_int_distribution<int> jitter(0, 12);
    const int top = 30 + jitter(rng), bottom = 80 + jitter(rng);
    for (int y = 0; y < page.Height(); ++y) {
        const int left = 90 + jitter(rng);
        const int right = 200 + jitter(rng);
        const bool band = y < top || y >= page.Height() - bottom;
        for (int x = 0; x < page.Width(); ++x)
            if (band || x < left || x >= page.Width() - right) page.SetBit(x, y, false);
    }
}

// Text page `index`: a heading and one to five paragraphs of the sample prose's words.
inline formats::TIEBitmap textPage(int index) {
    QStringList words;
    for (const assets::SamplePage& sample : assets::kSamplePages)
        words += QString(sample.body).split(QRegularExpression("\\s+"), Qt::SkipEmptyParts);
    std::mt19937 rng(static_cast<unsigned>(index) + 1);
    const int paragraphs = 1 + index % 5;
    QString body;
    for (int p = 0; p < paragraphs; ++p) {
        const int length = 40 + static_cast<int>(rng() % 80);
        for (int w = 0; w < length; ++w)
            body += words[static_cast<int>(rng() % static_cast<unsigned>(words.size()))] + " ";
        body += "\n\n";
    }
    return assets::toBilevel(assets::renderTextPage("Page " + QString::number(index + 1), body));
}

// Blank page of one of five kinds: clean, specks, scanner edges, both, many specks.
inline formats::TIEBitmap blankPage(int kind, std::mt19937& rng) {
    formats::TIEBitmap page;
    if (!page.Allocate(2480, 3507, formats::TIEPixelFormat::ie1g)) return page;
    std::fill(page.Pixels().begin(), page.Pixels().end(), std::uint8_t{0xFF});
    switch (kind % 5) {
    case 1: addSpecks(page, 300, rng); break;
    case 2: addScannerEdges(page, rng); break;
    case 3: addScannerEdges(page, rng), addSpecks(page, 500, rng); break;
    case 4: addSpecks(page, 1200, rng); break;
    default: break;
    }
    return page;
}

// A text page as scanned: every other page has scanner edges, all have some specks.
inline formats::TIEBitmap scannedTextPage(formats::TIEBitmap text, int index, std::mt19937& rng) {
    if (index % 2 == 1) addScannerEdges(text, rng);
    addSpecks(text, 200, rng);
    return text;
}

}  // namespace pagimo::tools::test
