// The scan window's store of coded pages: saved byte for byte as the strip's Save writes
// the same pages, kept private, recovered after the program was killed, and refusing
// damaged, linked or foreign folders.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "app/core/document_io.h"
#include "app/core/scan_document.h"
#include "app/core/scan_store.h"
#include "platform/error.h"
#include "tests/app/scan_pages.h"
#include "tests/support/pdf_oracle.h"
#include "tests/support/temp_folder.h"

namespace pagimo::app {
namespace {

namespace fs = std::filesystem;
using test::PageKind;
using test::scannedPage;

// Exercises the store that keeps scanned pages on disk while a scan is going on, mostly by
// comparing what it gives back with freshly generated pages. A store is created under a root,
// filled with AddPage, and holds its folder as long as the object lives. Once the object is gone
// or its process killed, FindAbandonedScans lists the folder and Adopt takes it over with its
// pages. The tests then damage the folder, link to it or change its rights to see that it is
// refused.
class ScanStoreTest : public ::testing::Test {
protected:
    // Gives the owner full rights to the root again before m_temp is destroyed, whatever a test
    // did to them. An error is ignored, as the test's result is already settled.
    void TearDown() override {
        std::error_code ignored;
        fs::permissions(m_root, fs::perms::owner_all, ignored);
    }
    std::string root() const { return m_root.string(); }

    pagimo::test::TempFolder m_temp{"scan-store"};
    fs::path m_root = m_temp.path();
};

// Uses lstat, so a symbolic link would show its own mode and not that of its target. If the call
// fails, the result is 0 from the zeroed struct.
mode_t modeOf(const fs::path& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

// Numbers the pages from 0 in each call, not from the store's count. A page added by a second call
// therefore has pattern 0 again, whatever its index in the store.
void addPages(ScanStore& store, const std::vector<PageKind>& kinds) {
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        Page page = scannedPage(kinds[i], static_cast<int>(i));
        store.AddPage(std::move(page.bitmap), page.params);
    }
}

TEST_F(ScanStoreTest, SavedFileEqualsTheStripsSaveOfTheSamePages) {
    // Small pages of one strip, and large ones of several (their strip offsets out of
    // the directory, in a table of their own).
    struct Kind {
        PageKind kind;
        int width, height;
    };
    const std::vector<Kind> kinds = {{PageKind::Bilevel, 416, 300},   {PageKind::Grey, 416, 300},
                                     {PageKind::Colour, 416, 300},    {PageKind::Colour, 1200, 500},
                                     {PageKind::Bilevel, 4800, 2000}, {PageKind::Grey, 1600, 1200}};
    // Builds the page anew at each call, because the strip and the store each take the bitmap by
    // move.
    const auto page = [&](std::size_t i) {
        return scannedPage(kinds[i].kind, static_cast<int>(i), kinds[i].width, kinds[i].height);
    };
    PageList strip;
    auto store = ScanStore::Create(root());
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        Page forStrip = page(i);
        strip.InsertImage(std::move(forStrip.bitmap), forStrip.params);
        Page forStore = page(i);
        store->AddPage(std::move(forStore.bitmap), forStore.params);
    }
    // This file is the reference: the store has to reach the same bytes from pages it coded one by
    // one.
    SaveScannedPages(strip, root() + "/strip.tif", {}, {});
    EXPECT_EQ(store->PageCount(), 6);
    std::vector<int> announced;
    store->SaveTiff(root() + "/store.tif", [&](int i) { announced.push_back(i); });
    EXPECT_EQ(announced, (std::vector<int>{0, 1, 2, 3, 4, 5}));
    const auto saved = test::fileBytes(root() + "/store.tif");
    ASSERT_FALSE(saved.empty());
    EXPECT_TRUE(saved == test::fileBytes(root() + "/strip.tif")) << "byte for byte";

    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        formats::TIEBitmap fromFile;
        formats::TIOParamsVals params;
        params.ImageIndex = i;
        LoadTiffPage(root() + "/strip.tif", fromFile, params);
        const Page read = store->Read(i);
        // Reading from the strip's file is enough, as it was just found equal to the store's own.
        EXPECT_TRUE(read.bitmap == fromFile);
        // A grey page comes back as 1-bit, since the store was created without asking for grey to
        // be kept.
        EXPECT_EQ(read.bitmap.PixelFormat(), kinds[static_cast<std::size_t>(i)].kind == PageKind::Colour
                                                 ? formats::TIEPixelFormat::ie24RGB
                                                 : formats::TIEPixelFormat::ie1g);
    }
    // Once more after Clear: only the new pages.
    store->Clear();
    EXPECT_EQ(store->PageCount(), 0);
    addPages(*store, {PageKind::Colour});
    store->SaveTiff(root() + "/again.tif", {});
    formats::TIEBitmap only;
    formats::TIOParamsVals params;
    // The return value 1 is the file's page count: none of the six earlier pages may turn up again
    // after Clear.
    EXPECT_EQ(LoadTiffPage(root() + "/again.tif", only, params), 1);
    EXPECT_TRUE(only == scannedPage(PageKind::Colour, 0).bitmap);
}

