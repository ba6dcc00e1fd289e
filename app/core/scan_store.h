// The scan window's pages, kept coded as Save stores them (a page that may be bilevel as
// Group 4, any other as LZW), one file a page in a private folder of the user's, so that
// a batch of hundreds of colour pages needs the memory of a few, and a scan survives a
// crash or a power cut: the folder is also the recovery store.
//
// Layout: ScanStoreRoot() holds one folder per store ("scan-XXXXXX", mode 0700); in it a
// lock file held (flock) by the program that owns the store, the page files and a
// manifest naming them in order with the time the store began, replaced atomically
// after each page. A store that nobody holds and that has pages is abandoned: its
// program ended without saving them.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/core/page_list.h"
#include "app/core/save_scan.h"
#include "scan/page_sink.h"

namespace pagimo::app {

// $XDG_STATE_HOME (when set and absolute, else $HOME/.local/state) + "/Tarnvik/pagimo/scans",
// created with mode 0700 where missing. Throws pagimo::Error when the folder is a
// symbolic link, is not the user's, or others can write it.
std::string ScanStoreRoot();

// The pages of a scan that was never saved.
struct AbandonedScan {
    std::string folder;
    int pages = 0;
    std::int64_t started = 0;  // seconds since the epoch: when the store began
};

// Stores in root that no running program holds and that have pages, newest first.
// Folders that are not stores, or are damaged, are skipped.
std::vector<AbandonedScan> FindAbandonedScans(const std::string& root);

class ScanStore : public scan::PageSink {
public:
    // A new, empty store in root, held until it is destroyed; grey: how its pages of grey
    // only are coded, until SetGreyPages changes it.
    static std::unique_ptr<ScanStore> Create(const std::string& root, GreyPages grey = GreyPages::Bilevel);
    // Takes over an abandoned store with its pages (the restore). Throws pagimo::Error
    // when another program holds it or its manifest cannot be read; page files that are
    // missing or damaged are left out (the manifest is rewritten without them).
    static std::unique_ptr<ScanStore> Adopt(const std::string& folder);
    // Deletes an abandoned store and its pages. Does nothing to a store that is held.
    static void Remove(const std::string& folder);

    // Waits for the pages being coded. A store with pages stays on disk (it is
    // abandoned now); an empty one is deleted.
    ~ScanStore() override;
    ScanStore(const ScanStore&) = delete;
    ScanStore& operator=(const ScanStore&) = delete;

    // Codes the page on a worker thread and stores it; returns its index at once. At most
    // two pages wait for the coder: a third waits here. The record is the transfer's
    // (resolution, samples); the page is prepared as PrepareScannedTiffPage prepares it.
    int AddPage(formats::TIEBitmap&& bitmap, const formats::TIOParamsVals& params) override;
    int PageCount() const override;
    // How the pages added from now on are coded when they are of grey only.
    void SetGreyPages(GreyPages grey);

    // Waits until every page added is stored. Throws pagimo::Error ("Cannot create file
    // ..." with the reason) when a page could not be coded or written; that page and the
    // ones after it are not in the store, the ones before are.
    void Flush();
    // Page i (below PageCount()) decoded as stored: bilevel pages thresholded.
    Page Read(int i);
    // Writes the pages as one multi-page TIFF, replacing path atomically, without coding
    // them again: the file equals what SaveScannedPages writes for the same pages.
    // onPage(i) is called before page i. Throws "Cannot create file ..." on failure.
    void SaveTiff(const std::string& path, const std::function<void(int index)>& onPage);
    // Drops every page (after Save, Clear Document and Cancel).
    void Clear();

    const std::string& Folder() const;
    std::int64_t Started() const;

private:
    struct Impl;
    explicit ScanStore(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

}  // namespace pagimo::app
