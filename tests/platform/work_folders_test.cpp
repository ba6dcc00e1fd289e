#include "platform/work_folders.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/error.h"
#include "tests/support/child_run.h"
#include "tests/support/other_user.h"
#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;
using pagimo::platform::absoluteFolder;
using pagimo::platform::tempBase;
using pagimo::platform::WorkFolder;
using pagimo::platform::WorkFolderPlaces;
using pagimo::platform::workFolderPlaces;

namespace {

class WorkFoldersTest : public ::testing::Test {
protected:
    // The stream is a temporary, closed at the end of the statement, so the text is on disk when
    // the call returns.
    static void writeFile(const fs::path& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    }
    // The empty braces are the end-of-stream iterator. A file that cannot be opened reads as an
    // empty string, not as an error.
    static std::string readFile(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // lstat does not follow links, so a symbolic link would report its own mode. The mask drops
    // the file type and keeps the permission, set-id and sticky bits.
    static mode_t modeOf(const fs::path& path) {
        struct stat info {};
        EXPECT_EQ(::lstat(path.c_str(), &info), 0);
        return info.st_mode & 07777;
    }

    WorkFolderPlaces places() const { return {m_base.string(), ""}; }
    // The fallback parent beside the shared tree: with user id 1000 it is m_base/Tarnvik-1000. It
    // follows m_base, so it is right for a changed base too.
    std::string perUser() const { return (m_base / ("Tarnvik-" + std::to_string(::geteuid()))).string(); }

    static std::vector<std::uint8_t> bytes(const std::string& text) { return {text.begin(), text.end()}; }

    pagimo::test::TempFolder m_temp{"wf-test"};
    fs::path m_base = m_temp.path();
};

TEST(TempBase, TrimsTempFallsBackToTmpdirThenTmpAndIsAbsolute) {
    EXPECT_EQ(tempBase("  /var/tmp/x \t", "/other"), "/var/tmp/x");
    // A value of blanks alone counts as not set, just like the null pointer in the next check.
    EXPECT_EQ(tempBase("   ", "/other"), "/other");
    EXPECT_EQ(tempBase(nullptr, "/other"), "/other");
    EXPECT_EQ(tempBase(nullptr, nullptr), "/tmp");
    EXPECT_EQ(tempBase("", ""), "/tmp");
    // A relative folder would change meaning once the OCR run changes the current folder.
    EXPECT_EQ(tempBase(" scratch/t ", nullptr), (fs::current_path() / "scratch/t").string());
    // The second argument is made absolute in the same way as the first.
    EXPECT_EQ(tempBase(nullptr, "rel"), (fs::current_path() / "rel").string());
    EXPECT_EQ(absoluteFolder(""), "");
    // Only tempBase trims. Here the trailing blank stays, because a blank is a valid character in
    // a folder name.
    EXPECT_EQ(absoluteFolder("/var/tmp "), "/var/tmp ");
    EXPECT_EQ(absoluteFolder("a b"), (fs::current_path() / "a b").string());
}

TEST(WorkFolderPlaces, RuntimeFolderOnlyWhenAbsolute) {
    EXPECT_EQ(workFolderPlaces(" /t ", nullptr, "/run/user/7").base, "/t");
    EXPECT_EQ(workFolderPlaces(nullptr, nullptr, "/run/user/7").runtimeDir, "/run/user/7");
    // A relative runtime folder is dropped, unlike a relative temp folder, which is joined to the
    // current folder.
    EXPECT_EQ(workFolderPlaces(nullptr, nullptr, "run").runtimeDir, "");
    EXPECT_EQ(workFolderPlaces(nullptr, nullptr, nullptr).runtimeDir, "");
}

TEST_F(WorkFoldersTest, ProgramFolderIsTheSharedTreeLockedForOneProcess) {
    std::string firstInode;
    {
        // The lock is held until the closing brace of this block, which the last checks of the
        // test depend on.
        const WorkFolder first = WorkFolder::forProgram(places(), ::geteuid());
        ASSERT_TRUE(first.valid());
        EXPECT_EQ(first.path(), (m_base / "Tarnvik/PGOCR").string());
        EXPECT_EQ(first.parentPath(), (m_base / "Tarnvik").string());
        EXPECT_EQ(modeOf(first.parentPath()), 0700u);
        EXPECT_EQ(modeOf(first.path()), 0700u);
        EXPECT_TRUE(fs::exists(m_base / "Tarnvik/PGOCR/pagimo.lock"));
        // A second instance finds the folder locked and works in one of its own.
        fs::path secondPath;
        {
            // Both objects live in the same process, so the lock must also exclude a second
            // opening there. A POSIX record lock would not, since it belongs to the process as a
            // whole.
            const WorkFolder second = WorkFolder::forProgram(places(), ::geteuid());
            ASSERT_TRUE(second.valid());
            secondPath = second.path();
            EXPECT_EQ(secondPath.parent_path(), m_base / "Tarnvik");
            // rfind with position 0 can match only at the start, so this is a prefix test.
            EXPECT_EQ(secondPath.filename().string().rfind("PGOCR-", 0), 0u) << secondPath;
            EXPECT_EQ(modeOf(secondPath), 0700u);
            // Leaves a file behind, so the removal checked below has to cope with a folder that is
            // not empty.
            second.writeFile("input.bmp", bytes("second"));
        }
        EXPECT_FALSE(fs::exists(secondPath)) << "a folder made for one use goes with it";
    }
    // Once the first has ended, the shared folder is free again and reused.
    const WorkFolder again = WorkFolder::forProgram(places(), ::geteuid());
    EXPECT_EQ(again.path(), (m_base / "Tarnvik/PGOCR").string());
    EXPECT_TRUE(fs::exists(again.path())) << "the shared folder stays";
}

TEST_F(WorkFoldersTest, OneRunFoldersAreFreshPrivateAndRemovedWithWhatTheyHold) {
    std::vector<fs::path> made;
    {
        const WorkFolder a = WorkFolder::forOneRun(places(), ::geteuid());
        const WorkFolder b = WorkFolder::forOneRun(places(), ::geteuid());
        ASSERT_TRUE(a.valid() && b.valid());
        EXPECT_NE(a.path(), b.path());
        // Going through pointers avoids copying the WorkFolder objects into the list. The paths
        // are saved because both objects are gone when the removal is checked.
        for (const WorkFolder* f : {&a, &b}) {
            EXPECT_EQ(fs::path(f->path()).parent_path(), m_base / "Tarnvik");
            EXPECT_EQ(modeOf(f->path()), 0700u);
            made.emplace_back(f->path());
        }
        a.writeFile("output.txt", bytes("text"));
        fs::create_directories(fs::path(a.path()) / "sub/deeper");
        writeFile(fs::path(a.path()) / "sub/deeper/file", "x");
        // A link inside is removed, not what it names.
        writeFile(m_base / "keep.txt", "kept");
        fs::create_symlink(m_base / "keep.txt", fs::path(a.path()) / "link");
        EXPECT_EQ(a.readFile("output.txt"), bytes("text"));
        // The link names a readable file inside the same base, so the throw shows that readFile
        // refuses the link itself.
        EXPECT_THROW(a.readFile("link"), pagimo::Error);
    }
    for (const fs::path& path : made) EXPECT_FALSE(fs::exists(path)) << path;
    EXPECT_EQ(readFile(m_base / "keep.txt"), "kept");
}

// The engine's output is read without blocking and only from a regular file: a FIFO, a
// link or a folder in its place is refused at once, a file past the bound too.
TEST_F(WorkFoldersTest, ReadingTakesOnlyARegularFileWithinTheBound) {
    using pagimo::platform::ReadOutcome;
    const WorkFolder folder = WorkFolder::forOneRun(places(), ::geteuid());
    ASSERT_TRUE(folder.valid());
    const fs::path in(folder.path());
    writeFile(in / "text", "12345");
    ASSERT_EQ(::mkfifo((in / "fifo").c_str(), 0600), 0);
    writeFile(m_base / "elsewhere", "not ours");
    fs::create_symlink(m_base / "elsewhere", in / "link");
    fs::create_directory(in / "folder");
    const struct {
        const char* name;
        std::uint64_t bound;
        ReadOutcome outcome;
    } cases[] = {
        {"text", 5, ReadOutcome::Ok},           {"text", 4, ReadOutcome::TooLarge},
        {"missing", 5, ReadOutcome::Missing},   {"fifo", 5, ReadOutcome::NotRegular},
        {"link", 100, ReadOutcome::NotRegular}, {"folder", 100, ReadOutcome::NotRegular},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // In a child, so that a read that blocks fails the test instead of hanging it.
        const pagimo::test::ChildResult child = pagimo::test::RunInChild(
            [&] {
                const pagimo::platform::FileRead read = folder.readRegularFile(c.name, c.bound);
                return std::to_string(static_cast<int>(read.outcome)) + ":" +
                       std::string(read.bytes.begin(), read.bytes.end());
            },
            10);
        EXPECT_TRUE(child.exited) << "signal " << child.signal;
        EXPECT_EQ(child.text, std::to_string(static_cast<int>(c.outcome)) +
                                  (c.outcome == ReadOutcome::Ok ? ":12345" : ":"));
    }
    EXPECT_THROW(folder.readFile("fifo"), pagimo::Error);
}

// A one-run folder whose program was killed is removed at the next start; one that a
// running program holds, and anything that is not the user's private run folder, stays.
TEST_F(WorkFoldersTest, StaleRunFoldersOfGoneProgramsAreRemoved) {
    // Makes a one-run folder in a child that reports its path, then waits to be killed
    // (killed: the folder is left as SIGKILL leaves it).
    const auto heldByChild = [this](pid_t& child) {
        int fds[2];
        EXPECT_EQ(::pipe(fds), 0);
        child = ::fork();
        if (child == 0) {
            const WorkFolder folder = WorkFolder::forOneRun(places(), ::geteuid());
            folder.writeFile("input.bmp", bytes("page"));
            const std::string path = folder.path() + "\n";
            [[maybe_unused]] const ssize_t put = ::write(fds[1], path.data(), path.size());
            ::pause();
            ::_exit(0);
        }
        ::close(fds[1]);
        std::string path;
        char c = 0;
        while (::read(fds[0], &c, 1) == 1 && c != '\n') path += c;
        ::close(fds[0]);
        return fs::path(path);
    };
    pid_t killedChild = 0;
    pid_t liveChild = 0;
    const fs::path killed = heldByChild(killedChild);
    const fs::path heldElsewhere = heldByChild(liveChild);
    ::kill(killedChild, SIGKILL);
    ::waitpid(killedChild, nullptr, 0);
    ASSERT_TRUE(fs::exists(killed / "input.bmp"));
    const WorkFolder heldHere = WorkFolder::forOneRun(places(), ::geteuid());
    const WorkFolder program = WorkFolder::forProgram(places(), ::geteuid());
    const fs::path tarnvik = m_base / "Tarnvik";
    fs::create_directory(tarnvik / "PGOCR-oldone");  // an earlier version's, never locked
    ::chmod((tarnvik / "PGOCR-oldone").c_str(), 0700);
    fs::create_directory(tarnvik / "PGOCR-shared");
    ::chmod((tarnvik / "PGOCR-shared").c_str(), 0777);
    fs::create_directories(m_base / "target");
    writeFile(m_base / "target/keep", "kept");
    fs::create_directory_symlink(m_base / "target", tarnvik / "PGOCR-linked");
    writeFile(tarnvik / "PGOCR-a-file", "file");

    EXPECT_EQ(pagimo::platform::removeStaleRunFolders(places(), ::geteuid()), 2);
    EXPECT_FALSE(fs::exists(killed));
    EXPECT_FALSE(fs::exists(tarnvik / "PGOCR-oldone"));
    for (const fs::path& kept : {heldElsewhere, fs::path(heldHere.path()), fs::path(program.path()),
                                 tarnvik / "PGOCR-shared", tarnvik / "PGOCR-linked", tarnvik / "PGOCR-a-file"})
        EXPECT_TRUE(fs::exists(fs::symlink_status(kept))) << kept;
    EXPECT_EQ(readFile(m_base / "target/keep"), "kept");
    EXPECT_TRUE(heldHere.stillPrivate());

    // Once the other program is gone, its folder goes too.
    ::kill(liveChild, SIGKILL);
    ::waitpid(liveChild, nullptr, 0);
    EXPECT_EQ(pagimo::platform::removeStaleRunFolders(places(), ::geteuid()), 1);
    EXPECT_FALSE(fs::exists(heldElsewhere));
}

// Each case spoils the shared tree; the per-user folder takes its place, and is reused.
TEST_F(WorkFoldersTest, UnsafeSharedFolderGivesWayToTheReusedPerUserFolder) {
    enum How { Symlink, GroupWritable, OtherWritable, BaseWritableByOthers };
    const std::pair<const char*, How> cases[] = {
        {"Tarnvik a symbolic link", Symlink},
        {"Tarnvik group-writable", GroupWritable},
        {"Tarnvik writable by others", OtherWritable},
        {"the base writable by others without the sticky bit", BaseWritableByOthers},
    };
    const fs::path top = m_base;
    for (const auto& [name, how] : cases) {
        SCOPED_TRACE(name);
        m_base = top / "case";
        fs::remove_all(m_base);
        fs::create_directories(m_base / "elsewhere");
        switch (how) {
        case Symlink: fs::create_directory_symlink(m_base / "elsewhere", m_base / "Tarnvik"); break;
        case GroupWritable:
        case OtherWritable:
            fs::create_directories(m_base / "Tarnvik/PGOCR");
            ::chmod((m_base / "Tarnvik").c_str(), how == GroupWritable ? 0770 : 0707);
            break;
        case BaseWritableByOthers: ::chmod(m_base.c_str(), 0777); break;
        }
        // Below a base others can rename entries of, nothing is made: the user's runtime
        // folder holds the per-user folder.
        const fs::path runtime = top / "run";
        fs::create_directories(runtime);
        ::chmod(runtime.c_str(), 0700);
        const bool unsafeBase = how == BaseWritableByOthers;
        const WorkFolderPlaces where{m_base.string(), unsafeBase ? runtime.string() : ""};
        const std::string parent = unsafeBase ? (runtime / ("Tarnvik-" + std::to_string(::geteuid()))).string()
                                              : perUser();
        for (int start = 0; start < 2; ++start) {
            const WorkFolder folder = WorkFolder::forProgram(where, ::geteuid());
            ASSERT_TRUE(folder.valid());
            EXPECT_EQ(folder.parentPath(), parent);
            EXPECT_EQ(folder.path(), parent + "/PGOCR");
            EXPECT_EQ(modeOf(folder.path()), 0700u);
            EXPECT_TRUE(folder.stillPrivate());
        }
        EXPECT_TRUE(fs::exists(parent + "/PGOCR")) << "kept for the next start";
        EXPECT_FALSE(fs::exists(m_base / "elsewhere/PGOCR"));
        EXPECT_EQ(fs::exists(m_base / "Tarnvik"), how != BaseWritableByOthers);
        ::chmod(m_base.c_str(), 0700);
    }
    m_base = top;
}

TEST_F(WorkFoldersTest, NoFolderOfTheOwnerCanBeHad) {
    // Every folder this process makes belongs to it, not to that other owner.
    const WorkFolder folder = WorkFolder::forProgram(places(), ::geteuid() + 1);
    // An invalid folder has an empty path, and reading or writing through it throws rather than
    // using some path relative to the current folder.
    EXPECT_FALSE(folder.valid());
    EXPECT_EQ(folder.path(), "");
    EXPECT_THROW(folder.writeFile("input.bmp", bytes("x")), pagimo::Error);
    EXPECT_THROW(folder.readFile("output.txt"), pagimo::Error);
}

TEST_F(WorkFoldersTest, RemovedFolderIsMadeAgainBeforeUse) {
    WorkFolder folder = WorkFolder::forProgram(places(), ::geteuid());
    ASSERT_TRUE(folder.valid());
    fs::remove_all(m_base / "Tarnvik");  // a temp cleaner
    EXPECT_FALSE(folder.stillPrivate());
    // The removal took the lock file too, so reverify must build the tree afresh. Nothing stands
    // in its place, so the path stays the same.
    ASSERT_TRUE(folder.reverify());
    EXPECT_EQ(folder.path(), (m_base / "Tarnvik/PGOCR").string());
    folder.writeFile("input.bmp", bytes("page"));
    EXPECT_EQ(readFile(m_base / "Tarnvik/PGOCR/input.bmp"), "page");
    EXPECT_TRUE(folder.stillPrivate());
}

// The attack: the user's folder in a shared temp folder is removed while the program runs,
// another user puts a folder of their own in its place, with an engine output waiting.
// Nothing may be read from it or written into it.
TEST_F(WorkFoldersTest, FolderPlantedByAnotherUserIsNeverUsed) {
    const std::optional<pagimo::test::OtherUser> other = pagimo::test::otherUser();
    if (!other) GTEST_SKIP() << "needs root to act as another user";
    ::chmod(m_base.c_str(), 0755);
    const fs::path shared = m_base / "shared";
    fs::create_directories(shared);
    ::chmod(shared.c_str(), 01777);  // as /tmp
    WorkFolder folder = WorkFolder::forProgram({shared.string(), ""}, ::geteuid());
    ASSERT_EQ(folder.path(), (shared / "Tarnvik/PGOCR").string());

    // Before any re-check, the held descriptor still names our folder: a swapped path
    // changes nothing of what is written or read.
    fs::rename(shared / "Tarnvik", shared / "moved");
    ASSERT_TRUE(pagimo::test::runAs(*other, "mkdir -m 777 " + (shared / "Tarnvik").string() + " " +
                                                (shared / "Tarnvik/PGOCR").string() + " && echo planted > " +
                                                (shared / "Tarnvik/PGOCR/output.txt").string()));
    folder.writeFile("input.bmp", bytes("ours"));
    EXPECT_EQ(readFile(shared / "moved/PGOCR/input.bmp"), "ours");
    EXPECT_FALSE(fs::exists(shared / "Tarnvik/PGOCR/input.bmp"));
    EXPECT_THROW(folder.readFile("output.txt"), pagimo::Error);

    // The cleaner removes ours; the re-check before the next use refuses the planted one.
    fs::remove_all(shared / "moved");
    EXPECT_FALSE(folder.stillPrivate());
    ASSERT_TRUE(folder.reverify());
    EXPECT_EQ(folder.path(), (shared / ("Tarnvik-" + std::to_string(::geteuid())) / "PGOCR").string());
    EXPECT_THROW(folder.readFile("output.txt"), pagimo::Error);
    folder.writeFile("input.bmp", bytes("ours"));
    EXPECT_FALSE(fs::exists(shared / "Tarnvik/PGOCR/input.bmp"));
    EXPECT_EQ(readFile(shared / "Tarnvik/PGOCR/output.txt"), "planted\n");
}

}  // namespace
