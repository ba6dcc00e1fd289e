// PDF 1.4 document writer (ISO 32000-1): one page per image, each page showing its image
// as an image XObject fitted into the page box of the image's I/O parameters. Objects are
// numbered 1 catalog, 2 resources, then image, content stream and page object of each
// page, then the page tree, the information dictionary and the XMP metadata stream, and
// written in that order with a cross-reference table. PdfStreamWriter writes them as the pages come, for a page count
// known at the start; PDFDocument collects encoded pages and writes them at the end.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "formats/bitmap.h"
#include "formats/io_params.h"
#include "formats/pdf_objects.h"
#include "formats/status.h"
#include "formats/stream.h"

namespace pagimo::formats {

// Local date and time written as the document's "CreationDate".
struct PdfDateTime {
    int year = 1970;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
    std::optional<int> utcOffsetMinutes;  // east of UTC, where known
};

// The local (TZ) calendar time of a clock reading.
PdfDateTime PdfLocalDateTime(std::chrono::system_clock::time_point time);

// "D:" + yyyymmddhhmmss (four-digit year, the rest two digits each), then the offset
// from UTC where known: "Z", or "+hh'mm'" / "-hh'mm'".
std::string PdfDateText(const PdfDateTime& time);

// One page's image, encoded but not yet part of a document. Encoding touches no document,
// so callers may encode several pages at the same time and add them in page order.
struct PdfPageImage {
    std::unique_ptr<TIEPDFStreamObject> image;  // complete image XObject stream
    int width = 0;
    int height = 0;
};

// Encodes the page image as AddPdfPage does (same record updates and statuses) into out.
// A bitmap without pixels that carries a stored strip (StripOnly) is a bilevel page of
// the strip's size whose image is the strip as it stands; it takes PDFCompression 2, 3
// or 4 (as 3) only, any other is Unsupported. Its strip is decoded to check it first:
// BadCode when it is not a clean coding of exactly its rows (the page must be read with
// its pixels then).
Status EncodePdfPage(const TIEBitmap& bitmap, TIOParamsVals& params, PdfPageImage& out);

// The size in points at which a width x height image is drawn on a paperWidth x
// paperHeight page: scaled by the smaller ratio, each side truncated and at least 1. The
// image's top left corner is the page's.
struct PdfImageSize {
    std::int64_t width = 1;
    std::int64_t height = 1;
};
PdfImageSize PdfFitImage(std::int64_t width, std::int64_t height, std::int64_t paperWidth,
                         std::int64_t paperHeight);

// Gives the record the page box of a width x height page image: its real size,
// pixels x 72 / resolution points rounded (300 dpi A4 is 595 x 842), where the record
// states a resolution of 10 to 10000 dpi on each side; otherwise a third of the pixels
// (the page measured at 216 pixels per inch). Each side is at least 1 point.
void SetPdfPageBox(TIOParamsVals& params, int width, int height);

// Writes a document of a page count given at the start, each page's objects as soon as
// the page is added (in blocks of about a megabyte), so only the object positions and the
// last block are kept until the end. The bytes are
// those EndPdfDocument writes for the same pages.
class PdfStreamWriter {
public:
    // Writes the header, the catalog and the resources dictionary (naming the images of all
    // pageCount pages) at the stream's position. fonts, when given, becomes the resources'
    // "Font" dictionary; the fonts it refers to are written by Finish (trailing objects).
    PdfStreamWriter(Stream& out, int pageCount, PdfObjectPtr fonts = nullptr);

    // The number of the first object written after the information dictionary and the
    // metadata stream.
    static int FirstTrailingNumber(int pageCount) { return 3 * std::max(pageCount, 0) + 6; }

    // Writes the next page: its image object, content stream and page object with the page
    // box paperWidth x paperHeight points (a record's PDFPaperWidth, PDFPaperHeight);
    // overlay, when not empty, is drawn after the image in the same content stream;
    // rotate, when a multiple of 90 other than 0, is the page's "Rotate" entry (degrees
    // clockwise in which viewers show the page), others are not written.
    // WriteFailed when the stream accepted fewer bytes of those handed to it so far (the
    // bytes go in blocks, so a failure may show only at a later page or at Finish),
    // Internal past the announced page count.
    Status AddPage(PdfPageImage page, int paperWidth, int paperHeight,
                   std::span<const std::uint8_t> overlay = {}, int rotate = 0);

    // Writes the page tree, the information dictionary and the catalog's XMP metadata
    // stream with the same values (PdfInformation, PdfXmpMetadata), the trailing objects
    // numbered from
    // FirstTrailingNumber, the cross-reference table and the trailer.
    // Internal when fewer pages were added than announced, WriteFailed as above.
    Status Finish(const TIOParamsVals& first, const PdfDateTime& creation,
                  const std::vector<PdfObjectPtr>& trailing = {});

private:
    // Writes the object under the next object number.
    void Write(const TIEPDFObject& object);
    // Hands bytes to the stream in blocks of about kWriteBlock, not a system call for every
    // object's few lines; a block of that size or more goes as it is.
    void Put(std::span<const std::uint8_t> bytes);
    void Flush();
    static constexpr std::size_t kWriteBlock = std::size_t{1} << 20;
    int PageTreeNumber() const { return 3 * m_pageCount + 3; }

    Stream& m_out;
    int m_pageCount;
    int m_pagesAdded = 0;
    std::uint64_t m_position = 0;            // bytes written since the header's first
    std::vector<std::uint64_t> m_positions;  // of object i + 1 at i
    bool m_failed = false;
    std::vector<std::uint8_t> m_pending;  // bytes not yet handed to the stream
};

// The document under construction: the pages added so far, encoded, written by
// EndPdfDocument.
struct PDFDocument {
    struct Page {
        PdfPageImage image;
        int paperWidth = 0;
        int paperHeight = 0;
    };
    std::vector<Page> pages;
};

// A new, empty document.
std::unique_ptr<PDFDocument> BeginPdfDocument();

// Adds an encoded page, its page box taken from params.
void AddEncodedPdfPage(PDFDocument& document, PdfPageImage page, const TIOParamsVals& params);

// Encodes the page image and adds it (see AddEncodedPdfPage). An ie1g bitmap sets
// params.BitsPerSample and SamplesPerPixel to 1, an ie24RGB one to 8 and 3; a bilevel page
// with PDFCompression 4 is stored with 3 and the record then says 3. Bilevel pages take
// PDFCompression 0 (none), 1 (run-length), 2 (Group 4), 3 (Group 3 2-D) and 5 (LZW); any
// other value is stored uncompressed. With 2 or 3, a bitmap whose Source() is the stored
// fax strip of its size is stored as that strip, its DecodeParms K and BlackIs1 describing
// it, instead of being coded again. Colour pages take 4 (JPEG with JPEGQuality and
// JPEGColorSpace), 5 (LZW) or else none. Other pixel formats are converted first (to ie1g
// when the record says bilevel, else to ie24RGB). Returns Unsupported for an empty bitmap
// or a failed conversion, or the encoder's status; the document is unchanged on failure.
Status AddPdfPage(PDFDocument& document, const TIEBitmap& bitmap, TIOParamsVals& params);

// Writes the document's pages to out as PdfStreamWriter does and frees the document.
// Returns WriteFailed when the stream accepts fewer bytes, Internal for a null document.
Status EndPdfDocument(std::unique_ptr<PDFDocument> document, Stream& out, const TIOParamsVals& first,
                      const PdfDateTime& creation);

}  // namespace pagimo::formats
