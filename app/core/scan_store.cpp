/*
 * Keeps scanned pages as coded files in a locked private folder and rebuilds, saves or drops them
 * from there. AddPage passes a page to the PageCoder, whose thread calls Impl::keep to write the
 * file and then the manifest; Read and SaveTiff go by that manifest. The mutex guards the manifest
 * between the two threads, and the lock file keeps other programs out while the store is open.
 * FindAbandonedScans lists unheld stores with pages, which Adopt reopens and Remove deletes.
 */
#include "app/core/scan_store.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>

#include "app/core/document_io.h"
#include "app/core/page_coder.h"
#include "app/core/scan_store_files.h"
#include "formats/tiff_page_move.h"
#include "formats/tiff_writer.h"
#include "platform/error.h"
#include "platform/file_stream.h"

namespace pagimo::app {

namespace {

constexpr std::uint64_t kPageLimit = std::uint64_t{1} << 32;

// A relative XDG_STATE_HOME is passed over like an unset one, but a missing or relative HOME is an
// error, so the result is an absolute path.
std::string stateHome() {
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state != nullptr && state[0] == '/') return state;
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/') throw Error("No home folder is known for the scanned pages.");
    return std::string(home) + "/.local/state";
}

// Creates every missing folder of path with mode 0700.
void makeFolders(const std::string& path) {
    // The search starts at 1 to skip the leading slash: "/a/b" makes "/a", then "/a/b" once no
    // slash is left. Folders that exist already are accepted.
    for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string part = path.substr(0, slash);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            throw Error("The scan folder \"" + part + "\" cannot be created: " + std::strerror(errno));
        if (slash == std::string::npos) return;
    }
}

// The page file as it is on disk when its size is the manifest's and it holds one whole page.
std::optional<std::vector<std::uint8_t>> readPage(int folderFd, const store::PageEntry& page) {
    auto bytes = store::readPrivateFile(folderFd, page.name, kPageLimit);
    // The size is compared first, so a truncated file is refused before its contents are looked
    // at. MoveTiffPage is called just to learn whether the bytes hold a page; its result is not
    // kept.
    if (!bytes || bytes->size() != page.size || !formats::MoveTiffPage(*bytes, 8)) return std::nullopt;
    return bytes;
}

// Skips the five characters of "page-"; atoi stops at the dot, so "page-000012.tif" gives 12.
int serialOf(const std::string& name) { return std::atoi(name.c_str() + 5); }

}  // namespace

std::string ScanStoreRoot() {
    const std::string root = stateHome() + "/Tarnvik/pagimo/scans";
    makeFolders(root);
    // Opened for its checks alone: it throws when the folder is not private, and the descriptor is
    // closed at once.
    store::openPrivateFolder(root);
    return root;
}

// What an open store holds: the folder, its descriptor and lock, the list of pages and the coder
// that fills it.
struct ScanStore::Impl {
    std::string folder;
    platform::UniqueFd dir;
    platform::UniqueFd lock;
    std::mutex mutex;  // the manifest, written by the coder's thread, read by the owner's
    store::Manifest manifest;
    int nextSerial = 1;
    // Declared last so that it is destroyed before the manifest, mutex and descriptors its
    // callback uses.
    std::unique_ptr<PageCoder> coder;

    Impl(std::string f, platform::UniqueFd d, platform::UniqueFd l, store::Manifest m)
        : folder(std::move(f)), dir(std::move(d)), lock(std::move(l)), manifest(std::move(m)) {
        // Numbering goes on above the highest listed page: with page-000001 and page-000003
        // listed, the next is 4. Counting the entries would give 3, a name already taken.
        for (const auto& page : manifest.pages) nextSerial = std::max(nextSerial, serialOf(page.name) + 1);
        coder = std::make_unique<PageCoder>(folder,
                                            [this](int, std::vector<std::uint8_t>&& file) { keep(file); });
        // PageCount and AddPage take their numbers from the coder, so it has to start after the
        // pages an adopted store already has.
        coder->Restart(static_cast<int>(manifest.pages.size()));
    }

