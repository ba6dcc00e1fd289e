// The capability readers on containers a source may get wrong: every length is checked
// against the handle's size, and a malformed container reads as unsupported.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "scan/twain_caps.h"

namespace pagimo::scan {
namespace {

// What the stand-in manager answers to the next MSG_GET of a capability.
std::vector<std::uint8_t> g_container;
TW_UINT16 g_conType = TWON_ONEVALUE;
bool g_nullHandle = false;

// Plays both manager and source: it ignores the identities and answers only the reading of a
// capability, whichever capability is asked for. Each call allocates a new handle exactly as long
// as g_container, so the length the readers check against is the length the test wrote. A null
// handle is still reported as success, which leaves the reader to notice it.
TW_UINT16 FakeEntry(TW_IDENTITY*, TW_IDENTITY*, TW_UINT32, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data) {
    if (dat != DAT_CAPABILITY || msg != MSG_GET) return TWRC_FAILURE;
    auto* cap = static_cast<TW_CAPABILITY*>(data);
    cap->ConType = g_conType;
    cap->hContainer = g_nullHandle ? nullptr : TwainHandleAlloc(g_container.size());
    if (cap->hContainer != nullptr)
        std::memcpy(TwainHandleLock(cap->hContainer), g_container.data(), g_container.size());
    return TWRC_SUCCESS;
}

// Appends the bytes of v with no padding, as container fields are packed: a TW_UINT16 followed by
// a TW_UINT32 takes 6 bytes, not 8. The type must be given explicitly where a literal would
// otherwise be stored as an int.
template <typename T>
void put(std::vector<std::uint8_t>& b, T v) {
    const std::size_t at = b.size();
    b.resize(at + sizeof v);
    std::memcpy(b.data() + at, &v, sizeof v);
}

class ContainerRead : public ::testing::Test {
protected:
    ContainerRead() {
        params.DsmCache.library = dlopen(nullptr, RTLD_NOW);  // released harmlessly
        params.DsmCache.entry = FakeEntry;
        // State 4 is an open source that is not yet enabled, the state in which capabilities are
        // negotiated.
        session.state = 4;
    }
    TIETWainParams params;
    // Must stay declared after params, which it is constructed from.
    TwainSession session{params, false};
};

TEST_F(ContainerRead, WellFormedContainersFillTheSetting) {
    g_nullHandle = false;
    g_conType = TWON_ENUMERATION;
    g_container.clear();
    put<TW_UINT16>(g_container, TWTY_UINT16);
    // After the item type come the item count 3, the current index 2 and the default index 0. The
    // current value is looked up by index: item 2 is the value 2.
    put<TW_UINT32>(g_container, 3);
    put<TW_UINT32>(g_container, 2);
    put<TW_UINT32>(g_container, 0);
    for (int v : {0, 1, 2}) put(g_container, static_cast<TW_UINT16>(v));
    TIEIntegerList list;
    ASSERT_TRUE(GetUINT16asInteger(session, ICAP_PIXELTYPE, list));
    EXPECT_EQ(list.Items(), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(list.Current(), 2);
    EXPECT_TRUE(list.Changed(ChangeMark::Items));

    g_conType = TWON_RANGE;
    g_container.clear();
    put<TW_UINT16>(g_container, TWTY_FIX32);
    // The order is minimum, maximum, step, default, current, so Current is 200 and not the default
    // 300.
    for (double v : {50.0, 600.0, 1.0, 300.0, 200.0}) put(g_container, DoubleToFix32(v));
    TIEDoubleList range;
    ASSERT_TRUE(GetFix32asDouble(session, ICAP_XRESOLUTION, range));
    EXPECT_EQ(range.Minimum(), 50);
    EXPECT_EQ(range.Maximum(), 600);
    EXPECT_EQ(range.Current(), 200);
    EXPECT_EQ(range.Count(), 0u);
}

TEST_F(ContainerRead, MalformedContainersReadAsUnsupported) {
    struct Row {
        const char* name;
        TW_UINT16 conType;
        std::vector<std::uint8_t> bytes;
        bool nullHandle = false;
    };
    std::vector<Row> rows;
    {
        Row r{"enumeration claiming 4 billion items", TWON_ENUMERATION, {}};
        put<TW_UINT16>(r.bytes, TWTY_UINT16);
        // The count claims about 8 GB of two-byte items, but a single one follows.
        put<TW_UINT32>(r.bytes, 0xFFFFFFFF);
        put<TW_UINT32>(r.bytes, 0);
        put<TW_UINT32>(r.bytes, 0);
        put<TW_UINT16>(r.bytes, 1);
        rows.push_back(r);
    }
    {
        Row r{"array longer than its handle", TWON_ARRAY, {}};
        put<TW_UINT16>(r.bytes, TWTY_FIX32);
        // Three FIX32 items need 12 bytes and only 4 follow.
        put<TW_UINT32>(r.bytes, 3);
        put<TW_UINT32>(r.bytes, 0);
        rows.push_back(r);
    }
    rows.push_back({"one-value cut short", TWON_ONEVALUE, {TWTY_UINT16 & 0xFF, 0, 1}});
    rows.push_back({"unknown item type", TWON_ONEVALUE, {0x77, 0x00, 1, 0, 0, 0}});
    rows.push_back({"range cut short", TWON_RANGE, {TWTY_UINT16, 0, 1, 0, 0, 0, 2, 0}});
    rows.push_back({"unknown container type", 42, {TWTY_UINT16, 0, 1, 0, 0, 0}});
    rows.push_back({"empty handle", TWON_ONEVALUE, {}});
    rows.push_back({"no handle at all", TWON_ONEVALUE, {}, true});
    for (const Row& r : rows) {
        g_conType = r.conType;
        g_container = r.bytes;
        g_nullHandle = r.nullHandle;
        TIEIntegerList list;
        EXPECT_FALSE(GetUINT16asInteger(session, ICAP_PIXELTYPE, list)) << r.name;
        EXPECT_EQ(list.Count(), 0u) << r.name;
        // A value no container here holds, to show that a failed read leaves the caller's variable
        // alone.
        int value = 7;
        EXPECT_FALSE(GetOneUINT16(session, ICAP_UNITS, value)) << r.name;
        EXPECT_EQ(value, 7) << r.name;
    }
    // The flag is global and outlives this test.
    g_nullHandle = false;
}

}  // namespace
}  // namespace pagimo::scan
