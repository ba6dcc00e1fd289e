/*
 * Runs a table of argument lists through parseStartArguments and compares the splash flag and the
 * document name it gives, printing the arguments of a row that fails.
 */
#include "app/core/start_arguments.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pagimo::app {
namespace {

TEST(StartArguments, NosplashFirstThenTheDocument) {
    struct Case {
        std::vector<std::string> args;
        bool noSplash;
        std::string document;
    };
    // The lists leave out the program name. The document stays empty when none is given, and a
    // second file name is ignored: a.tif wins over b.tif. After "--" even --help is taken as a
    // file name.
    const Case cases[] = {
        {{}, false, ""},
        {{"nosplash"}, true, ""},
        {{"nosplash", "scan.tif"}, true, "scan.tif"},
        {{"scan.tif"}, false, "scan.tif"},
        {{"scan.tif", "nosplash"}, false, "scan.tif"},  // nosplash counts only first
        {{"NOSPLASH"}, false, "NOSPLASH"},              // exact spelling only
        {{"nosplash", "a.tif", "b.tif"}, true, "a.tif"},
        {{"nosplash", "nosplash"}, true, "nosplash"},  // a file of that name
        {{"--", "nosplash"}, false, "nosplash"},       // "--" ends the options
        {{"nosplash", "--", "--help"}, true, "--help"},
        {{"nosplash", "--"}, true, ""},
        {{"a.tif", "--"}, false, "a.tif"},
        {{"/home/user/My Scans/page one.png"}, false, "/home/user/My Scans/page one.png"},
    };
    for (const Case& c : cases) {
        const StartArguments parsed = parseStartArguments(c.args);
        EXPECT_EQ(parsed.noSplash, c.noSplash) << ::testing::PrintToString(c.args);
        EXPECT_EQ(parsed.document, c.document) << ::testing::PrintToString(c.args);
    }
}

}  // namespace
}  // namespace pagimo::app
