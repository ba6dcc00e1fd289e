/*
 * Queries an open source for its current settings one by one, each independently, so a setting
 * that cannot be read leaves its field at the default and does not stop the others.
 */
#include "scan/scanner_choice.h"

#include <cmath>

#include "scan/twain_caps.h"

namespace pagimo::scan {

namespace {

// Three-valued result: -1 when there was no answer, 0 for off, 1 for on.
int flag(const std::optional<double>& v) { return v ? (*v != 0 ? 1 : 0) : -1; }

}  // namespace

ScannerChoice ReadScannerChoice(TwainSession& s) {
    ScannerChoice c;
    if (const auto type = GetCurrentValue(s, ICAP_PIXELTYPE))
        c.pixelType = static_cast<int>(std::lround(*type));
    if (const auto dpi = GetCurrentValue(s, ICAP_XRESOLUTION); dpi && *dpi > 0) c.resolution = *dpi;
    c.feeder = flag(GetCurrentValue(s, CAP_FEEDERENABLED));
    c.duplex = flag(GetCurrentValue(s, CAP_DUPLEXENABLED));
    TW_IMAGELAYOUT layout{};
    // The frame fields mean something only when hasFrame is set.
    if (s.DS(DG_IMAGE, DAT_IMAGELAYOUT, MSG_GET, &layout)) {
        c.hasFrame = true;
        c.left = Fix32ToDouble(layout.Frame.Left);
        c.top = Fix32ToDouble(layout.Frame.Top);
        c.right = Fix32ToDouble(layout.Frame.Right);
        c.bottom = Fix32ToDouble(layout.Frame.Bottom);
    }
    return c;
}

}  // namespace pagimo::scan
