/*
 * Checks a settings store that keeps typed name and value pairs in one text file, settings.conf.
 * The fixture gives each test its own temporary folder and raw access to that file, so a test can
 * plant bytes for the store to read or compare the exact bytes it wrote. Reads and writes treat a
 * bad file differently: a read skips damaged lines but throws on an oversized file, while a write
 * moves either kind to settings.conf.bad and starts a clean file. The last test needs no files; it
 * derives the default folder from environment variables.
 */
#include "platform/settings_store.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/error.h"
#include "tests/support/child_run.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;

namespace pagimo::platform {
namespace {

class SettingsStoreTest : public ::testing::Test {
protected:
    // Ends in a slash because the tests append the file name by plain concatenation.
    std::string folder() const { return (m_base / "Tarnvik" / "pagimo").string() + "/"; }

    // Bypasses the store, so a test can plant content the store itself would not write. Opening
    // the stream truncates, so a later call replaces the earlier text.
    void writeRaw(const std::string& text) const {
        fs::create_directories(folder());
        std::ofstream(folder() + "settings.conf", std::ios::binary) << text;
    }
    // Returns the exact bytes, following a symbolic link if there is one; a file that cannot be
    // opened gives an empty string.
    std::string readRaw() const {
        std::ifstream in(folder() + "settings.conf", std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    pagimo::test::TempFolder m_temp{"settings-test"};
    // Must stay declared after m_temp, since members are initialised in declaration order and this
    // one copies its path.
    fs::path m_base = m_temp.path();
};

TEST_F(SettingsStoreTest, RoundTripsEveryKindAndAwkwardText) {
    // The names and values hold the format's own separators, comment sign, backslashes, line
    // breaks and bytes that are not valid UTF-8. The count is the lowest 64-bit integer, written
    // as a subtraction because its magnitude does not fit a signed literal.
    const SettingEntries entries = {
        {"bw", SettingValue{std::string("true")}},
        {"", SettingValue{std::string("default value")}},
        {" spaced name ", SettingValue{std::string(" spaced value ")}},
        {"a=b", SettingValue{std::string("x=y:z")}},
        {"#not a comment", SettingValue{std::string("#")}},
        {"lines", SettingValue{std::string("one\ntwo\r\nthree\tfour")}},
        {"controls", SettingValue{std::string("\x01\x1F\x7F\\x41\\")}},
        {"empty", SettingValue{std::string()}},
        {"text", SettingValue{std::string("\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80 and \xFF")}},
        {"count", SettingValue{std::int64_t{-9223372036854775807 - 1}}},
        {"blob", SettingValue{std::vector<std::uint8_t>{0, 255, 16}}},
        {"later", SettingValue{OtherSetting{"qword", "whatever it was"}}},
    };
    SettingsStore store(folder());
    for (const auto& [name, value] : entries) store.write(name, value);

    // A second store on the same folder has to get the values from the file, not from anything the
    // first one holds in memory.
    const SettingsStore again(folder());
    for (const auto& [name, value] : entries) {
        SCOPED_TRACE(name);
        EXPECT_EQ(again.read(name), value);
    }
    EXPECT_EQ(parseSettings(readRaw()), entries);
    // One line per entry after the comment: no escape lets a line break through.
    const std::string raw = readRaw();
    // Twelve entries and the header line make 13. The value of "lines" holds two line feeds, so
    // writing it unescaped would give 15.
    EXPECT_EQ(std::count(raw.begin(), raw.end(), '\n'), 13);
}

// Writing "bw" a second time replaces its value where it stands: it stays ahead of "n" and "b" and
// appears once.
TEST_F(SettingsStoreTest, FileIsPlainText) {
    SettingsStore store(folder());
    store.write("bw", std::string("true"));
    store.write("n", std::int64_t{-5});
    store.write("b", std::vector<std::uint8_t>{0x00, 0xAB});
    store.write("bw", std::string("false"));
    EXPECT_EQ(readRaw(), "# Pagimo settings: name=kind:value, one per line\n"
                         "bw=string:false\nn=int:-5\nb=binary:00ab\n");
}

TEST_F(SettingsStoreTest, MissingFileOrFolderReadsNothing) {
    const SettingsStore store(folder());
    EXPECT_EQ(store.read("bw"), std::nullopt);
    // Neither constructing a store nor reading from it creates the folder; ensureFolder does, with
    // access for the owner alone.
    EXPECT_FALSE(fs::exists(folder()));
    store.ensureFolder();
    EXPECT_TRUE(fs::is_directory(folder()));
    EXPECT_EQ(fs::status(folder()).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(store.read("bw"), std::nullopt);
}

TEST_F(SettingsStoreTest, DamagedLinesAreIgnored) {
    // Each line breaks one rule, such as an unknown escape, an odd number of hex digits or an
    // integer beyond 64 bits. The last needs an explicit length of 5, because its leading zero
    // byte would otherwise end the string at once.
    const std::string damaged[] = {
        "no equals sign",
        "x=nokind",
        "x=Bad Kind:1",
        "x=string:bad escape \\q",
        "x=string:cut escape \\x4",
        "x=string:ends in \\",
        "x=int:12a",
        "x=int:",
        "x=int:99999999999999999999",
        "x=binary:abc",
        "x=binary:zz",
        "x=qword:carriage\rreturn",
        "bad\\qname=string:1",
        std::string("\0\xFF\xFE=\x01", 5),
    };
    for (const std::string& line : damaged) {
        SCOPED_TRACE(line);
        // The damaged line sits between two good ones, so skipping it must not lose its
        // neighbours. The second ends in a carriage return and line feed and must still read as 7.
        writeRaw("good=string:yes\n" + line + "\nalso=int:7\r\n");
        SettingsStore store(folder());
        EXPECT_EQ(store.read("good"), SettingValue{std::string("yes")});
        EXPECT_EQ(store.read("also"), SettingValue{std::int64_t{7}});
        EXPECT_EQ(store.read("x"), std::nullopt);
        store.write("new", std::string("1"));
        // The three are "good", "also" and "new". The count also covers the damaged lines whose
        // name is not "x", which the read above cannot detect.
        EXPECT_EQ(parseSettings(readRaw()).size(), 3u);
    }
}

// The last line decides the kind as well as the value; the blank and comment lines count for
// nothing.
TEST_F(SettingsStoreTest, LastOfRepeatedNamesHolds) {
    writeRaw("# written by hand\n\nbw=string:true\nbw=int:1\nbw=string:false\n");
    EXPECT_EQ(SettingsStore(folder()).read("bw"), SettingValue{std::string("false")});
}

TEST_F(SettingsStoreTest, ReplacesTheFileAtomically) {
    SettingsStore store(folder());
    for (int i = 0; i < 5; ++i) store.write("n" + std::to_string(i), std::int64_t{i});
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder()))
        names.push_back(entry.path().filename().string());
    // After five writes the folder lists just the settings file, so no temporary file or .bad copy
    // is left behind.
    EXPECT_EQ(names, std::vector<std::string>{"settings.conf"});
}

TEST_F(SettingsStoreTest, FailuresThrow) {
    // A regular file where a folder should be: nothing can be created below it.
    std::ofstream(m_base / "plain") << "x";
    SettingsStore blocked((m_base / "plain" / "pagimo").string() + "/");
    EXPECT_THROW(blocked.write("bw", std::string("true")), Error);
    EXPECT_THROW(blocked.ensureFolder(), Error);

    // A folder where the file should be cannot be read (or replaced).
    fs::create_directories(folder() + "settings.conf");
    SettingsStore unreadable(folder());
    EXPECT_THROW(unreadable.read("bw"), Error);
    EXPECT_THROW(unreadable.write("bw", std::string("true")), Error);
    // Clears the way for writeRaw: with the folder still there the file could not be created, and
    // the read below would throw for the wrong reason.
    fs::remove(folder() + "settings.conf");

    // One byte more than 1 MiB (1048576). The text is a single comment line, so its size is what
    // makes the read fail.
    writeRaw(std::string((1 << 20) + 1, '#'));
    EXPECT_THROW(SettingsStore(folder()).read("bw"), Error);
}

TEST_F(SettingsStoreTest, DamagedOrOversizedFileIsSetAsideAndReplaced) {
    const struct {
        const char* name;
        std::string text;
        std::string kept;  // what the rewritten file holds besides the new entry
    } cases[] = {
        {"damaged lines", "good=string:yes\nx=int:12a\n\x01\xFF\n", "good=string:yes\n"},
        {"oversized", std::string((1 << 20) + 1, '#'), ""},
        {"oversized, no line breaks at all", std::string(3 << 20, 'x'), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeRaw(c.text);
        // Sets a known mode, whatever the umask gave, for the comparison after the rewrite.
        fs::permissions(folder() + "settings.conf", fs::perms::owner_read | fs::perms::owner_write);
        SettingsStore store(folder());
        store.write("disableSel", std::string("yes"));
        EXPECT_EQ(store.read("disableSel"), SettingValue{std::string("yes")});
        EXPECT_EQ(readRaw(),
                  "# Pagimo settings: name=kind:value, one per line\n" + c.kept + "disableSel=string:yes\n");
        EXPECT_EQ(fs::status(folder() + "settings.conf").permissions(),
                  fs::perms::owner_read | fs::perms::owner_write);
        std::ifstream aside(folder() + "settings.conf.bad", std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(aside), {}), c.text);
        // Once clean, the file is simply rewritten.
        store.write("bw", std::string("true"));
        std::ifstream again(folder() + "settings.conf.bad", std::ios::binary);
        // The second write finds nothing damaged, so the set-aside copy must still hold the
        // original bytes, not the clean file.
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(again), {}), c.text);
        // Otherwise the next case could find this copy instead of one made by its own write.
        fs::remove(folder() + "settings.conf.bad");
    }
}

TEST_F(SettingsStoreTest, LinkedFileIsSetAsideBesideWhatItNames) {
    fs::create_directories(m_base / "dotfiles");
    std::ofstream(m_base / "dotfiles" / "pagimo.conf") << "x=int:oops\n";
    fs::create_directories(folder());
    // The relative target resolves from the link's own folder, two levels below m_base, and so
    // reaches m_base/dotfiles/pagimo.conf. The write must keep the link, update the file it names
    // and put the .bad copy next to that file.
    fs::create_symlink("../../dotfiles/pagimo.conf", folder() + "settings.conf");
    SettingsStore(folder()).write("bw", std::string("true"));
    EXPECT_TRUE(fs::is_symlink(folder() + "settings.conf"));
    EXPECT_EQ(readRaw(), "# Pagimo settings: name=kind:value, one per line\nbw=string:true\n");
    std::ifstream aside(m_base / "dotfiles" / "pagimo.conf.bad");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(aside), {}), "x=int:oops\n");
}

