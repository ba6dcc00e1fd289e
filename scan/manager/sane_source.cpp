#include "scan/manager/sane_source.h"

#include <sane/sane.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>
#include <utility>

#include "scan/manager/container_bytes.h"
#include "scan/manager/paged_source.h"
#include "scan/manager/sane_batch.h"
#include "scan/manager/sane_device.h"

namespace pagimo::scan::manager {

// SANE between sane_init and sane_exit, shared by the provider's listing and the open
// sources: the last one to let go ends it.
class SaneRuntime {
public:
    // The weak pointer lets a later caller join a running SANE without keeping it alive itself.
    // Returns null when sane_init fails; nothing is stored then, so the next call tries again.
    static std::shared_ptr<SaneRuntime> Acquire() {
        static std::weak_ptr<SaneRuntime> current;
        if (auto running = current.lock()) return running;
        SANE_Int version = 0;
        const SANE_Status status = sane_init(&version, nullptr);
        if (status != SANE_STATUS_GOOD) {
            std::cerr << "pagimo scanners: SANE did not start: " << sane_strstatus(status) << '\n';
            return nullptr;
        }
        // Created after sane_init has succeeded, so the destructor's sane_exit has its matching
        // start. The private constructor rules out make_shared.
        auto runtime = std::shared_ptr<SaneRuntime>(new SaneRuntime);
        current = runtime;
        return runtime;
    }
    ~SaneRuntime() { sane_exit(); }
    SaneRuntime(const SaneRuntime&) = delete;
    SaneRuntime& operator=(const SaneRuntime&) = delete;

private:
    SaneRuntime() = default;
};

namespace {

bool scriptedSourcesWanted() {
    const char* script = std::getenv("PAGIMO_SCAN_SCRIPT");
    return script != nullptr && *script != '\0';
}

// Leaves at least one zero byte at the end: longer text is cut to the field's size less one,
// shorter text is padded with zeros.
void copyField(TW_STR32& field, const std::string& text) {
    std::memset(field, 0, sizeof field);
    std::memcpy(field, text.data(), std::min<std::size_t>(text.size(), sizeof field - 1));
}

std::string cut(const std::string& text, std::size_t n) { return text.substr(0, std::min(n, text.size())); }

constexpr std::size_t kNameChars = sizeof(TW_STR32) - 1;
// How often the application is told how far a page has come.
constexpr auto kArrivalReports = std::chrono::milliseconds(100);

// The condition code an application reads for a failed SANE call.
TW_UINT16 conditionFor(SANE_Status status) {
    switch (status) {
    case SANE_STATUS_JAMMED: return TWCC_PAPERJAM;
    case SANE_STATUS_NO_DOCS: return TWCC_NOMEDIA;
    case SANE_STATUS_NO_MEM: return TWCC_LOWMEMORY;
    case SANE_STATUS_ACCESS_DENIED: return TWCC_DENIED;
    case SANE_STATUS_IO_ERROR: return TWCC_BUMMER;
    default: return TWCC_OPERATIONERROR;
    }
}

std::string arrivalText(const SaneBatch::Arrival& a) {
    if (a.page == 0) return {};
    std::string text = "Receiving page " + std::to_string(a.page) + ": " + std::to_string(a.rows);
    if (a.lines >= 0) text += " of " + std::to_string(a.lines);
    return text + " lines";
}

// A SANE device as a source. Enabling it starts a batch that reads the device on a
// worker thread (sane_batch.h); MSG_PROCESSEVENT posts MSG_XFERREADY once a page is
// whole and says meanwhile how far it has come, and the transfers cut the page that
// was handed over.
class SaneSource : public PagedSource {
public:
    SaneSource(std::shared_ptr<SaneRuntime> runtime, SANE_Handle handle, const std::string& device,
               const std::string& title, SaneDialog* dialog, StatusReport status)
        : m_runtime(std::move(runtime)), m_handle(handle), m_device(MakeSaneDevice(handle, device, title)),
          m_name(device), m_dialog(dialog), m_status(std::move(status)) {}
    ~SaneSource() override {
        endBatch();
        sane_close(m_handle);
    }
    SaneSource(const SaneSource&) = delete;
    SaneSource& operator=(const SaneSource&) = delete;

private:
    TW_UINT16 capability(TW_UINT16 msg, TW_CAPABILITY& cap, TW_UINT16& condition) override {
        return m_device->Capability(msg, cap, condition);
    }
    TW_UINT16 layout(TW_UINT16 msg, TW_IMAGELAYOUT& l, TW_UINT16&) override { return m_device->Layout(msg, l); }

