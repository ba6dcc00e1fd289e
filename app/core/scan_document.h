// Where the scan window's Save writes the scanned document, and the save itself: the
// strip's pages written as one TIFF file, each prepared as a scanned page is stored,
// without changing the pixels in the strip, so a failed save can be tried again.
#pragma once

#include <functional>
#include <string>
#include <sys/types.h>

#include "app/core/page_list.h"
#include "app/core/save_scan.h"

namespace pagimo::app {

inline constexpr const char* kScanDocumentName = "TessScan.tif";

// The folders the scanned document may go to, and whether this program holds the
// program's own work folder (no other instance was running when it started).
struct ScanPlaces {
    std::string scanTempFolder;  // with a trailing "/"
    std::string privateFolder;   // the program's private folder, with or without "/"
    bool firstInstance = true;
    uid_t owner = 0;
};

// Chooses the scanned document's path once per program run and keeps it.
//
// The folder is scanTempFolder while nobody else can add or replace files in it;
// otherwise (a shared folder such as "/tmp", where another user could plant a link named
// like the document) the private folder. The first instance writes "TessScan.tif"
// there; another instance running at the same time must not replace the document the
// first one shows, so it reserves a name of its own, "TessScan-XXXXXX.tif", created
// empty with mode 0600 by exclusive creation, and writes that at every Save.
class ScanDocumentPlace {
public:
    // Throws pagimo::Error "Cannot create file ..." when no private folder is known or
    // the name cannot be reserved.
    std::string Path(const ScanPlaces& places);

private:
    std::string m_folder;  // the folder m_path was chosen in
    std::string m_path;
};

// Writes the pages as the scan window's Save stores them (PrepareScannedTiffPage): a
// page that may be stored as bilevel is thresholded at 128 and coded as Group 4, any
// other page as LZW. Every page keeps its pixels, also when the save fails: a page of
// grey is thresholded on a copy (with a copy of its record); the records of the other
// pages get their coding in pages. onPage(i) is called before page i is prepared, onWriting once
// the last page is written and before the file replaces the target. Replaces path
// atomically; throws "Cannot create file ..." on failure. grey: how pages of grey only are
// stored (kept grey, they keep their pixels too).
void SaveScannedPages(PageList& pages, const std::string& path, const std::function<void(int index)>& onPage,
                      const std::function<void()>& onWriting, GreyPages grey = GreyPages::Bilevel);

}  // namespace pagimo::app