TEST_F(SettingsStoreTest, SettingsFileThatIsAFifoIsRefusedWithoutBlocking) {
    fs::create_directories(folder());
    ASSERT_EQ(::mkfifo((folder() + "settings.conf").c_str(), 0600), 0);
    // Opening a FIFO for reading normally waits for a writer, so the attempts run in a child
    // process, where a hang becomes a failed check instead of stalling the tests.
    const auto result = test::RunInChild(
        [&] {
            std::string out;
            SettingsStore store(folder());
            for (int i = 0; i < 2; ++i) {
                // Catching inside the loop lets the write be tried after the read has thrown, so
                // the text collects one line for each.
                try {
                    if (i == 0) store.read("bw");
                    if (i == 1) store.write("bw", std::string("true"));
                    out += "no failure\n";
                } catch (const Error& e) {
                    out += std::string(e.what()) + "\n";
                }
            }
            return out;
        },
        10);
    ASSERT_TRUE(result.exited) << "blocked: ended by signal " << result.signal;
    const std::string refusal = "Cannot open file \"" + folder() +
                                "settings.conf\". It is not a regular file.\n";
    EXPECT_EQ(result.text, refusal + refusal);
    // A write does not set the FIFO aside or replace it, unlike a damaged regular file.
    EXPECT_TRUE(fs::is_fifo(folder() + "settings.conf"));
}

TEST(SettingsStoreFolder, DefaultFolderFromEnvironment) {
    struct Case {
        const char* config;  // nullptr: unset
        const char* expected;
    };
    // Only an absolute XDG_CONFIG_HOME counts, with or without a trailing slash; a relative, empty
    // or unset one falls back to .config under HOME.
    const Case cases[] = {
        {"/cfg", "/cfg/Tarnvik/pagimo/"},
        {"/cfg/", "/cfg/Tarnvik/pagimo/"},
        {"relative/cfg", "/home/someone/.config/Tarnvik/pagimo/"},
        {"", "/home/someone/.config/Tarnvik/pagimo/"},
        {nullptr, "/home/someone/.config/Tarnvik/pagimo/"},
    };
    // Fixes HOME so that the fallback paths do not depend on who runs the test.
    const test::ScopedEnv home("HOME", "/home/someone");
    test::ScopedEnv config("XDG_CONFIG_HOME", nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.config ? c.config : "(unset)");
        config.set(c.config);
        EXPECT_EQ(SettingsStore::defaultFolder(), c.expected);
    }
}

}  // namespace
}  // namespace pagimo::platform
