// A one-page Group 4 TIFF of a rendered sample page fed crooked, for the command line's
// straightening tests.
#pragma once

#include <string>

#include "app/core/document_io.h"
#include "tests/ocr/turned_page.h"

namespace pagimo::test {

// Writes sample page `index`, turned by `degrees`, to path as a bilevel Group 4 page.
inline void saveTurnedSampleDocument(const std::string& path, std::size_t index, double degrees) {
    app::PageList pages;
    formats::TIOParamsVals params;
    params.BitsPerSample = 1;
    params.SamplesPerPixel = 1;
    params.TIFFCompression = 4;
    pages.InsertImage(turnedBilevelPage(renderSampleGreyPage(index), degrees), params);
    app::SaveTiffDocument(pages, path);
}

}  // namespace pagimo::test
