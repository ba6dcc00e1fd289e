// A SANE device's options as the protocol's capabilities: what its options offer,
// read once when it opens; the choices the application and the source's own dialog
// make; and the options set for them before a batch.
#pragma once

#include <sane/sane.h>

#include <memory>
#include <string>

#include "scan/manager/sane_dialog.h"
#include "scan/twain.h"

namespace pagimo::scan::manager {

class SaneDevice {
public:
    virtual ~SaneDevice() = default;

    // DAT_CAPABILITY: the device's capabilities got and set.
    virtual TW_UINT16 Capability(TW_UINT16 msg, TW_CAPABILITY& cap, TW_UINT16& condition) = 0;
    // DAT_IMAGELAYOUT: the scan area as a frame in inches from the surface's corner;
    // TWRC_CHECKSTATUS when a frame was clipped to the surface, TWRC_FAILURE when it lies
    // wholly outside.
    virtual TW_UINT16 Layout(TW_UINT16 msg, TW_IMAGELAYOUT& layout) = 0;
    // The source's own dialog; false when the user cancelled.
    virtual bool ShowDialog(SaneDialog& dialog) = 0;
    // Sets the device's options for the choices made.
    virtual void ApplyOptions() = 0;

    // The batch feeds sheets: the feeder or duplex is chosen, or a feeder is the
    // device's only source.
    virtual bool FeedsSheets() const = 0;
    virtual bool Vanilla() const = 0;
    virtual double DpiX() const = 0;
    virtual double DpiY() const = 0;
};

// The device behind an open handle, which the caller keeps and closes; name (e.g.
// "test:0") names it in messages.
std::unique_ptr<SaneDevice> MakeSaneDevice(SANE_Handle handle, std::string name, std::string title);

}  // namespace pagimo::scan::manager
