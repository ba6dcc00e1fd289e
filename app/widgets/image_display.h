// Page bitmaps as Qt images for display: the whole page, and a thumbnail of it.
#pragma once

#include <QImage>

#include "formats/bitmap.h"

namespace pagimo::app {

// The page bitmap as a Qt image, converted once per page: bilevel and grey pages become
// 8-bit grey, so that a reduced page is drawn with grey levels and its text stays legible.
QImage toQImage(const formats::TIEBitmap& bitmap);

// A thumbnail of a page fitted into width x height, keeping its proportions. Bilevel
// pages are reduced by averaging, so text stays legible as grey.
QImage thumbnailOf(const formats::TIEBitmap& page, int width, int height);

}  // namespace pagimo::app
