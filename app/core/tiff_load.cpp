// The TIFF file operations of document_io.h: one page into a view, every page of a
// document into a page list, a document read page by page. A file is opened once per
// operation: its directory chain is walked once, and only the bytes a page needs are
// read from it.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <string_view>

#include "app/core/document_io.h"
#include "app/core/file_kind.h"
#include "app/core/pdf_load.h"
#include "app/core/read_guard.h"
#include "formats/pixel_convert.h"
#include "formats/tiff_reader.h"
#include "platform/error.h"
#include "platform/mapped_file.h"

namespace pagimo::app {

namespace {

// Decoded bytes the pages read at once may take: 4 GiB, or half of the machine's
// memory or of the address space the process may use when that is less.
std::uint64_t memoryBudget() {
    std::uint64_t budget = std::uint64_t{4} << 30;
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    if (pages > 0 && pageSize > 0) {
        budget = std::min(budget, static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize) / 2);
    }
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
        budget = std::min<std::uint64_t>(budget, limit.rlim_cur / 2);
    }
    return budget;
}

std::string headerReason(formats::TiffHeaderKind kind) {
    switch (kind) {
    case formats::TiffHeaderKind::BigTiff: return "BigTIFF is not supported.";
    case formats::TiffHeaderKind::DamagedVersion: return "The file header is damaged.";
    default: return "Not a TIFF file.";
    }
}

// The reason shown after "Cannot open file "..."." for a read the reader aborted.
std::string failureReason(formats::Status status, bool budgetExhausted) {
    using formats::Status;
    if (budgetExhausted) return "The document needs more memory than is available.";
    switch (status) {
    case Status::BadHeader: return "The page header is damaged.";
    case Status::TooLarge: return kTooLargeText;
    case Status::Unsupported: return "The page format is not supported.";
    default: return "The page data is damaged.";
    }
}

std::string noPageText(const std::string& path, int index) {
    return cannotOpenText(path, "The file has no page " + std::to_string(index + 1) + ".");
}

bool blank(const std::string& s) {
    return std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isspace(c) != 0; });
}

// File bytes kept in memory between the pages of a document: pages read one after
// another often share blocks, and beyond this the memory goes back to the system.
constexpr std::size_t kKeptFileBytes = std::size_t{64} << 20;

struct PageCost {
    std::uint64_t backing = 0;
    std::uint64_t metadata = 0;
};

// The bytes of a file read on demand.
struct FetchedFile final : formats::TiffFetcher {
    explicit FetchedFile(const std::string& path) : file(path) {}
    void fetch(std::size_t offset, std::size_t length) override { file.fetch(offset, length); }
    formats::TiffBytes bytes() { return {file.bytes(), this}; }
    platform::MappedFile file;
};

// An open TIFF file: bytes read on demand, the directory chain walked once, and the
// budget its pages share.
struct OpenTiff {
    explicit OpenTiff(const std::string& filePath) : path(filePath), file(filePath) {
        const auto walked = formats::ReadTiffChain(bytes());
        if (!walked) throw Error(cannotOpenText(path, headerReason(formats::ClassifyTiffHeader(bytes()))));
        chain = *walked;
        budget.maxHeldBytes = memoryBudget();
        costs.resize(chain.directories.size());
    }

    formats::TiffBytes bytes() { return file.bytes(); }

    // Reads page params.ImageIndex into bitmap and params; throws when the reader fails
    // or the page is not in the file. A page read again is not charged again. With
    // keepAlpha, a page with an alpha sample gets it as its alpha channel (ie32RGB).
    void read(formats::TIEBitmap& bitmap, formats::TIOParamsVals& params, bool parametersOnly,
              formats::TIEPixelFormat* pixelFormat = nullptr, bool storedFaxOnly = false,
              bool keepAlpha = false) {
        const int index = params.ImageIndex;
        if (index < 0 || index >= chain.count()) throw Error(noPageText(path, index));
        PageCost& cost = costs[static_cast<std::size_t>(index)];
        budget.backingBytes -= cost.backing;
        budget.metadataBytes -= cost.metadata;
        const formats::TiffReadBudget before = budget;
        bool aborted = false;
        formats::ProgressRecord progress;
        progress.abort = &aborted;
        formats::Status status = formats::Status::Ok;
        formats::TiffReadOptions options;
        options.status = &status;
        options.parametersOnly = parametersOnly;
        options.storedFaxOnly = storedFaxOnly;
        options.pixelFormat = pixelFormat;
        options.budget = &budget;
        formats::TIEBitmap alpha;
        bool alphaSample = false;
        if (keepAlpha && !parametersOnly) options.alphaMask = &alpha;
        if (keepAlpha) options.alphaSample = &alphaSample;
        formats::ReadTiffPage(bitmap, bytes(), chain, &params, progress, options);
        cost = {budget.backingBytes - before.backingBytes, budget.metadataBytes - before.metadataBytes};
        if (file.file.fetchedBytes() > kKeptFileBytes) file.file.release();
        if (file.file.shrunk()) throw Error(cannotOpenText(path, "The file was cut short while it was read."));
        if (aborted) throw Error(cannotOpenText(path, failureReason(status, budget.exhausted)));
        if (!parametersOnly && bitmap.Empty() && !bitmap.Source()) throw Error(noPageText(path, index));
        if (!alpha.Empty() && !formats::AttachAlpha(bitmap, alpha))
            throw Error(cannotOpenText(path, kTooLargeText));
        // The format the page has once its alpha channel is attached.
        if (pixelFormat && alphaSample && *pixelFormat != formats::TIEPixelFormat::None)
            *pixelFormat = formats::TIEPixelFormat::ie32RGB;
        params.FileName = path;
    }