    // Stores a coded page: its file first, then the manifest naming it. Only the coder's
    // thread adds pages; the lock keeps the list whole for Read meanwhile.
    void keep(const std::vector<std::uint8_t>& file) {
        const std::string name = store::pageFileName(nextSerial++);
        // Written and synced before the manifest names it: a crash in between leaves an unlisted
        // file, not an entry without its page. The mutex is taken afterwards, so readers do not
        // wait for this write.
        store::writePrivateFile(dir.get(), folder, name, file);
        std::lock_guard guard(mutex);
        manifest.pages.push_back({name, file.size()});
        try {
            store::writeManifest(dir.get(), folder, manifest);
        } catch (...) {
            // Takes the entry back along with its file, so the list in memory does not name a page
            // that is gone; the error goes on to the coder.
            manifest.pages.pop_back();
            ::unlinkat(dir.get(), name.c_str(), 0);
            throw;
        }
    }

    store::PageEntry entry(int i) {
        // Must come before the mutex is taken: keep needs the same mutex to store the page, so
        // waiting with it held would block both threads. The entry is returned as a copy, usable
        // after the unlock.
        coder->WaitFor(i);
        std::lock_guard guard(mutex);
        if (i < 0 || i >= static_cast<int>(manifest.pages.size()))
            throw Error("The scan has no page " + std::to_string(i + 1) + ".");
        return manifest.pages[static_cast<std::size_t>(i)];
    }
};

ScanStore::ScanStore(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}

std::unique_ptr<ScanStore> ScanStore::Create(const std::string& root, GreyPages grey) {
    const platform::UniqueFd rootFd = store::openPrivateFolder(root);
    std::string folder = root + "/scan-XXXXXX";
    if (::mkdtemp(folder.data()) == nullptr)
        throw Error(cannotCreateText(root + "/scan-XXXXXX", std::strerror(errno)));
    platform::UniqueFd dir = store::openPrivateFolder(folder);
    platform::UniqueFd lock = store::takeLock(dir.get(), folder, true);
    if (!lock.valid()) throw Error(cannotCreateText(folder + "/" + store::kLockName, std::strerror(errno)));
    store::Manifest manifest;
    manifest.started = static_cast<std::int64_t>(std::time(nullptr));
    // Written while still empty, so the folder has a readable manifest from the start;
    // FindAbandonedScans passes over a store without pages.
    store::writeManifest(dir.get(), folder, manifest);
    auto created = std::unique_ptr<ScanStore>(
        new ScanStore(std::make_unique<Impl>(folder, std::move(dir), std::move(lock), manifest)));
    created->SetGreyPages(grey);
    return created;
}

std::unique_ptr<ScanStore> ScanStore::Adopt(const std::string& folder) {
    platform::UniqueFd dir = store::openPrivateFolder(folder);
    // Taken before the manifest is read, so that no owner is changing it meanwhile.
    platform::UniqueFd lock = store::takeLock(dir.get(), folder, false);
    if (!lock.valid()) throw Error("The scan in \"" + folder + "\" is in use by another program.");
    auto manifest = store::readManifest(dir.get());
    if (!manifest) throw Error("The list of pages of the scan in \"" + folder + "\" cannot be read.");
    const std::size_t listed = manifest->pages.size();
    // Reads each listed page in full. If one of five files is missing or has the wrong size, four
    // entries stay in their order and the shorter list is written back.
    std::erase_if(manifest->pages, [&](const store::PageEntry& page) { return !readPage(dir.get(), page); });
    if (manifest->pages.size() != listed) store::writeManifest(dir.get(), folder, *manifest);
    return std::unique_ptr<ScanStore>(
        new ScanStore(std::make_unique<Impl>(folder, std::move(dir), std::move(lock), std::move(*manifest))));
}

// A folder that cannot be opened as private, or whose lock cannot be had, is left alone without an
// error.
void ScanStore::Remove(const std::string& folder) {
    platform::UniqueFd dir;
    try {
        dir = store::openPrivateFolder(folder);
    } catch (const Error&) {
        return;
    }
    const platform::UniqueFd lock = store::takeLock(dir.get(), folder, false);
    if (lock.valid()) store::deleteStore(dir.get(), folder);
}

