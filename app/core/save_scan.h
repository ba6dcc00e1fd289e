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

// Prepares a page for a PDF: a bilevel page (StoresAsBilevel) is thresholded at 128 in
// place and gets SamplesPerPixel 1, BitsPerSample 1, PDFCompression 2 (Group 4); any other
// page gets PDFCompression 4 (JPEG) with JPEGQuality 80. Every page gets its page box
// from formats::SetPdfPageBox (its real size where it has a resolution). A page
// read as its stored strip only (formats::StripOnly) is bilevel and keeps the strip; a page
// that keeps the JPEG stream it was read from (formats::StoredImage) gets PDFCompression 4
// and keeps the stream.
void PreparePdfPage(Page& page);
// The same for page i of the list, which it selects first. i must be in range.
void PreparePdfPage(PageList& pages, int i);

// Prepares a scanned page for a PDF as pagimo-cli scan stores it: as PreparePdfPage, but
// a page that is not bilevel gets PDFCompression 5 (lossless) instead of JPEG.
void PrepareScanPdfPage(Page& page);

// Prepares a page as the scan window's Save stores it in TIFF: a bilevel page
// (StoresAsBilevel) is thresholded at 128 in place and gets SamplesPerPixel 1,
// BitsPerSample 1, TIFFCompression 4 (Group 4); any other page gets TIFFCompression 5
// (LZW) and stays in colour.
void PrepareScannedTiffPage(Page& page);
void PrepareScannedTiffPage(formats::TIEBitmap& bitmap, formats::TIOParamsVals& params);
// The same for page i of the list, which it selects first. i must be in range.
void PrepareScannedTiffPage(PageList& pages, int i);

}  // namespace pagimo::app
