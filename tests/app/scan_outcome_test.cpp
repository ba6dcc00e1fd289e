// The scan window's sentence for how a batch ended, and the remembered scanner settings.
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

TEST(BatchEndText, SaysInPlainWordsHowABatchEnded) {
    struct Case {
        BatchEnd end;
        int pages;
        const char* reason;
        const char* text;
    };
    const Case cases[] = {
        {BatchEnd::Completed, 3, "", ""},
        {BatchEnd::Completed, 0, "", "No page was scanned."},
        {BatchEnd::Stopped, 3, "", "Stopped: 3 pages were scanned."},
        {BatchEnd::Stopped, 1, "", "Stopped: 1 page was scanned."},
        {BatchEnd::Jammed, 3, "the document feeder is jammed", "The document feeder is jammed: 3 pages were scanned."},
        {BatchEnd::Jammed, 0, "", "The document feeder is jammed: no page was scanned."},
        {BatchEnd::FeederEmpty, 0, "", "The feeder is empty."},
        {BatchEnd::NoSource, 0, "", "No scanner was found. Connect one and press Select Scanner."},
        {BatchEnd::DeviceFailed, 2, "the scanner stopped answering", "The scanner stopped answering: 2 pages were scanned."},
        {BatchEnd::DeviceFailed, 0, "", "The scanner failed: no page was scanned."},
    };
    for (const Case& c : cases) {
        AcquireResult result;
        result.end = c.end;
        result.pages = c.pages;
        result.reason = c.reason;
        EXPECT_EQ(BatchEndText(result), c.text) << static_cast<int>(c.end) << " " << c.pages;
    }
}

TEST(BatchEndText, TheScannerListIsReadAgainAfterADeviceFaultOrNoScanner) {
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
    SaveScannerChoice(" Office = Scanner ", feeder);
    SaveScannerChoice("Flatbed", scan::ScannerChoice{});
    SaveSelectedScanner("Flatbed");
    const auto read = ReadScannerChoice(" Office = Scanner ");
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(FormatScannerChoice(*read), FormatScannerChoice(feeder));
    EXPECT_EQ(read->resolution, 150.5);
    EXPECT_TRUE(read->hasFrame);
    EXPECT_EQ(ReadScannerChoice("Flatbed")->pixelType, -1);
    EXPECT_FALSE(ReadScannerChoice("Never Used").has_value());
    EXPECT_EQ(ReadSelectedScanner(), "Flatbed");
    for (const char* damaged : {"", "2 300", "2 300 1 0 1 0 0 1 1 extra", "2 300 1 0 7 0 0 1 1", "a b c d e f g h i"})
        EXPECT_FALSE(ParseScannerChoice(damaged).has_value()) << damaged;
    ::unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
}  // namespace pagimo::app
