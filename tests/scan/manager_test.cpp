// The source manager's routing and state checks, driven directly with a recording
// source: a triplet in the wrong state fails with TWCC_SEQERROR and changes nothing.
#include <gtest/gtest.h>

#include <cstring>

#include "scan/manager/source_manager.h"

namespace pagimo::scan::manager {
namespace {

// A source that answers every triplet with what the test says and counts the calls.
class RecordingSource : public DataSource {
public:
    // The counter belongs to the fixture, because the source itself is destroyed when the manager
    // closes it and the tests still read the count afterwards.
    explicit RecordingSource(int* calls) : m_calls(calls) {}
    TW_UINT16 Entry(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, void* data, TW_UINT16& condition) override {
        ++*m_calls;
        if (dg == DG_CONTROL && dat == DAT_EVENT) {
            // This notice is what takes the manager from state 5 to state 6.
            static_cast<TW_EVENT*>(data)->TWMessage = MSG_XFERREADY;
            return TWRC_DSEVENT;
        }
        // A count of 0 says that no image is left, so ending the transfer returns the manager to
        // state 5 instead of state 6.
        if (dat == DAT_PENDINGXFERS) static_cast<TW_PENDINGXFERS*>(data)->Count = 0;
        if (dat == DAT_IMAGENATIVEXFER) return TWRC_XFERDONE;
        if (dat == DAT_USERINTERFACE && msg == MSG_DISABLEDS) {
            condition = TWCC_BUMMER;
            return TWRC_FAILURE;  // refuses, but cannot keep itself enabled
        }
        (void)msg;
        return TWRC_SUCCESS;
    }

private:
    int* m_calls;
};

class OneSourceProvider : public SourceProvider {
public:
    explicit OneSourceProvider(int* calls) : m_calls(calls) {}
    std::vector<TW_IDENTITY> List() override {
        // Zeroed, so Id is 0 here and a nonzero Id seen by a test was assigned by the manager.
        TW_IDENTITY id{};
        std::strcpy(id.ProductName, "Recorder");
        return {id};
    }
    std::unique_ptr<DataSource> Open(const TW_IDENTITY&) override {
        return std::make_unique<RecordingSource>(m_calls);
    }

private:
    int* m_calls;
};

class ManagerTest : public ::testing::Test {
protected:
    ManagerTest() {
        std::vector<std::unique_ptr<SourceProvider>> providers;
        // The provider keeps the address of calls, which is declared before manager and so is
        // destroyed after it.
        providers.push_back(std::make_unique<OneSourceProvider>(&calls));
        // The nullptr leaves the manager without a selection dialog, which makes MSG_USERSELECT
        // fail.
        manager = std::make_unique<SourceManager>(std::move(providers), nullptr);
    }
    // A null destination addresses the manager itself; DS below names the opened source instead.
    TW_UINT16 Mgr(TW_UINT16 dat, TW_UINT16 msg, void* data) {
        return manager->Entry(&app, nullptr, DG_CONTROL, dat, msg, data);
    }
    TW_UINT16 DS(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, void* data) {
        return manager->Entry(&app, &source, dg, dat, msg, data);
    }
    // The manager answers this status request itself. ExpectSeqError relies on that: it calls
    // Condition before comparing the call count, so a request passed to the source would break the
    // comparison.
    TW_UINT16 Condition() {
        TW_STATUS status{};
        DS(DG_CONTROL, DAT_STATUS, MSG_GET, &status);
        return status.ConditionCode;
    }
    // The source identity starts with an empty name, which opens the default source, and the
    // manager fills in the Id that DS later routes by. A failed ASSERT leaves only this helper,
    // not the test that called it.
    void OpenSource() {
        ASSERT_EQ(Mgr(DAT_PARENT, MSG_OPENDSM, &parent), TWRC_SUCCESS);
        ASSERT_EQ(Mgr(DAT_IDENTITY, MSG_OPENDS, &source), TWRC_SUCCESS);
    }
    // Expects the triplet to fail as out of sequence without reaching the source.
    void ExpectSeqError(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, void* data) {
        const int before = calls;
        EXPECT_EQ(DS(dg, dat, msg, data), TWRC_FAILURE) << std::hex << dat << " " << msg;
        EXPECT_EQ(Condition(), TWCC_SEQERROR) << std::hex << dat << " " << msg;
        EXPECT_EQ(calls, before);
    }

