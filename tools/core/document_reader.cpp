/*
 * Turns a file into a list of pages, each with a stored TIFF form where one can be made and with
 * its pixels otherwise. readDocument picks the TIFF, PDF or single-image path; the first two loop
 * over the pages, build each one's origin through originOf or imagePage and hand the page to
 * onPage before going on. A form copied from a TIFF file or written by imagePage is decoded again
 * before it is kept, so that what is shown is what it holds. A TIFF page that cannot be decoded is
 * counted and skipped, and the loop goes on.
 */
#include "tools/core/document_reader.h"

#include <memory>
#include <utility>

#include "app/core/document_io.h"
#include "app/core/pdf_load.h"
#include "app/core/read_guard.h"
#include "formats/byte_order.h"
#include "formats/stream.h"
#include "formats/tiff_page_copy.h"
#include "formats/tiff_reader.h"
#include "formats/tiff_stored_page.h"
#include "formats/tiff_writer.h"
#include "platform/error.h"
#include "platform/mapped_file.h"

namespace pagimo::tools {

namespace {

// File bytes kept in memory between pages before they go back to the system.
constexpr std::size_t kKeptFileBytes = std::size_t{64} << 20;

// bytes() hands out a pointer to this object as the fetcher, so the object must stay alive and in
// place while those bytes are in use; readTiff keeps it for the whole loop.
struct FetchedFile final : formats::TiffFetcher {
    explicit FetchedFile(const std::string& path) : file(path) {}
    void fetch(std::size_t offset, std::size_t length) override { file.fetch(offset, length); }
    formats::TiffBytes bytes() { return {file.bytes(), this}; }
    platform::MappedFile file;
};

// Whether the last directory of the chain ends it properly, with a next offset of 0.
bool chainEndsCleanly(const formats::TiffBytes& data, const formats::TiffChain& chain) {
    if (chain.directories.empty()) return chain.header.firstDirectory == 0;
    const std::uint32_t last = chain.directories.back();
    const auto count = data.at(last, 2);
    if (!count) return false;
    const std::size_t entries = formats::Load16(count->data(), chain.header.littleEndian);
    // A directory is a 2-byte count, 12 bytes for each entry, then the 4-byte next offset: at
    // offset 8 with 10 entries, that offset lies at 8 + 2 + 120 = 130. Zero reads alike in both
    // byte orders, so its bytes are compared as they are.
    const auto next = data.at(last + 2 + 12 * entries, 4);
    return next && (*next)[0] == 0 && (*next)[1] == 0 && (*next)[2] == 0 && (*next)[3] == 0;
}

std::shared_ptr<PageOrigin> originOf(formats::TIEBitmap& pixels, formats::TIOParamsVals params,
                                     std::vector<std::uint8_t> storedFile) {
    auto origin = std::make_shared<PageOrigin>();
    origin->width = pixels.Width();
    origin->height = pixels.Height();
    origin->format = pixels.PixelFormat();
    origin->params = std::move(params);
    // A page without a stored form keeps its pixels.
    if (storedFile.empty()) origin->pixels = pixels;
    else origin->storedFile = StoredBytes::Keep(std::move(storedFile));
    return origin;
}

// Page `index`: decoded from its copy when it has one, so that what is shown is what
// the copy holds; from the file otherwise. False when it cannot be decoded.
bool readPage(FetchedFile& file, const formats::TiffChain& chain, int index, formats::TIEBitmap& pixels,
              formats::TIOParamsVals& params, std::vector<std::uint8_t>& copy) {
    const std::uint32_t directory = chain.directories[static_cast<std::size_t>(index)];
    if (auto copied = formats::CopyTiffPage(file.bytes(), chain.header.littleEndian, directory)) {
        copy = std::move(*copied);
        // A copy that was made but does not decode makes the page unreadable; the file itself is
        // not tried then. DecodeStoredPage sets ImageIndex to 0, the place within the copy, and
        // readTiff puts the file's index back.
        return DecodeStoredPage(copy, pixels, params);
    }
    copy.clear();
    bool aborted = false;
    formats::ProgressRecord progress;
    progress.abort = &aborted;
    params.ImageIndex = index;
    formats::ReadTiffPage(pixels, file.bytes(), chain, &params, progress);
    return !aborted && !pixels.Empty();
}

DocumentRead readTiff(const std::string& path, const PageRead& onPage) {
    DocumentRead read;
    read.kind = DocumentKind::Tiff;
    FetchedFile file(path);
    const auto chain = formats::ReadTiffChain(file.bytes());
    if (!chain) throw Error(cannotOpenText(path, "The file header is damaged."));
    read.chainBroken = !chainEndsCleanly(file.bytes(), *chain);
    for (int index = 0; index < chain->count(); ++index) {
        formats::TIEBitmap pixels;
        formats::TIOParamsVals params;
        std::vector<std::uint8_t> copy;
        const bool ok = readPage(file, *chain, index, pixels, params, copy);
        if (file.file.fetchedBytes() > kKeptFileBytes) file.file.release();
        // Tested before ok, so that a file that shrank ends the whole read with an error instead
        // of passing for one with some unreadable pages.
        if (file.file.shrunk()) throw Error(cannotOpenText(path, "The file was cut short while it was read."));
        if (!ok) {
            ++read.unreadablePages;
            continue;
        }
        params.FileName = path;
        params.ImageIndex = index;
        read.pages.emplace_back(originOf(pixels, std::move(params), std::move(copy)));
        // The index passed is the place among the pages read, not in the file: if page 0 is
        // unreadable, page 1 is passed as 0.
        if (onPage && !onPage(static_cast<int>(read.pages.size()) - 1, read.pages.back(), pixels)) {
            // Stopping at the last page leaves nothing unread, so the document is not marked as
            // stopped.
            read.stopped = index + 1 < chain->count();
            break;
        }
    }
    return read;
}

// Every page of a PDF file: a page that keeps its coded image (a Group 4 or JPEG page) is
// stored as a TIFF page of that data, any other as an image page is.
DocumentRead readPdf(const std::string& path, const PageRead& onPage) {
    DocumentRead read;
    read.kind = DocumentKind::Pdf;
    app::PdfDocument document(path);
    for (int index = 0; index < document.PageCount(); ++index) {
        formats::TIEBitmap pixels;
        formats::TIOParamsVals params;
        document.ReadPage(index, pixels, params);
        if (auto stored = formats::StoredTiffPage(pixels, params)) {
            read.pages.emplace_back(originOf(pixels, std::move(params), std::move(*stored)));
        } else {
            read.pages.push_back(imagePage(pixels, std::move(params)));
        }
        if (onPage && !onPage(index, read.pages.back(), pixels)) {
            read.stopped = index + 1 < document.PageCount();
            break;
        }
    }
    return read;
}

}  // namespace

DocumentPage imagePage(formats::TIEBitmap bitmap, formats::TIOParamsVals params) {
    const bool bilevel = bitmap.PixelFormat() == formats::TIEPixelFormat::ie1g;
    if (bilevel) {
        params.BitsPerSample = 1;
        params.SamplesPerPixel = 1;
    }
    params.TIFFCompression = bilevel ? 4 : 5;
    formats::MemoryStream stream;
    bool failed = false;
    formats::ProgressRecord progress;
    progress.abort = &failed;
    formats::WriteTiffPage(stream, false, bitmap, params, progress);
    // An empty vector stands for no stored form from here on: after a failed write, or when the
    // form does not decode, originOf keeps the pixels instead.
    std::vector<std::uint8_t> stored = failed ? std::vector<std::uint8_t>() : stream.take();
    // What is shown is what the stored form gives back.
    formats::TIEBitmap shown;
    formats::TIOParamsVals read;
    if (!stored.empty() && DecodeStoredPage(stored, shown, read)) bitmap = std::move(shown);
    else stored.clear();
    return DocumentPage(originOf(bitmap, std::move(params), std::move(stored)));
}

DocumentRead readDocument(const std::string& path, const PageRead& onPage) {
    return app::GuardedRead(path, [&] {
        // The content test for TIFF comes first, so a TIFF file with a PDF name is still read as
        // TIFF.
        if (app::IsTiffFile(path)) return readTiff(path, onPage);
        if (app::IsPdfName(path)) return readPdf(path, onPage);
        DocumentRead read;
        formats::TIEBitmap bitmap;
        formats::TIOParamsVals params;
        // The kind stays Other with no pages, and onPage is not called.
        if (!app::LoadImageFile(path, bitmap, params)) return read;
        read.kind = DocumentKind::Image;
        read.pages.push_back(imagePage(std::move(bitmap), std::move(params)));
        // bitmap was moved into the page above, so the pixels are decoded from the page again; the
        // answer is ignored, as no page follows.
        if (onPage) onPage(0, read.pages.back(), read.pages.back().Decode());
        return read;
    });
}

}  // namespace pagimo::tools