std::vector<AbandonedScan> FindAbandonedScans(const std::string& root) {
    std::vector<AbandonedScan> found;
    DIR* list = ::opendir(root.c_str());
    if (list == nullptr) return found;
    while (const dirent* entry = ::readdir(list)) {
        const std::string name = entry->d_name;
        if (name.compare(0, 5, "scan-") != 0) continue;
        const std::string folder = root + "/" + name;
        try {
            const platform::UniqueFd dir = store::openPrivateFolder(folder);
            // Held for this round of the loop only, so a scan listed here can still be taken by
            // another program before Adopt locks it.
            const platform::UniqueFd lock = store::takeLock(dir.get(), folder, false);
            const auto manifest = lock.valid() ? store::readManifest(dir.get()) : std::nullopt;
            if (manifest && !manifest->pages.empty())
                found.push_back({folder, static_cast<int>(manifest->pages.size()), manifest->started});
        } catch (const Error&) {
            // not a store of ours: skipped
        }
    }
    ::closedir(list);
    std::stable_sort(found.begin(), found.end(),
                     [](const AbandonedScan& a, const AbandonedScan& b) { return a.started > b.started; });
    return found;
}

ScanStore::~ScanStore() {
    // Ends the coder first, so that no page is added while the manifest is examined. The folder's
    // descriptor and lock are still open for the deletion.
    m_impl->coder.reset();
    if (m_impl->manifest.pages.empty()) store::deleteStore(m_impl->dir.get(), m_impl->folder);
}

int ScanStore::AddPage(formats::TIEBitmap&& bitmap, const formats::TIOParamsVals& params) {
    return m_impl->coder->Add(std::move(bitmap), params);
}

int ScanStore::PageCount() const { return m_impl->coder->Count(); }

void ScanStore::SetGreyPages(GreyPages grey) { m_impl->coder->SetGreyPages(grey); }

void ScanStore::Flush() { m_impl->coder->Flush(); }

Page ScanStore::Read(int i) {
    // Decoding works from a copied entry without the mutex, so the coder can store further pages
    // meanwhile.
    const store::PageEntry page = m_impl->entry(i);
    Page result;
    LoadTiffPage(m_impl->folder + "/" + page.name, result.bitmap, result.params);
    return result;
}

void ScanStore::SaveTiff(const std::string& path, const std::function<void(int index)>& onPage) {
    Flush();
    platform::AtomicFile file(path);
    formats::TiffDocumentWriter writer(file.stream());
    const std::vector<store::PageEntry> pages = m_impl->manifest.pages;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        if (onPage) onPage(static_cast<int>(i));
        // Checked again before it is copied: a page damaged since it was stored ends the save
        // before commit, and the old target stays.
        const auto bytes = readPage(m_impl->dir.get(), pages[i]);
        if (!bytes)
            throw Error(cannotCreateText(path, "The stored page " + std::to_string(i + 1) + " is damaged."));
        if (!writer.AddWrittenPage(*bytes)) throw Error(cannotCreateText(path, file.failureReason()));
    }
    file.commit();
}

void ScanStore::Clear() {
    try {
        Flush();
    } catch (const Error&) {
        // the pages are dropped anyway
    }
    std::lock_guard guard(m_impl->mutex);
    // Files go before the emptied manifest is written. A crash in between leaves entries without
    // files, which Adopt drops.
    for (const auto& page : m_impl->manifest.pages) ::unlinkat(m_impl->dir.get(), page.name.c_str(), 0);
    m_impl->manifest.pages.clear();
    // Page indexes begin at 0 again, but nextSerial runs on, so this object does not reuse a file
    // name.
    m_impl->coder->Restart(0);
    store::writeManifest(m_impl->dir.get(), m_impl->folder, m_impl->manifest);
}

const std::string& ScanStore::Folder() const { return m_impl->folder; }

std::int64_t ScanStore::Started() const { return m_impl->manifest.started; }

}  // namespace pagimo::app
