// The TIFF file operations of document_io.h: one page into a view, every page of a
// document into a page list.
#include <algorithm>
#include <cctype>
#include <string_view>

#include "app/core/document_io.h"
#include "app/core/file_kind.h"
#include "formats/tiff_reader.h"
#include "platform/error.h"
#include "platform/file_stream.h"

namespace pagimo::app {

namespace {

// The reason shown after "Cannot open file "..."." for a read the reader aborted.
std::string failureReason(formats::Status status, int pageCount) {
    using formats::Status;
    switch (status) {
    case Status::BadHeader:
        return pageCount == 0 ? "Not a TIFF file." : "The page header is damaged.";
    case Status::TooLarge: return "The image is too large.";
    case Status::Unsupported: return "The page format is not supported.";
    default: return "The page data is damaged.";
    }
}

struct PageRead {
    int pageCount = 0;
    bool aborted = false;
    formats::Status status = formats::Status::Ok;
};

PageRead readPage(std::span<const std::uint8_t> bytes, formats::TIEBitmap& bitmap,
                  formats::TIOParamsVals* params, bool parametersOnly = false) {
    PageRead result;
    formats::ProgressRecord progress;
    progress.abort = &result.aborted;
    formats::TiffReadOptions options;
    options.status = &result.status;
    options.parametersOnly = parametersOnly;
    result.pageCount = formats::ReadTiffPage(bitmap, bytes, params, progress, options);
    return result;
}

bool blank(const std::string& s) {
    return std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isspace(c) != 0; });
}

}  // namespace

int LoadTiffPage(const std::string& path, formats::TIEBitmap& bitmap,
                 formats::TIOParamsVals& params) {
    const std::vector<std::uint8_t> bytes = platform::readFileBytes(path);
    formats::TIEBitmap page;
    formats::TIOParamsVals read = params;
    const PageRead result = readPage(bytes, page, &read);
    if (result.aborted) throw Error(cannotOpenText(path, failureReason(result.status, result.pageCount)));
    if (params.ImageIndex < 0 || params.ImageIndex >= result.pageCount || page.Empty()) {
        throw Error(cannotOpenText(path, "The file has no page " +
                                             std::to_string(params.ImageIndex + 1) + "."));
    }
    read.FileName = path;
    bitmap = std::move(page);
    params = std::move(read);
    return result.pageCount;
}

struct TiffDocument::Impl {
    std::string path;
    std::vector<std::uint8_t> bytes;
    int pageCount = 0;
};

TiffDocument::TiffDocument(const std::string& path) : m_impl(std::make_unique<Impl>()) {
    m_impl->path = path;
    m_impl->bytes = platform::readFileBytes(path);
    formats::TIEBitmap none;
    const PageRead result = readPage(m_impl->bytes, none, nullptr);
    if (result.aborted) throw Error(cannotOpenText(path, failureReason(result.status, result.pageCount)));
    m_impl->pageCount = result.pageCount;
}

TiffDocument::~TiffDocument() = default;

const std::string& TiffDocument::Path() const { return m_impl->path; }

int TiffDocument::PageCount() const { return m_impl->pageCount; }

void TiffDocument::ReadPage(int index, formats::TIEBitmap& bitmap,
                            formats::TIOParamsVals& params) const {
    formats::TIOParamsVals read;
    read.ImageIndex = index;
    formats::TIEBitmap page;
    const PageRead result = readPage(m_impl->bytes, page, &read);
    if (result.aborted) {
        throw Error(cannotOpenText(m_impl->path, failureReason(result.status, result.pageCount)));
    }
    if (index < 0 || index >= result.pageCount || page.Empty()) {
        throw Error(cannotOpenText(m_impl->path, "The file has no page " + std::to_string(index + 1) + "."));
    }
    read.FileName = m_impl->path;
    bitmap = std::move(page);
    params = std::move(read);
}

void TiffDocument::ReadParams(int index, formats::TIOParamsVals& params) const {
    formats::TIOParamsVals read;
    read.ImageIndex = index;
    formats::TIEBitmap none;
    const PageRead result = readPage(m_impl->bytes, none, &read, true);
    if (result.aborted) {
        throw Error(cannotOpenText(m_impl->path, failureReason(result.status, result.pageCount)));
    }
    if (index < 0 || index >= result.pageCount) {
        throw Error(cannotOpenText(m_impl->path, "The file has no page " + std::to_string(index + 1) + "."));
    }
    read.FileName = m_impl->path;
    params = std::move(read);
}

void LoadDocument(PageList& pages, const std::string& path) {
    if (blank(path)) return;
    if (!IsTiffFamily(path)) {
        formats::TIEBitmap bitmap;
        formats::TIOParamsVals params;
        if (LoadImageFile(path, bitmap, params)) pages.InsertImage(std::move(bitmap), std::move(params));
        return;
    }
    const std::vector<std::uint8_t> bytes = platform::readFileBytes(path);
    int index = 0;
    int count = 0;
    do {
        formats::TIEBitmap bitmap;
        formats::TIOParamsVals params;
        params.ImageIndex = index;
        const PageRead result = readPage(bytes, bitmap, &params);
        if (result.aborted) {
            throw Error(cannotOpenText(path, failureReason(result.status, result.pageCount)));
        }
        count = result.pageCount;
        if (count == 0 || bitmap.Empty()) break;
        params.FileName = path;
        // Insertion before the selected page moves the selection on, so pages keep
        // their file order.
        pages.InsertImage(std::move(bitmap), std::move(params));
        ++index;
    } while (index < count);
}

}  // namespace pagimo::app
