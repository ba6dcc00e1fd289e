// Which engine runs: the program folder's own, else the system's, only when nobody but
// root (here: the user running the test, standing in for root) can change it.
#include "ocr/engine_location.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

#include "ocr/languages.h"
#include "ocr/tesseract_ocr.h"
#include "tests/support/other_user.h"
#include "tests/support/temp_folder.h"

namespace pagimo::ocr {
namespace {

namespace fs = std::filesystem;

// Builds a small engine in a temporary folder: a program in "bin" and an empty "tessdata". Most
// tests pass the current user as the permitted owner, so they work without root.
class EngineLocationTest : public ::testing::Test {
protected:
    // Also called by hand before each case of the table below, so it must undo whatever the
    // previous case did: the folder is emptied and m_system is set again.
    void SetUp() override {
        m_temp.clear();
        fs::create_directories(m_dir / "bin");
        // The modes are set explicitly afterwards because the umask affects what
        // create_directories and ofstream leave. 0755 lets only the owner write, which is the
        // state the checks accept.
        fs::create_directories(m_dir / "tessdata");
        ::chmod(m_dir.c_str(), 0755);
        ::chmod((m_dir / "bin").c_str(), 0755);
        ::chmod((m_dir / "tessdata").c_str(), 0755);
        // The unnamed stream is closed at the end of the statement, so the script is complete
        // before its mode is changed.
        std::ofstream(m_dir / "bin/tesseract") << "#!/bin/sh\n";
        ::chmod((m_dir / "bin/tesseract").c_str(), 0755);
        m_system = {(m_dir / "bin/tesseract").string(), (m_dir / "tessdata").string()};
    }
    std::string path(const char* name) const { return (m_dir / name).string(); }

