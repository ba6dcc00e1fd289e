#include "platform/file_stream.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/error.h"

namespace pagimo::platform {
namespace {

namespace fs = std::filesystem;

class FileStreamTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = fs::temp_directory_path() /
                ("pagimo_fs_" + std::to_string(::getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    void TearDown() override {
        fs::permissions(m_dir, fs::perms::owner_all);
        fs::remove_all(m_dir);
    }
    std::size_t entries() const {
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(m_dir), {}));
    }
    fs::path m_dir;
};

TEST_F(FileStreamTest, AtomicWriteReplacesTargetAndLeavesNoTemporary) {
    const std::string path = (m_dir / "doc.tif").string();
    std::ofstream(path) << "old";
    const std::vector<std::uint8_t> bytes{1, 2, 3, 4};
    writeFileAtomically(path, bytes);
    EXPECT_EQ(readFileBytes(path), bytes);
    EXPECT_EQ(entries(), 1u);
}

TEST_F(FileStreamTest, AbandonedAtomicFileKeepsOldContent) {
    const std::string path = (m_dir / "doc.tif").string();
    std::ofstream(path) << "old";
    {
        AtomicFile file(path);
        const std::uint8_t b[] = {9, 9};
        ASSERT_TRUE(file.stream().writeAll(b));
    }
    EXPECT_EQ(readFileBytes(path), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
    EXPECT_EQ(entries(), 1u);
}

TEST_F(FileStreamTest, FailuresCarryTheUsersText) {
    const std::string missing = (m_dir / "none.tif").string();
    try {
        readFileBytes(missing);
        FAIL();
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Cannot open file \"" + missing + "\". No such file or directory");
    }
    const std::string noFolder = (m_dir / "gone" / "out.pdf").string();
    EXPECT_THROW(AtomicFile{noFolder}, Error);
    if (::geteuid() == 0) GTEST_SKIP() << "root can write into read-only folders";
    fs::permissions(m_dir, fs::perms::owner_read | fs::perms::owner_exec);
    const std::string target = (m_dir / "out.pdf").string();
    try {
        AtomicFile file(target);
        FAIL();
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot create file \"" + target + "\". Permission denied");
    }
}

TEST_F(FileStreamTest, StreamSeeksReadsAndWritesInPlace) {
    const std::string path = (m_dir / "s.bin").string();
    std::ofstream(path) << "abcdef";
    FileStream s(path, true);
    EXPECT_EQ(s.size(), 6u);
    ASSERT_TRUE(s.seek(2));
    const std::uint8_t xy[] = {'X', 'Y'};
    EXPECT_EQ(s.write(xy), 2u);
    ASSERT_TRUE(s.seek(0));
    std::uint8_t out[10] = {};
    EXPECT_EQ(s.read(out), 6u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 6), "abXYef");
}

}  // namespace
}  // namespace pagimo::platform
