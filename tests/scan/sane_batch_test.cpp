// The sources' pages that take time, driven through the manager in the process: a SANE
// source reads its device on a worker thread and posts a page only when it is whole,
// says meanwhile how far it has come, gives a feeder's pages with counts it does not
// know, fails a faulty page with its condition (never in part), and stops at once when
// reset, disabled or closed. Device faults and renamed sources come from the shim
// (sane_test_shim.cpp) linked into this program (the test backend's leaks are left out
// in sane_read_test.cpp). The scripted sources play the same
// protocol for the application side's tests.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "scan/manager/container_bytes.h"
#include "scan/manager/sane_source.h"
#include "scan/manager/scripted_source.h"
#include "scan/manager/source_manager.h"
#include "tests/support/sane_rig.h"
#include "tests/support/temp_folder.h"


namespace pagimo::scan::manager {
namespace {

using testing::Samples;
using testing::SaneTestConfig;

// The product name by which the manager is asked for the source; Open copies it into the identity,
// so it has to match the listed name letter for letter.
constexpr const char* kTest0 = "Noname frontend-tester (test:0)";
constexpr const char* kFeeder = "Automatic Document Feeder";

// insert leaves keys already in extra alone, so a caller's own value wins over the default here.
// 23 x 17 mm at 100 dpi is 90.6 x 66.9 samples, which gives the 66 lines that SaysArrival expects.
std::map<std::string, std::string> Small(std::map<std::string, std::string> extra = {}) {
    extra.insert(
        {{"resolution", "100.0"}, {"br_x", "23.0"}, {"br_y", "17.0"}, {"test-picture", "\"Color pattern\""}});
    return extra;
}
// About half a second a page: reads of 256 bytes, 10 ms each.
std::map<std::string, std::string> Slow() {
    return Small({{"read-limit", "true"},
                  {"read-limit-size", "256"},
                  {"read-delay", "true"},
                  {"read-delay-duration", "10000"}});
}

// The environment variable set while the object lives.
class Env {
public:
    // The name is kept as a pointer, so it must outlive the object; the callers pass literals. The
    // destructor removes the variable and does not bring back an earlier value, so two objects for
    // one name must not be nested.
    Env(const char* name, const std::string& value) : m_name(name) { setenv(name, value.c_str(), 1); }
    ~Env() { unsetenv(m_name); }
    // A copy's destructor would unset the variable while the first object still counts on it.
    Env(const Env&) = delete;
    Env& operator=(const Env&) = delete;

private:
    const char* m_name;
};

// "Receiving page 1: R of 66 lines" (or "R lines" before the length is known) with
// R a number of rows.
bool SaysArrival(const std::string& text) {
    const std::string start = "Receiving page 1: ";
    if (text.rfind(start, 0) != 0) return false;
    std::size_t at = start.size();
    // digits is the place of the first character after the number. For "Receiving page 1: 12 of 66
    // lines" at is 18 and digits 20, leaving " of 66 lines". It equals at when there is no number,
    // and is npos when nothing follows the number.
    const std::size_t digits = text.find_first_not_of("0123456789", at);
    if (digits == at || digits == std::string::npos) return false;
    const std::string rest = text.substr(digits);
    return rest == " of 66 lines" || rest == " lines";
}

// One event-loop pass's answer.
struct Event {
    TW_UINT16 rc = TWRC_NOTDSEVENT, msg = MSG_NULL;
};

// Plays the application's side of the TWAIN protocol against a manager in this process. A test
// opens a source, enables it, makes event passes until a page is posted, transfers the page and
// ends the transfer; Close walks back from wherever the test stopped.
class Protocol : public ::testing::Test {
protected:
    // A script named in the inherited environment must not reach these tests; Scripted sets its
    // own in Play.
    Protocol() { unsetenv("PAGIMO_SCAN_SCRIPT"); }
    ~Protocol() override { Close(); }

