// The SANE devices as data sources: each device sane_get_devices lists is one source,
// named by its vendor and model, its capabilities answered from the device's options
// (sane_device.h) and its pages read on a worker thread while the application's loop
// runs (sane_batch.h).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "scan/manager/data_source.h"
#include "scan/manager/sane_dialog.h"

namespace pagimo::scan::manager {

// Says what the manager is doing while the application waits on the devices:
// "Searching for scanners..." before the listing, "Receiving page N: R of H lines" (or
// "R lines" when the length is unknown) while a page arrives, an empty text after each.
// Called on the application's thread only, inside its calls.
using StatusReport = std::function<void(const std::string&)>;

class SaneRuntime;

// The SANE devices. SANE is started for the first listing of a manager session and the
// list is kept until the manager closes (ManagerClosed), so one session asks the devices
// once however often the application walks the list. Offers nothing while
// PAGIMO_SCAN_SCRIPT names scripted sources.
class SaneProvider : public SourceProvider {
public:
    SaneProvider(StatusReport status, SaneDialog* dialog);
    ~SaneProvider() override;
    std::vector<TW_IDENTITY> List() override;
    std::unique_ptr<DataSource> Open(const TW_IDENTITY& identity) override;
    void ManagerClosed() override;

private:
    struct Device {
        TW_IDENTITY identity{};
        std::string name;  // the SANE device name, e.g. "test:0"
    };
    StatusReport m_status;
    SaneDialog* m_dialog;
    std::shared_ptr<SaneRuntime> m_runtime;
    std::vector<Device> m_devices;
    bool m_listed = false;
};

// The source identities for SANE devices (name, vendor, model, type each), in order:
// ProductName "vendor model" cut to the field, made unique by the device name where two
// devices would share it.
struct SaneDeviceText {
    std::string name, vendor, model, type;
};
std::vector<TW_IDENTITY> SaneIdentities(const std::vector<SaneDeviceText>& devices);

}  // namespace pagimo::scan::manager
