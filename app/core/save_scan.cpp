#include "app/core/save_scan.h"

#include <algorithm>
#include <array>

#include "formats/fax_source.h"
#include "formats/pdf_writer.h"
#include "formats/stored_image.h"
#include "formats/pixel_convert.h"
#include "ocr/image_proc.h"

namespace pagimo::app {

namespace {

constexpr int kBilevelThreshold = 128;

// A grey or palette page thresholded at 128 as ConvertToBWThreshold does after its
// conversion to colour (a pixel is white when its luminance is at least the threshold),
// without the colour copy, which is three times a grey page. Empty for other formats.
formats::TIEBitmap ThresholdedGreyOrPalette(const formats::TIEBitmap& page) {
    using formats::TIEPixelFormat;
    const bool palette = page.PixelFormat() == TIEPixelFormat::ie8p;
    formats::TIEBitmap out;
    if ((!palette && page.PixelFormat() != TIEPixelFormat::ie8g) ||
        !out.Allocate(page.Width(), page.Height(), TIEPixelFormat::ie1g)) {
        return {};
    }
    std::array<bool, 256> white{};
    for (std::size_t v = 0; v < white.size(); ++v) {
        const formats::PaletteEntry& e = page.Palette()[v];
        white[v] = palette ? 21 * e.red + 71 * e.green + 8 * e.blue >= 100 * kBilevelThreshold
                           : v >= static_cast<std::size_t>(kBilevelThreshold);
    }
    const auto width = static_cast<std::size_t>(page.Width());
    for (int y = 0; y < page.Height(); ++y) {
        const std::uint8_t* row = page.Row(y);
        std::uint8_t* bits = out.Row(y);
        for (std::size_t x = 0; x < width; x += 8) {
            unsigned byte = 0;
            for (std::size_t i = 0; i < 8; ++i)
                byte = byte << 1 | (x + i < width && white[row[x + i]] ? 1u : 0u);
            bits[x / 8] = static_cast<std::uint8_t>(byte);
        }
    }
    return out;
}

// Thresholds the page in place when it may be stored as bilevel and marks its record one
// sample of one bit. Returns whether it did.
bool ThresholdIfBilevel(formats::TIEBitmap& bitmap, formats::TIOParamsVals& params) {
    if (!StoresAsBilevel(bitmap)) return false;
    // A bilevel page is its own threshold at 128; only other formats are converted.
    if (formats::TIEBitmap direct = ThresholdedGreyOrPalette(bitmap); !direct.Empty()) {
        bitmap = std::move(direct);
    } else if (bitmap.PixelFormat() != formats::TIEPixelFormat::ie1g) {
        ocr::TImageEnProc proc(&bitmap);
        proc.SetAutoUndo(false);
        proc.ConvertToBWThreshold(kBilevelThreshold);
    }
    params.SamplesPerPixel = 1;
    params.BitsPerSample = 1;
    return true;
}

void MarkGrey(formats::TIOParamsVals& params) {
    params.SamplesPerPixel = 1;
    params.BitsPerSample = 8;
    params.PhotometricInterpretation = 1;
}

// Makes a page kept grey ie8g in place; false (page unchanged) when it is not kept grey.
bool ConvertIfKeptGrey(formats::TIEBitmap& bitmap, formats::TIOParamsVals& params, GreyPages grey) {
    if (!KeepsGrey(bitmap, grey)) return false;
    if (bitmap.PixelFormat() != formats::TIEPixelFormat::ie8g) {
        formats::TIEBitmap converted = formats::ConvertedCopy(bitmap, formats::TIEPixelFormat::ie8g);
        if (converted.Empty()) return false;
        bitmap = std::move(converted);
    }
    MarkGrey(params);
    return true;
}

void PreparePdf(formats::TIEBitmap& bitmap, formats::TIOParamsVals& params, GreyPages grey) {
    // A page read as its stored strip only is bilevel by its parameters.
    if (formats::StripOnly(bitmap)) {
        params.SamplesPerPixel = 1;
        params.BitsPerSample = 1;
        params.PDFCompression = 2;
    } else if (formats::StoredOfKind(bitmap, formats::StoredImage::Kind::Jpeg)) {
        // A JPEG page read from a document stays the JPEG it was, grey or not.
        params.PDFCompression = 4;
        params.JPEGQuality = 80;
    } else if (ConvertIfKeptGrey(bitmap, params, grey)) {
        params.PDFCompression = 4;
        params.JPEGQuality = 80;
    } else if (ThresholdIfBilevel(bitmap, params)) {
        params.PDFCompression = 2;
    } else {
        params.PDFCompression = 4;
        params.JPEGQuality = 80;
    }
    formats::SetPdfPageBox(params, formats::PageWidth(bitmap), formats::PageHeight(bitmap));
}

void PrepareScannedTiff(formats::TIEBitmap& bitmap, formats::TIOParamsVals& params, GreyPages grey) {
    if (KeepsGrey(bitmap, grey)) {
        // The writer codes the grey rows; the pixels stay as they are.
        MarkGrey(params);
        params.TIFFCompression = 5;
        params.TIFFGreyPredictor = true;
        return;
    }
    params.TIFFCompression = ThresholdIfBilevel(bitmap, params) ? 4 : 5;
}

}  // namespace

std::string SaveTargetName(const std::string& name, bool pdf) {
    const std::string extension = pdf ? ".pdf" : ".tif";
    const bool hasIt = name.size() >= 4 && name.compare(name.size() - 4, 4, extension) == 0;
    return hasIt ? name : name + extension;
}

bool StoresAsBilevel(const formats::TIEBitmap& bitmap) {
    return formats::IsGreyOnly(bitmap) || bitmap.BitsPerPixel() == 1;
}

bool KeepsGrey(const formats::TIEBitmap& bitmap, GreyPages grey) {
    using formats::TIEPixelFormat;
    if (grey != GreyPages::Keep || formats::StripOnly(bitmap)) return false;
    switch (bitmap.PixelFormat()) {
    case TIEPixelFormat::ie8g:
    case TIEPixelFormat::ie16g: return true;
    case TIEPixelFormat::ie8p:
    case TIEPixelFormat::ie24RGB:
    case TIEPixelFormat::ie32RGB:
    case TIEPixelFormat::ieRGB48: return formats::IsGreyOnly(bitmap);
    default: return false;
    }
}

void PreparePdfPage(Page& page) { PreparePdf(page.bitmap, page.params, GreyPages::Bilevel); }

void PreparePdfPage(Page& page, GreyPages grey) { PreparePdf(page.bitmap, page.params, grey); }

void PreparePdfPage(PageList& pages, int i) { PreparePdfPage(pages, i, GreyPages::Bilevel); }

void PreparePdfPage(PageList& pages, int i, GreyPages grey) {
    pages.SelectImage(i);
    PreparePdf(pages.SelectedBitmap(), pages.Params(i), grey);
}

void PrepareScanPdfPage(Page& page, GreyPages grey) {
    const bool kept = KeepsGrey(page.bitmap, grey);
    const bool bilevel = StoresAsBilevel(page.bitmap);
    PreparePdf(page.bitmap, page.params, grey);
    if (kept && page.bitmap.PixelFormat() == formats::TIEPixelFormat::ie8g) {
        page.params.PDFCompression = 6;
    } else if (!bilevel) {
        page.params.PDFCompression = 5;
    }
}

void PrepareScannedTiffPage(Page& page) { PrepareScannedTiff(page.bitmap, page.params, GreyPages::Bilevel); }

void PrepareScannedTiffPage(Page& page, GreyPages grey) { PrepareScannedTiff(page.bitmap, page.params, grey); }

void PrepareScannedTiffPage(formats::TIEBitmap& bitmap, formats::TIOParamsVals& params, GreyPages grey) {
    PrepareScannedTiff(bitmap, params, grey);
}

void PrepareScannedTiffPage(PageList& pages, int i) { PrepareScannedTiffPage(pages, i, GreyPages::Bilevel); }

void PrepareScannedTiffPage(PageList& pages, int i, GreyPages grey) {
    pages.SelectImage(i);
    PrepareScannedTiff(pages.SelectedBitmap(), pages.Params(i), grey);
}

}  // namespace pagimo::app
