// The SANE sources through the manager, on SANE's test backend in the process: the
// capabilities a device's options give, the rounding of a resolution between steps,
// the scan area, and an acquisition by the application side whose grey page equals
// what scanimage writes, with the listing's status said once per manager session.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <numeric>
#include <optional>

#include "scan/manager/container_bytes.h"
#include "scan/manager/sane_source.h"
#include "scan/manager/source_manager.h"
#include "tests/scan/scan_run.h"
#include "tests/support/sane_rig.h"

namespace pagimo::scan {
namespace {

using testing::Samples;
using testing::SaneTestConfig;

// Must match the listed product name exactly, because the fixture fills in nothing else of the
// identity it opens.
constexpr const char* kTest0 = "Noname frontend-tester (test:0)";

const std::map<std::string, std::string> kSmallPattern = {
    {"resolution", "100.0"}, {"br_x", "23.0"}, {"br_y", "17.0"}, {"test-picture", "\"Color pattern\""}};

// Holds an open manager and an open source for each test, so the tests can go straight to
// capability and layout calls.
class SaneManager : public ::testing::Test {
protected:
    // The settings are written before anything is opened, as the backend reads them when SANE is
    // initialised. The manager is opened before the source. The checks are EXPECT because ASSERT
    // returns from the function, which a constructor does not allow.
    SaneManager() {
        unsetenv("PAGIMO_SCAN_SCRIPT");
        SaneTestConfig::Shared().Write(kSmallPattern);
        std::vector<std::unique_ptr<manager::SourceProvider>> providers;
        providers.push_back(std::make_unique<manager::SaneProvider>(nullptr, nullptr));
        mgr = std::make_unique<manager::SourceManager>(std::move(providers), nullptr);
        EXPECT_EQ(Mgr(DAT_PARENT, MSG_OPENDSM, &parent), TWRC_SUCCESS);
        std::strcpy(source.ProductName, kTest0);
        EXPECT_EQ(Mgr(DAT_IDENTITY, MSG_OPENDS, &source), TWRC_SUCCESS);
    }
    // Closes in the reverse order of opening: the source first, then the manager it was opened
    // through.
    ~SaneManager() override {
        Mgr(DAT_IDENTITY, MSG_CLOSEDS, &source);
        Mgr(DAT_PARENT, MSG_CLOSEDSM, &parent);
    }
    // A null destination addresses the manager itself; DS below names the open source instead.
    TW_UINT16 Mgr(TW_UINT16 dat, TW_UINT16 msg, void* data) {
        return mgr->Entry(&app, nullptr, DG_CONTROL, dat, msg, data);
    }
    TW_UINT16 DS(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, void* data) {
        return mgr->Entry(&app, &source, dg, dat, msg, data);
    }
    // A capability's container type and bytes.
    std::optional<std::pair<TW_UINT16, std::vector<std::uint8_t>>> Get(TW_UINT16 capability) {
        // The source picks the container type, and the handle it returns is the caller's to free.
        TW_CAPABILITY cap{capability, TWON_DONTCARE16, nullptr};
        if (DS(DG_CONTROL, DAT_CAPABILITY, MSG_GET, &cap) != TWRC_SUCCESS) return std::nullopt;
        const auto* d = static_cast<const std::uint8_t*>(TwainHandleLock(cap.hContainer));
        // Copied out before the free, since d points into the handle's memory.
        std::vector<std::uint8_t> bytes(d, d + TwainHandleSize(cap.hContainer));
        TwainHandleFree(cap.hContainer);
        return std::pair{cap.ConType, bytes};
    }
    // Puts the bytes from Get into a new handle and lets the manager's SetValue pick the value
    // out, so a range or an enumeration gives its current value just as a single value does. Empty
    // when the capability is not offered.
    std::optional<double> Current(TW_UINT16 capability) {
        const auto c = Get(capability);
        if (!c) return std::nullopt;
        TW_CAPABILITY cap{capability, c->first, manager::HandleOf(c->second)};
        const auto v = manager::SetValue(cap);
        TwainHandleFree(cap.hContainer);
        return v;
    }
    // The slot is the raw 32-bit item, so a fractional value has to go through Fix32Slot first.
    // The container stays the caller's after MSG_SET and is freed here whatever the return code.
    TW_UINT16 SetOne(TW_UINT16 capability, TW_UINT16 type, std::uint32_t slot) {
        TW_CAPABILITY cap{capability, TWON_ONEVALUE, manager::HandleOf(manager::OneValue(type, slot))};
        const TW_UINT16 rc = DS(DG_CONTROL, DAT_CAPABILITY, MSG_SET, &cap);
        TwainHandleFree(cap.hContainer);
        return rc;
    }
    std::unique_ptr<manager::SourceManager> mgr;
    TW_IDENTITY app{}, source{};
    TW_HANDLE parent = nullptr;
};

TEST_F(SaneManager, CapabilitiesComeFromTheDeviceOptions) {
    const auto types = Get(ICAP_PIXELTYPE);
    ASSERT_TRUE(types);
    EXPECT_EQ(types->first, TWON_ENUMERATION);
    // The last argument is a position in the list, not a value: position 1 is TWPT_GRAY.
    EXPECT_EQ(types->second, manager::Enumeration(TWTY_UINT16, {TWPT_BW, TWPT_GRAY, TWPT_RGB}, 1))
        << "lineart as grey at depth 1; grey at depth 8 is current";
    const auto resolution = Get(ICAP_XRESOLUTION);
    ASSERT_TRUE(resolution);
    EXPECT_EQ(resolution->first, TWON_RANGE);
    EXPECT_EQ(Current(ICAP_XRESOLUTION), 100);
    EXPECT_EQ(Get(ICAP_XFERMECH)->second, manager::Enumeration(TWTY_UINT16, {TWSX_NATIVE, TWSX_MEMORY}, 0));
    EXPECT_EQ(Current(CAP_FEEDERENABLED), 0) << "the test device has a feeder, off";
    EXPECT_EQ(Current(ICAP_UNITS), TWUN_INCHES);
    // 300 mm is 11.81 inches; the configured br_x of 23 mm does not shrink it.
    EXPECT_NEAR(*Current(ICAP_PHYSICALWIDTH), 300 / 25.4, 1e-3) << "the whole surface";
    EXPECT_FALSE(Get(CAP_DUPLEXENABLED)) << "what the device lacks is not offered";

    // CHECKSTATUS means the value was taken but altered: 150.4 becomes 150, and 5000 below is held
    // to the top of the range, 1200. A pixel type that is not in the list is refused outright.
    EXPECT_EQ(SetOne(ICAP_XRESOLUTION, TWTY_FIX32, manager::Fix32Slot(150.4)), TWRC_CHECKSTATUS);
    EXPECT_EQ(Current(ICAP_XRESOLUTION), 150);
    EXPECT_EQ(SetOne(ICAP_XRESOLUTION, TWTY_FIX32, manager::Fix32Slot(5000)), TWRC_CHECKSTATUS);
    EXPECT_EQ(Current(ICAP_XRESOLUTION), 1200);
    EXPECT_EQ(SetOne(ICAP_PIXELTYPE, TWTY_UINT16, TWPT_CMYK), TWRC_FAILURE);
    EXPECT_EQ(SetOne(CAP_FEEDERENABLED, TWTY_BOOL, 1), TWRC_SUCCESS);
    EXPECT_EQ(Current(CAP_FEEDERENABLED), 1);
}

TEST_F(SaneManager, TheScanAreaIsTheWholeSurfaceUntilSet) {
    TW_IMAGELAYOUT layout{};
    ASSERT_EQ(DS(DG_IMAGE, DAT_IMAGELAYOUT, MSG_GET, &layout), TWRC_SUCCESS);
    // Frac counts 65536ths of an inch, so 11.811 is Whole 11 and Frac about 53151.
    EXPECT_NEAR(layout.Frame.Right.Whole + layout.Frame.Right.Frac / 65536.0, 300 / 25.4, 1e-3);
    // The order is left, top, right, bottom, in inches: 1 wide and 20 tall. Only the bottom passes
    // the 11.81 inch surface, and it is cut back to that edge.
    layout.Frame = {manager::ToFix32(0), manager::ToFix32(0), manager::ToFix32(1), manager::ToFix32(20)};
    EXPECT_EQ(DS(DG_IMAGE, DAT_IMAGELAYOUT, MSG_SET, &layout), TWRC_CHECKSTATUS) << "taller than the surface";
    ASSERT_EQ(DS(DG_IMAGE, DAT_IMAGELAYOUT, MSG_GET, &layout), TWRC_SUCCESS);
    EXPECT_NEAR(layout.Frame.Bottom.Whole + layout.Frame.Bottom.Frac / 65536.0, 300 / 25.4, 1e-3);
}

TEST(SaneAcquire, AGreyPageEqualsScanimagesAndTheListingIsSaidOncePerSession) {
    unsetenv("PAGIMO_SCAN_SCRIPT");
    SaneTestConfig& config = SaneTestConfig::Shared();
    config.Write(kSmallPattern);
    const std::string reference = config.Dir() + "/grey.pnm";
    ASSERT_EQ(config.Scanimage("-d test:1 --mode Gray --depth 8", reference), 0);
    Samples expected = testing::ReadPnm(reference);
    // Grey arrives as three equal bytes a pixel.
    Samples rgb = expected;
    // Size stays as scanimage gave it; only the kind and the values change, so a grey 7 becomes 7,
    // 7, 7.
    rgb.kind = 24;
    rgb.values.clear();
    for (auto v : expected.values) rgb.values.insert(rgb.values.end(), {v, v, v});

    testing::ScanRig rig;
    std::vector<std::string> said;
    rig.params().Host.Status = [&said](const std::string& text) { said.push_back(text); };
    ASSERT_EQ(rig.io.SourceCount(), 2);
    EXPECT_EQ(rig.io.SourceNames(1), "Noname frontend-tester (test:1)");
    // One search gives two messages, the text and then an empty one, and asking for a name after
    // the count adds no second search.
    EXPECT_EQ(said, (std::vector<std::string>{"Searching for scanners...", ""}));
    // Set before the capabilities are read, so that they and the pages come from test:1, the
    // device the reference was scanned on.
    rig.params().CurrentSourceIndex = 1;
    TIETWainParams& p = rig.io.Capabilities();
    p.PixelType.SetCurrent(TWPT_GRAY);
    p.XResolution.SetCurrent(100);
    p.YResolution.SetCurrent(100);
    p.AcquireFrameEnabled = true;
    // The configured 23 by 17 mm in inches, about 0.906 by 0.669; together with grey at 100 dpi
    // this repeats the settings of the reference scan.
    p.AcquireFrame = {0, 0, 23 / 25.4, 17 / 25.4};
    // Native transfer first, then memory transfer; both must deliver the same pixels. Clearing the
    // pages each time makes a count of 1 mean this pass's page.
    for (bool memory : {false, true}) {
        rig.pages.ClearImages();
        p.UseMemoryXfer = memory;
        ASSERT_TRUE(rig.io.AcquirePages()) << memory;
        ASSERT_EQ(rig.pages.ImageCount(), 1) << memory;
        EXPECT_TRUE(testing::FromBitmap(rig.pages.Bitmap(0)) == rgb) << memory;
        EXPECT_EQ(rig.pages.Params(0).DpiX, 100);
        EXPECT_EQ(testing::ManagerOpenCount(rig.params()), 0);
    }
    // Listing, reading the capabilities and two acquisitions: four sessions, one listing each.
    EXPECT_EQ(testing::CountOf(std::accumulate(said.begin(), said.end(), std::string()), "Searching"), 4u);
}

}  // namespace
}  // namespace pagimo::scan
