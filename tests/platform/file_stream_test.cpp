/*
 * Saves, opens and reads real files in a temporary folder and checks both what the user is told
 * and what is left on disk. Most saves go through writeText, with errorText turning a thrown Error
 * into its message, and the folder is then listed to show that no temporary file stayed behind.
 * Tests that need another identity, a resource limit or a call that might block do that work in a
 * child process and compare the text it sends back. Some cases need root and are skipped without
 * it; others are skipped or changed when run as root.
 */
#include "platform/file_stream.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <tuple>

#include "platform/error.h"
#include "tests/support/child_run.h"
#include "tests/support/folder_contents.h"
#include "tests/support/other_user.h"
#include "tests/support/temp_folder.h"

namespace pagimo::platform {
namespace {

namespace fs = std::filesystem;

// Gives each test its own folder. TearDown returns full rights to the owner, because a test may
// have taken write permission from the folder.
class FileStreamTest : public ::testing::Test {
protected:
    // Open to others, as a folder made with the usual umask: other users' stand-ins
    // work in folders below it.
    void SetUp() override { ::chmod(m_dir.c_str(), 0755); }
    void TearDown() override { fs::permissions(m_dir, fs::perms::owner_all); }
    // Counts what lies directly in the folder, hidden names included. After a save of one file, 1
    // means that no temporary file is left.
    std::size_t entries() const {
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(m_dir), {}));
    }
    std::string path(const std::string& name) const { return (m_dir / name).string(); }
    pagimo::test::TempFolder m_temp{"pagimo_fs"};
    // Initialised from m_temp, so it must stay declared after it: members are built in the order
    // of their declaration.
    fs::path m_dir = m_temp.path();
};

