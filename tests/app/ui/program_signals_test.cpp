// pagimo run as a process and ended by SIGINT or SIGTERM: it ends without its questions
// and removes the run folder it made; at start it removes run folders killed programs left.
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
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
            const std::string program = std::string(PAGIMO_BIN_DIR) + "/pagimo";
            ::execl(program.c_str(), program.c_str(), "nosplash", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        // Up once its run folder is made (and the stale one gone).
        std::vector<std::string> made;
        for (int i = 0; i < 2000 && made.size() != 1; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            made = NewNames(tarnvik, {"PGOCR", "PGOCR-killed"});
        }
        ASSERT_EQ(made.size(), 1u) << "the program made no run folder";
        EXPECT_FALSE(fs::exists(tarnvik / "PGOCR-killed"));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ::kill(pid, signal);
        int status = 0;
        pid_t done = 0;
        for (int i = 0; i < 2000 && done == 0; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            done = ::waitpid(pid, &status, WNOHANG);
        }
        if (done == 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
            FAIL() << "the program did not end";
        }
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 128 + signal);
        EXPECT_EQ(test::FolderNames(tarnvik), std::vector<std::string>{"PGOCR"});
    }
}

}  // namespace
}  // namespace pagimo::app::testing