    // ---- enabling and events ----
    TW_UINT16 userInterface(TW_UINT16 msg, const TW_USERINTERFACE& ui) override {
        endBatch();
        if (msg == MSG_DISABLEDS) {
            disable();
            return TWRC_SUCCESS;
        }
        enable();
        // A dialog cancelled starts no batch: the source asks to be closed.
        if (ui.ShowUI != 0 && m_dialog != nullptr && !m_device->ShowDialog(*m_dialog)) return TWRC_SUCCESS;
        m_device->ApplyOptions();
        m_batch = std::make_unique<SaneBatch>(m_handle, m_name, m_device->FeedsSheets(), m_device->Vanilla());
        m_awaiting = true;
        return TWRC_SUCCESS;
    }

    // A page is posted when the batch hands it over; the source asks to be closed once
    // the batch is over.
    TW_UINT16 event(TW_EVENT& e) override {
        bool arrived = false;
        if (enabled() && m_awaiting && m_batch) {
            if (auto page = m_batch->Take()) {
                hold(std::move(*page));
                arrived = true;
            } else if (!m_batch->Over()) {
                sayArrival();
                return post(e, false, false);
            } else {
                endBatch();
            }
        }
        return post(e, arrived, !m_batch && !m_current);
    }

    // ---- the batch ----
    void hold(SaneBatch::Page page) {
        m_current = std::move(page);
        m_awaiting = false;
        m_row = 0;
        say("");
    }

    // Ends the batch: the worker stops and the device is told.
    void endBatch() {
        m_batch.reset();
        m_current.reset();
        m_awaiting = false;
        say("");
    }

    void say(const std::string& text) {
        if (text == m_said || !m_status) return;
        m_said = text;
        m_saidAt = std::chrono::steady_clock::now();
        m_status(text);
    }

    void sayArrival() {
        if (std::chrono::steady_clock::now() - m_saidAt < kArrivalReports) return;
        say(arrivalText(m_batch->Arriving()));
    }

    // The page handed over. An application that asks before MSG_XFERREADY (one that
    // does not wait for a count it was not told) waits for it here. A page that failed
    // gives its condition.
    const RenderedPage* page(TW_UINT16& condition) {
        if (!m_current && m_awaiting && m_batch) {
            if (auto next = m_batch->WaitForPage()) hold(std::move(*next));
        }
        if (!m_current) {
            condition = TWCC_SEQERROR;
            return nullptr;
        }
        const SANE_Status status = m_current->status;
        if (status != SANE_STATUS_GOOD) {
            condition = status == SANE_STATUS_CANCELLED ? TWCC_OPERATIONERROR : conditionFor(status);
            return nullptr;
        }
        return &m_current->image;
    }

