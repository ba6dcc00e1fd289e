// Capability values: FIX32 conversions and the change marks the writers go by.
#include <gtest/gtest.h>

#include "scan/capability_list.h"
#include "scan/twain_caps.h"

namespace pagimo::scan {
namespace {

// Checks how real numbers become fixed point and back, which calls on a list raise a change mark,
// and what a new set of scan parameters holds. The tests share no state; each builds the objects
// it needs. The list test is a single sequence, so its later checks depend on the current value
// and items set earlier in it.
TEST(Fix32, ConvertsBothWaysWithTheWritersRounding) {
    struct Row {
        double value;
        TW_INT16 whole;
        TW_UINT16 frac;
    };
    // Whole is the value rounded down and Frac counts 65536ths upward from it, so negatives
    // borrow: -1.5 is -2 + 0x8000/65536 and -0.25 is -1 + 0xC000/65536. For 2.2, 0.2 * 65536 =
    // 13107.2 is stored as 13107.
    for (const Row& r : {Row{300, 300, 0}, Row{2.2, 2, 13107}, Row{-1, -1, 0}, Row{-1.5, -2, 0x8000},
                         Row{0.5, 0, 0x8000}, Row{-0.25, -1, 0xC000}}) {
        const TW_FIX32 f = DoubleToFix32(r.value);
        EXPECT_EQ(f.Whole, r.whole) << r.value;
        EXPECT_EQ(f.Frac, r.frac) << r.value;
        EXPECT_NEAR(Fix32ToDouble(f), r.value, 1.0 / 65536) << r.value;
    }
}

TEST(CapabilityList, MarksWhatWasChangedAndClearForgetsEverything) {
    TIEIntegerList list;
    EXPECT_FALSE(list.AnyChange());
    list.SetCurrent(2);
    EXPECT_TRUE(list.Changed(ChangeMark::Current));
    EXPECT_FALSE(list.Changed(ChangeMark::Items));
    list.Add(0);
    list.Add(2);
    EXPECT_TRUE(list.Changed(ChangeMark::Items));
    EXPECT_EQ(list.IndexOfCurrent(), 1);
    list.SetMaximum(5);
    EXPECT_TRUE(list.Changed(ChangeMark::Range));
    list.ClearChangeMarks();
    EXPECT_FALSE(list.AnyChange());
    EXPECT_EQ(list.Count(), 2u);
    list.Clear();
    EXPECT_EQ(list.Count(), 0u);
    EXPECT_EQ(list.Current(), 0);
    EXPECT_EQ(list.IndexOfCurrent(), -1);
}

TEST(Parameters, StartWithTheDocumentedDefaults) {
    TIETWainParams p;
    EXPECT_TRUE(p.ShowSourceUI);
    EXPECT_TRUE(p.UseMemoryXfer);
    EXPECT_FALSE(p.UseFileXfer);
    EXPECT_TRUE(p.UseMemoryHandle);
    EXPECT_TRUE(p.FeederEnabled);
    EXPECT_TRUE(p.AutoFeed);
    EXPECT_TRUE(p.DuplexEnabled);
    EXPECT_DOUBLE_EQ(p.Gamma, 2.2);
    EXPECT_EQ(p.Highlight, -1);
    EXPECT_EQ(p.Shadow, -1);
    EXPECT_EQ(p.Filter, 0);
    EXPECT_TRUE(p.Indicators);
    EXPECT_EQ(p.CurrentSourceIndex, 0);
    EXPECT_FALSE(p.SourceNamesRead);
    EXPECT_FALSE(p.CapabilitiesRead);
    TIETWainParams single(false);
    EXPECT_FALSE(single.FeederEnabled);
}

}  // namespace
}  // namespace pagimo::scan