// Kept grey, a grey page is stored as 8-bit grey, LZW with predictor (libtiff's
// listing), read back and restored with its pixels; the choice holds for the pages added
// after it, and the strip's own save keeps every page's pixels.
TEST_F(ScanStoreTest, KeptGreyPagesAreStoredAsEightBitGreyAndSurviveARestore) {
    const std::vector<PageKind> kinds = {PageKind::Bilevel, PageKind::Grey, PageKind::Colour};
    PageList strip;
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        Page page = scannedPage(kinds[i], static_cast<int>(i));
        strip.InsertImage(std::move(page.bitmap), page.params);
    }
    SaveScannedPages(strip, root() + "/strip.tif", {}, {}, GreyPages::Keep);
    EXPECT_TRUE(strip.Bitmap(1) == scannedPage(PageKind::Grey, 1).bitmap) << "the strip keeps its pixels";
    auto store = ScanStore::Create(root(), GreyPages::Keep);
    addPages(*store, kinds);
    store->SaveTiff(root() + "/store.tif", {});
    EXPECT_TRUE(test::fileBytes(root() + "/store.tif") == test::fileBytes(root() + "/strip.tif"));
    const std::string listing =
        testing::RunTool("tiffinfo " + testing::ShellQuote(root() + "/store.tif")).output;
    // The three lines must follow each other in the listing, so they describe one page. The colour
    // page is LZW with 8 bits too, but its photometric is not min-is-black.
    EXPECT_NE(
        listing.find("Bits/Sample: 8\n  Compression Scheme: LZW\n  Photometric Interpretation: min-is-black"),
        std::string::npos)
        << listing;
    EXPECT_NE(listing.find("Predictor: horizontal differencing 2"), std::string::npos) << listing;

    store->SetGreyPages(GreyPages::Bilevel);
    addPages(*store, {PageKind::Grey});
    // The folder's name is noted first, because after the reset there is no store to ask. The
    // reset also lets go of the folder, without which Adopt would refuse it.
    const std::string folder = store->Folder();
    store.reset();
    auto restored = ScanStore::Adopt(folder);
    ASSERT_EQ(restored->PageCount(), 4);
    const Page grey = restored->Read(1);
    // Compared with the 24-bit page as scanned, so keeping it as 8-bit grey lost nothing.
    EXPECT_TRUE(grey.bitmap == scannedPage(PageKind::Grey, 1).bitmap) << "the grey page's pixels";
    // Page 3 is as grey as page 1, but was added under the other choice; changing the choice left
    // the page already stored alone.
    EXPECT_EQ(restored->Read(3).bitmap.PixelFormat(), formats::TIEPixelFormat::ie1g)
        << "added after the change";
}

