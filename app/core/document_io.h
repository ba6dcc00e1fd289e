// File-level operations on page bitmaps and page lists. Failures to open or create a
// file throw pagimo::Error with the text shown to the user ("Cannot open file "%s". %s",
// "Cannot create file "%s". %s").
#pragma once

#include <memory>
#include <string>

#include "app/core/page_list.h"
#include "formats/bitmap.h"
#include "formats/io_params.h"
#include "formats/progress.h"

namespace pagimo::app {

// Reads page params.ImageIndex of a TIFF file into bitmap and params (params.FileName =
// path) and returns the file's page count. A missing file or a failed decode throws.
int LoadTiffPage(const std::string& path, formats::TIEBitmap& bitmap, formats::TIOParamsVals& params);

// Whether the file's content is TIFF (formats::IsTiffStream on the bytes it needs). A
// file that cannot be opened throws.
bool IsTiffFile(const std::string& path);

// A TIFF document opened for reading one page at a time, for the callers that stream a
// document instead of holding every page. The directory chain is walked once, and each
// read takes from the file only the bytes its page needs; pages sharing data are charged
// against one budget. Failures throw pagimo::Error with the texts of LoadTiffPage.
class TiffDocument {
public:
    explicit TiffDocument(const std::string& path);
    ~TiffDocument();
    TiffDocument(const TiffDocument&) = delete;
    TiffDocument& operator=(const TiffDocument&) = delete;

    const std::string& Path() const;
    int PageCount() const;
    // Reads page `index` (0-based, below PageCount()) into bitmap and params (params.FileName
    // = the path, params.ImageIndex = index).
    void ReadPage(int index, formats::TIEBitmap& bitmap, formats::TIOParamsVals& params) const;
    // ReadPage for a PDF page that takes a stored fax strip as it stands: such a page is not
    // decoded, its bitmap has no pixels, only the strip as its Source()
    // (formats::TiffReadOptions::storedFaxOnly); any other page is read as ReadPage does.
    void ReadPageForPdf(int index, formats::TIEBitmap& bitmap, formats::TIOParamsVals& params) const;
    // Fills params for page `index` and decodes no pixels.
    void ReadParams(int index, formats::TIOParamsVals& params) const;
    // ReadParams, and the pixel format ReadPage would give the page (None when the
    // page's pixels have no conversion).
    void ReadParams(int index, formats::TIOParamsVals& params, formats::TIEPixelFormat& pixelFormat) const;

private:
    void readPage(int index, formats::TIEBitmap& bitmap, formats::TIOParamsVals& params,
                  bool storedFaxOnly) const;
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// Loads an image file, choosing the reader by the extension compared without regard to
// case (a TIFF extension reads page params.ImageIndex). Returns false, loading nothing,
// when no reader claims the extension; other failures throw.
bool LoadImageFile(const std::string& path, formats::TIEBitmap& bitmap, formats::TIOParamsVals& params);

// What LoadImageFile would give for a file that is not TIFF, from the file's headers
// alone: params and the pixel format, no pixel decoded. Returns false when no reader
// claims the extension; a file whose headers the reader refuses throws as LoadImageFile.
bool LoadImageInfo(const std::string& path, formats::TIOParamsVals& params, formats::TIEPixelFormat& format);

// Adds the images of a file to the list at the selected position (appended when none is
// selected): every page of a TIFF family file, one image for other formats. A path that
// is empty after trimming adds nothing.
void LoadDocument(PageList& pages, const std::string& path);

// Writes every page of the list as one multi-page TIFF, replacing the file atomically;
// an empty list gives an empty file. Throws when the file cannot be created or written.
void SaveTiffDocument(PageList& pages, const std::string& path, const formats::ProgressRecord& progress = {});

// Fills the document texts a PDF's first record leaves empty: PDFTitle the file name
// without its extension, PDFCreator the running program's name, PDFProducer "Pagimo" and
// the version. The PDF saves below do it on a copy of the first page's record.
void SetPdfDocumentTexts(formats::TIOParamsVals& first, const std::string& path);

// Writes every page of the list as one PDF page with its own parameters, replacing the
// file atomically; an empty list gives an empty file.
void SavePdfDocument(PageList& pages, const std::string& path, const formats::ProgressRecord& progress = {});

}  // namespace pagimo::app