// Hands the text over as bytes, without a terminating zero, so file contents can be compared with
// the same string.
void writeText(const std::string& path, const std::string& text) {
    writeFileAtomically(path, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

// The text of the Error that fn throws, or "" when it throws none.
std::string errorText(const std::function<void()>& fn) {
    // Only Error is caught. Another kind of exception passes through and is not taken for a
    // refusal with a message.
    try {
        fn();
    } catch (const Error& e) {
        return e.what();
    }
    return "";
}

// Uses lstat, so for a symbolic link it describes the link itself and not the file it leads to.
struct stat statOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st;
}

TEST_F(FileStreamTest, AtomicWriteReplacesTargetAndLeavesNoTemporary) {
    const std::string path = (m_dir / "doc.tif").string();
    std::ofstream(path) << "old";
    // Shorter or longer than "old" makes no difference: the bytes read back must be these four
    // alone, with nothing of the old file behind them.
    const std::vector<std::uint8_t> bytes{1, 2, 3, 4};
    writeFileAtomically(path, bytes);
    EXPECT_EQ(readFileBytes(path), bytes);
    EXPECT_EQ(entries(), 1u);
}

TEST_F(FileStreamTest, AbandonedAtomicFileKeepsOldContent) {
    const std::string path = (m_dir / "doc.tif").string();
    std::ofstream(path) << "old";
    {
        // The inner block ends the file's life without a commit, so its destructor has to drop the
        // two bytes that were written successfully.
        AtomicFile file(path);
        const std::uint8_t b[] = {9, 9};
        ASSERT_TRUE(file.stream().writeAll(b));
    }
    EXPECT_EQ(readFileBytes(path), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
    EXPECT_EQ(entries(), 1u);
}

// A saved file of many megabytes, written in pieces of odd sizes with its start rewritten
// last (as a writer patches a header), is whole after the commit, and abandoned it leaves
// the old file: the bytes sent to the disk early are only the temporary file's.
TEST_F(FileStreamTest, LargeSaveIsWholeAndAbandonedLargeSaveKeepsTheOldFile) {
    const std::string path = (m_dir / "big.pdf").string();
    std::vector<std::uint8_t> bytes(std::size_t{11} << 20);
    // 7 * i alone would repeat every 256 bytes. Adding i / 4099 shifts the pattern every 4099
    // bytes, so pieces that were swapped or written at the wrong offset show up in the comparison.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 4099);
    // Expects the stream to stand at offset 16 already, which is why both callers seek first. It
    // writes everything from there on and fills in the first 16 bytes last.
    const auto write = [&](AtomicFile& file) {
        const std::span<const std::uint8_t> all(bytes);
        constexpr std::size_t kPiece = 1000003;
        // 11 MiB are 11534336 bytes. From offset 16 this makes eleven pieces of 1000003 bytes and
        // a last one of 534287, which min cuts to what is left.
        for (std::size_t at = 16; at < bytes.size(); at += kPiece)
            ASSERT_TRUE(file.stream().writeAll(all.subspan(at, std::min(kPiece, bytes.size() - at))));
        // Going back to the start must not disturb the megabytes already written behind it.
        ASSERT_TRUE(file.stream().seek(0));
        ASSERT_TRUE(file.stream().writeAll(all.first(16)));
    };
    writeText(path, "old");
    {
        AtomicFile file(path);
        ASSERT_TRUE(file.stream().seek(16));
        write(file);
    }
    // The first AtomicFile went out of scope without a commit, so the full write above must have
    // left the target untouched.
    EXPECT_EQ(readFileBytes(path), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
    AtomicFile file(path);
    ASSERT_TRUE(file.stream().seek(16));
    write(file);
    // Until this call the target still holds "old"; the comparison below relies on the new content
    // taking the name here.
    file.commit();
    EXPECT_EQ(readFileBytes(path), bytes);
    EXPECT_EQ(entries(), 1u);
}

TEST_F(FileStreamTest, FailuresCarryTheUsersText) {
    const std::string missing = (m_dir / "none.tif").string();
    try {
        readFileBytes(missing);
        FAIL();
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot open file \"" + missing + "\". No such file or directory");
    }
    const std::string noFolder = (m_dir / "gone" / "out.pdf").string();
    // A missing folder is reported by the constructor, before a caller has written anything.
    EXPECT_THROW(AtomicFile{noFolder}, Error);
    if (::geteuid() == 0) GTEST_SKIP() << "root can write into read-only folders";
    // Read and search without write: the folder can be looked into, but no file can be created in
    // it. Root is not held back by this, hence the skip above.
    fs::permissions(m_dir, fs::perms::owner_read | fs::perms::owner_exec);
    const std::string target = (m_dir / "out.pdf").string();
    try {
        AtomicFile file(target);
        // Reached only if the constructor let the target through. The refusal has to come on
        // opening, not at the commit.
        FAIL();
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot create file \"" + target + "\". Permission denied");
    }
}

TEST_F(FileStreamTest, StreamSeeksReadsAndWritesInPlace) {
    const std::string path = (m_dir / "s.bin").string();
    std::ofstream(path) << "abcdef";
    // Opened with true, the stream can be written as well as read, and the file's present content
    // is kept, not truncated.
    FileStream s(path, true);
    EXPECT_EQ(s.size(), 6u);
    ASSERT_TRUE(s.seek(2));
    const std::uint8_t xy[] = {'X', 'Y'};
    EXPECT_EQ(s.write(xy), 2u);
    ASSERT_TRUE(s.seek(0));
    std::uint8_t out[10] = {};
    // The buffer holds 10 bytes but the file only 6, so read returns the short count. The two
    // bytes written at offset 2 replaced "cd" and left the length as it was.
    EXPECT_EQ(s.read(out), 6u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 6), "abXYef");
}

