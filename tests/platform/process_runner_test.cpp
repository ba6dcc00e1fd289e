#include "platform/process_runner.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>

#include "tests/support/processes.h"
#include "tests/support/temp_folder.h"

namespace pagimo::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(ProcessRunner, RunsInTheGivenFolderWithExtraEnvironment) {
    const pagimo::test::TempFolder folder("pagimo_proc");
    const fs::path& dir = folder.path();
    ProcessRequest r;
    r.program = "/bin/sh";
    // The argument is a literal for sh; nothing in it is interpreted by the runner.
    r.arguments = {"sh", "-c", "pwd > out.txt; echo \"$PAGIMO_X\" >> out.txt", "ignored;rm -rf /"};
    r.workingDirectory = dir.string();
    r.environment = {{"PAGIMO_X", "a b;c"}};
    const ProcessResult result = runProcess(r);
    ASSERT_EQ(result.outcome, ProcessOutcome::Exited);
    EXPECT_TRUE(WIFEXITED(result.exitStatus));
    std::ifstream in(dir / "out.txt");
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), fs::canonical(dir).string() + "\na b;c\n");
}

// The child works in the folder the descriptor holds, even after its path was taken over.
TEST(ProcessRunner, RunsInTheFolderADescriptorHolds) {
    const pagimo::test::TempFolder folder("pagimo_procfd");
    const fs::path& dir = folder.path();
    fs::create_directories(dir / "held");
    const int held = ::open((dir / "held").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    fs::rename(dir / "held", dir / "moved");
    fs::create_directories(dir / "held");
    ProcessRequest r;
    r.program = "/bin/sh";
    r.arguments = {"sh", "-c", "echo here > out.txt"};
    r.workingDirectory = (dir / "held").string();  // the descriptor wins
    r.workingDirectoryFd = held;
    EXPECT_EQ(runProcess(r).outcome, ProcessOutcome::Exited);
    ::close(held);
    EXPECT_TRUE(fs::exists(dir / "moved/out.txt"));
    EXPECT_FALSE(fs::exists(dir / "held/out.txt"));
}

TEST(ProcessRunner, ReportsStartFailuresAndTimeouts) {
    struct Case {
        std::string program;
        std::vector<std::string> args;
        ProcessOutcome expected;
    };
    const Case cases[] = {
        {"/nonexistent/tesseract", {"tesseract"}, ProcessOutcome::CouldNotStart},
        {"/etc/hostname", {"hostname"}, ProcessOutcome::CouldNotStart},
        {"/bin/sleep", {"sleep", "2"}, ProcessOutcome::TimedOut},
        {"/bin/false", {"false"}, ProcessOutcome::Exited},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        ProcessRequest r;
        r.program = c.program;
        r.arguments = c.args;
        r.timeout = 200ms;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(runProcess(r).outcome, c.expected);
        EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
    }
    ProcessRequest badDir;
    badDir.program = "/bin/true";
    badDir.arguments = {"true"};
    badDir.workingDirectory = "/nonexistent/folder";
    EXPECT_EQ(runProcess(badDir).outcome, ProcessOutcome::CouldNotStart);
}

// The child and whatever it started in its group end with the call: at the time limit,
// at a stop, and when the child itself ends first but leaves a helper running. The wait
// status of a child that ended is its own.
TEST(ProcessRunner, NothingTheChildStartedOutlivesTheCall) {
    struct Case {
        const char* name;
        const char* script;
        std::function<bool()> stop;
        ProcessOutcome expected;
    };
    const auto start = std::chrono::steady_clock::now();
    const Case cases[] = {
        {"at the time limit", "sleep 4710 & sleep 4710 & exec sleep 4710", {}, ProcessOutcome::TimedOut},
        {"stopped", "sleep 4710 & exec sleep 4710",
         [start] { return std::chrono::steady_clock::now() - start > 100ms; }, ProcessOutcome::Stopped},
        {"ended, a helper left", "sleep 4710 & exit 3", {}, ProcessOutcome::Exited},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProcessRequest r;
        r.program = "/bin/sh";
        r.arguments = {"sh", "-c", c.script};
        r.timeout = 300ms;
        r.stop = c.stop;
        const ProcessResult result = runProcess(r);
        EXPECT_EQ(result.outcome, c.expected);
        if (c.expected == ProcessOutcome::Exited) {
            EXPECT_TRUE(WIFEXITED(result.exitStatus));
            EXPECT_EQ(WEXITSTATUS(result.exitStatus), 3);
        }
        EXPECT_EQ(test::RunningProcesses("sleep 4710"), std::vector<std::string>{});
    }
    // A stop asked before the start starts nothing.
    ProcessRequest never;
    never.program = "/bin/sh";
    never.arguments = {"sh", "-c", "exec sleep 4710"};
    never.stop = [] { return true; };
    EXPECT_EQ(runProcess(never).outcome, ProcessOutcome::Stopped);
    EXPECT_EQ(test::RunningProcesses("sleep 4710"), std::vector<std::string>{});
}

// A detached program gets its arguments byte for byte, runs in a session of its own and
// is no child of the caller; one that cannot be executed says why.
TEST(DetachedStart, StartsTheProgramWithItsBytesOutsideThisProcess) {
    const pagimo::test::TempFolder folder("pagimo_detached");
    const fs::path record = folder.path() / "record";
    const std::string script = "printf '%s\\n' \"$1\" \"$PPID\" \"$(ps -o sid= -p $$)\" > '" + record.string() +
                               ".part' && mv '" + record.string() + ".part' '" + record.string() + "'";
    const std::string latin = "lat\xe4 $HOME;*.tif";
    ASSERT_EQ(startDetached("/bin/sh", {"sh", "-c", script, "sh", latin}), 0);
    for (int i = 0; i < 1000 && !fs::exists(record); ++i) ::usleep(10000);
    std::ifstream in(record);
    std::string argument, parent, session;
    std::getline(in, argument);
    std::getline(in, parent);
    std::getline(in, session);
    EXPECT_EQ(argument, latin);
    EXPECT_NE(parent, std::to_string(::getpid()));
    EXPECT_NE(std::stoi(session), ::getsid(0));
    int status = 0;
    EXPECT_EQ(::waitpid(-1, &status, WNOHANG), -1) << "nothing left to reap";

    EXPECT_EQ(startDetached("/nonexistent/plix", {"plix"}), ENOENT);
    const fs::path text = folder.path() / "text";
    std::ofstream(text) << "not a program";
    EXPECT_EQ(startDetached(text.string(), {"text"}), EACCES);
    EXPECT_EQ(startDetached("plix", {"plix"}), EINVAL) << "never searched";
}

}  // namespace
}  // namespace pagimo::platform
