#include "platform/work_folders.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;
using pagimo::platform::absoluteFolder;
using pagimo::platform::copyEngine;
using pagimo::platform::copyFileIfChanged;
using pagimo::platform::isPrivateFolder;
using pagimo::platform::prepareWorkFolders;
using pagimo::platform::tempBase;
using pagimo::platform::WorkFolders;

namespace {

class WorkFoldersTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "wf-test-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_base = pattern;
    }
    void TearDown() override { fs::remove_all(m_base); }

    static void writeFile(const fs::path& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    }
    static std::string readFile(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    static mode_t modeOf(const fs::path& path) {
        struct stat info {};
        EXPECT_EQ(::lstat(path.c_str(), &info), 0);
        return info.st_mode & 07777;
    }

    fs::path m_base;
};

TEST(TempBase, TrimsTempFallsBackToTmpdirThenTmpAndIsAbsolute) {
    EXPECT_EQ(tempBase("  /var/tmp/x \t", "/other"), "/var/tmp/x");
    EXPECT_EQ(tempBase("   ", "/other"), "/other");
    EXPECT_EQ(tempBase(nullptr, "/other"), "/other");
    EXPECT_EQ(tempBase(nullptr, nullptr), "/tmp");
    EXPECT_EQ(tempBase("", ""), "/tmp");
    // A relative folder would change meaning once the OCR run changes the current folder.
    EXPECT_EQ(tempBase(" scratch/t ", nullptr), (fs::current_path() / "scratch/t").string());
    EXPECT_EQ(tempBase(nullptr, "rel"), (fs::current_path() / "rel").string());
    EXPECT_EQ(absoluteFolder(""), "");
    EXPECT_EQ(absoluteFolder("/var/tmp "), "/var/tmp ");
    EXPECT_EQ(absoluteFolder("a b"), (fs::current_path() / "a b").string());
}

TEST_F(WorkFoldersTest, CreatesThePrivateTreeAndReusesIt) {
    const WorkFolders first = prepareWorkFolders(m_base.string(), ::geteuid());
    EXPECT_EQ(first.tarnvik, (m_base / "Tarnvik").string());
    EXPECT_EQ(first.workFolder, (m_base / "Tarnvik/PGOCR").string());
    EXPECT_EQ(first.tessdata, (m_base / "Tarnvik/PGOCR/tessdata").string());
    for (const auto& folder : {first.tarnvik, first.workFolder, first.tessdata}) {
        SCOPED_TRACE(folder);
        EXPECT_EQ(modeOf(folder), 0700u);
    }
    const WorkFolders second = prepareWorkFolders(m_base.string(), ::geteuid());
    EXPECT_EQ(second.workFolder, first.workFolder);
}

// Each case spoils one of the three folders; the tree is then not used and a fresh
// private folder takes its place.
TEST_F(WorkFoldersTest, UnsafeExistingFolderFallsBackToAFreshPrivateOne) {
    struct Case {
        const char* name;
        const char* spoiled;  // relative to the base
        enum { Symlink, GroupWritable, OtherWritable, OtherOwner } how;
    };
    const Case cases[] = {
        {"Tarnvik a symbolic link", "Tarnvik", Case::Symlink},
        {"PGOCR a symbolic link", "Tarnvik/PGOCR", Case::Symlink},
        {"Tarnvik group-writable", "Tarnvik", Case::GroupWritable},
        {"tessdata writable by others", "Tarnvik/PGOCR/tessdata", Case::OtherWritable},
        {"Tarnvik owned by another user", "Tarnvik", Case::OtherOwner},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(m_base);
        fs::create_directories(m_base);
        const fs::path spoiled = m_base / c.spoiled;
        fs::create_directories(spoiled.parent_path());
        uid_t owner = ::geteuid();
        switch (c.how) {
            case Case::Symlink:
                fs::create_directories(m_base / "elsewhere");
                fs::create_directory_symlink(m_base / "elsewhere", spoiled);
                break;
            case Case::GroupWritable:
                fs::create_directories(spoiled);
                ::chmod(spoiled.c_str(), 0770);
                break;
            case Case::OtherWritable:
                fs::create_directories(spoiled);
                ::chmod(spoiled.c_str(), 0707);
                break;
            case Case::OtherOwner:
                fs::create_directories(spoiled);
                ::chmod(spoiled.c_str(), 0700);
                owner = ::geteuid() + 1;  // the folder belongs to us, not to that user
                break;
        }
        const WorkFolders folders = prepareWorkFolders(m_base.string(), owner);
        if (c.how == Case::OtherOwner) {
            // Every folder we can make belongs to us, so even the fallback is refused.
            EXPECT_TRUE(folders.workFolder.empty());
            continue;
        }
        ASSERT_FALSE(folders.workFolder.empty());
        EXPECT_NE(folders.tarnvik, (m_base / "Tarnvik").string());
        EXPECT_EQ(fs::path(folders.tarnvik).parent_path(), m_base);
        EXPECT_TRUE(isPrivateFolder(folders.tarnvik, owner));
        EXPECT_TRUE(isPrivateFolder(folders.workFolder, owner));
        EXPECT_TRUE(isPrivateFolder(folders.tessdata, owner));
        EXPECT_FALSE(fs::exists(m_base / "elsewhere/PGOCR"));
    }
}

