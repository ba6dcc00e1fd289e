/*
 * Drives SaveReg and ReadReg against a real settings.conf below a temporary configuration folder.
 * Some tests save through SaveReg, others plant raw bytes with writeRaw, and both look at the
 * result through read, whose default tells an untouched variable from one set to empty. The
 * environment must point at the folder before the first call, which SetUp sees to.
 */
#include "app/core/settings.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;

namespace pagimo::app {
namespace {

// Points XDG_CONFIG_HOME at a fresh temporary folder for one test.
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (const char* old = std::getenv("XDG_CONFIG_HOME")) m_oldConfig = old;
        ::setenv("XDG_CONFIG_HOME", m_base.c_str(), 1);
    }
    void TearDown() override {
        if (m_oldConfig) {
            ::setenv("XDG_CONFIG_HOME", m_oldConfig->c_str(), 1);
        } else {
            ::unsetenv("XDG_CONFIG_HOME");
        }
    }

    fs::path file() const { return m_base / "Tarnvik" / "pagimo" / "settings.conf"; }
    void writeRaw(const std::string& text) const {
        fs::create_directories(file().parent_path());
        std::ofstream(file(), std::ios::binary) << text;
    }
    static std::string read(const std::string& name, std::string value = "unchanged") {
        ReadReg(name, value);
        return value;
    }

    pagimo::test::TempFolder m_temp{"reg-test"};
    fs::path m_base = m_temp.path();
    // Stays empty when the variable was not set, so that TearDown unsets it rather than leaving it
    // set to an empty string.
    std::optional<std::string> m_oldConfig;
};

TEST_F(SettingsTest, FirstReadCreatesTheFolderAndGivesEmptyText) {
    // A missing name sets the variable to empty: the previous text does not survive.
    EXPECT_EQ(read("bw", "previous"), "");
    EXPECT_TRUE(fs::is_directory(file().parent_path()));
}

TEST_F(SettingsTest, SaveTrimsNameAndValueReadDoesNot) {
    struct Case {
        const char* name;
        const char* value;
        const char* readName;
        const char* expected;
    };
    // Spaces and control characters go from both ends, but inner spaces and letter case stay. In
    // the second row the name read keeps its leading space, so it misses the entry stored as
    // disableSel. The literal after \x01 is split because the b would otherwise count as a further
    // hex digit.
    const Case cases[] = {
        {"  disableSel  ", "  yes  ", "disableSel", "yes"},
        {"disableSel", "yes", " disableSel", ""},
        {"\t\x01"
         "bw\r\n",
         "\ttrue\x1F", "bw", "true"},
        {"2", " two words ", "2", "two words"},
        {"3", "TRUE", "3", "TRUE"},
        {"name", "   ", "name", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SaveReg(c.name, c.value);
        EXPECT_EQ(read(c.readName), c.expected);
    }
}

TEST_F(SettingsTest, LaterSaveReplacesAndValuesStaySeparate) {
    SaveReg("bw", "true");
    SaveReg("2", "false");
    SaveReg("bw", "false");
    EXPECT_EQ(read("bw"), "false");
    EXPECT_EQ(read("2"), "false");
    EXPECT_EQ(read("3"), "");
}

TEST_F(SettingsTest, ValueThatIsNotTextLeavesTheCallerAlone) {
    // The first two names exist with another kind of value, which leaves the caller's text, unlike
    // a missing name.
    writeRaw("bw=int:1\n2=binary:74727565\n3=string:true\n");
    EXPECT_EQ(read("bw", "false"), "false");
    EXPECT_EQ(read("2", "kept"), "kept");
    EXPECT_EQ(read("3"), "true");
    // Saving a string replaces a value of another kind.
    SaveReg("bw", "true");
    EXPECT_EQ(read("bw"), "true");
}

TEST_F(SettingsTest, DamagedFileIsIgnored) {
    // The bad escape makes bw count as missing, so x becomes empty, while the sound line after it
    // is still read.
    writeRaw("\xFF\xFE garbage\n" + std::string(3, '\0') + "\nbw=string:tr\\ue\ndisableSel=string:yes\n");
    EXPECT_EQ(read("disableSel"), "yes");
    EXPECT_EQ(read("bw", "x"), "");
    SaveReg("bw", "true");
    EXPECT_EQ(read("bw"), "true");
    EXPECT_EQ(read("disableSel"), "yes");
}

TEST_F(SettingsTest, TipSuppressionSticksAfterAnOversizedFile) {
    // 2 << 20 is 2,097,152 bytes. Reading such a file changes nothing, yet the later save works
    // and a .bad file then stands beside the settings.
    writeRaw(std::string(2 << 20, '#'));
    EXPECT_EQ(read("disableSel"), "unchanged");
    SaveReg("disableSel", "yes");
    EXPECT_EQ(read("disableSel"), "yes");
    EXPECT_TRUE(fs::exists(file().string() + ".bad"));
}

TEST_F(SettingsTest, UnusableFolderIsSwallowed) {
    // A regular file where the settings folder would go.
    std::ofstream(m_base / "Tarnvik") << "not a folder";
    EXPECT_NO_THROW(SaveReg("bw", "true"));
    EXPECT_EQ(read("bw", "as before"), "as before");
}

TEST_F(SettingsTest, SaveLeavesNoTemporaryFile) {
    SaveReg("bw", "true");
    SaveReg("2", "true");
    std::size_t files = 0;
    for (const auto& entry : fs::directory_iterator(file().parent_path())) {
        EXPECT_EQ(entry.path(), file());
        ++files;
    }
    EXPECT_EQ(files, 1u);
}

}  // namespace
}  // namespace pagimo::app