    TW_UINT16 imageInfo(TW_IMAGEINFO& info, TW_UINT16& condition) override {
        const RenderedPage* image = page(condition);
        if (image == nullptr) return TWRC_FAILURE;
        info = TW_IMAGEINFO{};
        info.XResolution = ToFix32(m_device->DpiX());
        info.YResolution = ToFix32(m_device->DpiY());
        info.ImageWidth = image->width;
        info.ImageLength = image->height;
        const int b = image->bits;
        info.BitsPerPixel = static_cast<TW_INT16>(b);
        info.SamplesPerPixel = b == 24 ? 3 : 1;
        for (int i = 0; i < info.SamplesPerPixel; ++i)
            info.BitsPerSample[i] = static_cast<TW_INT16>(b == 24 ? 8 : b);
        info.PixelType = static_cast<TW_INT16>(b == 1 ? TWPT_BW : b == 8 ? TWPT_GRAY : TWPT_RGB);
        info.Compression = TWCP_NONE;
        return TWRC_SUCCESS;
    }

    TW_UINT16 nativeTransfer(TW_HANDLE& handle, TW_UINT16& condition) override {
        handle = nullptr;
        const RenderedPage* image = page(condition);
        if (image == nullptr) return TWRC_FAILURE;
        handle = TwainHandleAlloc(PackedDibSize(*image));
        if (handle == nullptr) {
            condition = TWCC_LOWMEMORY;
            return TWRC_FAILURE;
        }
        WritePackedDib(*image, 0, static_cast<std::uint8_t*>(TwainHandleLock(handle)));
        return TWRC_XFERDONE;
    }

    TW_UINT16 setupMemory(TW_SETUPMEMXFER& setup, TW_UINT16& condition) override {
        const RenderedPage* image = page(condition);
        if (image == nullptr) return TWRC_FAILURE;
        DescribeStrips(*image, (1u << 20) / image->stride * image->stride, setup);
        return TWRC_SUCCESS;
    }

    TW_UINT16 memoryTransfer(TW_IMAGEMEMXFER& x, TW_UINT16& condition) override {
        const RenderedPage* image = page(condition);
        if (image == nullptr) return TWRC_FAILURE;
        const std::size_t rows = CutStrip(*image, m_row, static_cast<std::size_t>(image->height), x);
        if (rows == 0) {
            condition = TWCC_BADVALUE;
            return TWRC_FAILURE;
        }
        m_row += rows;
        return m_row < static_cast<std::size_t>(image->height) ? TWRC_SUCCESS : TWRC_XFERDONE;
    }

    // After each page: while the batch may go on the count is unknown (a feeder does not
    // know how many sheets are left) and the next page is posted when it is whole; a
    // failed page, a flatbed's page or a reset end the batch.
    TW_UINT16 pending(TW_UINT16 msg, TW_PENDINGXFERS& p) override {
        p.EOJ = 0;
        if (msg == MSG_ENDXFER) {
            const bool good = m_current && m_current->status == SANE_STATUS_GOOD;
            m_current.reset();
            if (good && m_batch && m_batch->MayGoOn()) {
                m_awaiting = true;
                awaitNextPage();
            } else {
                endBatch();
            }
        } else if (msg == MSG_RESET) {
            endBatch();
        }
        const bool more = m_awaiting || (m_batch && m_batch->MayGoOn());
        p.Count = more ? kPendingUnknown : m_current ? 1 : 0;
        return TWRC_SUCCESS;
    }

    std::shared_ptr<SaneRuntime> m_runtime;
    SANE_Handle m_handle;
    std::unique_ptr<SaneDevice> m_device;
    const std::string m_name;
    SaneDialog* m_dialog;
    StatusReport m_status;
    std::string m_said;
    std::chrono::steady_clock::time_point m_saidAt{};

