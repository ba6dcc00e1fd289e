// PDF documents as the rest of the program sees them: pages. The reader (formats/
// pdf_reader.h) lives in the module pagimo-pdf.so beside the programs, loaded the first
// time a PDF file is opened and only from a folder nobody else can change. Failures throw
// pagimo::Error with the texts the user sees ("Cannot open file "%s". %s").
#pragma once

#include <memory>
#include <string>

#include "app/core/page_list.h"
#include "formats/bitmap.h"
#include "formats/io_params.h"
#include "formats/pdf_reader.h"

namespace pagimo::app {

// True for a file name whose extension is ".pdf" in any case.
bool IsPdfName(const std::string& path);

// Where the module is looked for: the running program's folder unless set (the tests, whose
// programs are elsewhere, name the build's).
void SetPdfModuleFolder(const std::string& folder);

// A PDF file opened for reading its pages one at a time. The file's bytes are read into
// memory once; nothing else is held between pages.
class PdfDocument {
public:
    explicit PdfDocument(const std::string& path);
    ~PdfDocument();
    PdfDocument(const PdfDocument&) = delete;
    PdfDocument& operator=(const PdfDocument&) = delete;

    const std::string& Path() const { return m_path; }
    int PageCount() const;
    // What page index (0-based, below PageCount()) is, without decoding it.
    formats::PdfPageInfo Describe(int index);
    // Reads page index into bitmap and params (params.FileName = the path, params.ImageIndex
    // = index); info, when given, receives what the page is.
    void ReadPage(int index, formats::TIEBitmap& bitmap, formats::TIOParamsVals& params,
                  formats::PdfPageInfo* info = nullptr);
    // The open file, for adding text layers and writing it again.
    formats::PdfFile& File() { return *m_file; }

private:
    [[noreturn]] void fail(const formats::PdfResult& result, int index) const;

    std::string m_path;
    std::vector<std::uint8_t> m_bytes;
    std::unique_ptr<formats::PdfFile> m_file;
};

// Reads page params.ImageIndex of a PDF file, as LoadTiffPage does for a TIFF file, and
// returns the file's page count. The document opened last is kept open while its file is
// unchanged, so paging through it does not read it again.
int LoadPdfPage(const std::string& path, formats::TIEBitmap& bitmap, formats::TIOParamsVals& params);

// Adds every page of a PDF file to the list at the selected position (appended when none
// is selected), in file order, as LoadDocument does for a TIFF document.
void LoadPdfDocument(PageList& pages, const std::string& path);

}  // namespace pagimo::app
