// Reading a document for editing: every page of a TIFF file kept as stored (a file of
// its own, formats::CopyTiffPage) and decoded once to check it and to show it, or the
// single image of another format. A damaged TIFF file is read as far as it can be, and
// what is missing is told, so that the pages read are never written back in place of
// the whole document.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "tools/core/document_page.h"

namespace pagimo::tools {

enum class DocumentKind {
    Tiff,   // a TIFF file: edited and written back in place
    Image,  // a single image of another format: shown, saved only under a new name
    Pdf,    // every page of a PDF file: edited, saved only under a new name (TIFF or PDF)
    Other,  // nothing plix can edit (an unknown format)
};

struct DocumentRead {
    DocumentKind kind = DocumentKind::Other;
    std::vector<DocumentPage> pages;
    // Pages the directory chain holds that could not be decoded.
    int unreadablePages = 0;
    // The chain ends in a damaged place instead of a next offset of 0 (the file is cut
    // short, or a next-directory offset points outside it or at nothing): the pages after
    // it cannot be found.
    bool chainBroken = false;
    // The reading was stopped by the caller before the last page.
    bool stopped = false;

    // Whether the pages read are the whole document.
    bool Complete() const { return unreadablePages == 0 && !chainBroken && !stopped; }
};

// Called after each page is read with the page and its pixels; returning false stops the
// reading after that page.
using PageRead = std::function<bool(int index, const DocumentPage& page, const formats::TIEBitmap& pixels)>;

// Reads the document at path. The kind is told by the file's content for TIFF and by the
// extension for PDF and other images (as the main window opens them). A PDF page that is
// one Group 4 or JPEG image keeps that image's data as its stored form. Throws pagimo::Error
// ("Cannot open file ...") when the file cannot be opened or is not a TIFF file at all
// once its header said so, or an image of another format cannot be read.
DocumentRead readDocument(const std::string& path, const PageRead& onPage = {});

// The page of an image read by the main window's readers, held as stored the way a scan
// stores pages: bilevel pages as Group 4, others as LZW.
DocumentPage imagePage(formats::TIEBitmap bitmap, formats::TIOParamsVals params);

}  // namespace pagimo::tools