    std::string path;
    FetchedFile file;
    formats::TiffChain chain;
    formats::TiffReadBudget budget;
    std::vector<PageCost> costs;
};

}  // namespace

struct TiffDocument::Impl {
    explicit Impl(const std::string& path) : document(path) {}
    OpenTiff document;
};

bool IsTiffFile(const std::string& path) {
    FetchedFile file(path);
    return formats::IsTiffStream(file.bytes());
}

int LoadTiffPage(const std::string& path, formats::TIEBitmap& bitmap, formats::TIOParamsVals& params) {
    return GuardedRead(path, [&] {
        OpenTiff document(path);
        formats::TIEBitmap page;
        formats::TIOParamsVals read = params;
        document.read(page, read, false);
        bitmap = std::move(page);
        params = std::move(read);
        return document.chain.count();
    });
}

TiffDocument::TiffDocument(const std::string& path)
    : m_impl(GuardedRead(path, [&] { return std::make_unique<Impl>(path); })) {}

TiffDocument::~TiffDocument() = default;

const std::string& TiffDocument::Path() const { return m_impl->document.path; }

int TiffDocument::PageCount() const { return m_impl->document.chain.count(); }

void TiffDocument::ReadPage(int index, formats::TIEBitmap& bitmap, formats::TIOParamsVals& params) const {
    readPage(index, bitmap, params, false);
}

void TiffDocument::ReadPageForPdf(int index, formats::TIEBitmap& bitmap, formats::TIOParamsVals& params) const {
    readPage(index, bitmap, params, true);
}

void TiffDocument::readPage(int index, formats::TIEBitmap& bitmap, formats::TIOParamsVals& params,
                            bool storedFaxOnly) const {
    GuardedRead(m_impl->document.path, [&] {
        formats::TIOParamsVals read;
        read.ImageIndex = index;
        formats::TIEBitmap page;
        // Only the page being read is held here: the caller streams the document.
        m_impl->document.budget.heldBytes = 0;
        m_impl->document.read(page, read, false, nullptr, storedFaxOnly, true);
        bitmap = std::move(page);
        params = std::move(read);
    });
}

void TiffDocument::ReadParams(int index, formats::TIOParamsVals& params,
                              formats::TIEPixelFormat& pixelFormat) const {
    GuardedRead(m_impl->document.path, [&] {
        formats::TIOParamsVals read;
        read.ImageIndex = index;
        formats::TIEBitmap none;
        formats::TIEPixelFormat format = formats::TIEPixelFormat::None;
        m_impl->document.read(none, read, true, &format, false, true);
        params = std::move(read);
        pixelFormat = format;
    });
}

void TiffDocument::ReadParams(int index, formats::TIOParamsVals& params) const {
    formats::TIEPixelFormat ignored{};
    ReadParams(index, params, ignored);
}

void LoadDocument(PageList& pages, const std::string& path) {
    if (blank(path)) return;
    if (IsPdfName(path)) {
        LoadPdfDocument(pages, path);
        return;
    }
    if (!IsTiffFamily(path)) {
        formats::TIEBitmap bitmap;
        formats::TIOParamsVals params;
        if (LoadImageFile(path, bitmap, params)) pages.InsertImage(std::move(bitmap), std::move(params));
        return;
    }
    GuardedRead(path, [&] {
        OpenTiff document(path);
        for (int index = 0; index < document.chain.count(); ++index) {
            formats::TIEBitmap bitmap;
            formats::TIOParamsVals params;
            params.ImageIndex = index;
            document.read(bitmap, params, false, nullptr, false, true);
            // Insertion before the selected page moves the selection on, so pages keep
            // their file order.
            pages.InsertImage(std::move(bitmap), std::move(params));
        }
    });
}

}  // namespace pagimo::app
