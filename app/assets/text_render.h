// Renders pages of printed text as page bitmaps, for the sample document and for tests
// that need real text on a page.
#pragma once

#include <QImage>
#include <QString>

#include "formats/bitmap.h"

namespace pagimo::assets {

// An A4 page at `dpi` holding a bold heading and wrapped paragraphs in a 12-point serif
// face, black on white, grey-level anti-aliased.
QImage renderTextPage(const QString& heading, const QString& body, int dpi = 300);

// Bilevel ie1g copy of a grey or colour image: luminance below 128 is black.
formats::TIEBitmap toBilevel(const QImage& image);

// ie24RGB copy of an image.
formats::TIEBitmap toColour(const QImage& image);

}  // namespace pagimo::assets
