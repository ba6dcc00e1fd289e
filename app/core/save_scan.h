// Page preparation shared by the windows that save a document and by the command-line
// tool: how each page is classified and encoded before the page list is written.
#pragma once

#include <string>

#include "app/core/page_list.h"

namespace pagimo::app {

// Target file name for "Save Scan": the dialog's name with ".pdf" (pdf) or ".tif"
// appended unless its last four characters are exactly that, compared case-sensitively
// ("a.PDF" becomes "a.PDF.pdf", "a.tiff" becomes "a.tiff.tif").
std::string SaveTargetName(const std::string& name, bool pdf);

// Whether a page may be stored as bilevel: IsGreyOnly, or already one bit per pixel.
bool StoresAsBilevel(const formats::TIEBitmap& bitmap);

// How a scanned page of grey only is stored: thresholded at 128 as a bilevel page (the
// rule), or kept as 8-bit grey when the user asks ("Keep Grey Pages Grey").
enum class GreyPages { Bilevel, Keep };

// Whether the page is stored as 8-bit grey under that choice: with Keep, a grey (ie8g,
// 16-bit grey) page, or a palette or RGB one (ie8p, ie24RGB, ie32RGB with its alpha
// dropped as the threshold drops it, ieRGB48) of grey only. Bilevel pages and other
// formats (CMYK, L*a*b*, float grey) follow the rule.
bool KeepsGrey(const formats::TIEBitmap& bitmap, GreyPages grey);

// Prepares a page for a PDF: a bilevel page (StoresAsBilevel) is thresholded at 128 in
// place and gets SamplesPerPixel 1, BitsPerSample 1, PDFCompression 2 (Group 4); any other
// page gets PDFCompression 4 (JPEG) with JPEGQuality 80. Every page gets its page box
// from formats::SetPdfPageBox (its real size where it has a resolution). A page kept grey
// (KeepsGrey) becomes ie8g with SamplesPerPixel 1, BitsPerSample 8 and JPEG. A page
// read as its stored strip only (formats::StripOnly) is bilevel and keeps the strip; a page
// that keeps the JPEG stream it was read from (formats::StoredImage) gets PDFCompression 4
// and keeps the stream.
void PreparePdfPage(Page& page);
void PreparePdfPage(Page& page, GreyPages grey);
// The same for page i of the list, which it selects first. i must be in range.
void PreparePdfPage(PageList& pages, int i);
void PreparePdfPage(PageList& pages, int i, GreyPages grey);

// Prepares a scanned page for a PDF as pagimo-cli scan stores it: as PreparePdfPage, but
// a page that is not bilevel gets PDFCompression 5 (LZW) instead of JPEG, and one kept
// grey 6 (Flate): both lossless.
void PrepareScanPdfPage(Page& page, GreyPages grey = GreyPages::Bilevel);

// Prepares a page as the scan window's Save stores it in TIFF: a bilevel page
// (StoresAsBilevel) is thresholded at 128 in place and gets SamplesPerPixel 1,
// BitsPerSample 1, TIFFCompression 4 (Group 4); any other page gets TIFFCompression 5
// (LZW) and stays in colour. A page kept grey (KeepsGrey) keeps its pixels and gets
// SamplesPerPixel 1, BitsPerSample 8, TIFFCompression 5 and TIFFGreyPredictor: 8-bit
// grey, LZW with horizontal differencing.
void PrepareScannedTiffPage(Page& page);
void PrepareScannedTiffPage(Page& page, GreyPages grey);
void PrepareScannedTiffPage(formats::TIEBitmap& bitmap, formats::TIOParamsVals& params,
                            GreyPages grey = GreyPages::Bilevel);
// The same for page i of the list, which it selects first. i must be in range.
void PrepareScannedTiffPage(PageList& pages, int i);
void PrepareScannedTiffPage(PageList& pages, int i, GreyPages grey);

}  // namespace pagimo::app