TEST_F(FileStreamTest, ReplacementKeepsModeOwnerAndGroup) {
    // As root the old file belongs to another user, whose ownership must survive.
    const bool root = ::geteuid() == 0;
    // All these modes let the owner read and write, so a user other than root can open the same
    // file again in the next round. 02770 adds the set-group-ID bit, which is why the check below
    // masks with 07777 and not 0777.
    for (const mode_t mode : std::initializer_list<mode_t>{0600, 0640, 0604, 0751, 02770}) {
        SCOPED_TRACE(mode);
        const std::string doc = path("private.tif");
        std::ofstream(doc) << "old";
        if (root) {
            ASSERT_EQ(::chown(doc.c_str(), test::kNobody, test::kNobody), 0);
        }
        // Comes after the chown, because changing the owner can clear the set-group-ID bit.
        ASSERT_EQ(::chmod(doc.c_str(), mode), 0);
        const struct stat before = statOf(doc);
        writeText(doc, "new");
        const struct stat after = statOf(doc);
        EXPECT_EQ(test::FileContents(doc), "new");
        EXPECT_EQ(after.st_mode & 07777, mode);
        EXPECT_EQ(after.st_uid, before.st_uid);
        EXPECT_EQ(after.st_gid, before.st_gid);
        EXPECT_NE(after.st_ino, before.st_ino) << "replaced, not written in place";
    }
}

TEST_F(FileStreamTest, NewFileGetsTheUsualModeLessTheUmask) {
    for (const mode_t mask : std::initializer_list<mode_t>{022, 077, 0}) {
        SCOPED_TRACE(mask);
        // The mask goes into the name in decimal (022 gives new18.pdf), so each round creates a
        // new file and does not inherit the mode of an earlier one.
        const std::string doc = path("new" + std::to_string(mask) + ".pdf");
        // The umask belongs to the whole process, so it is put back right after the save.
        const mode_t old = ::umask(mask);
        writeText(doc, "x");
        ::umask(old);
        // For example 0666 less 022 is 0644, and less 077 it is 0600.
        EXPECT_EQ(statOf(doc).st_mode & 07777, 0666 & ~mask);
    }
}

TEST_F(FileStreamTest, WritesThroughLinksAndKeepsThem) {
    fs::create_directories(m_dir / "real");
    fs::create_directories(m_dir / "links");
    // In resolved, a relative link is joined to the folder of the link that holds it and ".." is
    // not folded away. The chain goes links/c, links/c2, links/../real/c3 and ends at
    // links/../real/c.tif.
    const struct {
        const char* name;
        std::vector<std::pair<std::string, std::string>> links;  // link, what it holds
        std::string target;                                      // the file that must get the new content
        std::string resolved;                                    // its name as resolvedPath gives it
    } cases[] = {
        {"absolute link", {{"links/a", path("real/a.tif")}}, "real/a.tif", path("real/a.tif")},
        {"relative link", {{"links/b", "../real/b.tif"}}, "real/b.tif", path("links/../real/b.tif")},
        {"chain of links",
         {{"links/c", "c2"}, {"links/c2", "../real/c3"}, {"real/c3", "c.tif"}},
         "real/c.tif",
         path("links/../real/c.tif")},
        {"dangling link", {{"links/d", "../real/d-new.tif"}}, "real/d-new.tif", path("links/../real/d-new.tif")},
    };
    // The umask can only be read by setting it, so it is set to 0 and put back at once.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const bool dangling = std::string(c.name) == "dangling link";
        if (!dangling) {
            std::ofstream(path(c.target)) << "old";
            // 0600 differs from what a new file would get under a usual umask, so the mode check
            // below shows that the target's own mode was carried over.
            ASSERT_EQ(::chmod(path(c.target).c_str(), 0600), 0);
        }
        // The text a link holds comes first and the link's name second. Relative texts count from
        // the link's folder, not from the folder the test runs in.
        for (const auto& [link, holds] : c.links) fs::create_symlink(holds, path(link));
        const std::string first = path(c.links.front().first);
        EXPECT_EQ(resolvedPath(first), c.resolved);
        writeText(first, "new");
        for (const auto& [link, holds] : c.links) {
            EXPECT_TRUE(fs::is_symlink(path(link))) << link;
            EXPECT_EQ(fs::read_symlink(path(link)).string(), holds);
        }
        EXPECT_EQ(test::FileContents(path(c.target)), "new");
        // A dangling link's target did not exist, so it gets the mode of a new file; the others
        // keep 0600.
        EXPECT_EQ(statOf(path(c.target)).st_mode & 0777, dangling ? 0666 & ~mask : 0600);
    }
    // Nothing but the links and their files: no temporary file anywhere.
    EXPECT_EQ(test::FolderNames(m_dir / "links"), (std::vector<std::string>{"a", "b", "c", "c2", "d"}));
    EXPECT_EQ(test::FolderNames(m_dir / "real"),
              (std::vector<std::string>{"a.tif", "b.tif", "c.tif", "c3", "d-new.tif"}));
}

