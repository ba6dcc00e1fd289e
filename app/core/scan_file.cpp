#include "app/core/scan_file.h"

#include <deque>

#include "app/core/document_io.h"
#include "app/core/page_coder.h"
#include "app/core/page_feed.h"
#include "app/core/save_scan.h"
#include "app/core/scan_store.h"
#include "formats/tiff_writer.h"
#include "platform/error.h"
#include "platform/file_stream.h"

namespace pagimo::app {

namespace {

bool endsWith(const std::string& text, std::string_view suffix) {
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Every page moved into the new file as soon as it is coded.
class TiffScanFile final : public ScanFile {
public:
    TiffScanFile(const std::string& path, GreyPages grey)
        : m_path(path), m_file(path), m_writer(m_file.stream()),
          m_coder(
              path, [this](int, std::vector<std::uint8_t>&& page) { write(page); }, grey) {}

    int AddPage(formats::TIEBitmap&& bitmap, const formats::TIOParamsVals& params) override {
        return m_coder.Add(std::move(bitmap), params);
    }
    int PageCount() const override { return m_coder.Count(); }
    void Finish() override {
        m_coder.Flush();
        m_file.commit();
    }

private:
    void write(const std::vector<std::uint8_t>& page) {
        if (!m_writer.AddWrittenPage(page)) throw Error(cannotCreateText(m_path, m_file.failureReason()));
    }

    std::string m_path;
    platform::AtomicFile m_file;
    formats::TiffDocumentWriter m_writer;
    PageCoder m_coder;  // last: its thread ends before the file goes
};

// The pages kept coded in a store of their own, the PDF written from them at the end
// with each page prepared as the PDF of a scan stores it. The store is emptied once the
// PDF is written; when the batch or the PDF fails its pages stay, an abandoned scan the
// scan window offers to restore.
class PdfScanFile final : public ScanFile {
public:
    PdfScanFile(const std::string& path, const std::string& storeRoot, GreyPages grey)
        : m_path(path), m_grey(grey), m_check(path), m_store(ScanStore::Create(storeRoot, grey)) {}

    int AddPage(formats::TIEBitmap&& bitmap, const formats::TIOParamsVals& params) override {
        return m_store->AddPage(std::move(bitmap), params);
    }
    int PageCount() const override { return m_store->PageCount(); }
    void Finish() override {
        m_store->Flush();
        std::deque<Page> held;
        const PageFeed feed{m_store->PageCount(),
                            [&](int i) {
                                Page& page = held.emplace_back(m_store->Read(i));
                                PrepareScanPdfPage(page, m_grey);
                                return PageRef{&page.bitmap, &page.params};
                            },
                            [&](int) { held.pop_front(); }};
        SavePdfPages(feed, m_path);
        m_store->Clear();
    }

private:
    std::string m_path;
    GreyPages m_grey;
    platform::AtomicFile m_check;  // refuses a target that cannot be written before the scan
    std::unique_ptr<ScanStore> m_store;
};

}  // namespace

std::unique_ptr<ScanFile> ScanFile::Open(const std::string& path, const std::string& storeRoot,
                                         GreyPages grey) {
    if (endsWith(path, ".pdf")) return std::make_unique<PdfScanFile>(path, storeRoot, grey);
    return std::make_unique<TiffScanFile>(path, grey);
}

}  // namespace pagimo::app
