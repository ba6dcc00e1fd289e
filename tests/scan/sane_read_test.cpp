// Reading whole images from SANE's test backend in the process, each beside what
// scanimage writes for the same device settings: padding, 16-bit samples, three
// passes, unknown length, small reads and slow reads all give the same pixels.
#include <gtest/gtest.h>
#include <sane/sane.h>

#include <cstring>

#include "scan/manager/sane_page.h"
#include "scan/manager/sane_source.h"
#include "tests/support/sane_rig.h"

// Some of the test backend's settings (three passes, unknown length) lose a line buffer
// of its own; that is the backend's, not ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libsane-test.so\n"; }

namespace pagimo::scan::manager {
namespace {

using testing::ReadPnm;
using testing::Samples;
using testing::SaneTestConfig;

// Turns a rendered page into the plain sample list that ReadPnm gives, so the two compare value by
// value. The row padding is left out, and kind carries the bits per pixel.
Samples FromRendered(const RenderedPage& p) {
    Samples s;
    s.width = p.width;
    s.height = p.height;
    s.kind = p.bits;
    const auto w = static_cast<std::size_t>(p.width);
    for (std::size_t y = 0; y < static_cast<std::size_t>(p.height); ++y) {
        // Rows start stride bytes apart, which can be more than the pixels fill, so the offset
        // must not be worked out from the width.
        const std::uint8_t* row = p.rows.data() + y * p.stride;
        if (p.bits == 1) {
            // Pixels are packed eight to a byte, leftmost in the highest bit: x = 10 reads byte 1
            // shifted right by 5.
            for (std::size_t x = 0; x < w; ++x) s.values.push_back(row[x / 8] >> (7 - x % 8) & 1);
        } else {
            // Bytes of pixels in the row: a width of 90 takes 90 bytes at 8 bits and 270 in
            // colour. What follows up to the stride is padding.
            const std::size_t n = p.bits == 8 ? w : 3 * w;
            s.values.insert(s.values.end(), row, row + n);
        }
    }
    return s;
}

// Reads one image of test:0 with the configuration's defaults (test.conf is read again
// at each sane_init).
SANE_Status ReadOne(RenderedPage& page, std::string& why) {
    SANE_Int version = 0;
    // When this fails nothing has been opened, so the early return skips sane_exit as well.
    if (sane_init(&version, nullptr) != SANE_STATUS_GOOD) return SANE_STATUS_INVAL;
    SANE_Handle h = nullptr;
    SANE_Status status = sane_open("test:0", &h);
    if (status == SANE_STATUS_GOOD) {
        // Lives until the end of this block, so it is destroyed after sane_close and before
        // sane_exit.
        BackendThreads threads;
        status = threads.Start(h);
        if (status == SANE_STATUS_GOOD) status = ReadSaneImage(h, threads, false, page, why);
        // Runs whether the start or the read succeeded or failed, so a failing case still leaves
        // the device closed for the next one. Status keeps the earlier result.
        sane_cancel(h);
        sane_close(h);
    }
    // Pairs with the sane_init above even if the open failed; the next call can then initialise
    // again and see a new test.conf.
    sane_exit();
    return status;
}

struct ReadCase {
    const char* name;
    std::map<std::string, std::string> settings;
    bool padded;  // scanimage writes a padded line whole
};

// About 90 pixels across (23 mm / 25.4 * 100 dpi), a multiple of neither 8 nor 4, so rows end
// inside a byte in lineart and need padding in grey.
const std::map<std::string, std::string> kSmall = {
    {"resolution", "100.0"}, {"br_x", "23.0"}, {"br_y", "17.0"}, {"test-picture", "\"Color pattern\""}};

// A map's insert leaves existing keys alone, so the caller's settings win over kSmall: with
// test-picture given as Grid, the colour pattern is not put back.
std::map<std::string, std::string> With(std::map<std::string, std::string> extra) {
    extra.insert(kSmall.begin(), kSmall.end());
    return extra;
}

TEST(SaneRead, ImagesEqualWhatScanimageWrites) {
    // The case of 1-byte reads cuts the height to 3 mm, about 11 lines, which keeps it near a
    // thousand reads instead of six thousand.
    const ReadCase cases[] = {
        {"grey", With({}), false},
        {"lineart of a width that is no multiple of 8", With({{"depth", "1"}, {"test-picture", "Grid"}}),
         false},
        {"colour", With({{"mode", "Color"}}), false},
        {"16-bit grey", With({{"depth", "16"}}), false},
        {"16-bit colour", With({{"mode", "Color"}, {"depth", "16"}}), false},
        {"three-pass colour", With({{"mode", "Color"}, {"three-pass", "true"}}), false},
        {"three-pass colour in another order",
         With({{"mode", "Color"}, {"three-pass", "true"}, {"three-pass-order", "GBR"}}), false},
        {"unknown length", With({{"hand-scanner", "true"}}), false},
        {"padded lines", With({{"ppl-loss", "7"}}), true},
        {"reads of 100 bytes", With({{"read-limit", "true"}, {"read-limit-size", "100"}}), false},
        {"reads of 1 byte", With({{"read-limit", "true"}, {"read-limit-size", "1"}, {"br_y", "3.0"}}), false},
        {"slow reads", With({{"read-delay", "true"}, {"read-delay-duration", "1000"}}), false},
    };
    SaneTestConfig& config = SaneTestConfig::Shared();
    for (const ReadCase& c : cases) {
        // Must come before both scanimage and ReadOne, since each takes its settings from this
        // file.
        config.Write(c.settings);
        const std::string reference = config.Dir() + "/reference.pnm";
        ASSERT_EQ(config.Scanimage("-d test:0", reference), 0) << c.name;
        const Samples expected = ReadPnm(reference, c.padded);
        // An empty reference would leave no pixels to compare.
        ASSERT_GT(expected.width, 0) << c.name;
        RenderedPage page;
        std::string why;
        ASSERT_EQ(ReadOne(page, why), SANE_STATUS_GOOD) << c.name << ": " << why;
        // Rows are padded to whole 4-byte units: 90 grey pixels need a stride of at least 92.
        EXPECT_EQ(page.stride % 4, 0u) << c.name;
        const Samples got = FromRendered(page);
        EXPECT_EQ(got.width, expected.width) << c.name;
        EXPECT_EQ(got.height, expected.height) << c.name;
        EXPECT_EQ(got.kind, expected.kind) << c.name;
        EXPECT_TRUE(got == expected) << c.name << ": the pixels differ";
    }
}

// The status of the failed read must come out of ReadOne unchanged by the cancel and close after
// it, with SANE's own text for it in why.
TEST(SaneRead, AFailingReadSaysWhy) {
    SaneTestConfig::Shared().Write(With({{"read-status-code", "\"SANE_STATUS_JAMMED\""}}));
    RenderedPage page;
    std::string why;
    EXPECT_EQ(ReadOne(page, why), SANE_STATUS_JAMMED);
    EXPECT_EQ(why, sane_strstatus(SANE_STATUS_JAMMED));
}

// A repeated vendor and model gets the device name in brackets if the result fits in 33
// characters, otherwise its place in the list counted from 1, so index 3 becomes #4. A device with
// neither vendor nor model goes by its device name.
TEST(SaneIdentities, NamesAreVendorAndModelCutToTheFieldAndKeptApart) {
    const auto ids = SaneIdentities(
        {{"test:0", "Noname", "frontend-tester", "virtual device"},
         {"test:1", "Noname", "frontend-tester", "virtual device"},
         {"genesys:libusb:001:004", "Canon", "LiDE 220 with a model name too long", "flatbed scanner"},
         {"escl:https://192.168.1.20:443", "HP", "LaserJet", "flatbed scanner"},
         {"escl:https://192.168.1.21:443", "HP", "LaserJet", "flatbed scanner"},
         {"v4l:/dev/video0", "", "", "camera"}});
    ASSERT_EQ(ids.size(), 6u);
    const auto name = [&](std::size_t i) { return TwainProductName(ids[i]); };
    EXPECT_EQ(name(0), "Noname frontend-tester (test:0)");
    EXPECT_EQ(name(1), "Noname frontend-tester (test:1)");
    EXPECT_EQ(name(2), "Canon LiDE 220 with a model name ");
    // The cut is by length alone, so the space after "name" stays as the 33rd character.
    EXPECT_EQ(name(2).size(), 33u);
    EXPECT_EQ(name(3), "HP LaserJet #4");
    EXPECT_EQ(name(4), "HP LaserJet #5");
    EXPECT_EQ(name(5), "v4l:/dev/video0");
    EXPECT_STREQ(ids[0].Manufacturer, "Noname");
    EXPECT_STREQ(ids[0].ProductFamily, "virtual device");
    // The full device name is kept here, where the cut product name no longer tells it.
    EXPECT_STREQ(ids[2].Version.Info, "genesys:libusb:001:004");
    // Copies: the record's fields are packed.
    const int major = ids[0].ProtocolMajor, minor = ids[0].ProtocolMinor;
    const TW_UINT32 groups = ids[0].SupportedGroups;
    EXPECT_EQ(major, 1);
    EXPECT_EQ(minor, 9);
    EXPECT_EQ(groups, DG_CONTROL | DG_IMAGE);
}

}  // namespace
}  // namespace pagimo::scan::manager
