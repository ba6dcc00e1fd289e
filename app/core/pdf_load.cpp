/*
 * Opens PDF files through a shared library loaded on first need and hands their pages on as
 * bitmaps with records. A PdfDocument reads the file's bytes, asks Module for the function table
 * and keeps the opened file, to which its page calls then go; failures come out as Error naming
 * the path. LoadPdfPage reuses one kept document for paging, while LoadPdfDocument opens its own
 * and walks through the pages. LoadPdfPage takes the module lock while holding the kept document's
 * lock, so code holding the module lock must not call it.
 */
#include "app/core/pdf_load.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <mutex>

#include "app/core/file_kind.h"
#include "app/core/read_guard.h"
#include "formats/pdf_module.h"
#include "platform/error.h"
#include "platform/file_stream.h"
#include "scan/trusted_library.h"

namespace pagimo::app {

namespace {

std::mutex g_moduleMutex;
std::string g_moduleFolder;  // empty: the running program's folder

// The module's table, loaded once; null with the reason in why when it cannot be loaded.
const formats::PdfModule* Module(std::string& why) {
    // Set only once the table has passed the checks below, so a failed load leaves it null and the
    // next call tries again. After it is set, a later SetPdfModuleFolder has no effect.
    static const formats::PdfModule* module = nullptr;
    static std::string failure;
    const std::lock_guard lock(g_moduleMutex);
    if (module != nullptr) return module;
    const std::string folder = g_moduleFolder.empty() ? scan::RunningProgramFolder() : g_moduleFolder;
    scan::TrustedLibrary library = scan::OpenTrustedLibrary(folder, formats::kPdfModuleFile, failure);
    if (library.handle != nullptr) {
        using Entry = const formats::PdfModule* (*)();
        const auto entry = reinterpret_cast<Entry>(dlsym(library.handle, formats::kPdfModuleEntry));
        const formats::PdfModule* table = entry != nullptr ? entry() : nullptr;
        // The version is compared before open is looked at, since a table of another version may
        // be laid out differently.
        if (table != nullptr && table->version == formats::kPdfModuleVersion && table->open != nullptr) {
            // Kept loaded for the rest of the run: the documents it opens use its code.
            module = table;
            return module;
        }
        failure = "the PDF module is of another version";
        scan::CloseTrustedLibrary(library);
    }
    why = failure;
    return nullptr;
}

std::string ProblemText(const formats::PdfResult& result) {
    const std::string_view text = formats::PdfProblemText(result.problem);
    if (!text.empty()) return std::string(text);
    return "The PDF file could not be read (" + std::string(formats::statusText(result.status)) + ").";
}

// The document opened last, kept while its file stays the same.
struct KeptDocument {
    std::mutex mutex;
    std::string path;
    struct stat identity {};
    std::unique_ptr<PdfDocument> document;
};

// Never destroyed: the document uses the module's code, whose own statics may be gone by
// the time this one's destructor would run at exit.
KeptDocument& Kept() {
    static KeptDocument* const kept = new KeptDocument;
    return *kept;
}

// Size and modification time, to the nanosecond, catch a file rewritten in place; device and inode
// catch another file put under the same path.
bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

}  // namespace

bool IsPdfName(const std::string& path) { return LowerExtension(path) == ".pdf"; }

void SetPdfModuleFolder(const std::string& folder) {
    const std::lock_guard lock(g_moduleMutex);
    g_moduleFolder = folder;
}

PdfDocument::PdfDocument(const std::string& path) : m_path(path) {
    GuardedRead(path, [&] {
        m_bytes = platform::readFileBytes(path);
        std::string why;
        const formats::PdfModule* module = Module(why);
        if (module == nullptr) throw Error(cannotOpenText(path, "PDF files cannot be read here: " + why + "."));
        const formats::PdfResult result = module->open(m_bytes, formats::PdfReadLimits{}, m_file);
        if (!result.ok()) fail(result, -1);
    });
}

// m_file is declared after m_bytes and so is destroyed first, while the bytes given to open still
// exist.
PdfDocument::~PdfDocument() = default;

int PdfDocument::PageCount() const { return m_file->pageCount(); }

// The index is 0-based but shown 1-based, so 0 gives "Page 1: "; -1 stands for the file as a whole
// and adds no page.
void PdfDocument::fail(const formats::PdfResult& result, int index) const {
    const std::string page = index >= 0 ? "Page " + std::to_string(index + 1) + ": " : std::string();
    throw Error(cannotOpenText(m_path, page + ProblemText(result)));
}

formats::PdfPageInfo PdfDocument::Describe(int index) {
    formats::PdfPageInfo info;
    if (index < 0 || index >= PageCount())
        throw Error(cannotOpenText(m_path, "The file has no page " + std::to_string(index + 1) + "."));
    const formats::PdfResult result = m_file->describePage(index, info);
    if (!result.ok()) fail(result, index);
    return info;
}

void PdfDocument::ReadPage(int index, formats::TIEBitmap& bitmap, formats::TIOParamsVals& params,
                           formats::PdfPageInfo* info) {
    if (index < 0 || index >= PageCount())
        throw Error(cannotOpenText(m_path, "The file has no page " + std::to_string(index + 1) + "."));
    GuardedRead(m_path, [&] {
        // The page is read into locals and moved out only on success, so a failed read leaves the
        // caller's bitmap and params as they were.
        formats::TIEBitmap page;
        formats::TIOParamsVals read = params;
        read.ImageIndex = index;
        formats::PdfPageInfo pageInfo;
        const formats::PdfResult result = m_file->readPage(index, page, read, pageInfo);
        if (!result.ok()) fail(result, index);
        read.FileName = m_path;
        bitmap = std::move(page);
        params = std::move(read);
        if (info != nullptr) *info = pageInfo;
    });
}

int LoadPdfPage(const std::string& path, formats::TIEBitmap& bitmap, formats::TIOParamsVals& params) {
    KeptDocument& kept = Kept();
    const std::lock_guard lock(kept.mutex);
    struct stat identity {};
    // stat runs before the file is read, so a file changed during the read no longer matches the
    // stored identity at the next call and is opened again.
    if (::stat(path.c_str(), &identity) != 0 || kept.path != path || !kept.document ||
        !SameFile(identity, kept.identity)) {
        // The old document goes first, so the bytes of two files are not held here at once; if
        // opening throws, document stays null and the next call opens afresh.
        kept.document.reset();
        kept.document = std::make_unique<PdfDocument>(path);
        kept.path = path;
        kept.identity = identity;
    }
    kept.document->ReadPage(params.ImageIndex, bitmap, params);
    return kept.document->PageCount();
}

void LoadPdfDocument(PageList& pages, const std::string& path) {
    PdfDocument document(path);
    for (int index = 0; index < document.PageCount(); ++index) {
        formats::TIEBitmap bitmap;
        formats::TIOParamsVals params;
        document.ReadPage(index, bitmap, params);
        // Insertion before the selected page moves the selection on, so pages keep
        // their file order.
        pages.InsertImage(std::move(bitmap), std::move(params));
    }
}

}  // namespace pagimo::app
