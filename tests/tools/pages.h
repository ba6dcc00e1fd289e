// Test pages for the page tools: white pages of any format, ink placed byte by byte in
// the measured window, and documents written to disk with their codings.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "app/core/document_io.h"
#include "app/core/page_list.h"
#include "formats/bitmap.h"
#include "formats/io_params.h"
#include "tools/core/document_reader.h"
#include "tools/core/page_document.h"

namespace pagimo::tools::test {

using formats::TIEBitmap;
using formats::TIEPixelFormat;

// A4 at 300 dpi.
inline constexpr int kA4Width = 2480;
inline constexpr int kA4Height = 3508;

inline TIEBitmap whitePage(int width = kA4Width, int height = kA4Height,
                           TIEPixelFormat format = TIEPixelFormat::ie1g) {
    TIEBitmap page;
    if (!page.Allocate(width, height, format)) return page;
    std::fill(page.Pixels().begin(), page.Pixels().end(), std::uint8_t{0xFF});
    return page;
}

// Blackens pixels [x0, x1) of rows [y0, y1).
inline void blacken(TIEBitmap& page, int x0, int y0, int x1, int y1) {
    const int bytes = page.BitsPerPixel() / 8;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            if (page.PixelFormat() == TIEPixelFormat::ie1g) page.SetBit(x, y, false);
            else std::fill_n(page.Row(y) + static_cast<std::ptrdiff_t>(x) * bytes, bytes, std::uint8_t{0});
        }
}

// Inks `count` bytes of a bilevel page inside the measured window (rows 60 on, bytes 15
// on), one black pixel each, row after row.
inline void inkBytes(TIEBitmap& page, int count) {
    const int perRow = page.Width() / 8 - 44;
    for (int i = 0; i < count; ++i) page.SetBit((15 + i % perRow) * 8 + 3, 60 + i / perRow, false);
}

// Parameters of a page as a scan stores it: bilevel pages Group 4, others LZW.
inline formats::TIOParamsVals scanParams(const TIEBitmap& page) {
    formats::TIOParamsVals params;
    const bool bilevel = page.PixelFormat() == TIEPixelFormat::ie1g;
    params.BitsPerSample = bilevel ? 1 : 8;
    params.SamplesPerPixel = bilevel ? 1 : 3;
    params.PhotometricInterpretation = bilevel ? 0 : 2;
    params.TIFFCompression = bilevel ? 4 : 5;
    return params;
}

inline app::PageList pageList(std::vector<TIEBitmap> pages) {
    app::PageList list;
    for (TIEBitmap& page : pages) {
        formats::TIOParamsVals params = scanParams(page);
        list.InsertImage(std::move(page), std::move(params));
    }
    return list;
}

// A document of the pages as a scan stores them, page 0 selected.
inline PageDocument documentOf(std::vector<TIEBitmap> pages) {
    std::vector<DocumentPage> read;
    for (TIEBitmap& page : pages) {
        formats::TIOParamsVals params = scanParams(page);
        read.push_back(imagePage(std::move(page), std::move(params)));
    }
    PageDocument document;
    document.Reset(std::move(read));
    return document;
}

// Writes the pages as one TIFF document with the codings of scanParams.
inline void writeDocument(const std::string& path, std::vector<TIEBitmap> pages) {
    app::PageList list = pageList(std::move(pages));
    app::SaveTiffDocument(list, path);
}

}  // namespace pagimo::tools::test