TEST_F(ScanStoreTest, FolderAndFilesArePrivateAndAHeldStoreIsNobodyElses) {
    auto store = ScanStore::Create(root());
    addPages(*store, {PageKind::Colour, PageKind::Bilevel});
    // A page need not be on disk when AddPage returns; Flush waits for it, so the files can be
    // counted.
    store->Flush();
    const fs::path folder = store->Folder();
    EXPECT_EQ(folder.parent_path(), m_root);
    EXPECT_EQ(modeOf(folder), 0700u);
    int files = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        EXPECT_EQ(modeOf(entry.path()), 0600u) << entry.path();
        ++files;
    }
    EXPECT_EQ(files, 4) << "the lock, the manifest and two pages";
    EXPECT_TRUE(FindAbandonedScans(root()).empty()) << "held";
    // The hold must work inside one process as well: the second opener here is the same program.
    EXPECT_THROW(ScanStore::Adopt(store->Folder()), Error);
    // Unlike Adopt, Remove does not throw on a held store but leaves it as it is.
    ScanStore::Remove(store->Folder());
    EXPECT_TRUE(fs::exists(folder)) << "a held store is not removed";
    auto other = ScanStore::Create(root());
    EXPECT_NE(other->Folder(), store->Folder());
    // Started is in seconds since the epoch; a minute is allowed between Create and this check.
    const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
    EXPECT_LE(store->Started(), now);
    EXPECT_GT(store->Started(), now - 60);
}

TEST_F(ScanStoreTest, AnEmptyStoreLeavesNothingAndOneWithPagesIsAbandonedUntilRemoved) {
    std::string emptyFolder;
    {
        // Destroying a store without pages removes its folder, so a scan window opened and closed
        // again leaves nothing to recover.
        auto empty = ScanStore::Create(root());
        emptyFolder = empty->Folder();
    }
    EXPECT_FALSE(fs::exists(emptyFolder));
    std::string folder;
    std::int64_t started = 0;
    {
        auto store = ScanStore::Create(root());
        addPages(*store, {PageKind::Grey, PageKind::Colour, PageKind::Bilevel});
        folder = store->Folder();
        started = store->Started();
    }
    // The store's object is gone but its pages are not: the folder now counts as abandoned, with
    // the page count and start time it had.
    const auto found = FindAbandonedScans(root());
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].folder, folder);
    EXPECT_EQ(found[0].pages, 3);
    EXPECT_EQ(found[0].started, started);
    {
        auto adopted = ScanStore::Adopt(folder);
        EXPECT_EQ(adopted->PageCount(), 3);
        EXPECT_TRUE(FindAbandonedScans(root()).empty()) << "held again";
        addPages(*adopted, {PageKind::Colour});
        EXPECT_EQ(adopted->PageCount(), 4);
        // Index 3 has pattern 0, as addPages began counting again; the new page follows the three
        // adopted ones and does not replace any.
        EXPECT_TRUE(adopted->Read(3).bitmap == scannedPage(PageKind::Colour, 0).bitmap);
        EXPECT_TRUE(adopted->Read(1).bitmap == scannedPage(PageKind::Colour, 1).bitmap);
    }
    // Works now, as the adopting store went out of scope above and nobody holds the folder.
    ScanStore::Remove(folder);
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_TRUE(FindAbandonedScans(root()).empty());
}

// A child adds colour pages one by one and says so after each is stored; it is killed
// with SIGKILL while it adds more. The store then holds exactly the stored pages.
TEST_F(ScanStoreTest, AStoreKilledInTheMiddleGivesBackEveryCompletePage) {
    // The pipe carries one byte from the child for each page known to be stored, so the parent
    // need not guess a waiting time.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child leaves only by _exit or by the signal. A normal return would run the rest of the
    // tests and the fixture's cleanup a second time, on the parent's folder.
    if (child == 0) {
        ::close(ready[0]);
        auto store = ScanStore::Create(root());
        for (int i = 0; i < 1000; ++i) {
            Page page = scannedPage(PageKind::Colour, i);
            store->AddPage(std::move(page.bitmap), page.params);
            // The first flush comes at i = 3, when pages 0 to 3 are in, so the first byte stands
            // for four stored pages and the second for five.
            if (i >= 3) store->Flush();
            const char stored = 's';
            if (i >= 3 && ::write(ready[1], &stored, 1) != 1) ::_exit(2);
        }
        ::_exit(1);
    }
    ::close(ready[1]);
    char stored = 0;
    // Blocks until the child reports. Should the child die early, read returns 0 rather than
    // hanging, as the parent has closed its own writing end.
    for (int i = 0; i < 2; ++i) ASSERT_EQ(::read(ready[0], &stored, 1), 1);
    ::kill(child, SIGKILL);
    int status = 0;
    // The child must be fully gone before the search, or its store could still count as held.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Makes sure the child was killed at work and did not run out of pages or fail to write.
    ASSERT_TRUE(WIFSIGNALED(status));
    ::close(ready[0]);

    const auto found = FindAbandonedScans(root());
    ASSERT_EQ(found.size(), 1u);
    auto adopted = ScanStore::Adopt(found[0].folder);
    // Five are certain from the two bytes read; more may have been completed before the signal
    // arrived.
    EXPECT_GE(adopted->PageCount(), 5);
    for (int i = 0; i < adopted->PageCount(); ++i) {
        SCOPED_TRACE(i);
        // Each page has its own number here, so a missing, doubled or misplaced page would not
        // match.
        EXPECT_TRUE(adopted->Read(i).bitmap == scannedPage(PageKind::Colour, i).bitmap);
    }
}