    int calls = 0;
    std::unique_ptr<SourceManager> manager;
    TW_IDENTITY app{};
    TW_IDENTITY source{};
    TW_HANDLE parent = nullptr;
    TW_USERINTERFACE ui{};
    TW_EVENT event{};
    TW_IMAGEINFO info{};
    TW_PENDINGXFERS pending{};
    TW_HANDLE native = nullptr;
    TW_IMAGEMEMXFER strip{};
};

TEST_F(ManagerTest, WalksTheStatesAndRefusesEveryTripletOutOfTurn) {
    TW_IDENTITY id{};
    EXPECT_EQ(Mgr(DAT_IDENTITY, MSG_GETFIRST, &id), TWRC_FAILURE) << "manager not open";
    OpenSource();
    // The count covers the manager and its open sources: 2 here, 1 once the source is closed, 0
    // once the manager is.
    EXPECT_EQ(manager->OpenCount(), 2);
    EXPECT_EQ(Mgr(DAT_PARENT, MSG_CLOSEDSM, &parent), TWRC_FAILURE) << "a source is open";

    // State 4: nothing of a transfer yet.
    ExpectSeqError(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui);
    ExpectSeqError(DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &event);
    ExpectSeqError(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info);
    ExpectSeqError(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &native);
    ExpectSeqError(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending);
    EXPECT_EQ(DS(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui), TWRC_SUCCESS);

    // State 5.
    TW_CAPABILITY cap{};
    // Settings are fixed once the source is enabled, so a capability can be set in state 4 but not
    // here.
    ExpectSeqError(DG_CONTROL, DAT_CAPABILITY, MSG_SET, &cap);
    ExpectSeqError(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui);
    ExpectSeqError(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info);
    EXPECT_EQ(Mgr(DAT_IDENTITY, MSG_CLOSEDS, &source), TWRC_FAILURE) << "enabled";
    EXPECT_EQ(DS(DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &event), TWRC_DSEVENT);

    // State 6.
    EXPECT_EQ(DS(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info), TWRC_SUCCESS);
    // The source answers as before with MSG_XFERREADY, but state 6 has already been reached, so
    // the manager turns its answer into TWRC_NOTDSEVENT.
    EXPECT_EQ(DS(DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &event), TWRC_NOTDSEVENT)
        << "a second ready notice is not passed on";
    EXPECT_EQ(DS(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &native), TWRC_XFERDONE);

    // State 7 after a completed transfer.
    ExpectSeqError(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &native);
    ExpectSeqError(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &strip);
    ExpectSeqError(DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &pending);
    // The image's description may still be read in state 7; it is another transfer or a reset that
    // is out of turn until MSG_ENDXFER.
    EXPECT_EQ(DS(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info), TWRC_SUCCESS);
    EXPECT_EQ(DS(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending), TWRC_SUCCESS);
    EXPECT_EQ(pending.Count, 0);

    // Back in state 5: a refusing source is disabled all the same.
    EXPECT_EQ(DS(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui), TWRC_SUCCESS);
    EXPECT_EQ(Mgr(DAT_IDENTITY, MSG_CLOSEDS, &source), TWRC_SUCCESS);
    EXPECT_EQ(manager->OpenCount(), 1);
    EXPECT_EQ(DS(DG_CONTROL, DAT_CAPABILITY, MSG_GET, &cap), TWRC_FAILURE) << "closed source";
    EXPECT_EQ(Mgr(DAT_PARENT, MSG_CLOSEDSM, &parent), TWRC_SUCCESS);
    EXPECT_EQ(manager->OpenCount(), 0);
    TwainHandleFree(native);
}

TEST_F(ManagerTest, ListsOpensByNameAndRefusesUnknownSources) {
    ASSERT_EQ(Mgr(DAT_PARENT, MSG_OPENDSM, &parent), TWRC_SUCCESS);
    EXPECT_EQ(Mgr(DAT_PARENT, MSG_OPENDSM, &parent), TWRC_FAILURE) << "already open";
    TW_IDENTITY id{};
    EXPECT_EQ(Mgr(DAT_IDENTITY, MSG_GETFIRST, &id), TWRC_SUCCESS);
    EXPECT_STREQ(id.ProductName, "Recorder");
    // The provider lists one source, so the walk ends at the second step.
    EXPECT_EQ(Mgr(DAT_IDENTITY, MSG_GETNEXT, &id), TWRC_ENDOFLIST);
    TW_IDENTITY unknown{};
    std::strcpy(unknown.ProductName, "Nobody");
    EXPECT_EQ(Mgr(DAT_IDENTITY, MSG_OPENDS, &unknown), TWRC_FAILURE);
    TW_STATUS status{};
    // No source was opened, so the reason for the failure is read from the manager, with a null
    // destination.
    Mgr(DAT_STATUS, MSG_GET, &status);
    EXPECT_EQ(status.ConditionCode, TWCC_NODS);
    // An empty product name asks for the default source, where an unknown name such as Nobody is
    // refused.
    TW_IDENTITY byDefault{};
    EXPECT_EQ(Mgr(DAT_IDENTITY, MSG_OPENDS, &byDefault), TWRC_SUCCESS);
    EXPECT_STREQ(byDefault.ProductName, "Recorder");
    EXPECT_NE(byDefault.Id, 0u);
    EXPECT_EQ(Mgr(DAT_IDENTITY, MSG_USERSELECT, &id), TWRC_FAILURE) << "no dialog";
    TW_IDENTITY stranger = byDefault;
    // The copy keeps the right name and differs only in Id, which shows that an open source is
    // recognised by Id and not by name.
    stranger.Id += 100;
    EXPECT_EQ(manager->Entry(&app, &stranger, DG_CONTROL, DAT_CAPABILITY, MSG_GET, &id), TWRC_FAILURE);
    Mgr(DAT_STATUS, MSG_GET, &status);
    EXPECT_EQ(status.ConditionCode, TWCC_BADDEST);
}

TEST_F(ManagerTest, NullDataAndUnknownTripletsFailWithoutReachingTheSource) {
    OpenSource();
    // Reading a capability is allowed in state 4, so the null pointer is the only thing wrong, and
    // the condition is TWCC_BADVALUE rather than TWCC_SEQERROR.
    EXPECT_EQ(DS(DG_CONTROL, DAT_CAPABILITY, MSG_GET, nullptr), TWRC_FAILURE);
    EXPECT_EQ(Condition(), TWCC_BADVALUE);
    TW_UINT32 anything = 0;
    EXPECT_EQ(DS(DG_CONTROL, DAT_XFERGROUP, MSG_GET, &anything), TWRC_FAILURE);
    EXPECT_EQ(Condition(), TWCC_BADPROTOCOL);
    EXPECT_EQ(DS(DG_AUDIO, DAT_NULL, MSG_GET, &anything), TWRC_FAILURE);
    // The count also covers the opening and both Condition calls, none of which may reach the
    // source's Entry.
    EXPECT_EQ(calls, 0);
}

}  // namespace
}  // namespace pagimo::scan::manager
