// Acquisitions against the manager library, one scripted source per case: every corner
// of the listing, choosing, enabling and transferring. After each case the session is
// back in state 1 and the manager holds nothing open.
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <iostream>
#include <string>

#include "app/core/document_io.h"
#include "scan/twain_acquire.h"
#include "tests/scan/scan_run.h"

namespace pagimo::scan {
namespace {

using formats::TIEPixelFormat;
using testing::CountOf;
using testing::ScanRig;
using testing::ScriptFolder;

// How a case scans: pixel type, resolution and mechanism, after the capabilities were read.
struct Request {
    // Cases brace-initialise this struct by position, so a new field belongs at the end. The cases
    // use 0 for bilevel, 1 for grey and 2 for colour.
    int pixelType = 0;
    double dpi = 100;
    TransferMode mode = TransferMode::Native;
    bool showUI = false;
    bool feeder = false;
};

// Capabilities() is asked first and may open the source to read its values, so the script must be
// in place before this call. The choices are then laid over what was read.
void Apply(ScanRig& rig, const Request& r) {
    TIETWainParams& p = rig.io.Capabilities();
    p.PixelType.SetCurrent(r.pixelType);
    p.XResolution.SetCurrent(r.dpi);
    p.YResolution.SetCurrent(r.dpi);
    // One enum drives both flags, so they can't both be set. Native mode leaves the two of them
    // false.
    p.UseMemoryXfer = r.mode == TransferMode::Memory;
    p.UseFileXfer = r.mode == TransferMode::File;
    p.ShowSourceUI = r.showUI;
    p.FeederEnabled = r.feeder;
}

// One scripted acquisition and what it must leave behind. The result is true as soon as one page
// was kept, even when the batch ended early, and false goes with 0 pages.
struct AcquireCase {
    const char* name;
    // The runner puts a [manager] section in front, so this text starts at [source].
    const char* source;  // the [source] and [page] sections
    Request request;
    bool result;
    int pages;
    // Called only when the page count matched, so it may index the expected pages without a guard.
    // It is nullptr where the count and the result say enough.
    std::function<void(ScanRig&, const ScriptFolder&)> check;
};

// Meant for one bit a pixel: Width() / 8 whole bytes of a row are compared, so 200 pixels are 25
// bytes. Bits left over in a width that is no multiple of 8 are not looked at.
bool AllBits(const formats::TIEBitmap& b, std::uint8_t value) {
    for (int y = 0; y < b.Height(); ++y)
        for (std::size_t i = 0; i < static_cast<std::size_t>(b.Width() / 8); ++i)
            if (b.Row(y)[i] != value) return false;
    return true;
}

// A [page] without a pixels key is 2 x 3 inches, so its pixel size follows from the resolution:
// 200 x 300 at 100 dpi, 400 x 600 at 200. Cases that look at single rows or bytes mostly set
// pixels themselves.
const AcquireCase kCases[] = {
    {"native bilevel page",
     "[source]\nname = Flatbed\nresolution = 100 200 300\n[page]\n",
     {0, 200, TransferMode::Native},
     true,
     1,
     [](ScanRig& rig, const ScriptFolder&) {
         // 2 inches at 200 dpi make 400 columns, and 3 inches make 600 rows.
         EXPECT_EQ(rig.pages.ImageWidth(0), 400);
         EXPECT_EQ(rig.pages.ImageHeight(0), 600);
         EXPECT_EQ(rig.pages.Bitmap(0).PixelFormat(), TIEPixelFormat::ie1g);
         EXPECT_TRUE(AllBits(rig.pages.Bitmap(0), 0xFF)) << "white paper has every bit set";
         EXPECT_EQ(rig.pages.Params(0).DpiX, 200);
         EXPECT_EQ(rig.pages.Params(0).BitsPerSample, 1);
         EXPECT_EQ(rig.pages.Params(0).SamplesPerPixel, 1);
     }},
    {"reversed flavour native page is inverted to white paper",
     "[source]\nname = Vanilla\nflavor = vanilla\n[page]\n",
     {0, 100, TransferMode::Native},
     true,
     1,
     [](ScanRig& rig, const ScriptFolder&) { EXPECT_TRUE(AllBits(rig.pages.Bitmap(0), 0xFF)); }},
    {"reversed flavour memory page is inverted too",
     "[source]\nname = Vanilla\nflavor = vanilla\n[page]\ncontent = black\n",
     {0, 100, TransferMode::Memory},
     true,
     1,
     [](ScanRig& rig, const ScriptFolder&) { EXPECT_TRUE(AllBits(rig.pages.Bitmap(0), 0x00)); }},
    {"memory strips starting at YOffset 10 land from row 0",
     "[source]\nname = Offset\nfirst-yoffset = 10\nstrip-rows = 7\n[page]\npixels = 40 30\ncontent = checker 5\n",
     {1, 100, TransferMode::Memory},
     true,
     1,
     [](ScanRig& rig, const ScriptFolder&) {
         const auto& b = rig.pages.Bitmap(0);
         // Both ends of the first square, the start of the second and the page's last row. With
         // 7-row strips the squares' edges at multiples of 5 fall inside strips, and the 30 rows
         // end in a strip of 2.
         for (int y : {0, 4, 5, 29}) {
             // Rows 0 and 4 lie in square 0, which is even and so black. Row 5 lies in square 1
             // and row 29 in square 5, both odd and so white.
             const std::uint8_t expected = ((y / 5) % 2 == 0) ? 0 : 255;
             EXPECT_EQ(b.Row(y)[0], expected) << "row " << y;
         }
     }},
    {"a strip beyond the page's end writes only the rows inside",
     "[source]\nname = Overrun\nstrip-rows = 8\nstrip-overrun = 20\n[page]\npixels = 16 12\n",
     {1, 100, TransferMode::Memory},
     true,
     1,
     [](ScanRig& rig, const ScriptFolder&) { EXPECT_EQ(rig.pages.ImageHeight(0), 12); }},
    {"grey memory transfer gives ie24RGB with equal bytes",
     "[source]\nname = Grey\n[page]\npixels = 10 4\ncontent = grey 77\n",
     {1, 100, TransferMode::Memory},
     true,
     1,
     [](ScanRig& rig, const ScriptFolder&) {
         const auto& b = rig.pages.Bitmap(0);
         ASSERT_EQ(b.PixelFormat(), TIEPixelFormat::ie24RGB);
         // 10 pixels of 3 bytes are 30 bytes. Row 3 is the last of the 4 rows.
         for (int i = 0; i < 30; ++i) EXPECT_EQ(b.Row(3)[i], 77);
         // The parameters describe what was scanned, one sample of 8 bits, although the bitmap
         // spends three bytes on a pixel.
         EXPECT_EQ(rig.pages.Params(0).BitsPerSample, 8);
         EXPECT_EQ(rig.pages.Params(0).SamplesPerPixel, 1);
     }},
    {"colour memory transfer stores blue, green, red",
     "[source]\nname = Colour\n[page]\npixels = 256 2\ncontent = colour\n",
     {2, 100, TransferMode::Memory},
     true,
     1,
     [](ScanRig& rig, const ScriptFolder&) {
         // The last pixel of the last row: column 255 of 256 starts at byte 765.
         const std::uint8_t* p = rig.pages.Bitmap(0).Row(1) + 3 * 255;
         EXPECT_EQ(p[0], 128);  // blue
         EXPECT_EQ(p[1], 255);  // green: last row
         EXPECT_EQ(p[2], 255);  // red: last column
         EXPECT_EQ(rig.pages.Params(0).SamplesPerPixel, 3);
     }},
    {"colour native transfer gives the same pixels",
     "[source]\nname = Colour\n[page]\npixels = 256 2\ncontent = colour\n",
     {2, 100, TransferMode::Native},
     true,
     1,
     [](ScanRig& rig, const ScriptFolder&) {
         // The same pixel as in the memory case. Its green depends on the row and its red on the
         // column, so a page turned upside down or with blue and red swapped would show here.
         const std::uint8_t* p = rig.pages.Bitmap(0).Row(1) + 3 * 255;
         EXPECT_EQ(p[0], 128);
         EXPECT_EQ(p[1], 255);
         EXPECT_EQ(p[2], 255);
     }},
    {"zero width ends the batch with no page",
     "[source]\nname = Zero\n[page]\nfault = zero-width\n",
     {0, 100, TransferMode::Native},
     false,
     0,
     nullptr},
    {"a 100000 x 100000 page is refused without allocating it",
     "[source]\nname = Huge\n[page]\n[page]\nfault = huge\n",
     {2, 100, TransferMode::Memory},
     true,
     1,
     [](ScanRig&, const ScriptFolder& f) { EXPECT_NE(f.Log().find("too large"), std::string::npos); }},
    {"no memory mechanism: native transfer although memory was asked",
     "[source]\nname = NativeOnly\nmechanisms = native\n[page]\n",
     {0, 100, TransferMode::Memory},
     true,
     1,
     [](ScanRig&, const ScriptFolder& f) {
         // The page looks alike whichever way it came, so the trace has to tell that the native
         // transfer was used.
         EXPECT_EQ(CountOf(f.Trace(), "NATIVEXFER"), 1u);
         EXPECT_EQ(CountOf(f.Trace(), "MEMXFER"), 0u);
     }},
    {"centimetres are switched to inches before the resolutions are read",
     "[source]\nname = Metric\nunits = centimeters\nresolution = 100 200 300\n[page]\n",
     {0, 200, TransferMode::Native},
     true,
     1,
     [](ScanRig& rig, const ScriptFolder& f) {
         const std::string t = f.Trace();
         // 0102 is the unit and 1118 the horizontal resolution. Read the other way round, the list
         // of resolutions would be in dots per centimetre and the request for 200 would mean
         // something else.
         EXPECT_LT(t.find("CAP SET 0102"), t.find("CAP GET 1118"));
         // 2 inches at 200 dots an inch. Taken as dots per centimetre, 200 would give about 1016
         // columns.
         EXPECT_EQ(rig.pages.ImageWidth(0), 400);
         EXPECT_EQ(rig.pages.Params(0).DpiX, 200);
     }},
    {"a one-value resolution of -1 is held as 300",
     "[source]\nname = Minus\nresolution = -1\n[page]\n",
     {0, 300, TransferMode::Native},
     true,
     1,
     [](ScanRig& rig, const ScriptFolder&) {
         // The list itself must hold 300 in place of -1, so that the 300 asked for can be its
         // current value. The width follows: 2 inches x 300 = 600.
         EXPECT_EQ(rig.params().XResolution.Items(), std::vector<double>{300});
         EXPECT_EQ(rig.pages.ImageWidth(0), 600);
     }},
    {"pixel type 5 is sent as 2",
     "[source]\nname = Types\n[page]\n",
     {5, 100, TransferMode::Native},
     true,
     1,
     [](ScanRig& rig, const ScriptFolder& f) {
         // The bitmap's format alone would not prove the colour request, since a grey page can
         // arrive as ie24RGB too. The trace shows the value that was really sent.
         EXPECT_NE(f.Trace().find("CAP SET 0101 ONEVALUE 2.0"), std::string::npos);
         EXPECT_EQ(rig.pages.Bitmap(0).PixelFormat(), TIEPixelFormat::ie24RGB);
     }},
    {"a rounded resolution (TWRC_CHECKSTATUS) still scans",
     "[source]\nname = Rounding\nresolution = range 50 600 1\nround = 100\n[page]\n",
     {0, 210, TransferMode::Native},
     true,
     1,
     [](ScanRig& rig, const ScriptFolder&) { EXPECT_EQ(rig.pages.Params(0).DpiX, 200); }},
    {"a cancelled native page: the pages before and after it arrive",
     "[source]\nname = Cancel\n[page]\n[page]\nfault = cancel\n[page]\n",
     {0, 100, TransferMode::Native},
     true,
     2,
     nullptr},
    {"a cancelled memory page arrives as far as it came, the rest white",
     "[source]\nname = Cancel\nstrip-rows = 10\n[page]\n[page]\ncontent = black\npixels = 8 40\nfault = cancel\n[page]\n",
     {1, 100, TransferMode::Memory},
     true,
     3,
     [](ScanRig& rig, const ScriptFolder&) {
         // Page index 1 is the cancelled one, 40 rows in strips of 10. Row 0 came with the first
         // strip and is black; row 39 belongs to the fourth, which never came, and shows the white
         // the page starts with.
         const auto& b = rig.pages.Bitmap(1);
         EXPECT_EQ(b.Row(0)[0], 0);
         EXPECT_EQ(b.Row(39)[0], 255);
     }},
    {"a failure at page 2 ends the batch with page 1",
     "[source]\nname = Failing\n[page]\n[page]\nfault = failure\n[page]\n",
     {0, 100, TransferMode::Native},
     true,
     1,
     nullptr},
    {"a close request instead of the first page ends with false",
     "[source]\nname = Closer\n[page]\nfault = close\n",
     {0, 100, TransferMode::Native},
     false,
     0,
     nullptr},
    {"a close request instead of page 2 keeps page 1",
     "[source]\nname = Closer\n[page]\n[page]\nfault = close\n",
     {0, 100, TransferMode::Native},
     true,
     1,
     nullptr},
    {"closing the source's dialog without scanning gives false and no pages",
     "[source]\nname = Dialog\ndialog = close\n[page]\n",
     {0, 100, TransferMode::Native, true},
     false,
     0,
     nullptr},
    {"the source's dialog scanning at once gives the pages",
     "[source]\nname = Dialog\nready-after = 5\n[page]\n[page]\n",
     {0, 100, TransferMode::Native, true},
     true,
     2,
     nullptr},
    {"a BytesWritten larger than the buffer drops that page and ends the batch",
     "[source]\nname = Liar\n[page]\n[page]\nfault = lie-bytes\n[page]\n",
     {0, 100, TransferMode::Memory},
     true,
     1,
     [](ScanRig&, const ScriptFolder& f) { EXPECT_NE(f.Log().find("page dropped"), std::string::npos); }},
    {"a BytesPerRow smaller than the row drops the page",
     "[source]\nname = Short\n[page]\nfault = short-row\n",
     {2, 100, TransferMode::Memory},
     false,
     0,
     [](ScanRig&, const ScriptFolder& f) { EXPECT_NE(f.Log().find("page dropped"), std::string::npos); }},
    {"strips beyond the buffer drop the page",
     "[source]\nname = Beyond\n[page]\n[page]\nfault = beyond-buffer\n",
     {1, 100, TransferMode::Memory},
     true,
     1,
     nullptr},
    {"a native bitmap whose header lies about its size is dropped",
     "[source]\nname = BadDib\n[page]\n[page]\nfault = bad-dib\n[page]\n",
     {2, 100, TransferMode::Native},
     true,
     1,
     [](ScanRig&, const ScriptFolder& f) {
         // A count of 1 would fit a page lost for any reason; the log line ties it to the bitmap
         // check. The good third page is not fetched, so a refused bitmap ends the batch.
         EXPECT_NE(f.Log().find("native bitmap refused"), std::string::npos);
     }},
    {"a page of unknown size is collected in strips",
     "[source]\nname = Unknown\nunknown-size = yes\nstrip-rows = 9\n[page]\npixels = 33 50\ncontent = checker 3\n",
     {0, 100, TransferMode::Memory},
     true,
     1,
     [](ScanRig& rig, const ScriptFolder&) {
         // The size has to be worked out from the strips: 50 rows in strips of 9 are five full
         // ones and one of 5 rows. A width of 33 also leaves a single bit in the fifth byte of a
         // row.
         EXPECT_EQ(rig.pages.ImageWidth(0), 33);
         EXPECT_EQ(rig.pages.ImageHeight(0), 50);
         // Squares are 3 pixels wide, so columns 0 to 2 of the top row are black and column 3
         // starts a white one. A set bit is white.
         EXPECT_FALSE(rig.pages.Bitmap(0).GetBit(0, 0));
         EXPECT_TRUE(rig.pages.Bitmap(0).GetBit(3, 0));
     }},
    {"file transfer reads the source's BMP file",
     "[source]\nname = Files\n[page]\ncontent = checker 10\n[page]\n",
     {1, 100, TransferMode::File},
     true,
     2,
     [](ScanRig& rig, const ScriptFolder&) {
         // 2 inches at 100 dpi. The height is taken from the second page, so both files must have
         // been read.
         EXPECT_EQ(rig.pages.ImageWidth(0), 200);
         EXPECT_EQ(rig.pages.ImageHeight(1), 300);
     }},
    {"a file transfer naming a missing file ends the batch",
     "[source]\nname = Files\n[page]\n[page]\nfault = missing-file\n",
     {0, 100, TransferMode::File},
     true,
     1,
     [](ScanRig&, const ScriptFolder& f) {
         EXPECT_NE(f.Log().find("missing or unreadable"), std::string::npos);
     }},
    {"a damaged transfer file ends the batch",
     "[source]\nname = Files\n[page]\nfault = damaged-file\n",
     {0, 100, TransferMode::File},
     false,
     0,
     nullptr},
    {"file transfer from a source without it falls back to native",
     "[source]\nname = NoFiles\nmechanisms = native memory\n[page]\n",
     {0, 100, TransferMode::File},
     true,
     1,
     nullptr},
    {"with the feeder off a feeder source gives one page",
     "[source]\nname = Feeder\nfeeder = yes\n[page]\n[page]\n[page]\n",
     {0, 100, TransferMode::Native},
     true,
     1,
     nullptr},
    {"with the feeder on it scans until the feeder is empty",
     "[source]\nname = Feeder\nfeeder = yes\n[page]\n[page]\n[page]\n",
     {0, 100, TransferMode::Memory, false, true},
     true,
     3,
     nullptr},
};

// The cases are registered as Cases/Acquisition, which lets the plain tests below use the suite
// name Acquisition without this fixture.
class Acquisition : public ::testing::TestWithParam<AcquireCase> {};

TEST_P(Acquisition, PlaysTheCaseAndClosesEverything) {
    const AcquireCase& c = GetParam();
    // Made before the rig because Apply may already open the source, and destroyed after it for
    // the same order in reverse. The trace is switched on in the [manager] section, which comes
    // before the sources.
    ScriptFolder folder(std::string("[manager]\ntrace = @TRACE@\n") + c.source);
    ScanRig rig;
    Apply(rig, c.request);
    // EXPECT and not ASSERT from here on, so that a wrong result still lets the closing checks and
    // the printout at the end run.
    EXPECT_EQ(rig.io.AcquirePages(), c.result);
    EXPECT_EQ(rig.pages.ImageCount(), c.pages);
    // Checked whatever the outcome: a cancelled, refused or failed batch must unwind the session
    // as fully as a good one.
    EXPECT_EQ(rig.params().LastSessionState, 1);
    EXPECT_EQ(testing::ManagerOpenCount(rig.params()), 0);
    // Without the comparison of counts a check could index a page that never arrived.
    if (c.check && rig.pages.ImageCount() == c.pages) c.check(rig, folder);
    // Printed here because the log and the trace are read through the folder, which is gone once
    // the test returns.
    if (HasFailure()) std::cout << "log:\n" << folder.Log() << "trace:\n" << folder.Trace();
}

INSTANTIATE_TEST_SUITE_P(Cases, Acquisition, ::testing::ValuesIn(kCases), testing::CaseName<AcquireCase>);

// Values read from a source are kept between acquisitions, but the chosen settings are sent anew
// in each, as the source is opened afresh.
TEST(Acquisition, SecondAcquisitionSendsTheSameValuesWithoutReadingAgain) {
    ScriptFolder folder("[manager]\ntrace = @TRACE@\n[source]\nname = Twice\n[page]\n");
    ScanRig rig;
    Apply(rig, {2, 200, TransferMode::Native});
    ASSERT_TRUE(rig.io.AcquirePages());
    const std::string first = folder.Trace();
    ASSERT_TRUE(rig.io.AcquirePages());
    // The trace grows from run to run, so what follows the first run's length belongs to the
    // second acquisition alone.
    const std::string second = folder.Trace().substr(first.size());
    EXPECT_EQ(CountOf(first, "OPEN Twice"), 2u) << "capabilities read, then the acquisition";
    EXPECT_EQ(CountOf(second, "OPEN Twice"), 1u) << "no second reading";
    // One count each in the first trace also shows that reading the capabilities, which is part of
    // that trace, sends none of these settings.
    for (const char* set :
         {"CAP SET 0101 ONEVALUE 2.0", "CAP SET 1118 ONEVALUE 200.0", "CAP SET 1119 ONEVALUE 200.0"}) {
        EXPECT_EQ(CountOf(first, set), 1u) << set;
        EXPECT_EQ(CountOf(second, set), 1u) << set;
    }
    // The trace names the kind of container, as in ONEVALUE above, so no list of values may pass
    // in the second run.
    EXPECT_EQ(CountOf(second, "ENUMERATION"), 0u);
    EXPECT_EQ(rig.pages.ImageCount(), 2);
    EXPECT_EQ(testing::ManagerOpenCount(rig.params()), 0);
}

// The strip buffer can be handed to the source as a memory handle or as a plain pointer; this
// takes the second way, which the table of cases does not select.
TEST(Acquisition, MemoryBufferGivenAsAPointerServesAsWell) {
    ScriptFolder folder(
        "[source]\nname = Pointer\nstrip-rows = 5\n[page]\npixels = 20 23\ncontent = checker 4\n");
    ScanRig rig;
    Apply(rig, {1, 100, TransferMode::Memory});
    // Set after Apply and before the transfer, where it matters. 23 rows in strips of 5 end with a
    // strip of 3, so the short last strip goes through the pointer as well.
    rig.params().UseMemoryHandle = false;
    EXPECT_TRUE(rig.io.AcquirePages());
    ASSERT_EQ(rig.pages.ImageCount(), 1);
    // Row 22 lies in square 5 (22 / 4), which is odd and so white at column 0. One square to the
    // right, at pixel 4 or byte 12, the colour flips to black.
    EXPECT_EQ(rig.pages.Bitmap(0).Row(22)[0], 255);
    EXPECT_EQ(rig.pages.Bitmap(0).Row(22)[3 * 4], 0);
}

TEST(Acquisition, TheLogIsWrittenOnlyWhenAFileIsSet) {
    ScriptFolder folder("[source]\nname = Quiet\n[page]\n");
    // An empty path means no log. It is cleared before Apply, so reading the capabilities is
    // covered as well as the transfer.
    SetTwainLogFile({});
    ScanRig rig;
    Apply(rig, {0, 100, TransferMode::Memory});
    EXPECT_TRUE(rig.io.AcquirePages());
    EXPECT_EQ(folder.Log(), "");
}

TEST(Acquisition, PageContentDrawnFromAnImageFile) {
    // The script has to name a picture inside this folder, so the folder comes first with an empty
    // script and Write() fills it in before a source is opened.
    ScriptFolder folder("");
    // A 2 x 1 picture: red on the left, blue on the right.
    app::PageList picture;
    formats::TIEBitmap image;
    ASSERT_TRUE(image.Allocate(2, 1, TIEPixelFormat::ie24RGB));
    // Bytes run blue, green, red: 0, 0, 255 is red and 255, 0, 0 is blue.
    const std::uint8_t pixels[] = {0, 0, 255, 255, 0, 0};
    std::memcpy(image.Row(0), pixels, sizeof pixels);
    picture.InsertImage(image, {});
    const std::string path = folder.Dir() + "/picture.tif";
    app::SaveTiffDocument(picture, path);
    // The picture is stretched over the page: 8 x 4 from 2 x 1 gives each picture pixel 4 columns
    // and 4 rows.
    folder.Write("[source]\nname = Picture\n[page]\npixels = 8 4\ncontent = image " + path + "\n");
    ScanRig rig;
    Apply(rig, {2, 100, TransferMode::Memory});
    EXPECT_TRUE(rig.io.AcquirePages());
    ASSERT_EQ(rig.pages.ImageCount(), 1);
    // The bottom row, which the one-row picture must reach too. Pixel 0 is in the red half, and
    // pixel 7, at byte 21, in the blue half.
    const std::uint8_t* row = rig.pages.Bitmap(0).Row(3);
    EXPECT_EQ(row[2], 255) << "red at the left";
    EXPECT_EQ(row[0], 0);
    EXPECT_EQ(row[3 * 7], 255) << "blue at the right";
    EXPECT_EQ(row[3 * 7 + 2], 0);
}

TEST(Acquisition, DroppedPageLeavesTheOtherPagesParameters) {
    ScriptFolder folder("[source]\nname = Drop\n[page]\n[page]\npixels = 50 60\n[page]\npixels = 70 80\n");
    ScanRig rig;
    Apply(rig, {1, 100, TransferMode::Memory});
    int seen = 0;
    // The flag becomes true for the second page and false for the others. A page marked as handled
    // is left to the handler and is not added to the list.
    rig.io.OnAcquireBitmap = [&](formats::TIEBitmap&, bool& handled) { handled = ++seen == 2; };
    std::vector<int> added;
    // Collects list positions, not scan positions: the third page scanned becomes index 1, and the
    // handled page is not reported.
    rig.io.OnAfterAcquireBitmap = [&](int index) { added.push_back(index); };
    EXPECT_TRUE(rig.io.AcquirePages());
    ASSERT_EQ(rig.pages.ImageCount(), 2);
    EXPECT_EQ(added, (std::vector<int>{0, 1}));
    EXPECT_EQ(rig.pages.Params(0).Width, 200);
    // Had the dropped page left its parameters behind, index 1 would show its width of 50.
    EXPECT_EQ(rig.pages.Params(1).Width, 70);
    EXPECT_EQ(rig.pages.Params(1).Height, 80);
}

TEST(Acquisition, PagesAreInsertedBeforeTheSelectedPage) {
    ScriptFolder folder("[source]\nname = Insert\n[page]\npixels = 11 11\n[page]\npixels = 12 12\n");
    ScanRig rig;
    formats::TIEBitmap existing;
    ASSERT_TRUE(existing.Allocate(5, 5, TIEPixelFormat::ie1g));
    rig.pages.InsertImage(existing, {});
    rig.pages.InsertImage(existing, {});
    // Selects the second of two equal pages, so there is one on either side of the place of
    // insertion.
    rig.pages.SelectImage(1);
    Apply(rig, {0, 100, TransferMode::Native});
    EXPECT_TRUE(rig.io.AcquirePages());
    ASSERT_EQ(rig.pages.ImageCount(), 4);
    // The order becomes 5, 11, 12, 5. The place moves on with each page; if it stayed at 1, the
    // page of 12 would stand before that of 11.
    EXPECT_EQ(rig.pages.ImageWidth(1), 11);
    EXPECT_EQ(rig.pages.ImageWidth(2), 12);
    EXPECT_EQ(rig.pages.ImageWidth(3), 5);
}

TEST(Acquisition, AFaultInAPageHandlerEndsTheAcquisitionWithEverythingClosed) {
    ScriptFolder folder("[source]\nname = Thrower\n[page]\n[page]\n");
    ScanRig rig;
    Apply(rig, {0, 100, TransferMode::Memory});
    // The exception is raised while the source is still open with a page waiting. AcquirePages
    // must catch it, close everything and answer false, although a page had already been added.
    rig.io.OnAfterAcquireBitmap = [](int) { throw std::runtime_error("handler failed"); };
    EXPECT_FALSE(rig.io.AcquirePages());
    EXPECT_EQ(rig.params().LastSessionState, 1);
    EXPECT_EQ(testing::ManagerOpenCount(rig.params()), 0);
}

TEST(Acquisition, AbortRequestEndsTheBatchBeforeTheNextPage) {
    ScriptFolder folder("[source]\nname = Abort\n[page]\n[page]\n[page]\n");
    ScanRig rig;
    Apply(rig, {0, 100, TransferMode::Native});
    // Set while page 1 is being reported, so that page is kept and the result stays true. The
    // request is looked at before page 2 is fetched.
    rig.io.OnAfterAcquireBitmap = [&](int) { rig.io.AbortRequest = true; };
    EXPECT_TRUE(rig.io.AcquirePages());
    EXPECT_EQ(rig.pages.ImageCount(), 1);
    EXPECT_EQ(testing::ManagerOpenCount(rig.params()), 0);
}

TEST(Acquisition, NoManagerLibraryMeansNoSourcesAndNoPages) {
    ScriptFolder folder("[source]\nname = Unseen\n[page]\n");
    ScanRig rig;
    // Set before the first question to the manager, since the list of sources is read once and
    // then kept.
    rig.params().ManagerFolder = folder.Dir();  // holds no manager library
    EXPECT_EQ(rig.io.SourceCount(), 0);
    // An index beyond the list gives an empty name and no error.
    EXPECT_EQ(rig.io.SourceNames(0), "");
    EXPECT_FALSE(rig.io.ChooseSource());
    EXPECT_FALSE(rig.io.AcquirePages());
    EXPECT_EQ(rig.pages.ImageCount(), 0);
    EXPECT_EQ(rig.params().LastSessionState, 1);
}

// A copy of the manager library in folder/name, the folder given the extra permission.
std::string ManagerCopy(const ScriptFolder& folder, const std::string& name, std::filesystem::perms extra) {
    const std::string dir = folder.Dir() + "/" + name;
    std::filesystem::create_directory(dir);
    std::filesystem::copy_file(std::string(PAGIMO_TWAIN_DIR) + "/libpagimo-twain-dsm.so",
                               dir + "/libpagimo-twain-dsm.so");
    // Adds to the permissions the folder was created with, so the extra bit is set whatever the
    // umask.
    std::filesystem::permissions(dir, extra, std::filesystem::perm_options::add);
    return dir;
}

TEST(Acquisition, AManagerFolderOthersCanWriteIsRefused) {
    ScriptFolder folder("[source]\nname = Unseen\n[page]\n");
    const std::string shared = ManagerCopy(folder, "shared", std::filesystem::perms::others_write);
    ScanRig rig;
    rig.params().ManagerFolder = shared;
    EXPECT_EQ(rig.io.SourceCount(), 0);
    // A count of 0 would also follow from a library that is missing or won't load; the log shows
    // that the folder's permissions were the reason.
    EXPECT_NE(folder.Log().find("can be changed by others"), std::string::npos);
}

TEST(Acquisition, AManagerFolderWritableByTheUsersPrivateGroupIsUsed) {
    ScriptFolder folder("[source]\nname = Seen\n[page]\n");
    const std::string own = ManagerCopy(folder, "own", std::filesystem::perms::group_write);
    ScanRig rig;
    rig.params().ManagerFolder = own;
    // Both calls return static storage that a later call may overwrite, so isPrivate is worked out
    // before getgrnam below. Either can be null when the id has no entry.
    const struct group* group = getgrgid(getegid());
    const struct passwd* user = getpwuid(geteuid());
    // Private means named like the user and with no members listed. The expected count is
    // therefore 1 or 0, depending on the account that runs the test.
    const bool isPrivate = group != nullptr && user != nullptr &&
                           std::string(group->gr_name) == user->pw_name && group->gr_mem[0] == nullptr;
    EXPECT_EQ(rig.io.SourceCount(), isPrivate ? 1 : 0);
    // A group of other members may not write it.
    const struct group* shared = getgrnam("users");
    // Without special rights a user can hand a folder only to a group they belong to, so chown may
    // well fail. The test is then skipped from here, with the check above already made.
    if (shared == nullptr || shared->gr_gid == getegid() || chown(own.c_str(), geteuid(), shared->gr_gid) != 0)
        GTEST_SKIP() << "no other group to hand the folder to";
    // A new rig, because the first one keeps the list it has read and would not look at the folder
    // again.
    ScanRig other;
    other.params().ManagerFolder = own;
    EXPECT_EQ(other.io.SourceCount(), 0);
}

TEST(Acquisition, SourceNamesAreReadOnceAndAnIndexBeyondThemOpensTheDefault) {
    ScriptFolder folder("[source]\nname = First\n[page]\npixels = 10 10\n"
                        "[source]\nname = Second\n[page]\npixels = 20 20\n");
    ScanRig rig;
    ASSERT_EQ(rig.io.SourceCount(), 2);
    EXPECT_EQ(rig.io.SourceNames(0), "First");
    EXPECT_EQ(rig.io.SourceNames(1), "Second");
    EXPECT_EQ(rig.io.SourceNames(2), "");
    // Replaced before Apply, so the capabilities and the page come from the new script while the
    // names still come from the old one.
    folder.Write("[source]\nname = Replaced\n[page]\npixels = 30 30\n");
    EXPECT_EQ(rig.io.SourceNames(0), "First") << "the list is kept";
    // The list has indexes 0 and 1, so 7 names no source and the manager's default is opened.
    rig.params().CurrentSourceIndex = 7;
    Apply(rig, {0, 100, TransferMode::Native});
    EXPECT_TRUE(rig.io.AcquirePages());
    ASSERT_EQ(rig.pages.ImageCount(), 1);
    // The three scripted widths differ, so 30 can come only from the replaced script.
    EXPECT_EQ(rig.pages.ImageWidth(0), 30) << "the manager's default source";
}

TEST(Acquisition, EmptySourceListOpensTheDefaultSource) {
    ScriptFolder folder("[source]\nname = Only\n[page]\npixels = 10 10\n");
    ScanRig rig;
    // Marks the list as read while it is still empty, so it is not read again and the current
    // index has no name to point at.
    rig.params().SourceNamesRead = true;  // an empty list, as read from a manager that had none
    Apply(rig, {0, 100, TransferMode::Native});
    EXPECT_TRUE(rig.io.AcquirePages());
    EXPECT_EQ(rig.pages.ImageCount(), 1);
}

TEST(ChooseSource, TheChosenNameSelectsAndReadsTheNewSource) {
    ScriptFolder folder("[manager]\nselect = Second Scanner\n[source]\nname = First\n"
                        "[source]\nname = Second Scanner\nresolution = 75 150\n");
    ScanRig rig;
    EXPECT_TRUE(rig.io.ChooseSource());
    // The name the dialog returned is looked up in the list, where it stands second.
    EXPECT_EQ(rig.params().CurrentSourceIndex, 1);
    EXPECT_TRUE(rig.params().CapabilitiesRead);
    // The values are those of the chosen source, since choosing also opens it, reads its
    // capabilities and closes it again.
    EXPECT_EQ(rig.params().XResolution.Items(), (std::vector<double>{75, 150}));
    EXPECT_EQ(rig.params().LastSessionState, 1);
    EXPECT_EQ(testing::ManagerOpenCount(rig.params()), 0);
}

TEST(ChooseSource, ACancelledDialogMakesTheFirstSourceCurrent) {
    ScriptFolder folder("[manager]\nselect = cancel\n[source]\nname = First\n[source]\nname = Second\n");
    ScanRig rig;
    // Starts at 1, so that a return to the first source can be told from an index left alone.
    rig.params().CurrentSourceIndex = 1;
    EXPECT_FALSE(rig.io.ChooseSource());
    EXPECT_EQ(rig.params().CurrentSourceIndex, 0);
}

TEST(ChooseSource, NoDialogAvailableIsAFailureThatChangesNothing) {
    ScriptFolder folder("[source]\nname = First\n[source]\nname = Second\n");
    ScanRig rig;
    rig.params().CurrentSourceIndex = 1;
    EXPECT_FALSE(rig.io.ChooseSource());
    // False does not mean the former choice still stands: as after a cancelled dialog, the index
    // is 0 and no longer 1.
    EXPECT_EQ(rig.params().CurrentSourceIndex, 0) << "an empty name matches the first source";
    EXPECT_EQ(testing::ManagerOpenCount(rig.params()), 0);
}

}  // namespace
}  // namespace pagimo::scan