TEST_F(ScanStoreTest, ADamagedManifestOrPageFileIsNotTakenForPages) {
    std::string folder;
    {
        auto store = ScanStore::Create(root());
        addPages(*store, {PageKind::Colour, PageKind::Bilevel, PageKind::Colour});
        folder = store->Folder();
    }
    // The middle page cut short: left out, the others kept in order.
    std::vector<fs::path> pages;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().extension() == ".tif") pages.push_back(entry.path());
    // Directory order is unspecified; the page files' names sort in the order the pages were
    // added.
    std::sort(pages.begin(), pages.end());
    ASSERT_EQ(pages.size(), 3u);
    // The file is now shorter than when it was stored, which gives it away without decoding the
    // image.
    fs::resize_file(pages[1], fs::file_size(pages[1]) - 10);
    {
        auto adopted = ScanStore::Adopt(folder);
        ASSERT_EQ(adopted->PageCount(), 2);
        EXPECT_TRUE(adopted->Read(0).bitmap == scannedPage(PageKind::Colour, 0).bitmap);
        // Pattern 2 at index 1: the pages after the dropped one move up.
        EXPECT_TRUE(adopted->Read(1).bitmap == scannedPage(PageKind::Colour, 2).bitmap);
    }
    EXPECT_EQ(FindAbandonedScans(root()).at(0).pages, 2) << "the manifest rewritten without it";

    // A page file of the right size whose directory points outside it: left out too.
    {
        // Opened for reading and writing, so the file is not truncated and its size gives no hint
        // of the damage.
        std::fstream file(pages[2], std::ios::in | std::ios::out | std::ios::binary);
        // Bytes 4 to 7 of a TIFF header hold the offset of the first directory. Written low byte
        // first, the new value is 0x7fffffff, far beyond the end of the file.
        file.seekp(4);
        file.write("\xff\xff\xff\x7f", 4);
    }
    EXPECT_EQ(ScanStore::Adopt(folder)->PageCount(), 1);

    // An empty manifest, a start time that is no number, a wrong first line, and a page name that
    // leads out of the folder. Each spoils the whole store, unlike a single bad page file above.
    for (const char* text : {"", "pagimo scan store 1\nstarted x\n", "garbage\n",
                             "pagimo scan store 1\nstarted 5\npage ../../etc/passwd 10\n"}) {
        SCOPED_TRACE(text);
        // The temporary stream is closed at the end of this statement, so the text is on file
        // before the next line reads it.
        std::ofstream(fs::path(folder) / "manifest", std::ios::trunc) << text;
        EXPECT_TRUE(FindAbandonedScans(root()).empty());
        EXPECT_THROW(ScanStore::Adopt(folder), Error);
    }
}

