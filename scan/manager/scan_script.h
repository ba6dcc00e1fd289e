// The script the scripted test sources play: a small text file, named by the
// environment variable PAGIMO_SCAN_SCRIPT, that says what each source is, what it
// offers and answers, which pages it has and how it sends them, and where it fails.
//
// Format: one "key = value" per line; "#" starts a comment; blank lines are ignored.
// "[manager]" starts the manager's settings, "[source]" a new source, "[page]" a new
// page of the latest source. Values are words and numbers separated by blanks.
//
//   [manager]
//   select = NAME | cancel    answer of the selection dialog: the source named NAME, or
//                             a cancel (without it the dialog plugin is asked)
//   trace = PATH              append one line per triplet a scripted source answers
//
//   [source]
//   name = TEXT               ProductName (up to 33 characters); required
//   manufacturer = TEXT       family = TEXT
//   pixeltypes = 0 1 2        ICAP_PIXELTYPE values offered (the first is current)
//   units = inches | centimeters     ICAP_UNITS as first reported
//   flavor = chocolate | vanilla     ICAP_PIXELFLAVOR as reported whatever is set;
//                                    vanilla 1-bit data has 0 for white
//   mechanisms = native memory file  ICAP_XFERMECH values offered
//   resolution = 300          a one-value (-1 allowed); "100 200 300" an enumeration;
//                             "range 50 1200 1" a range; in dots per unit of ICAP_UNITS
//   round = N                 resolutions set are rounded to a multiple of N and
//                             answered with TWRC_CHECKSTATUS
//   feeder = yes              offers CAP_FEEDERENABLED (off at first): off gives one
//                             page per acquisition, on gives every page
//   dialog = scan | close     with its own dialog shown: scan at once, or ask to be
//                             closed (MSG_CLOSEDSREQ) without a transfer
//   ready-after = N           event-loop passes before the source posts MSG_XFERREADY
//   strip-rows = N            rows per memory strip (default 64)
//   first-yoffset = N         YOffset of the first strip (later ones follow on)
//   strip-overrun = N         the last strip carries N rows more than the page has
//   unknown-size = yes        DAT_IMAGEINFO gives -1 x -1 until a memory page is done
//   pending = unknown         as a feeder that does not know how many sheets are left:
//                             MSG_ENDXFER answers Count kPendingUnknown while pages
//                             remain, the next MSG_XFERREADY is posted (in state 6) once
//                             ready-after more passes have gone by, and MSG_CLOSEDSREQ
//                             after the last page (default: known, the count left)
//   caption = TEXT            CAP_CAPTION
//   repeat = N                the pages are played N times over
//
//   [page]
//   size = W H                inches (default 2 3), at the resolution set
//   pixels = W H              a fixed size in pixels instead
//   bits = 1 | 8 | 24         default: from the pixel type set (BW 1, grey 8, RGB 24)
//   content = white | black | grey N | checker N | colour | image PATH
//   fault = cancel | failure | close | zero-width | huge | bad-dib | lie-bytes |
//           short-row | beyond-buffer | missing-file | damaged-file | jam | nomedia
//           cancel/failure: the transfer ends so (a memory page after half its strips);
//           close: the source asks to be closed instead of offering this page;
//           zero-width: DAT_IMAGEINFO width 0; huge: 100000 x 100000;
//           bad-dib: the native bitmap's header claims more rows than it holds;
//           lie-bytes: BytesWritten larger than the buffer; short-row: BytesPerRow
//           smaller than a row; beyond-buffer: Rows more than the buffer holds;
//           missing-file / damaged-file: the file transfer writes no file / a broken one;
//           jam / nomedia: DAT_IMAGEINFO fails with TWCC_PAPERJAM / TWCC_NOMEDIA, the
//           batch ends there
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pagimo::scan::manager {

enum class PageContent { White, Black, Grey, Checker, Colour, Image };
enum class PageFault {
    None,
    Cancel,
    Failure,
    Close,
    ZeroWidth,
    Huge,
    BadDib,
    LieBytes,
    ShortRow,
    BeyondBuffer,
    MissingFile,
    DamagedFile,
    Jam,
    NoMedia
};
enum class ResolutionKind { OneValue, Enumeration, Range };

struct ScriptPage {
    double widthInches = 2, heightInches = 3;
    int pixelWidth = 0, pixelHeight = 0;  // 0: from the size in inches
    int bits = 0;                         // 0: from the pixel type
    PageContent content = PageContent::White;
    int contentValue = 0;  // grey level or checker square size
    std::string imagePath;
    PageFault fault = PageFault::None;
};

struct ScriptSource {
    std::string name, manufacturer = "Pagimo", family = "Scripted";
    std::vector<int> pixelTypes{0, 1, 2};
    int units = 0;
    bool vanilla = false;
    std::vector<int> mechanisms{0, 1, 2};
    ResolutionKind resolutionKind = ResolutionKind::Enumeration;
    std::vector<double> resolutions{100, 150, 200, 300, 600};  // or min, max, step
    double round = 0;
    bool feeder = false;
    bool closeFromDialog = false;
    int readyAfter = 0;
    int stripRows = 64;
    int firstYOffset = 0;
    int stripOverrun = 0;
    bool unknownSize = false;
    bool pendingUnknown = false;
    std::string caption;
    int repeat = 1;
    std::vector<ScriptPage> pages;
};

struct ScanScript {
    bool hasSelect = false;
    std::string select;  // empty with hasSelect: cancel
    std::string trace;
    std::vector<ScriptSource> sources;
};

// Parses a script; false with "line N: reason" in error for anything it does not know.
bool ParseScanScript(std::string_view text, ScanScript& script, std::string& error);

}  // namespace pagimo::scan::manager