    bool m_awaiting = false;
    std::optional<SaneBatch::Page> m_current;
    std::size_t m_row = 0;
    std::unique_ptr<SaneBatch> m_batch;  // last: stopped before the rest goes
};


}  // namespace

// Identities come back in the order of devices, one for each, and List pairs them by index. A name
// is vendor and model, whichever of the two exists, or else the SANE device name.
std::vector<TW_IDENTITY> SaneIdentities(const std::vector<SaneDeviceText>& devices) {
    std::vector<std::string> names;
    for (const auto& d : devices) {
        std::string n = d.vendor.empty() ? d.model : d.model.empty() ? d.vendor : d.vendor + " " + d.model;
        names.push_back(n.empty() ? d.name : n);
    }
    std::vector<TW_IDENTITY> ids;
    for (std::size_t i = 0; i < devices.size(); ++i) {
        std::string name = names[i];
        // Compared with the names before any suffix, so each of the twins gets one. A suffix over
        // half the field is replaced by the position, such as " #2", and the name is cut to leave
        // it room.
        if (std::count(names.begin(), names.end(), names[i]) > 1) {
            // Two alike: the device name tells them apart, or failing room its number.
            std::string suffix = " (" + devices[i].name + ")";
            if (suffix.size() > kNameChars / 2) suffix = " #" + std::to_string(i + 1);
            name = cut(name, kNameChars - suffix.size()) + suffix;
        }
        TW_IDENTITY id{};
        id.Version.MajorNum = 1;
        id.Version.Language = TWLG_USA;
        id.Version.Country = TWCY_USA;
        copyField(id.Version.Info, devices[i].name);
        id.ProtocolMajor = 1;
        id.ProtocolMinor = 9;
        id.SupportedGroups = DG_CONTROL | DG_IMAGE;
        copyField(id.Manufacturer, devices[i].vendor);
        copyField(id.ProductFamily, devices[i].type);
        copyField(id.ProductName, name);
        ids.push_back(id);
    }
    return ids;
}

SaneProvider::SaneProvider(StatusReport status, SaneDialog* dialog)
    : m_status(std::move(status)), m_dialog(dialog) {}

SaneProvider::~SaneProvider() = default;

std::vector<TW_IDENTITY> SaneProvider::List() {
    if (scriptedSourcesWanted()) return {};
    if (!m_listed) {
        m_listed = true;
        if (m_status) m_status("Searching for scanners...");
        m_runtime = SaneRuntime::Acquire();
        const SANE_Device** list = nullptr;
        std::vector<SaneDeviceText> found;
        if (m_runtime && sane_get_devices(&list, SANE_FALSE) == SANE_STATUS_GOOD && list != nullptr) {
            for (const SANE_Device** d = list; *d != nullptr; ++d) {
                const auto text = [](SANE_String_Const s) { return std::string(s != nullptr ? s : ""); };
                if ((*d)->name != nullptr && *(*d)->name != '\0')
                    found.push_back(
                        {text((*d)->name), text((*d)->vendor), text((*d)->model), text((*d)->type)});
            }
        }
        const auto ids = SaneIdentities(found);
        for (std::size_t i = 0; i < ids.size(); ++i) m_devices.push_back({ids[i], found[i].name});
        if (m_status) m_status("");
    }
    std::vector<TW_IDENTITY> ids;
    for (const Device& d : m_devices) ids.push_back(d.identity);
    return ids;
}

std::unique_ptr<DataSource> SaneProvider::Open(const TW_IDENTITY& identity) {
    for (const Device& d : m_devices) {
        if (TwainProductName(d.identity) != TwainProductName(identity)) continue;
        SANE_Handle handle = nullptr;
        const SANE_Status status = sane_open(d.name.c_str(), &handle);
        if (status != SANE_STATUS_GOOD) {
            std::cerr << "pagimo scanner " << d.name << ": cannot open: " << sane_strstatus(status) << '\n';
            return nullptr;
        }
        return std::make_unique<SaneSource>(m_runtime, handle, d.name, TwainProductName(d.identity), m_dialog,
                                            m_status);
    }
    return nullptr;
}

void SaneProvider::ManagerClosed() {
    // Forgetting the list makes the next List search afresh. SANE itself ends here unless an open
    // source still holds the runtime.
    m_devices.clear();
    m_listed = false;
    m_runtime.reset();
}

}  // namespace pagimo::scan::manager