TEST_F(ScanStoreTest, LinksAndFoldersOfOthersAreRefused) {
    std::string folder;
    {
        auto store = ScanStore::Create(root());
        addPages(*store, {PageKind::Colour});
        folder = store->Folder();
    }
    const fs::path link = m_root / "scan-link";
    fs::create_directory_symlink(folder, link);
    EXPECT_THROW(ScanStore::Adopt(link.string()), Error);
    // Must neither follow the link nor delete what it points to.
    ScanStore::Remove(link.string());
    EXPECT_TRUE(fs::exists(folder));
    ASSERT_EQ(FindAbandonedScans(root()).size(), 1u) << "the link is not a store";

    // Mode 0702: the owner is still right, but others could put files into the folder, which is
    // reason enough to refuse it.
    fs::permissions(folder, fs::perms::owner_all | fs::perms::others_write);
    EXPECT_THROW(ScanStore::Adopt(folder), Error);
    EXPECT_TRUE(FindAbandonedScans(root()).empty());
    fs::permissions(folder, fs::perms::owner_all);

    // Changing a file's owner takes root's rights, so this part is passed over for other users.
    if (::geteuid() == 0) {
        // Root can give the folder away: then it is someone else's.
        ASSERT_EQ(::chown(folder.c_str(), 12345, 12345), 0);
        EXPECT_THROW(ScanStore::Adopt(folder), Error);
        EXPECT_TRUE(FindAbandonedScans(root()).empty());
        ASSERT_EQ(::chown(folder.c_str(), 0, 0), 0);
    }
    const fs::path rootLink = m_root / "root-link";
    fs::create_directory_symlink(m_root, rootLink);
    // The root is held to the same rule as a store's folder: a link is refused even if it leads to
    // a good one.
    EXPECT_THROW(ScanStore::Create(rootLink.string()), Error);
}

TEST_F(ScanStoreTest, ThePagesBeforeAFullDiskStay) {
    auto store = ScanStore::Create(root());
    addPages(*store, {PageKind::Colour, PageKind::Colour});
    // Puts both pages on disk before the limit comes, so the later failure can only concern the
    // third.
    store->Flush();
    // A file size limit stands in for a full disk: writes past it fail with EFBIG.
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    const auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 2000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // Outside the try block, as the failed write is reported by Flush and not by AddPage.
    addPages(*store, {PageKind::Colour});
    std::string message;
    try {
        store->Flush();
    } catch (const Error& e) {
        message = e.what();
    }
    ::setrlimit(RLIMIT_FSIZE, &old);
    ::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(message.rfind("Cannot create file \"" + store->Folder() + "/", 0), 0u) << message;
    EXPECT_NE(message.find("File too large"), std::string::npos) << message;
    // The page that failed is not counted, and the two before it stay.
    EXPECT_EQ(store->PageCount(), 2);
    // After a reported failure the store goes on taking pages; this one gets index 2, which the
    // failed page would have had.
    addPages(*store, {PageKind::Bilevel});
    EXPECT_EQ(store->PageCount(), 3);
    EXPECT_TRUE(store->Read(2).bitmap == scannedPage(PageKind::Bilevel, 0).bitmap);
    EXPECT_TRUE(store->Read(1).bitmap == scannedPage(PageKind::Colour, 1).bitmap);
}

TEST_F(ScanStoreTest, TheRootIsInTheStateFolderAndPrivate) {
    const std::string state = root() + "/state";
    ::setenv("XDG_STATE_HOME", state.c_str(), 1);
    EXPECT_EQ(ScanStoreRoot(), state + "/Tarnvik/pagimo/scans");
    // The call has created the folders as well as named them, with rights for the owner alone.
    EXPECT_EQ(modeOf(state + "/Tarnvik/pagimo/scans"), 0700u);
    ::setenv("XDG_STATE_HOME", "relative", 1);
    ::setenv("HOME", root().c_str(), 1);
    // A relative XDG_STATE_HOME is passed over, as the XDG specification demands, and the default
    // below HOME is used.
    EXPECT_EQ(ScanStoreRoot(), root() + "/.local/state/Tarnvik/pagimo/scans");
    fs::permissions(root() + "/.local/state/Tarnvik/pagimo/scans", fs::perms::all);
    // An existing folder open to all is refused and not quietly narrowed.
    EXPECT_THROW(ScanStoreRoot(), Error);
    ::unsetenv("XDG_STATE_HOME");
}

}  // namespace
}  // namespace pagimo::app