    // Must stay declared before m_dir, which is initialised from it.
    pagimo::test::TempFolder m_temp{"pagimo_engine"};
    fs::path m_dir = m_temp.path();
    EngineLocation m_system;
};

TEST_F(EngineLocationTest, TheProgramFolderOwnEngineComesFirst) {
    // The folder counts as the engine's place even without a program in it (the engine
    // then fails to start, as it always did).
    fs::create_directories(m_dir / "program/ocr");
    const EngineLocation found = findEngine(path("program/ocr"), m_system, ::geteuid());
    EXPECT_EQ(found.program, path("program/ocr/tesseract"));
    EXPECT_EQ(found.dataFolder, path("program/ocr/tessdata"));
    // Without the folder, the system's engine and its data in place.
    const EngineLocation system = findEngine(path("installed/ocr"), m_system, ::geteuid());
    // The result is a resolved path, so the expected one is resolved too; the temporary folder may
    // itself be reached through a link.
    EXPECT_EQ(system.program, fs::canonical(m_system.program).string());
    EXPECT_EQ(system.dataFolder, fs::canonical(m_system.dataFolder).string());
}

TEST_F(EngineLocationTest, AnEngineOthersCouldChangeIsNotRun) {
    struct Case {
        const char* name;
        // Runs after SetUp and breaks or alters one thing, so a refusal can be traced to that
        // change.
        std::function<void()> change;  // done to the trusted engine of SetUp
        bool trusted;
    };
    const auto mode = [this](const char* name, mode_t m) { ::chmod(path(name).c_str(), m); };
    // Points m_system at another path under the test folder; the next SetUp puts the usual program
    // back.
    const auto program = [this](const char* target) { m_system.program = path(target); };
    const Case cases[] = {
        {"as set up", [] {}, true},
        {"group may write the program", [&] { mode("bin/tesseract", 0775); }, false},
        {"others may write the program", [&] { mode("bin/tesseract", 0757); }, false},
        {"not executable", [&] { mode("bin/tesseract", 0644); }, false},
        {"others may write its folder", [&] { mode("bin", 0777); }, false},
        {"others may add files to its folder, even sticky", [&] { mode("bin", 01777); }, false},
        {"others may write the data folder", [&] { mode("tessdata", 0777); }, false},
        {"the data folder is missing", [&] { fs::remove(path("tessdata")); }, false},
        {"the program is missing", [&] { fs::remove(path("bin/tesseract")); }, false},
        {"the program is a folder", [&] { program("tessdata"); }, false},
        {"a relative program", [&] { m_system.program = "bin/tesseract"; }, false},
        {"a link to the program",
         [&] {
             // The target is relative and is looked up from the link's own folder, so "bin/engine"
             // leads to "bin/tesseract".
             fs::create_symlink("tesseract", path("bin/engine"));
             program("bin/engine");
         },
         true},
        {"a link to a link in an open folder",
         [&] {
             fs::create_directories(path("open"));
             mode("open", 0777);
             fs::create_symlink(path("bin/tesseract"), path("open/tesseract"));
             // The chain is bin/engine, open/tesseract, bin/tesseract. Both its start and its end
             // are in a well-kept folder, but anyone could replace the link in the middle, so
             // every step has to be checked and not just the two ends.
             fs::create_symlink(path("open/tesseract"), path("bin/engine"));
             program("bin/engine");
         },
         false},
        {"a link in an open folder",
         [&] {
             fs::create_directories(path("open"));
             mode("open", 0777);
             // Here the first link is the one others could replace, although the program it leads
             // to is acceptable.
             fs::create_symlink(path("bin/tesseract"), path("open/tesseract"));
             program("open/tesseract");
         },
         false},
        {"a link to a program in an open folder",
         [&] {
             fs::create_directories(path("open"));
             mode("open", 0777);
             fs::copy_file(path("bin/tesseract"), path("open/tesseract"));
             // The copy itself has an acceptable mode, which leaves its open folder as the reason
             // for the refusal.
             mode("open/tesseract", 0755);
             fs::create_symlink(path("open/tesseract"), path("bin/engine"));
             program("bin/engine");
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        c.change();
        const std::optional<EngineLocation> trusted = trustedEngine(m_system, ::geteuid());
        EXPECT_EQ(trusted.has_value(), c.trusted);
        // What runs is the file checked, by its own path, not through a link.
        const EngineLocation found = findEngine(path("installed/ocr"), m_system, ::geteuid());
        // Without a trusted engine, findEngine falls back to the path in the program's own folder.
        // Nothing exists there in this test, so the rejected engine is not what the caller gets.
        EXPECT_EQ(found.program,
                  c.trusted ? fs::canonical(path("bin/tesseract")).string() : path("installed/ocr/tesseract"));
        EXPECT_EQ(found.dataFolder,
                  c.trusted ? fs::canonical(path("tessdata")).string() : path("installed/ocr/tessdata"));
    }
}

// Root's engine is trusted, another user's program or data folder is not.
TEST_F(EngineLocationTest, AnEngineOfAnotherUserIsNotRun) {
    // Changing a file's owner takes root, so from here on the test runs as root and the files made
    // by SetUp belong to root.
    const std::optional<test::OtherUser> other = test::otherUser();
    if (!other) GTEST_SKIP() << "giving a file away needs root";
    // Without a user argument the owner must be root, unlike the calls above that pass the current
    // user.
    EXPECT_TRUE(trustedEngine(m_system));
    for (const std::string& path : {m_system.program, m_system.dataFolder}) {
        SCOPED_TRACE(path);
        ASSERT_EQ(::chown(path.c_str(), other->uid, other->gid), 0);
        EXPECT_FALSE(trustedEngine(m_system).has_value());
        // Ownership is given back, so that the second round tests the data folder alone and not a
        // program that still belongs to the other user.
        ASSERT_EQ(::chown(path.c_str(), 0, 0), 0);
    }
}

// An installation without its own "ocr" runs the system's engine with the system's data,
// and lists the system's languages once.
TEST(SystemEngine, AnInstallationWithoutItsOwnEngineRunsTheSystemsInPlace) {
    const std::optional<EngineLocation> system = trustedEngine({kSystemEngineProgram, kSystemEngineData});
    if (!system) GTEST_SKIP() << "no system engine owned by root";
    // A folder that doesn't exist makes the lookup move on to the system's engine.
    const std::string missing = "/nonexistent/pagimo/ocr";
    const platform::WorkFolder none;
    const platform::ProcessRequest request = engineRequest(none, missing, kEngineWait);
    EXPECT_EQ(request.program, fs::canonical(kSystemEngineProgram).string());
    using Env = std::vector<std::pair<std::string, std::string>>;
    // The whole environment list is compared, so an additional variable in the request would fail
    // here as well as a wrong data folder.
    EXPECT_EQ(request.environment, (Env{{"TESSDATA_PREFIX", system->dataFolder}}));
    EXPECT_EQ(languageFolders(missing), std::vector<std::string>{kSystemLanguageFolder});
}

}  // namespace
}  // namespace pagimo::ocr