// Each link holds the other's name, so following them never reaches a file. The error names the
// path that was asked for, and the link is still there afterwards.
TEST_F(FileStreamTest, LinkLoopIsRefused) {
    fs::create_symlink("loop2", path("loop1"));
    fs::create_symlink("loop1", path("loop2"));
    EXPECT_EQ(errorText([&] { writeText(path("loop1"), "x"); }),
              "Cannot create file \"" + path("loop1") + "\". Too many levels of symbolic links");
    EXPECT_TRUE(fs::is_symlink(path("loop1")));
}

TEST_F(FileStreamTest, NamesOfNoFileAreRefused) {
    EXPECT_EQ(errorText([] { writeText("", "x"); }), "Cannot create file \"\". No such file or directory");
    // path("") is the folder's own name with a slash at its end, so this save aims at a directory.
    EXPECT_EQ(errorText([&] { writeText(path(""), "x"); }),
              "Cannot create file \"" + path("") + "\". Is a directory");
    EXPECT_EQ(entries(), 0u);
}

// What a save refuses and why, run as a user other than root so permissions apply.
TEST_F(FileStreamTest, TargetTheUserCannotWriteIsRefusedLikeADirectWrite) {
    // Replacing a file by renaming needs write permission on the folder only. This file could
    // therefore be replaced although its mode forbids writing, and the save has to check the file
    // itself.
    const std::string readOnly = path("read-only.tif");
    std::ofstream(readOnly) << "old";
    ASSERT_EQ(::chmod(readOnly.c_str(), 0444), 0);
    // A folder everyone may write: only the file's own mode forbids the save.
    ASSERT_EQ(::chmod(m_dir.c_str(), 0777), 0);
    // The reverse case: the file may be written by everyone, but its folder takes no new entries,
    // so it cannot be replaced.
    const fs::path closed = m_dir / "closed";
    fs::create_directories(closed);
    const std::string inClosed = (closed / "writable.tif").string();
    std::ofstream(inClosed) << "old";
    ASSERT_EQ(::chmod(inClosed.c_str(), 0666), 0);
    ASSERT_EQ(::chmod(closed.c_str(), 0555), 0);
    const std::string newInClosed = (closed / "new.tif").string();

    // Root is given up in a child so that the test process keeps its rights for the chmod and the
    // checks that follow.
    const auto result = test::RunInChild([&] {
        if (!test::DropRoot()) return std::string("could not drop root");
        std::string out;
        for (const std::string& target : {readOnly, inClosed, newInClosed})
            out += errorText([&] { writeText(target, "new"); }) + "\n";
        return out;
    });
    ASSERT_TRUE(result.exited) << result.signal;
    EXPECT_EQ(result.text, "Cannot create file \"" + readOnly +
                               "\". Permission denied\n"
                               "Cannot create file \"" +
                               inClosed +
                               "\". Permission denied\n"
                               "Cannot create file \"" +
                               newInClosed + "\". Permission denied\n");
    ::chmod(closed.c_str(), 0755);
    EXPECT_EQ(test::FileContents(readOnly), "old");
    EXPECT_EQ(test::FileContents(inClosed), "old");
    // The listings show that the refused saves left no temporary file, in the open folder or in
    // the closed one.
    EXPECT_EQ(test::FolderNames(m_dir), (std::vector<std::string>{"closed", "read-only.tif"}));
    EXPECT_EQ(test::FolderNames(closed), (std::vector<std::string>{"writable.tif"}));
}

