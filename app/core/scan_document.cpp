/*
 * Settles the path of a scanned document and writes the strip's pages there as one TIFF. The path
 * is kept as long as the chosen folder stays the same. The save hands its pages over through a
 * PageFeed: one callback prepares page i, the other releases it, so thresholded copies need not
 * outlive their turn.
 */
#include "app/core/scan_document.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <deque>

#include "app/core/page_feed.h"
#include "app/core/save_scan.h"
#include "platform/error.h"
#include "platform/work_folders.h"

namespace pagimo::app {
namespace {

std::string withSlash(const std::string& folder) {
    return !folder.empty() && folder.back() == '/' ? folder : folder + "/";
}

// Creates folder + "TessScan-XXXXXX.tif" exclusively and returns its path.
std::string reserveOwnName(const std::string& folder) {
    std::string name = folder + "TessScan-XXXXXX.tif";
    // The 4 is the length of ".tif", which mkostemps leaves in place while it replaces the six X
    // before it.
    const int fd = ::mkostemps(name.data(), 4, O_CLOEXEC);
    if (fd < 0) throw Error(cannotCreateText(folder + kScanDocumentName, std::strerror(errno)));
    ::close(fd);
    return name;
}

}  // namespace

std::string ScanDocumentPlace::Path(const ScanPlaces& places) {
    const bool sharedFolder = places.scanTempFolder.empty() ||
                              !platform::isPrivateFolder(places.scanTempFolder, places.owner);
    const std::string folder = withSlash(sharedFolder ? places.privateFolder : places.scanTempFolder);
    // withSlash turns an empty private folder into "/", so "/" here means that none is known. A
    // private scanTempFolder was checked above; the fallback is checked here.
    if (folder == "/" || (sharedFolder && !platform::isPrivateFolder(folder, places.owner)))
        throw Error(cannotCreateText(places.scanTempFolder + kScanDocumentName,
                                     "No private folder is available for the scanned document."));
    // Keeping the path spares a later instance from reserving another file at each Save.
    if (folder != m_folder || m_path.empty()) {
        m_path = places.firstInstance ? folder + kScanDocumentName : reserveOwnName(folder);
        m_folder = folder;
    }
    return m_path;
}

void SaveScannedPages(PageList& pages, const std::string& path, const std::function<void(int index)>& onPage,
                      const std::function<void()>& onWriting, GreyPages grey) {
    // A page of grey that becomes bilevel is prepared on a copy; bilevel and colour
    // pages keep their pixels, so only their records are set, in the strip itself.
    std::deque<std::pair<int, Page>> held;  // copies by page index
    const PageFeed feed{pages.ImageCount(),
                        [&](int i) {
                            if (onPage) onPage(i);
                            formats::TIEBitmap& bitmap = pages.Bitmap(i);
                            formats::TIOParamsVals& params = pages.Params(i);
                            if (bitmap.PixelFormat() == formats::TIEPixelFormat::ie1g ||
                                !StoresAsBilevel(bitmap) || KeepsGrey(bitmap, grey)) {
                                PrepareScannedTiffPage(bitmap, params, grey);
                                return PageRef{&bitmap, &params};
                            }
                            // PageRef points into the copy; a deque keeps its other elements in
                            // place when one is added or removed at an end.
                            Page& copy = held.emplace_back(i, Page{bitmap, params}).second;
                            PrepareScannedTiffPage(copy.bitmap, copy.params, grey);
                            return PageRef{&copy.bitmap, &copy.params};
                        },
                        [&](int i) {
                            // Not every page has a copy: with copies of pages 0 and 2, releasing
                            // page 1 removes nothing.
                            if (!held.empty() && held.front().first == i) held.pop_front();
                            if (i == pages.ImageCount() - 1 && onWriting) onWriting();
                        }};
    SaveTiffPages(feed, path);
}

}  // namespace pagimo::app
