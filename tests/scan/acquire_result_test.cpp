// How an acquisition ends, told to the caller: against scripted sources and against
// SANE's test backend in a feeder batch that jams, runs out or fails at a given page
// (the linked-in shim makes the device's fault at that page's start or read). Every case ends with the manager holding
// nothing open, whatever ended the batch.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "scan/page_sink.h"
#include "tests/scan/scan_run.h"
#include "tests/support/sane_rig.h"

// SANE's test backend loses the buffers of a page whose reads are cut short: not ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libsane-test.so\n"; }

namespace pagimo::scan {
namespace {

using testing::CountOf;
using testing::ScanRig;
using testing::ScriptFolder;

// Black and white at 100 dpi, natively unless memory is asked, the feeder as given.
void Apply(ScanRig& rig, bool feeder, bool memory = false, bool showUI = false) {
    // Capabilities() hands out a reference, so what is set here is still in force when the test
    // calls AcquirePages(). A test that wants other values sets them after this call.
    TIETWainParams& p = rig.io.Capabilities();
    p.PixelType.SetCurrent(TWPT_BW);
    p.XResolution.SetCurrent(100);
    p.YResolution.SetCurrent(100);
    p.UseMemoryXfer = memory;
    p.ShowSourceUI = showUI;
    p.FeederEnabled = feeder;
}

// Page sections for a script, numbered from 1, so the default faultAt of 0 matches no page and the
// batch stays whole. Pages(3, 2, "cancel") gives three 16 by 16 pages, of which the second also
// carries the line "fault = cancel".
std::string Pages(int count, int faultAt = 0, const char* fault = "") {
    std::string pages;
    for (int i = 1; i <= count; ++i)
        pages += std::string("[page]\npixels = 16 16\n") +
                 (i == faultAt ? std::string("fault = ") + fault + "\n" : "");
    return pages;
}

// What LastResult() must hold after a batch. failedPage counts from 1, with 0 for no failed page.
// pages counts the pages kept, which need not be the ones before failedPage: the cancelled page
// expects 2 pages and failedPage 2, since pages 1 and 3 were kept.
struct Expected {
    BatchEnd end;
    int pages;
    int failedPage;
    TW_UINT16 condition;
    std::string reason;
};

// Compares the last batch with the expectation, then checks that the session went back to state 1,
// TWAIN's state before the manager is loaded. The page count is held against both the result and
// the list itself, so a test that scans twice with one rig must clear the list between batches. It
// looks at the rig's own io; a test with another TwainPageIO has to make these checks itself.
void ExpectResult(ScanRig& rig, const Expected& e) {
    const AcquireResult& r = rig.io.LastResult();
    EXPECT_EQ(r.end, e.end);
    EXPECT_EQ(r.pages, e.pages);
    EXPECT_EQ(rig.pages.ImageCount(), e.pages);
    EXPECT_EQ(r.failedPage, e.failedPage);
    EXPECT_EQ(r.condition, e.condition);
    EXPECT_EQ(r.reason, e.reason);
    EXPECT_EQ(rig.params().LastSessionState, 1);
    EXPECT_EQ(testing::ManagerOpenCount(rig.params()), 0);
}

// One scripted batch: what the source does, how it is asked, and how the batch must end. An empty
// source leaves the script with its manager section alone, which is how the case without sources
// is made.
struct ScriptCase {
    const char* name;
    std::string source;  // the [source] section and its pages
    bool feeder, memory, showUI;
    Expected expected;
};

// The three flags in each row are feeder, memory and showUI, in that order. The rows pin down
// endings that lie close together: "nomedia" at page 1 is an empty feeder and a failure, while at
// page 4 it completes the batch with 3 pages. A dialog closed before scanning also counts as
// completed, though with no page.
const ScriptCase kScriptCases[] = {
    {"a flatbed page",
     "[source]\nname = Flatbed\n" + Pages(1),
     false,
     false,
     false,
     {BatchEnd::Completed, 1, 0, TWCC_SUCCESS, ""}},
    {"a feeder that runs out after its pages",
     "[source]\nname = Feeder\nfeeder = yes\n" + Pages(3),
     true,
     true,
     false,
     {BatchEnd::Completed, 3, 0, TWCC_SUCCESS, ""}},
    {"an input/output error at page 10 of a feeder batch",
     "[source]\nname = Feeder\nfeeder = yes\n" + Pages(12, 10, "failure"),
     true,
     false,
     false,
     {BatchEnd::DeviceFailed, 9, 10, TWCC_BUMMER, "the scanner reported an input/output error"}},
    {"an input/output error in a memory transfer",
     "[source]\nname = Memory\n" + Pages(2, 2, "failure"),
     false,
     true,
     false,
     {BatchEnd::DeviceFailed, 1, 2, TWCC_BUMMER, "the scanner reported an input/output error"}},
    {"a cancelled page is told while the pages after it still come",
     "[source]\nname = Cancel\n" + Pages(3, 2, "cancel"),
     false,
     false,
     false,
     {BatchEnd::DeviceFailed, 2, 2, TWCC_SUCCESS, "the scanner cancelled the page"}},
    {"a page described as empty",
     "[source]\nname = Zero\n" + Pages(1, 1, "zero-width"),
     false,
     false,
     false,
     {BatchEnd::DeviceFailed, 0, 1, TWCC_SUCCESS, "the scanner described an empty page"}},
    {"a damaged native page",
     "[source]\nname = BadDib\n" + Pages(2, 2, "bad-dib"),
     false,
     false,
     false,
     {BatchEnd::DeviceFailed, 1, 2, TWCC_SUCCESS, "the scanner sent a damaged page"}},
    {"closing the source's dialog before it scanned",
     "[source]\nname = Dialog\ndialog = close\n" + Pages(1),
     false,
     false,
     true,
     {BatchEnd::Completed, 0, 0, TWCC_SUCCESS, ""}},
    {"a batch of unknown length ends when the feeder runs out",
     "[source]\nname = Unknown\nfeeder = yes\npending = unknown\n" + Pages(5),
     true,
     false,
     false,
     {BatchEnd::Completed, 5, 0, TWCC_SUCCESS, ""}},
    {"a jam at page 1",
     "[source]\nname = Unknown\nfeeder = yes\npending = unknown\n" + Pages(5, 1, "jam"),
     true,
     false,
     false,
     {BatchEnd::Jammed, 0, 1, TWCC_PAPERJAM, "the document feeder is jammed"}},
    {"a jam at page 4",
     "[source]\nname = Unknown\nfeeder = yes\npending = unknown\n" + Pages(5, 4, "jam"),
     true,
     true,
     false,
     {BatchEnd::Jammed, 3, 4, TWCC_PAPERJAM, "the document feeder is jammed"}},
    {"an input/output error at page 10 of a batch of unknown length",
     "[source]\nname = Unknown\nfeeder = yes\npending = unknown\n" + Pages(12, 10, "failure"),
     true,
     false,
     false,
     {BatchEnd::DeviceFailed, 9, 10, TWCC_BUMMER, "the scanner reported an input/output error"}},
    {"an empty feeder",
     "[source]\nname = Unknown\nfeeder = yes\npending = unknown\n" + Pages(5, 1, "nomedia"),
     true,
     false,
     false,
     {BatchEnd::FeederEmpty, 0, 1, TWCC_NOMEDIA, "the feeder is empty"}},
    {"no paper after three pages is the feeder's end",
     "[source]\nname = Unknown\nfeeder = yes\npending = unknown\n" + Pages(5, 4, "nomedia"),
     true,
     false,
     false,
     {BatchEnd::Completed, 3, 0, TWCC_SUCCESS, ""}},
    {"a manager without sources",
     "",
     false,
     false,
     false,
     {BatchEnd::NoSource, 0, 0, TWCC_NODS, "no scanner was found"}},
};

class ScriptedEnd : public ::testing::TestWithParam<ScriptCase> {};

// Runs once for each row with a folder and a rig of its own, so no state passes from one case to
// the next. The folder is declared before the rig and so outlives it.
TEST_P(ScriptedEnd, IsToldWithThePagesKept) {
    const ScriptCase& c = GetParam();
    ScriptFolder folder("[manager]\ntrace = @TRACE@\n" + c.source);
    ScanRig rig;
    Apply(rig, c.feeder, c.memory, c.showUI);
    // The return value tells whether pages were kept, not whether the batch went well: the error
    // at page 10 returns true with 9 pages, and the closed dialog returns false although nothing
    // failed. The check of failed() below covers the other half.
    EXPECT_EQ(rig.io.AcquirePages(), c.expected.pages > 0);
    ExpectResult(rig, c.expected);
    EXPECT_EQ(rig.io.LastResult().failed(), c.expected.end != BatchEnd::Completed);
    // Printed here because the log and the trace are read through the folder, which is gone once
    // the test body ends.
    if (HasFailure()) std::cout << "log:\n" << folder.Log() << "trace:\n" << folder.Trace();
}

INSTANTIATE_TEST_SUITE_P(Cases, ScriptedEnd, ::testing::ValuesIn(kScriptCases), testing::CaseName<ScriptCase>);

// The manager is looked for in the script's folder instead of its usual one. The reason is the
// same as for a manager without sources, but the condition stays TWCC_SUCCESS, not TWCC_NODS, as
// there was no manager to give a code.
TEST(AcquireResult, NoManagerLibraryIsNoScanner) {
    ScriptFolder folder("[source]\nname = Unseen\n[page]\n");
    ScanRig rig;
    rig.params().ManagerFolder = folder.Dir();
    EXPECT_FALSE(rig.io.AcquirePages());
    ExpectResult(rig, {BatchEnd::NoSource, 0, 0, TWCC_SUCCESS, "no scanner was found"});
}

// A page list that cannot take more than two pages, as a full disk.
class FullSink : public PageSink {
public:
    // Keeps only a reference, so the inner sink must outlive this one.
    explicit FullSink(PageSink& inner) : m_inner(inner) {}
    // The count is checked before the bitmap is passed on, so a refused page leaves the inner list
    // as it was. Pages 1 and 2 find counts of 0 and 1 and go through; page 3 finds 2 and throws.
    // The limit is on the inner list's total, so that list must start empty.
    int AddPage(formats::TIEBitmap&& bitmap, const formats::TIOParamsVals& params) override {
        if (m_inner.PageCount() == 2) throw std::runtime_error("no space left on the disk");
        return m_inner.AddPage(std::move(bitmap), params);
    }
    int PageCount() const override { return m_inner.PageCount(); }

private:
    PageSink& m_inner;
};

// An exception thrown by the sink must not escape AcquirePages(): its text becomes the reason, and
// the source is still closed down in order. Both ways of transfer are tried.
TEST(AcquireResult, ASinkThatCannotStoreThePageEndsTheBatchWithItsReason) {
    for (bool memory : {false, true}) {
        SCOPED_TRACE(memory ? "memory" : "native");
        ScriptFolder folder("[manager]\ntrace = @TRACE@\n[source]\nname = Feeder\nfeeder = yes\n" + Pages(5));
        ScanRig rig;
        FullSink full(rig.sink);
        // The sink is given at construction, so the rig's own io cannot be used; the rig lends
        // only its sink and page list. That is why the manager's folder is set by hand here, ahead
        // of the first Capabilities() call.
        TwainPageIO io(&full);
        io.TWainParams().ManagerFolder = PAGIMO_TWAIN_DIR;
        io.Capabilities().FeederEnabled = true;
        io.TWainParams().UseMemoryXfer = memory;
        io.TWainParams().ShowSourceUI = false;
        // False although two pages were kept, unlike a fault of the device, where the pages before
        // it make the call return true.
        EXPECT_FALSE(io.AcquirePages()) << "a fault while storing a page";
        const AcquireResult& r = io.LastResult();
        EXPECT_EQ(r.end, BatchEnd::DeviceFailed);
        EXPECT_EQ(r.reason, "no space left on the disk");
        EXPECT_EQ(r.failedPage, 3);
        EXPECT_EQ(r.pages, 2);
        EXPECT_EQ(rig.pages.ImageCount(), 2);
        EXPECT_EQ(io.TWainParams().LastSessionState, 1);
        EXPECT_EQ(testing::ManagerOpenCount(io.TWainParams()), 0);
        const std::string trace = folder.Trace();
        // Page 3 had been transferred before the sink refused it, so its transfer needs its own
        // end like those of pages 1 and 2. The single reset then drops pages 4 and 5.
        EXPECT_EQ(CountOf(trace, "ENDXFER"), 3u) << "the third page's transfer ended";
        EXPECT_EQ(CountOf(trace, "RESET"), 1u) << "the pages after it reset";
        // The order TWAIN's states demand: pending pages are dropped before the source is
        // disabled, and it is disabled before anything is closed. Comparing the last occurrences
        // also catches a missing DISABLEDS, since rfind then gives npos, which is not below the
        // position of CLOSE.
        EXPECT_LT(trace.rfind("RESET"), trace.rfind("DISABLEDS"));
        EXPECT_LT(trace.rfind("DISABLEDS"), trace.rfind("CLOSE"));
    }
}

TEST(AcquireResult, StopDuringPage2FinishesAndKeepsItThenResetsTheRest) {
    for (bool midPage : {false, true}) {
        SCOPED_TRACE(midPage ? "in the middle of page 2's strips" : "after page 2 was added");
        ScriptFolder folder(
            "[manager]\ntrace = @TRACE@\n[source]\nname = Feeder\nfeeder = yes\nstrip-rows = 4\n" + Pages(5));
        ScanRig rig;
        // midPage also selects the memory transfer, because the strips it counts come from that
        // kind of transfer.
        Apply(rig, true, midPage);
        int strips = 0;
        // Four strips a page: the sixth is page 2's second.
        rig.io.OnProgress = [&](int) {
            if (midPage && ++strips == 6) rig.io.Stop();
        };
        // The index counts from 0, so 1 is page 2.
        rig.io.OnAfterAcquireBitmap = [&](int index) {
            if (!midPage && index == 1) rig.io.Stop();
        };
        // A stop with pages kept returns true and is not a failure, yet it has its own end and
        // reason, so a caller can tell it from a completed batch.
        EXPECT_TRUE(rig.io.AcquirePages());
        ExpectResult(rig, {BatchEnd::Stopped, 2, 0, TWCC_SUCCESS, "the scan was stopped"});
        EXPECT_FALSE(rig.io.LastResult().failed());
        EXPECT_EQ(rig.pages.Bitmap(1).Height(), 16) << "page 2 whole";
        const std::string trace = folder.Trace();
        // Pages 1 and 2 each end their transfer, also when the stop came in the middle of page 2;
        // one reset drops pages 3 to 5 together.
        EXPECT_EQ(CountOf(trace, "ENDXFER"), 2u);
        EXPECT_EQ(CountOf(trace, "RESET"), 1u);
    }
}

TEST(AcquireResult, StopWhileTheFirstPageIsAwaitedDisablesTheSourceAtOnce) {
    // The source would post its page only after a million passes.
    ScriptFolder folder("[manager]\ntrace = @TRACE@\n[source]\nname = Slow\nready-after = 1000000\n" +
                        Pages(1));
    ScanRig rig;
    Apply(rig, false);
    int passes = 0;
    // Called on each pass of the waiting loop. The stop is asked for once, on pass 20, from inside
    // the callback, and the bound of 40 below leaves room for passes made while closing.
    rig.params().Host.ProcessEvents = [&] {
        if (++passes == 20) rig.io.Stop();
        return true;
    };
    EXPECT_FALSE(rig.io.AcquirePages());
    ExpectResult(rig, {BatchEnd::Stopped, 0, 0, TWCC_SUCCESS, "the scan was stopped"});
    EXPECT_LT(passes, 40) << "the loop ended on the pass that stopped it";
    const std::string trace = folder.Trace();
    // No page was ever announced, so there is no transfer to end: the source only has to be
    // disabled, and just once.
    EXPECT_EQ(CountOf(trace, "XFERREADY"), 0u);
    EXPECT_EQ(CountOf(trace, "DISABLEDS"), 1u);
}

// With a known count only the first page is waited for, and the later ones are taken with no pass
// in between. With an unknown count each page needs its own notice, so at least 50 passes lie
// between two pages.
TEST(AcquireResult, TheHostsEventsRunWhileAPageIsAwaited) {
    for (bool unknown : {false, true}) {
        SCOPED_TRACE(unknown ? "count unknown: every page awaited" : "count known: the first page awaited");
        // The source posts each page 50 passes after the last.
        ScriptFolder folder(std::string("[source]\nname = Slow\nfeeder = yes\nready-after = 50\n") +
                            (unknown ? "pending = unknown\n" : "") + Pages(3));
        ScanRig rig;
        Apply(rig, true);
        int passes = 0;
        rig.params().Host.ProcessEvents = [&] { return ++passes > 0; };
        std::vector<int> passesAtPage;
        rig.io.OnAfterAcquireBitmap = [&](int) { passesAtPage.push_back(passes); };
        EXPECT_TRUE(rig.io.AcquirePages());
        // Fatal on a mismatch, because the lines below index all three entries.
        ASSERT_EQ(passesAtPage.size(), 3u);
        EXPECT_GE(passesAtPage[0], 50);
        for (std::size_t i = 1; i < 3; ++i) {
            if (unknown) EXPECT_GE(passesAtPage[i] - passesAtPage[i - 1], 50) << "page " << i + 1;
            else EXPECT_EQ(passesAtPage[i], passesAtPage[i - 1]) << "page " << i + 1 << " taken at once";
        }
    }
}

TEST(AcquireResult, TheChoiceIsWhatTheSourceScansWith) {
    ScriptFolder folder("[source]\nname = Feeder\nfeeder = yes\nresolution = 100 200 300\npixeltypes = 0 2\n" +
                        Pages(2));
    ScanRig rig;
    Apply(rig, true);
    // Replaces the black and white at 100 dpi set by Apply, so the checks below cannot pass on
    // those values. Only the X resolution changes; the choice must report 200 while Y was left at
    // 100.
    rig.io.Capabilities().PixelType.SetCurrent(TWPT_RGB);
    rig.io.Capabilities().XResolution.SetCurrent(200);
    EXPECT_TRUE(rig.io.AcquirePages());
    const ScannerChoice& c = rig.io.LastChoice();
    EXPECT_EQ(c.pixelType, TWPT_RGB);
    EXPECT_EQ(c.resolution, 200);
    // feeder and duplex have three values: 1 for on, 0 for off and -1 where the source does not
    // say.
    EXPECT_EQ(c.feeder, 1);
    EXPECT_EQ(c.duplex, -1) << "a source without duplex does not say";
    EXPECT_FALSE(c.hasFrame) << "nor does one without a scan area";
}

// SANE's test device: a feeder batch of ten small pages.
class SaneBatch : public ::testing::Test {
protected:
    // The script variable is cleared and the device's configuration written before the first
    // Capabilities() call, so that the settings are read from SANE's device. At 50 dpi a side of
    // 20 mm is about 39 pixels, which keeps ten pages quick.
    SaneBatch() {
        unsetenv("PAGIMO_SCAN_SCRIPT");
        testing::SaneTestConfig::Shared().Write(
            {{"resolution", "50.0"}, {"br_x", "20.0"}, {"br_y", "20.0"}, {"test-picture", "\"Color pattern\""}});
        TIETWainParams& p = rig.io.Capabilities();
        p.PixelType.SetCurrent(TWPT_GRAY);
        p.XResolution.SetCurrent(50);
        p.YResolution.SetCurrent(50);
        p.FeederEnabled = true;
        rig.params().Host.ProcessEvents = [this] { return ++passes > 0; };
        rig.io.OnAfterAcquireBitmap = [this](int) { passesAtPage.push_back(passes); };
    }
    // Environment variables belong to the whole process, so a fault or a renamed source left set
    // would reach the tests that follow. The destructor runs even when an ASSERT leaves the test
    // early.
    ~SaneBatch() override {
        unsetenv("PAGIMO_TEST_FAULT");
        unsetenv("PAGIMO_TEST_SOURCES");
    }
    ScanRig rig;
    int passes = 0;
    std::vector<int> passesAtPage;
};

TEST_F(SaneBatch, AFaultAtAPageIsToldWithThePagesBeforeIt) {
    // A fault reads as step, page and status: "read:4:JAMMED" jams while page 4 is read,
    // "start:4:JAMMED" before it begins. Both must give the same result, with 3 pages kept.
    struct Row {
        const char* fault;  // the device's fault (see the shim); empty: the batch runs out
        Expected expected;
    };
    const Row rows[] = {
        {"", {BatchEnd::Completed, 10, 0, TWCC_SUCCESS, ""}},
        {"start:1:JAMMED", {BatchEnd::Jammed, 0, 1, TWCC_PAPERJAM, "the document feeder is jammed"}},
        {"start:4:JAMMED", {BatchEnd::Jammed, 3, 4, TWCC_PAPERJAM, "the document feeder is jammed"}},
        {"read:4:JAMMED", {BatchEnd::Jammed, 3, 4, TWCC_PAPERJAM, "the document feeder is jammed"}},
        {"read:10:IO_ERROR",
         {BatchEnd::DeviceFailed, 9, 10, TWCC_BUMMER, "the scanner reported an input/output error"}},
        {"start:1:NO_DOCS", {BatchEnd::FeederEmpty, 0, 1, TWCC_NOMEDIA, "the feeder is empty"}},
        {"start:4:NO_DOCS", {BatchEnd::Completed, 3, 0, TWCC_SUCCESS, ""}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(*r.fault ? r.fault : "no fault");
        // One rig serves all rows, so the pages and pass counts of the previous batch must go
        // first. It also shows that a failed batch leaves the manager fit for the next one.
        rig.pages.ClearImages();
        passesAtPage.clear();
        setenv("PAGIMO_TEST_FAULT", r.fault, 1);
        EXPECT_EQ(rig.io.AcquirePages(), r.expected.pages > 0);
        ExpectResult(rig, r.expected);
        // Each page after the first waits for its own ready notice, with the host's
        // events handled meanwhile.
        for (std::size_t i = 1; i < passesAtPage.size(); ++i)
            EXPECT_GT(passesAtPage[i], passesAtPage[i - 1]) << i;
    }
}

TEST_F(SaneBatch, StopBetweenPagesOrAfterOneEndsAtOnceWithThePagesKept) {
    for (bool fromEvents : {false, true}) {
        SCOPED_TRACE(fromEvents ? "from the host's events while page 3 is awaited" : "after page 2 was added");
        rig.pages.ClearImages();
        passes = 0;
        passesAtPage.clear();
        // Takes the place of the fixture's callback and so must go on counting. Two pages noted
        // means page 3 is awaited. The count stays at 2 after the stop, so later passes call
        // Stop() again, and repeated calls must do no harm. The batch before this one was stopped
        // too, so that stop must not carry over.
        rig.params().Host.ProcessEvents = [&] {
            if (fromEvents && passesAtPage.size() == 2) rig.io.Stop();
            return ++passes > 0;
        };
        rig.io.OnAfterAcquireBitmap = [&](int index) {
            passesAtPage.push_back(passes);
            if (!fromEvents && index == 1) rig.io.Stop();
        };
        EXPECT_TRUE(rig.io.AcquirePages());
        ExpectResult(rig, {BatchEnd::Stopped, 2, 0, TWCC_SUCCESS, "the scan was stopped"});
        EXPECT_LT(passes - passesAtPage.back(), 10) << "after the stop only the closing steps' own passes";
    }
}

TEST_F(SaneBatch, TheChoiceIsReadBackFromTheDevice) {
    rig.io.Capabilities().AcquireFrameEnabled = true;
    // Inches, as left, top, right and bottom: 10 by 15 mm, or about 0.394 by 0.591. It is smaller
    // than the 20 mm square in the configuration, so reading that back would fail. The checks
    // allow a small difference for rounding on the way to the device and back.
    rig.io.Capabilities().AcquireFrame = {0, 0, 10 / 25.4, 15 / 25.4};
    EXPECT_TRUE(rig.io.AcquirePages());
    const ScannerChoice& c = rig.io.LastChoice();
    EXPECT_EQ(c.pixelType, TWPT_GRAY);
    EXPECT_NEAR(c.resolution, 50, 0.01);
    EXPECT_EQ(c.feeder, 1);
    EXPECT_EQ(c.duplex, -1);
    ASSERT_TRUE(c.hasFrame);
    EXPECT_NEAR(c.right, 10 / 25.4, 1e-3);
    EXPECT_NEAR(c.bottom, 15 / 25.4, 1e-3);
}

TEST_F(SaneBatch, DuplexIsSetFromTheParametersWhereTheDeviceHasIt) {
    // The device's feeder offered as a duplex feeder.
    setenv("PAGIMO_TEST_SOURCES", "Automatic Document Feeder=ADF Duplex", 1);
    for (bool duplex : {true, false}) {
        SCOPED_TRACE(duplex ? "duplex" : "one side");
        rig.pages.ClearImages();
        // Makes Capabilities() read the device again. The fixture had read it before the feeder
        // was renamed, and the second round would otherwise still find duplex on from the first.
        rig.params().CapabilitiesRead = false;
        TIETWainParams& p = rig.io.Capabilities();
        EXPECT_FALSE(p.DuplexEnabled) << "as the device has it";
        p.XResolution.SetCurrent(50);
        p.YResolution.SetCurrent(50);
        // The feeder is not asked for again after the new reading, so duplex alone decides the
        // paper's source: on gives the feeder's ten pages, off the flatbed's one. The choice then
        // says 0, not -1, because this device does have duplex.
        p.DuplexEnabled = duplex;
        EXPECT_TRUE(rig.io.AcquirePages());
        EXPECT_EQ(rig.io.LastChoice().duplex, duplex ? 1 : 0);
        EXPECT_EQ(rig.pages.ImageCount(), duplex ? 10 : 1)
            << "the duplex feeder's batch, or the flatbed's page";
    }
}

}  // namespace
}  // namespace pagimo::scan