    // Takes the protocol from no manager to an open source, where capabilities and the layout can
    // be set but nothing scans yet. The manager has to be open before a source can be. A failed
    // ASSERT leaves only this helper, and the test body goes on.
    void Open(std::unique_ptr<SourceProvider> provider, const char* name) {
        std::vector<std::unique_ptr<SourceProvider>> providers;
        providers.push_back(std::move(provider));
        mgr = std::make_unique<SourceManager>(std::move(providers), nullptr);
        ASSERT_EQ(Mgr(DAT_PARENT, MSG_OPENDSM, &parent), TWRC_SUCCESS);
        // The name with its terminator must fit ProductName, since strcpy does not check the
        // length.
        std::strcpy(source.ProductName, name);
        ASSERT_EQ(Mgr(DAT_IDENTITY, MSG_OPENDS, &source), TWRC_SUCCESS);
    }
    // The SANE source test:0, its scan area the small one scanimage gets from test.conf.
    void OpenSane() {
        // The callback holds this fixture's address, so the provider must be gone before said is.
        Open(std::make_unique<SaneProvider>([this](const std::string& text) { said.push_back(text); }, nullptr),
             kTest0);
        TW_IMAGELAYOUT layout{};
        // Frames are in inches, hence the division: 23 mm is about 0.906 and 17 mm about 0.669.
        // The order is left, top, right, bottom.
        layout.Frame = {ToFix32(0), ToFix32(0), ToFix32(23 / 25.4), ToFix32(17 / 25.4)};
        ASSERT_EQ(DS(DG_IMAGE, DAT_IMAGELAYOUT, MSG_SET, &layout), TWRC_SUCCESS);
        // Drops whatever was said during opening, so that the tests judge only the messages of
        // their own batches.
        said.clear();
    }
    // Steps down in the protocol's order: pending pages, enabled source, open source, manager. The
    // return codes are ignored because a test may stop in any state, where some of these steps do
    // not apply. Without a manager it does nothing, so calling it twice is fine.
    void Close() {
        if (!mgr) return;
        TW_PENDINGXFERS p{};
        TW_USERINTERFACE ui{};
        DS(DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &p);
        DS(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui);
        Mgr(DAT_IDENTITY, MSG_CLOSEDS, &source);
        Mgr(DAT_PARENT, MSG_CLOSEDSM, &parent);
        mgr.reset();
    }
    TW_UINT16 Mgr(TW_UINT16 dat, TW_UINT16 msg, void* data) {
        return mgr->Entry(&app, nullptr, DG_CONTROL, dat, msg, data);
    }
    TW_UINT16 DS(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, void* data) {
        return mgr->Entry(&app, &source, dg, dat, msg, data);
    }
    // Ask directly after the call that failed: the condition describes the latest operation, and
    // another call in between could replace it.
    TW_UINT16 Condition() {
        TW_STATUS status{};
        DS(DG_CONTROL, DAT_STATUS, MSG_GET, &status);
        return status.ConditionCode;
    }
    // The container stays the application's in a MSG_SET, so it is freed here whether or not the
    // source took the value.
    TW_UINT16 SetOne(TW_UINT16 capability, TW_UINT16 type, std::uint32_t slot) {
        TW_CAPABILITY cap{capability, TWON_ONEVALUE, HandleOf(OneValue(type, slot))};
        const TW_UINT16 rc = DS(DG_CONTROL, DAT_CAPABILITY, MSG_SET, &cap);
        TwainHandleFree(cap.hContainer);
        return rc;
    }
    // No value means that the source refused the capability, which differs from a value of 0.
    // EXPECT_FALSE(Current(...)) therefore checks that it is not offered, while
    // EXPECT_EQ(Current(...), 0) checks that it is offered and off.
    std::optional<double> Current(TW_UINT16 capability) {
        TW_CAPABILITY cap{capability, TWON_DONTCARE16, nullptr};
        if (DS(DG_CONTROL, DAT_CAPABILITY, MSG_GET, &cap) != TWRC_SUCCESS) return std::nullopt;
        // The value has to be read before the container, which the application must free after a
        // MSG_GET, is released.
        const auto v = SetValue(cap);
        TwainHandleFree(cap.hContainer);
        return v;
    }
    void Enable() {
        // Zeroed, so ShowUI is 0 and the batch starts without the source's dialog.
        TW_USERINTERFACE ui{};
        ASSERT_EQ(DS(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui), TWRC_SUCCESS);
    }
    Event Pass() {
        TW_EVENT e{};
        Event got;
        got.rc = DS(DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &e);
        got.msg = e.TWMessage;
        return got;
    }
    // Event-loop passes until the source posts a message (the application's loop waits
    // on its own events between them); quiet counts the passes before it.
    TW_UINT16 NextMessage(int* quiet = nullptr) {
        // 600000 passes with a sleep of at least 100 microseconds each make a limit of a minute or
        // more. A source that never posts then yields MSG_NULL and fails the caller's check
        // instead of hanging the program.
        for (int passes = 0; passes < 600000; ++passes) {
            const Event e = Pass();
            if (e.rc == TWRC_DSEVENT) {
                // passes is still the number of passes before this one: a message on the fourth
                // pass gives 3.
                if (quiet != nullptr) *quiet = passes;
                return e.msg;
            }
            EXPECT_EQ(e.rc, TWRC_NOTDSEVENT);
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        return MSG_NULL;
    }
    // The page ready now through memory strips, as samples (grey pages only).
    std::optional<Samples> GreyPage() {
        TW_IMAGEINFO info{};
        // A page that failed on the device is refused here already, before any strip is asked for.
        if (DS(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info) != TWRC_SUCCESS) return std::nullopt;
        EXPECT_EQ(info.BitsPerPixel, 8);
        TW_SETUPMEMXFER setup{};
        EXPECT_EQ(DS(DG_CONTROL, DAT_SETUPMEMXFER, MSG_GET, &setup), TWRC_SUCCESS);
        std::vector<std::uint8_t> buffer(setup.Preferred);
        Samples s{info.ImageWidth, info.ImageLength, 8, {}};
        for (;;) {
            TW_IMAGEMEMXFER x{};
            // The buffer is the test's own and is used again for each strip, so its rows are
            // copied out before the next call.
            x.Memory = {TWMF_APPOWNS | TWMF_POINTER, static_cast<TW_UINT32>(buffer.size()), buffer.data()};
            const TW_UINT16 rc = DS(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &x);
            if (rc != TWRC_SUCCESS && rc != TWRC_XFERDONE) return std::nullopt;
            // Rows lie BytesPerRow apart, which may be more than the picture's width; only the
            // first Columns bytes of each are samples. At 8 bits a sample, columns and bytes are
            // the same number.
            for (std::size_t y = 0; y < x.Rows; ++y)
                s.values.insert(s.values.end(), buffer.begin() + static_cast<long>(y * x.BytesPerRow),
                                buffer.begin() + static_cast<long>(y * x.BytesPerRow + x.Columns));
            // The last strip carries rows too, so the end is tested after they have been added.
            if (rc == TWRC_XFERDONE) return s;
        }
    }
    // Enabled: the pages of the batch, each transferred whole, until it ends.
    int BatchPages() {
        // A page counts only once it is transferred whole. The loop ends at any other message, at
        // a page that fails, or at a count of 0; in that last case the source's MSG_CLOSEDSREQ is
        // still to be fetched.
        int pages = 0;
        while (NextMessage() == MSG_XFERREADY && GreyPage()) {
            ++pages;
            if (EndTransfer() == 0) break;
        }
        return pages;
    }
    // Only looks: the page in hand is still counted, so a flatbed's single page gives 1 here and 0
    // from EndTransfer.
    TW_UINT16 Pending() {
        TW_PENDINGXFERS p{};
        EXPECT_EQ(DS(DG_CONTROL, DAT_PENDINGXFERS, MSG_GET, &p), TWRC_SUCCESS);
        return p.Count;
    }
    // Finishes the page in hand and returns what is left after it. It is needed after a failed
    // page as well, before the source goes on.
    TW_UINT16 EndTransfer() {
        TW_PENDINGXFERS p{};
        EXPECT_EQ(DS(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &p), TWRC_SUCCESS);
        return p.Count;
    }
    // Scans with the shared configuration as it stands, so Write must come first; size, resolution
    // and picture come from there, and the arguments may be empty. Each call overwrites the same
    // reference file.
    static Samples Scanimage(const std::string& arguments) {
        SaneTestConfig& config = SaneTestConfig::Shared();
        const std::string path = config.Dir() + "/reference.pnm";
        EXPECT_EQ(config.Scanimage("-d test:0 " + arguments, path), 0);
        return testing::ReadPnm(path);
    }

    // Declared before said and so destroyed after it; the destructor's Close releases the manager
    // first, while the callback's target still exists.
    std::unique_ptr<SourceManager> mgr;
    TW_IDENTITY app{}, source{};
    TW_HANDLE parent = nullptr;
    std::vector<std::string> said;
};

TEST_F(Protocol, ASlowPageIsPostedWholeAndSaysHowFarItHasCome) {
    SaneTestConfig::Shared().Write(Slow());
    const Samples expected = Scanimage("");
    OpenSane();
    Enable();
    int quiet = 0;
    ASSERT_EQ(NextMessage(&quiet), MSG_XFERREADY);
    // A source that read its page inside Enable or inside a single pass would post it after hardly
    // any quiet passes.
    EXPECT_GT(quiet, 10) << "the loop kept running while the page arrived";
    const auto page = GreyPage();
    ASSERT_TRUE(page);
    EXPECT_TRUE(*page == expected) << "the pixels differ";
    EXPECT_EQ(Pending(), 1) << "the page in hand";
    EXPECT_EQ(EndTransfer(), 0) << "a flatbed gives one page";
    EXPECT_EQ(NextMessage(), MSG_CLOSEDSREQ);

    // At least one report of progress and the empty text that takes it back.
    ASSERT_GE(said.size(), 2u);
    EXPECT_EQ(said.back(), "");
    for (std::size_t i = 0; i + 1 < said.size(); ++i) EXPECT_TRUE(SaysArrival(said[i])) << said[i];
}

TEST_F(Protocol, AFeederGivesEveryPageWithCountsItDoesNotKnow) {
    SaneTestConfig::Shared().Write(Small());
    const Samples expected = Scanimage(std::string("--source '") + kFeeder + "'");
    OpenSane();
    ASSERT_EQ(SetOne(CAP_FEEDERENABLED, TWTY_BOOL, 1), TWRC_SUCCESS);
    Enable();
    int pages = 0;
    for (TW_UINT16 msg; (msg = NextMessage()) == MSG_XFERREADY;) {
        const auto page = GreyPage();
        ASSERT_TRUE(page) << "page " << pages + 1;
        EXPECT_TRUE(*page == expected) << "page " << pages + 1;
        ++pages;
        // After the last sheet the feeder may have told its end already.
        const TW_UINT16 pending = Pending();
        const TW_UINT16 count = EndTransfer();
        // pages already includes this one, so below 10 another sheet must follow. After the tenth
        // the count may be 0 or still unknown; if unknown, the next message is not MSG_XFERREADY
        // and ends the loop.
        if (pages < 10) {
            EXPECT_EQ(pending, kPendingUnknown) << "page " << pages << ": a feeder does not know what is left";
            ASSERT_EQ(count, kPendingUnknown) << "page " << pages;
        }
        if (count == 0) {
            EXPECT_EQ(NextMessage(), MSG_CLOSEDSREQ);
            break;
        }
    }
    EXPECT_EQ(pages, 10) << "the test feeder holds ten sheets";
}

TEST_F(Protocol, AFaultyPageFailsWithItsConditionAndNeverInPart) {
    // A fault names the operation, the page and the SANE status, so goodPages is the page less
    // one: "read:4:JAMMED" lets 3 pages through and fails the fourth.
    struct Row {
        const char* fault;
        int goodPages;
        TW_UINT16 condition;
    };
    SaneTestConfig::Shared().Write(Small());
    for (const Row& r :
         {Row{"start:1:NO_DOCS", 0, TWCC_NOMEDIA}, Row{"read:4:JAMMED", 3, TWCC_PAPERJAM},
          Row{"read:10:IO_ERROR", 9, TWCC_BUMMER}, Row{"read:2:CANCELLED", 1, TWCC_OPERATIONERROR},
          Row{"start:2:COVER_OPEN", 1, TWCC_OPERATIONERROR}, Row{"read:1:NO_MEM", 0, TWCC_LOWMEMORY}}) {
        // Set before the source is opened and kept for one row only.
        const Env fault("PAGIMO_TEST_FAULT", r.fault);
        OpenSane();
        ASSERT_EQ(SetOne(CAP_FEEDERENABLED, TWTY_BOOL, 1), TWRC_SUCCESS);
        Enable();
        for (int page = 1; page <= r.goodPages; ++page) {
            ASSERT_EQ(NextMessage(), MSG_XFERREADY) << r.fault;
            ASSERT_TRUE(GreyPage()) << r.fault << ": page " << page;
            EXPECT_EQ(EndTransfer(), kPendingUnknown) << r.fault;
        }
        // The application learns of a failure only by asking for the page, so a failed page has to
        // be announced like a good one.
        ASSERT_EQ(NextMessage(), MSG_XFERREADY) << r.fault << ": the failed page is posted too";
        TW_IMAGEINFO info{};
        EXPECT_EQ(DS(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info), TWRC_FAILURE) << r.fault;
        EXPECT_EQ(Condition(), r.condition) << r.fault;
        TW_HANDLE dib = nullptr;
        EXPECT_EQ(DS(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &dib), TWRC_FAILURE)
            << r.fault << ": no part of it";
        EXPECT_EQ(dib, nullptr);
        EXPECT_EQ(EndTransfer(), 0) << r.fault << ": the batch ends there";
        EXPECT_EQ(NextMessage(), MSG_CLOSEDSREQ) << r.fault;
        // Closes the source while its fault is still set, so the next row starts with a new
        // manager.
        Close();
    }
}

TEST_F(Protocol, ResetDisableAndCloseStopAPageUnderWayAndTheNextEnableScansAgain) {
    SaneTestConfig::Shared().Write(Slow());
    const Samples expected = Scanimage("");
    OpenSane();
    // Disabled while the first page arrives.
    Enable();
    // One quiet pass shows that the page is still on its way, so the disable below does interrupt
    // it.
    EXPECT_EQ(Pass().rc, TWRC_NOTDSEVENT);
    TW_USERINTERFACE ui{};
    EXPECT_EQ(DS(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui), TWRC_SUCCESS);
    // Nothing may have been said yet at this point; if something was, the last text must be the
    // empty one.
    EXPECT_TRUE(said.empty() || said.back().empty()) << "what was said is taken back";
    // Reset while a feeder's second page arrives.
    ASSERT_EQ(SetOne(CAP_FEEDERENABLED, TWTY_BOOL, 1), TWRC_SUCCESS);
    Enable();
    ASSERT_EQ(NextMessage(), MSG_XFERREADY);
    ASSERT_TRUE(GreyPage());
    ASSERT_EQ(EndTransfer(), kPendingUnknown);
    EXPECT_EQ(Pass().rc, TWRC_NOTDSEVENT);
    TW_PENDINGXFERS p{};
    EXPECT_EQ(DS(DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &p), TWRC_SUCCESS);
    EXPECT_EQ(p.Count, 0);
    // A reset ends the batch but leaves the source enabled: it still asks to be closed, and the
    // disable comes after that.
    EXPECT_EQ(NextMessage(), MSG_CLOSEDSREQ);
    ASSERT_EQ(DS(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui), TWRC_SUCCESS);
    // The next batch scans whole pages again.
    ASSERT_EQ(SetOne(CAP_FEEDERENABLED, TWTY_BOOL, 0), TWRC_SUCCESS);
    Enable();
    ASSERT_EQ(NextMessage(), MSG_XFERREADY);
    const auto page = GreyPage();
    ASSERT_TRUE(page);
    // Equality with the reference also shows that no rows of the two interrupted pages got into
    // this one.
    EXPECT_TRUE(*page == expected);
    EXPECT_EQ(EndTransfer(), 0);
    ASSERT_EQ(DS(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui), TWRC_SUCCESS);
    // The manager goes with a source enabled mid-page.
    Enable();
    EXPECT_EQ(Pass().rc, TWRC_NOTDSEVENT);
    // None of the protocol's closing calls are made, so the manager's destructor alone has to cope
    // with the page under way. The fixture's Close then finds no manager and returns.
    mgr.reset();
}

TEST_F(Protocol, DuplexIsOfferedWhereTheDeviceHasItAndAFeederOnlyDeviceFeeds) {
    SaneTestConfig::Shared().Write(Small());
    {
        // Renames the feeder, written as old name, equals sign, new name. The device then has a
        // flatbed and a duplex feeder but no plain one.
        const Env sources("PAGIMO_TEST_SOURCES", std::string(kFeeder) + "=ADF Duplex");
        OpenSane();
        EXPECT_EQ(Current(CAP_DUPLEX), TWDX_1PASSDUPLEX);
        EXPECT_EQ(Current(CAP_DUPLEXENABLED), 0);
        EXPECT_FALSE(Current(CAP_FEEDERENABLED)) << "no plain feeder";
        // CAP_FEEDERENABLED is not set at all; turning duplex on must choose the feeder by itself.
        ASSERT_EQ(SetOne(CAP_DUPLEXENABLED, TWTY_BOOL, 1), TWRC_SUCCESS);
        EXPECT_EQ(Current(CAP_DUPLEXENABLED), 1);
        Enable();
        const int pages = BatchPages();
        EXPECT_EQ(pages, 10) << "duplex scans from the feeder";
        Close();
    }
    {
        // With no new name the flatbed is left out, and the feeder is the one source remaining.
        const Env sources("PAGIMO_TEST_SOURCES", "Flatbed=");
        OpenSane();
        EXPECT_FALSE(Current(CAP_DUPLEX));
        EXPECT_EQ(Current(CAP_FEEDERENABLED), 1) << "the only source is the feeder";
        Enable();
        const int pages = BatchPages();
        EXPECT_EQ(pages, 10) << "without CAP_FEEDERENABLED set";
    }
}

// The source's own dialog: notes the sources it offers and chooses the last one.
class LastSourceDialog : public SaneDialog {
public:
    int Show(SaneDialogSettings& settings) override {
        offered = settings.sources;
        // The cast comes before the subtraction, so an empty list gives -1, no choice, and not a
        // huge unsigned number.
        settings.source = static_cast<int>(settings.sources.size()) - 1;
        return 1;
    }
    std::vector<std::string> offered;
};

TEST_F(Protocol, TheSourcesOwnDialogOffersTheDocumentSourcesTheDeviceHas) {
    SaneTestConfig::Shared().Write(Small());
    LastSourceDialog dialog;
    // With ShowUI set, the dialog is shown within MSG_ENABLEDS, so dialog.offered can be checked
    // as soon as this returns.
    const auto openWithDialog = [&] {
        Open(std::make_unique<SaneProvider>(nullptr, &dialog), kTest0);
        TW_IMAGELAYOUT layout{};
        layout.Frame = {ToFix32(0), ToFix32(0), ToFix32(23 / 25.4), ToFix32(17 / 25.4)};
        ASSERT_EQ(DS(DG_IMAGE, DAT_IMAGELAYOUT, MSG_SET, &layout), TWRC_SUCCESS);
        TW_USERINTERFACE ui{};
        ui.ShowUI = 1;
        ASSERT_EQ(DS(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui), TWRC_SUCCESS);
    };
    {
        const Env sources("PAGIMO_TEST_SOURCES", std::string(kFeeder) + "=ADF Duplex");
        openWithDialog();
        EXPECT_EQ(dialog.offered, (std::vector<std::string>{"Flatbed", "ADF Duplex"}));
        EXPECT_EQ(BatchPages(), 10) << "duplex chosen: the feeder's sheets";
        Close();
    }
    openWithDialog();
    EXPECT_EQ(dialog.offered, (std::vector<std::string>{"Flatbed", kFeeder}));
    EXPECT_EQ(BatchPages(), 10);
    Close();
    const Env sources("PAGIMO_TEST_SOURCES", "Flatbed=");
    openWithDialog();
    EXPECT_TRUE(dialog.offered.empty()) << "one source leaves nothing to choose";
}

TEST_F(Protocol, AScanAreaClippedToTheSurfaceIsCheckedAndOneOutsideItFails) {
    SaneTestConfig::Shared().Write(Small());
    OpenSane();
    TW_IMAGELAYOUT layout{};
    // In inches: the bottom edge at 20 is 508 mm, past the 300 mm surface, while the top left
    // corner lies on it, so the frame is clipped. Below, the left edge at 13 is 330.2 mm and
    // nothing of the frame remains.
    layout.Frame = {ToFix32(1), ToFix32(1), ToFix32(2), ToFix32(20)};
    EXPECT_EQ(DS(DG_IMAGE, DAT_IMAGELAYOUT, MSG_SET, &layout), TWRC_CHECKSTATUS);
    layout.Frame = {ToFix32(13), ToFix32(0), ToFix32(14), ToFix32(1)};
    EXPECT_EQ(DS(DG_IMAGE, DAT_IMAGELAYOUT, MSG_SET, &layout), TWRC_FAILURE)
        << "wholly right of a 300 mm surface";
}

// The scripted sources' counts they do not know and their device faults.
class Scripted : public Protocol {
protected:
    Scripted() = default;
    ~Scripted() override {
        // Closes the source while the script's folder still exists; the base class's Close then
        // has nothing left to do.
        Close();
        unsetenv("PAGIMO_SCAN_SCRIPT");
    }
    void Play(const std::string& script) {
        // The stream is a temporary, so the file is written and closed at the end of this
        // statement, before the source is opened.
        std::ofstream(m_dir + "/script.txt") << script;
        setenv("PAGIMO_SCAN_SCRIPT", (m_dir + "/script.txt").c_str(), 1);
        // Must be the name that the script gives its source.
        Open(std::make_unique<ScriptedProvider>(), "S");
        Enable();
    }
    bool NativePage() {
        TW_IMAGEINFO info{};
        if (DS(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info) != TWRC_SUCCESS) return false;
        TW_HANDLE dib = nullptr;
        const bool done = DS(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &dib) == TWRC_XFERDONE;
        TwainHandleFree(dib);
        return done;
    }
    pagimo::test::TempFolder m_temp{"pagimo-script"};
    // Initialised from m_temp, so it has to stay declared after it.
    std::string m_dir = m_temp.path().string();
};

TEST_F(Scripted, PendingUnknownPostsEachNextPageInStateSixAfterItsPasses) {
    Play("[source]\nname = S\npending = unknown\nready-after = 3\nrepeat = 3\n[page]\npixels = 8 8\n");
    for (int page = 1; page <= 3; ++page) {
        int quiet = 0;
        ASSERT_EQ(NextMessage(&quiet), MSG_XFERREADY) << page;
        // Exactly the script's ready-after, for the pages posted after an EndTransfer as well as
        // for the first.
        EXPECT_EQ(quiet, 3) << page;
        ASSERT_TRUE(NativePage()) << page;
        EXPECT_EQ(EndTransfer(), page < 3 ? kPendingUnknown : 0) << page;
    }
    EXPECT_EQ(NextMessage(), MSG_CLOSEDSREQ);
}

TEST_F(Scripted, JamAndNoMediaFailTheImageInformationAndEndTheBatch) {
    for (const auto& [fault, condition] :
         {std::pair{"jam", TWCC_PAPERJAM}, std::pair{"nomedia", TWCC_NOMEDIA}}) {
        Play(std::string("[source]\nname = S\nfeeder = yes\npending = unknown\n[page]\npixels = 8 8\n"
                         "[page]\npixels = 8 8\nfault = ") +
             fault + "\n[page]\npixels = 8 8\n");
        // Play has already enabled the source, so the setting comes too late and is refused; the
        // batch under way still delivers its first page.
        ASSERT_EQ(SetOne(CAP_FEEDERENABLED, TWTY_BOOL, 1), TWRC_FAILURE) << "set in state 4 only";
        ASSERT_EQ(NextMessage(), MSG_XFERREADY);
        ASSERT_TRUE(NativePage());
        Close();
        Play(std::string("[source]\nname = S\npending = unknown\n[page]\npixels = 8 8\n"
                         "[page]\npixels = 8 8\nfault = ") +
             fault + "\n[page]\npixels = 8 8\n");
        ASSERT_EQ(NextMessage(), MSG_XFERREADY) << fault;
        ASSERT_TRUE(NativePage()) << fault;
        ASSERT_EQ(EndTransfer(), kPendingUnknown) << fault;
        ASSERT_EQ(NextMessage(), MSG_XFERREADY) << fault;
        TW_IMAGEINFO info{};
        EXPECT_EQ(DS(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info), TWRC_FAILURE) << fault;
        EXPECT_EQ(Condition(), condition) << fault;
        // The script has a third, good page, but the fault on the second ends the batch before it.
        EXPECT_EQ(EndTransfer(), 0) << fault;
        EXPECT_EQ(NextMessage(), MSG_CLOSEDSREQ) << fault;
        Close();
    }
}

}  // namespace
}  // namespace pagimo::scan::manager