// A link another user planted in a sticky folder that everyone may write (as /tmp) is
// not followed unless it is the folder owner's: the kernel's protected_symlinks rule,
// applied whether or not the kernel is set to apply it.
TEST_F(FileStreamTest, LinksPlantedByOthersInSharedFoldersAreNotFollowed) {
    const std::optional<test::OtherUser> other = test::otherUser();
    if (!other) GTEST_SKIP() << "needs root to act as another user";
    fs::create_directories(m_dir / "private");
    // Lies outside the shared folders, so it can only be reached through the planted links.
    const std::string victim = path("private/important.pdf");
    // A sticky folder of this user's, one of the other user's, and a plain shared one.
    for (const auto& [name, mode, owner] :
         {std::tuple{"pub", 01777, ::geteuid()}, std::tuple{"theirs", 01777, other->uid},
          std::tuple{"open", 0777, other->uid}}) {
        fs::create_directories(m_dir / name);
        // The owner is set first and the mode after it, so that the sticky bit is in place once
        // the folder has its final owner.
        ASSERT_EQ(::chown(path(name).c_str(), owner, other->gid), 0);
        ASSERT_EQ(::chmod(path(name).c_str(), static_cast<mode_t>(mode)), 0);
    }
    // Creates the link as the other user, because the owner of the link itself is what the rule
    // looks at.
    const auto plant = [&](const std::string& link) {
        return test::runAs(*other, "ln -s '" + victim + "' '" + path(link) + "'");
    };
    // The rule needs all of it: a sticky shared folder, and a link whose owner is neither the
    // saver nor the folder's owner. Each followed case breaks one of these conditions.
    const struct {
        const char* name;
        std::string link;
        bool byOther;  // planted by the other user, else by this one
        bool followed;
    } cases[] = {
        {"another user's link in a sticky folder", "pub/report.pdf", true, false},
        {"this user's own link there", "pub/mine.pdf", false, true},
        {"the folder owner's link", "theirs/report.pdf", true, true},
        {"another user's link in a folder without the sticky bit", "open/report.pdf", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Written afresh each round, since the cases that are followed replace the content with
        // "report".
        std::ofstream(victim) << "victim's";
        if (c.byOther) {
            ASSERT_TRUE(plant(c.link));
        } else {
            fs::create_symlink(victim, path(c.link));
        }
        const std::string error = errorText([&] { writeText(path(c.link), "report"); });
        EXPECT_TRUE(fs::is_symlink(path(c.link)));
        if (c.followed) {
            EXPECT_EQ(error, "");
            EXPECT_EQ(test::FileContents(victim), "report");
            continue;
        }
        EXPECT_EQ(error, "Cannot create file \"" + path(c.link) + "\". The link \"" + path(c.link) +
                             "\" belongs to another user in a folder others can write, so it is not followed.");
        EXPECT_EQ(test::FileContents(victim), "victim's");
        // The refusal comes before anything is created beside the link's file.
        EXPECT_EQ(test::FolderNames(m_dir / "private"), (std::vector<std::string>{"important.pdf"}));
    }
}

// A save through a link to a file the user may write but not replace (another user's
// file in that user's folder) is refused, saying that it is the link's file.
TEST_F(FileStreamTest, LinkToAFileThatCannotBeReplacedIsNamed) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    fs::create_directories(m_dir / "theirs");
    // The folder belongs to root and gives others no write permission, while the file itself gets
    // 0666. The child could write into the file but cannot put a new one in its place.
    const std::string file = path("theirs/shared.pdf");
    std::ofstream(file) << "old";
    ASSERT_EQ(::chmod(file.c_str(), 0666), 0);
    fs::create_directories(m_dir / "mine");
    ASSERT_EQ(::chown(path("mine").c_str(), test::kNobody, test::kNobody), 0);
    const auto result = test::RunInChild([&] {
        if (!test::DropRoot()) return std::string("could not drop root");
        // Made after root is dropped, in a folder of the same user, so the link is the saver's own
        // and the rule about other users' links does not come in.
        fs::create_symlink(file, path("mine/shared.pdf"));
        return errorText([&] { writeText(path("mine/shared.pdf"), "new"); });
    });
    ASSERT_TRUE(result.exited) << result.signal;
    EXPECT_EQ(result.text, "Cannot create file \"" + path("mine/shared.pdf") + "\". It is a link to \"" + file +
                               "\". Permission denied");
    EXPECT_EQ(test::FileContents(file), "old");
}

