// When the scanner list is read again after a batch, and the remembered scanner settings.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "app/core/scan_outcome.h"
#include "app/core/scanner_settings.h"
#include "tests/support/temp_folder.h"

namespace pagimo::app {
namespace {

namespace fs = std::filesystem;
using scan::AcquireResult;
using scan::BatchEnd;

// Checks two small pieces around a scan: which ends of a batch call for a fresh scanner list, and
// how the settings chosen for a scanner are written, read back and parsed. The settings go to a
// throwaway XDG_CONFIG_HOME, so the user's own are not touched.
TEST(ScanOutcome, TheScannerListIsReadAgainAfterADeviceFaultOrNoScanner) {
    for (const BatchEnd end : {BatchEnd::Completed, BatchEnd::Stopped, BatchEnd::Jammed, BatchEnd::FeederEmpty,
                               BatchEnd::DeviceFailed, BatchEnd::NoSource}) {
        AcquireResult result;
        result.end = end;
        EXPECT_EQ(RereadSourcesAfter(result), end == BatchEnd::DeviceFailed || end == BatchEnd::NoSource)
            << static_cast<int>(end);
    }
}

TEST(ScannerSettings, AChoiceIsKeptPerScannerAndDamagedTextIsNone) {
    const pagimo::test::TempFolder folder("scanner-settings");
    ::setenv("XDG_CONFIG_HOME", folder.path().c_str(), 1);
    scan::ScannerChoice feeder;
    feeder.pixelType = 2;
    feeder.resolution = 150.5;
    feeder.feeder = 1;
    feeder.duplex = 0;
    feeder.hasFrame = true;
    feeder.right = 8.27;
    feeder.bottom = 11.69;
    // Outer spaces and an equals sign in the name must survive, or the choice would not be found
    // again under it.
    SaveScannerChoice(" Office = Scanner ", feeder);
    SaveScannerChoice("Flatbed", scan::ScannerChoice{});
    SaveSelectedScanner("Flatbed");
    const auto read = ReadScannerChoice(" Office = Scanner ");
    ASSERT_TRUE(read.has_value());
    // Comparing the formatted texts covers the fields not checked singly below.
    EXPECT_EQ(FormatScannerChoice(*read), FormatScannerChoice(feeder));
    EXPECT_EQ(read->resolution, 150.5);
    EXPECT_TRUE(read->hasFrame);
    EXPECT_EQ(ReadScannerChoice("Flatbed")->pixelType, -1);
    EXPECT_FALSE(ReadScannerChoice("Never Used").has_value());
    EXPECT_EQ(ReadSelectedScanner(), "Flatbed");
    // In turn: nothing, too few values, one too many, a fifth value of 7 where 1 is accepted, and
    // letters for numbers.
    for (const char* damaged :
         {"", "2 300", "2 300 1 0 1 0 0 1 1 extra", "2 300 1 0 7 0 0 1 1", "a b c d e f g h i"})
        EXPECT_FALSE(ParseScannerChoice(damaged).has_value()) << damaged;
    ::unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
}  // namespace pagimo::app
