/*
 * Checks a class that makes a temporary directory when constructed and deletes it when destroyed.
 * The tests put real files, links and modes on disk, let the object clean up, then inspect what is
 * left. Declaration order and inner scopes decide when a destructor runs, so they are part of each
 * test.
 */
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "tests/support/scoped_env.h"

namespace pagimo::test {
namespace {

namespace fs = std::filesystem;

TEST(TempFolder, IsPrivateUniqueAndBelowTmpdir) {
    const TempFolder outer("outer");
    // outer is made first, under the previous TMPDIR, because the folders declared below must land
    // inside it.
    const ScopedEnv tmpdir("TMPDIR", outer.path().c_str());
    const TempFolder a("case"), b("case");
    EXPECT_NE(a.path(), b.path());
    EXPECT_EQ(a.path().parent_path(), outer.path());
    EXPECT_EQ(a.path().filename().string().rfind("case-", 0), 0u);
    struct stat info {};
    ASSERT_EQ(::stat(a.path().c_str(), &info), 0);
    // The mask keeps the setuid, setgid and sticky bits, so one of those set by mistake fails too.
    EXPECT_EQ(info.st_mode & 07777, 0700u);
    EXPECT_EQ(a.file("x.tif"), (a.path() / "x.tif").string());
}

// A test may close folders and plant links: everything goes, and nothing a link points at.
TEST(TempFolder, RemovesClosedFoldersButNotWhatLinksPointAt) {
    const TempFolder keep("keep");
    std::ofstream(keep.path() / "precious.txt") << "kept";
    fs::create_directory(keep.path() / "folder");
    fs::path gone;
    {
        const TempFolder folder("folder");
        gone = folder.path();
        fs::create_directories(folder.path() / "closed/inner");
        std::ofstream(folder.path() / "closed/inner/file") << "x";
        fs::create_symlink(keep.path() / "precious.txt", folder.path() / "closed/link");
        fs::create_directory_symlink(keep.path() / "folder", folder.path() / "closed/folder-link");
        // Modes go last and from the inside out: once closed has mode 0, an ordinary user cannot
        // reach the paths below it.
        fs::permissions(keep.path() / "folder", fs::perms::none);
        ::chmod((folder.path() / "closed/inner").c_str(), 0);
        ::chmod((folder.path() / "closed").c_str(), 0);
    }
    EXPECT_FALSE(fs::exists(gone));
    EXPECT_TRUE(fs::exists(keep.path() / "precious.txt"));
    struct stat info {};
    ASSERT_EQ(::stat((keep.path() / "folder").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0u) << "the linked folder's mode was changed";
}

TEST(TempFolder, ClearEmptiesTheFolderAndKeepsIt) {
    const TempFolder folder("clear");
    fs::create_directories(folder.path() / "a/b");
    std::ofstream(folder.path() / "file") << "x";
    ::chmod((folder.path() / "a").c_str(), 0500);
    // With mode 0500 on a, an ordinary user cannot remove b until write permission is given back.
    folder.clear();
    EXPECT_TRUE(fs::is_directory(folder.path()));
    EXPECT_TRUE(fs::is_empty(folder.path()));
}

// mkdtemp does not create missing parents, so the absent folder makes it fail.
TEST(TempFolder, AFolderThatCannotBeMadeThrows) {
    EXPECT_THROW(TempFolder("x", "/nonexistent/folder"), std::runtime_error);
}

}  // namespace
}  // namespace pagimo::test