TEST_F(WorkFoldersTest, CopiesEngineAndDataButNotHiddenFilesOrSubFolders) {
    const fs::path engine = m_base / "install/ocr";
    fs::create_directories(engine / "tessdata/nested");
    writeFile(engine / "tesseract", "#!/bin/sh\n");
    ::chmod((engine / "tesseract").c_str(), 0755);
    writeFile(engine / "tessdata/eng.traineddata", "english");
    writeFile(engine / "tessdata/.hidden", "marker");
    writeFile(engine / "tessdata/nested/inner.traineddata", "inner");

    const WorkFolders made = prepareWorkFolders(m_base.string(), ::geteuid());
    ASSERT_FALSE(made.workFolder.empty());
    copyEngine(engine.string(), made);

    EXPECT_EQ(readFile(fs::path(made.workFolder) / "tesseract"), "#!/bin/sh\n");
    EXPECT_EQ(modeOf(fs::path(made.workFolder) / "tesseract"), 0755u);
    EXPECT_EQ(readFile(fs::path(made.tessdata) / "eng.traineddata"), "english");
    EXPECT_FALSE(fs::exists(fs::path(made.tessdata) / ".hidden"));
    EXPECT_FALSE(fs::exists(fs::path(made.tessdata) / "nested"));
    for (const auto& entry : fs::directory_iterator(made.tessdata)) {
        EXPECT_EQ(entry.path().filename(), "eng.traineddata") << "stray file left behind";
    }
}

TEST_F(WorkFoldersTest, IdenticalCopyIsKeptAndChangedSourceReplacesIt) {
    const fs::path from = m_base / "from";
    const fs::path to = m_base / "to";
    writeFile(from, "version one");
    ASSERT_TRUE(copyFileIfChanged(from.string(), to.string()));
    EXPECT_EQ(fs::last_write_time(to), fs::last_write_time(from));

    // Same size and time: taken as already copied, even though the bytes differ.
    writeFile(to, "VERSION ONE");
    fs::last_write_time(to, fs::last_write_time(from));
    ASSERT_TRUE(copyFileIfChanged(from.string(), to.string()));
    EXPECT_EQ(readFile(to), "VERSION ONE");

    // A newer source replaces the copy.
    writeFile(from, "version two, longer");
    ASSERT_TRUE(copyFileIfChanged(from.string(), to.string()));
    EXPECT_EQ(readFile(to), "version two, longer");

    EXPECT_FALSE(copyFileIfChanged((m_base / "missing").string(), to.string()));
    EXPECT_FALSE(copyFileIfChanged(m_base.string(), (m_base / "dircopy").string()));
    EXPECT_FALSE(fs::exists(m_base / "dircopy"));
}

}  // namespace
