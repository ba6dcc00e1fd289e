// PDF 1.4 document writer (ISO 32000-1): one page per image, each page showing its image
// as an image XObject fitted into the page box of the image's I/O parameters. The
// document is built in memory as a list of objects and serialised at the end with a
// cross-reference table.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "formats/bitmap.h"
#include "formats/io_params.h"
#include "formats/pdf_objects.h"
#include "formats/status.h"
#include "formats/stream.h"

namespace pagimo::formats {

// The document under construction. Objects are numbered in registration order from 1.
struct PDFDocument {
    std::vector<std::unique_ptr<TIEPDFObject>> objects;  // indirect objects, object i+1 at i
    std::vector<TIEPDFDictionaryObject*> pages;
    std::vector<TIEPDFStreamObject*> images;
    std::vector<TIEPDFStreamObject*> contents;
    TIEPDFDictionaryObject* catalog = nullptr;
    TIEPDFDictionaryObject* resources = nullptr;
    TIEPDFDictionaryObject* xobjects = nullptr;  // direct, inside resources

    // Appends the object to the list, gives it the number = new list length and
    // returns it.
    template <class T>
    T* Register(std::unique_ptr<T> object) {
        T* raw = object.get();
        objects.push_back(std::move(object));
        raw->number = static_cast<int>(objects.size());
        return raw;
    }
};

// Local date and time written as the document's "CreationDate".
struct PdfDateTime {
    int year = 1970;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// The local (TZ) calendar time of a clock reading.
PdfDateTime PdfLocalDateTime(std::chrono::system_clock::time_point time);

// "D:" + yyyymmddhhmmss (four-digit year, the rest two digits each).
std::string PdfDateText(const PdfDateTime& time);

// A new document holding the catalog (object 1) and the shared resources dictionary
// (object 2, "ProcSet" [/PDF /ImageB ] and an empty "XObject" dictionary).
std::unique_ptr<PDFDocument> BeginPdfDocument();

// One page's image, encoded but not yet part of a document. Encoding touches no document,
// so callers may encode several pages at the same time and add them in page order.
struct PdfPageImage {
    std::unique_ptr<TIEPDFStreamObject> image;  // complete image XObject stream
    int width = 0;
    int height = 0;
};

// Encodes the page image as AddPdfPage does (same record updates and statuses) into out.
Status EncodePdfPage(const TIEBitmap& bitmap, TIOParamsVals& params, PdfPageImage& out);

// Registers an encoded page: its image object, content stream and page object (three
// consecutive numbers), the page box taken from params.
void AddEncodedPdfPage(PDFDocument& document, PdfPageImage page, const TIOParamsVals& params);

// Encodes the page image and registers its image object, content stream and page object
// (three consecutive numbers). An ie1g bitmap sets params.BitsPerSample and
// SamplesPerPixel to 1, an ie24RGB one to 8 and 3; a bilevel page with PDFCompression 4 is
// stored with 3 and the record then says 3. Bilevel pages take PDFCompression 0 (none),
// 1 (run-length), 2 (Group 4), 3 (Group 3 2-D) and 5 (LZW); any other value is stored
// uncompressed. Colour pages take 4 (JPEG with JPEGQuality and JPEGColorSpace), 5 (LZW)
// or else none. Other pixel formats are converted first (to ie1g when the record says
// bilevel, else to ie24RGB). Returns Unsupported for an empty bitmap or a failed
// conversion, or the encoder's status; the document is unchanged on failure.
Status AddPdfPage(PDFDocument& document, const TIEBitmap& bitmap, TIOParamsVals& params);

// Registers the page tree and the information dictionary (the document texts of first,
// each only when not empty, then "CreationDate" from creation), writes the whole file to
// out and frees the document. Returns WriteFailed when the stream accepts fewer bytes,
// Internal for a null document.
Status EndPdfDocument(std::unique_ptr<PDFDocument> document, Stream& out,
                      const TIOParamsVals& first, const PdfDateTime& creation);

}  // namespace pagimo::formats
