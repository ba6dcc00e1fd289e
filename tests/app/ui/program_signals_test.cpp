// pagimo run as a process and ended by SIGINT or SIGTERM: it ends without its questions,
// also from its start-up error box, and removes the run folder it made; at start it
// removes run folders killed programs left.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "platform/work_folders.h"
#include "tests/app/ui/gui_fixture.h"
#include "tests/support/folder_contents.h"

namespace pagimo::app::testing {
namespace {

// The names in folder other than those in known.
std::vector<std::string> NewNames(const fs::path& folder, const std::vector<std::string>& known) {
    std::vector<std::string> names;
    for (const std::string& name : test::FolderNames(folder))
        if (std::find(known.begin(), known.end(), name) == known.end()) names.push_back(name);
    return names;
}

// pagimo started under offscreen with arguments after the program name.
pid_t StartPagimo(const std::vector<std::string>& arguments) {
    const std::string program = std::string(PAGIMO_BIN_DIR) + "/pagimo";
    std::vector<std::string> args{program};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    return pid;
}

// Sends the signal and waits up to 20 seconds for the program to exit as a stop by that
// signal does (status 128 + signal); a program still running then is killed.
::testing::AssertionResult StopsOn(pid_t pid, int signal) {
    ::kill(pid, signal);
    int status = 0;
    for (int i = 0; i < 2000; ++i) {
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            if (!WIFEXITED(status))
                return ::testing::AssertionFailure() << "ended by signal " << WTERMSIG(status);
            if (WEXITSTATUS(status) != 128 + signal)
                return ::testing::AssertionFailure() << "exit status " << WEXITSTATUS(status);
            return ::testing::AssertionSuccess();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return ::testing::AssertionFailure() << "the program did not end";
}

// This test holds the program's own work folder, as a first pagimo would, so the one
// started takes a run folder of its own ("PGOCR-XXXXXX"), as a second pagimo does.
TEST_F(GuiTest, StopSignalsEndTheProgramAndRemoveItsRunFolder) {
    const fs::path temp = m_root / "temp";
    const platform::WorkFolder first = platform::WorkFolder::forProgram({temp.string(), ""}, ::geteuid());
    ASSERT_TRUE(first.valid());
    const fs::path tarnvik = temp / "Tarnvik";
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        // A run folder a killed program left, page image and all.
        fs::create_directory(tarnvik / "PGOCR-killed");
        ::chmod((tarnvik / "PGOCR-killed").c_str(), 0700);
        std::ofstream(tarnvik / "PGOCR-killed/input.bmp") << "page";
        const pid_t pid = StartPagimo({"nosplash"});
        // Up once its run folder is made (and the stale one gone).
        std::vector<std::string> made;
        for (int i = 0; i < 2000 && made.size() != 1; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            made = NewNames(tarnvik, {"PGOCR", "PGOCR-killed"});
        }
        ASSERT_EQ(made.size(), 1u) << "the program made no run folder";
        EXPECT_FALSE(fs::exists(tarnvik / "PGOCR-killed"));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ASSERT_TRUE(StopsOn(pid, signal));
        EXPECT_EQ(test::FolderNames(tarnvik), std::vector<std::string>{"PGOCR"});
    }
}

// The file named at start is missing: its error box is open when the signal comes, and
// the box closes and the program ends as it would in its event loop.
TEST_F(GuiTest, StopSignalsEndTheProgramInItsStartUpErrorBox) {
    const fs::path tarnvik = m_root / "temp" / "Tarnvik";
    const pid_t pid = StartPagimo({"nosplash", (m_root / "missing.tif").string()});
    for (int i = 0; i < 2000 && !fs::exists(tarnvik / "PGOCR"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(fs::exists(tarnvik / "PGOCR")) << "the program made no work folder";
    // The open fails at once: the box is up well within this time.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_TRUE(StopsOn(pid, SIGTERM));
}

}  // namespace
}  // namespace pagimo::app::testing