TEST_F(FileStreamTest, OwnerThatCannotBeKeptIsLeftToTheSaver) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to make a file of another owner";
    // root's file, writable by the group that "nobody" saves as.
    const std::string doc = path("shared.tif");
    std::ofstream(doc) << "old";
    // Only root may give a file to another user, so the file that "nobody" saves cannot be made
    // root's again. The save must go through all the same, with group and mode kept.
    ASSERT_EQ(::chown(doc.c_str(), 0, test::kNobody), 0);
    ASSERT_EQ(::chmod(doc.c_str(), 0664), 0);
    ASSERT_EQ(::chmod(m_dir.c_str(), 0777), 0);
    const auto result = test::RunInChild([&] {
        if (!test::DropRoot()) return std::string("could not drop root");
        return errorText([&] { writeText(doc, "new"); });
    });
    ASSERT_TRUE(result.exited) << result.signal;
    EXPECT_EQ(result.text, "");
    const struct stat after = statOf(doc);
    EXPECT_EQ(test::FileContents(doc), "new");
    // The owner has changed from root to the user who saved; an error here would have blocked a
    // save that the group permission allows.
    EXPECT_EQ(after.st_uid, test::kNobody);
    EXPECT_EQ(after.st_gid, test::kNobody);
    EXPECT_EQ(after.st_mode & 07777, 0664u);
}

TEST_F(FileStreamTest, FolderThatCannotBeListedStillTakesTheFile) {
    const fs::path dropBox = m_dir / "drop-box";
    fs::create_directories(dropBox);
    // Write and search without read: names can be created and opened, but the folder cannot be
    // opened for reading. The save may not depend on a step that needs this.
    ASSERT_EQ(::chmod(dropBox.c_str(), 0333), 0);
    const std::string doc = (dropBox / "letter.txt").string();
    const auto result = test::RunInChild([&] {
        if (!test::DropRoot()) return std::string("could not drop root");
        return errorText([&] { writeText(doc, "new"); });
    });
    ::chmod(dropBox.c_str(), 0755);
    ASSERT_TRUE(result.exited) << result.signal;
    EXPECT_EQ(result.text, "");
    EXPECT_EQ(test::FileContents(doc), "new");
    // The folder is readable again by now, so the listing can show that only the letter was left
    // in it.
    EXPECT_EQ(test::FolderNames(dropBox), std::vector<std::string>{"letter.txt"});
}

TEST_F(FileStreamTest, KilledSaveLeavesOnlyTheOldFileWhole) {
    const std::string doc = path("doc.tif");
    std::ofstream(doc) << "old";
    // The child sends one byte through this pipe once its megabyte is written, so the kill falls
    // after the write and before a commit.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        AtomicFile file(doc);
        const std::vector<std::uint8_t> chunk(1 << 20, 7);
        (void)file.stream().writeAll(chunk);
        (void)!::write(ready[1], "w", 1);
        ::pause();
        ::_exit(0);
    }
    ASSERT_GT(pid, 0);
    ::close(ready[1]);
    char byte = 0;
    // The parent has closed its own writing end. If the child dies early, read returns 0 and the
    // check fails, where it would otherwise wait for ever.
    EXPECT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);
    ::kill(pid, SIGKILL);
    int status = 0;
    // Waiting until the child is gone makes sure its open files are closed before the folder is
    // listed.
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status));
    // SIGKILL lets no destructor run, so a temporary file that had a name would still be listed
    // here.
    EXPECT_EQ(test::FolderNames(m_dir), std::vector<std::string>{"doc.tif"});
    EXPECT_EQ(test::FileContents(doc), "old");
}

