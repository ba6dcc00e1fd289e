// The scripted sources' script: what it accepts and the line it names when it does not.
#include <gtest/gtest.h>

#include "scan/manager/scan_script.h"

namespace pagimo::scan::manager {
namespace {

// The "#" line and the comment after "name = B" must both vanish, or the second name would not
// compare equal to "B". Settings go to the section opened last: "fault = cancel" lands on the page
// and the second "name" starts from a fresh source.
TEST(ScanScript, ReadsSourcesPagesAndTheManagerSettings) {
    ScanScript script;
    std::string error;
    ASSERT_TRUE(ParseScanScript("# two sources\n[manager]\nselect = B\ntrace = /x/t\n"
                                "[source]\nname = A\nunits = centimeters\nresolution = range 50 600 1\n"
                                "mechanisms = native\n[page]\nsize = 8.27 11.69\ncontent = checker 8\n"
                                "fault = cancel\n[source]\nname = B  # trailing comment\n",
                                script, error))
        << error;
    // The size checks here and on the pages are ASSERTs because the lines after them index into
    // those vectors.
    ASSERT_EQ(script.sources.size(), 2u);
    EXPECT_EQ(script.select, "B");
    EXPECT_EQ(script.trace, "/x/t");
    const ScriptSource& a = script.sources[0];
    EXPECT_EQ(a.units, 1);
    EXPECT_EQ(a.resolutionKind, ResolutionKind::Range);
    EXPECT_EQ(a.mechanisms, (std::vector<int>{0}));
    ASSERT_EQ(a.pages.size(), 1u);
    EXPECT_DOUBLE_EQ(a.pages[0].widthInches, 8.27);
    EXPECT_EQ(a.pages[0].content, PageContent::Checker);
    EXPECT_EQ(a.pages[0].fault, PageFault::Cancel);
    EXPECT_EQ(script.sources[1].name, "B");
    EXPECT_EQ(script.sources[1].pages.size(), 1u) << "a source without pages has one default page";
}

TEST(ScanScript, NamesTheLineOfEveryMistake) {
    struct Row {
        const char* text;
        const char* error;
    };
    // The two "bits" rows show that the section decides which keys exist: under [source] the key
    // itself is unknown, under [page] it is known and its value 2 is refused.
    for (const Row& r : {Row{"[page]\n", "line 1: a page needs a source before it"},
                         Row{"[source]\nname = A\ncolour = red\n", "line 3: unknown source key \"colour\""},
                         Row{"[source]\nname = A\nbits = 2\n", "line 3: unknown source key \"bits\""},
                         Row{"[source]\nname = A\n[page]\nbits = 2\n", "line 4: bits must be 1, 8 or 24"},
                         Row{"[source]\nname = A\n[page]\nfault = melt\n", "line 4: unknown fault \"melt\""},
                         Row{"[source]\nname = A\npending = maybe\n", "line 3: pending is known or unknown"},
                         Row{"[source]\nname\n", "line 2: expected key = value"},
                         Row{"[source]\nunits = furlongs\n", "line 2: unknown units"},
                         Row{"select = A\n", "line 1: \"select\" does not belong here"},
                         Row{"[source]\nname = A\nstrip-rows = 0\n",
                             "line 3: \"0\" is not a whole number from 1 to 1048576"}}) {
        ScanScript script;
        std::string error;
        EXPECT_FALSE(ParseScanScript(r.text, script, error)) << r.text;
        EXPECT_EQ(error, r.error);
        // Several rows open a valid [source] before the bad line, so this shows that a failed
        // parse hands over no half-read sources.
        EXPECT_TRUE(script.sources.empty());
    }
}

}  // namespace
}  // namespace pagimo::scan::manager