TEST_F(FileStreamTest, FailedWriteGivesTheSystemsReason) {
    // A file size limit with its signal ignored makes writes past it fail with EFBIG.
    const std::string doc = path("big.pdf");
    std::ofstream(doc) << "old";
    // The size limit and the ignored signal apply to a whole process, so they are set in a child
    // and leave the other tests alone.
    const auto result = test::RunInChild([&] {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        // 65536 bytes are sixteen times the limit, so the write cannot complete.
        const std::vector<std::uint8_t> bytes(65536, 1);
        std::string out = errorText([&] { writeFileAtomically(doc, bytes); }) + "\n";
        AtomicFile file(doc);
        const bool written = file.stream().writeAll(bytes);
        // writeAll returns false, which prints as 0, and failureReason then gives the system's
        // text without the file name that the thrown Error puts in front.
        out += std::to_string(written) + " " + file.failureReason();
        return out;
    });
    ASSERT_TRUE(result.exited) << result.signal;
    EXPECT_EQ(result.text, "Cannot create file \"" + doc + "\". File too large\n0 File too large");
    EXPECT_EQ(test::FileContents(doc), "old");
    EXPECT_EQ(entries(), 1u);

    AtomicFile file(doc);
    // With no error recorded there is still a text to show: the general input/output one.
    EXPECT_EQ(file.failureReason(), "Input/output error") << "no write has failed";
}

TEST_F(FileStreamTest, NonRegularFilesAreRefusedWithoutBlocking) {
    // Nobody holds the other end of this fifo, so a plain open for reading would wait for a
    // writer.
    ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);
    fs::create_directories(path("folder"));
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path("socket").c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // A device node of its own (a copy of /dev/null), so a faulty save replaces nothing
    // of the system's.
    const bool device = ::mknod(path("null").c_str(), S_IFCHR | 0666, ::makedev(1, 3)) == 0;
    fs::create_symlink("fifo", path("link-to-fifo"));
    const std::string notRegular = "It is not a regular file.";
    // Each name with the reason expected when it is opened. Opening a socket's name fails in the
    // system itself, so that text is the system's.
    std::vector<std::pair<std::string, std::string>> cases = {{"fifo", notRegular},
                                                              {"link-to-fifo", notRegular},
                                                              {"socket", "No such device or address"},
                                                              {"folder", "Is a directory"}};
    // Creating a device node needs privileges. Where mknod failed, the case is left out and the
    // rest still runs.
    if (device) cases.emplace_back("null", notRegular);

    // Run in a child, so an open that blocks shows as a child ended by a signal and does not hang
    // the whole test run.
    const auto result = test::RunInChild(
        [&] {
            std::string out;
            // Three ways in for each name: reading it whole, opening it for reading and writing,
            // and saving over it.
            for (const auto& [name, why] : cases) {
                out += errorText([&] { readFileBytes(path(name)); }) + "\n";
                out += errorText([&] { FileStream s(path(name), true); }) + "\n";
                out += errorText([&] { writeText(path(name), "x"); }) + "\n";
            }
            return out;
        },
        10);
    ASSERT_TRUE(result.exited) << "blocked: ended by signal " << result.signal;
    std::string expected;
    for (const auto& [name, why] : cases) {
        expected += "Cannot open file \"" + path(name) + "\". " + why + "\n";
        expected += "Cannot open file \"" + path(name) + "\". " + why + "\n";
        // A save names the file the link leads to.
        const std::string link = name == "link-to-fifo" ? "It is a link to \"" + path("fifo") + "\". " : "";
        // A save gives the socket the "not a regular file" reason, unlike an open, as the name is
        // looked at and not opened. Only the folder has the same reason both ways.
        expected += "Cannot create file \"" + path(name) + "\". " + link +
                    (name == "folder" ? why : notRegular) + "\n";
    }
    EXPECT_EQ(result.text, expected);
    ::close(sock);
    // A save that renamed its file over one of these names would have turned it into a regular
    // file, so each must still be of its own kind.
    EXPECT_TRUE(fs::is_fifo(path("fifo")));
    EXPECT_TRUE(fs::is_symlink(path("link-to-fifo")));
    EXPECT_TRUE(fs::is_socket(path("socket")));
    EXPECT_TRUE(fs::is_directory(path("folder")));
    if (device) {
        EXPECT_TRUE(fs::is_character_file(path("null")));
    }
}

}  // namespace
}  // namespace pagimo::platform
