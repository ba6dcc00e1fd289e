/*
 * Plays the sources of a scan script as TWAIN data sources. ScriptedProvider reads the script,
 * lists an identity per source and opens one by name; a ScriptedSource then answers the calls that
 * PagedSource passes to its overrides. Enabling fixes the batch as the pages from m_index up to
 * m_batchEnd, event() announces them, a native, memory or file transfer renders and sends the
 * current page, and MSG_ENDXFER moves on to the next. The scripted faults are applied at the step
 * they concern, and each step adds a line to the trace when one is named.
 */
#include "scan/manager/scripted_source.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>

#include "scan/manager/container_bytes.h"
#include "scan/manager/page_picture.h"
#include "scan/manager/page_render.h"
#include "scan/manager/paged_source.h"

namespace pagimo::scan::manager {

namespace {

// The fields start zeroed and strncpy copies at most 33 of their 34 characters, so a closing zero
// remains even for a name of full length. Open later compares ProductName with the script's name.
TW_IDENTITY identityOf(const ScriptSource& s) {
    TW_IDENTITY id{};
    id.Version.MajorNum = 1;
    id.Version.Language = TWLG_USA;
    id.Version.Country = TWCY_USA;
    std::strncpy(id.Version.Info, "scripted", 33);
    id.ProtocolMajor = 1;
    id.ProtocolMinor = 9;
    id.SupportedGroups = DG_CONTROL | DG_IMAGE;
    std::strncpy(id.Manufacturer, s.manufacturer.c_str(), 33);
    std::strncpy(id.ProductFamily, s.family.c_str(), 33);
    std::strncpy(id.ProductName, s.name.c_str(), 33);
    return id;
}

class ScriptedSource : public PagedSource {
public:
    ScriptedSource(const ScriptSource& def, std::string trace) : m_def(def), m_trace(std::move(trace)) {
        m_units = def.units;
        m_pixelType = def.pixelTypes.front();
        const auto& r = def.resolutions;
        // An enumeration that offers 300 starts there, as the default list does although it begins
        // with 100. Otherwise the first number counts: the minimum of a range, or the single
        // value, which may be -1 and is then kept as it is.
        double initial = r.empty() ? 300 : r.front();
        if (def.resolutionKind == ResolutionKind::Enumeration &&
            std::find(r.begin(), r.end(), 300.0) != r.end())
            initial = 300;
        m_dpiX = m_dpiY = initial;  // in the script's own unit
        // From here on the resolution is held in dots per inch: a script value of 100 per
        // centimeter becomes 254.
        if (def.units == 1) m_dpiX = m_dpiY = initial * 2.54;
        m_mechanism = TWSX_NATIVE;
        log("OPEN " + def.name);
        if (const auto* p = findImagePage()) LoadPagePicture(p->imagePath, m_image);
    }
    ~ScriptedSource() override { log("CLOSE"); }

private:
    // ---- trace ----
    void log(const std::string& line) {
        // The file is opened and closed for each line, so what has been logged is in the file even
        // if the program ends abruptly afterwards.
        if (m_trace.empty()) return;
        std::ofstream(m_trace, std::ios::app) << line << '\n';
    }

    // ---- pages ----
    std::size_t pageCount() const { return m_def.pages.size() * static_cast<std::size_t>(m_def.repeat); }
    // m_index runs on through the repeats: with 2 pages and repeat = 3 there are 6 to send, and
    // index 5 is page 5 % 2 = 1, the second. After the last one the index wraps to a valid page,
    // so page() may be called when nothing is left.
    const ScriptPage& page() const { return m_def.pages[m_index % m_def.pages.size()]; }
    const ScriptPage* findImagePage() const {
        for (const auto& p : m_def.pages)
            if (p.content == PageContent::Image) return &p;
        return nullptr;
    }
    int bits() const {
        if (page().bits != 0) return page().bits;
        return m_pixelType == TWPT_BW ? 1 : m_pixelType == TWPT_GRAY ? 8 : 24;
    }
    // Gives a source whose resolution is -1 a size to render with.
    double dpi(double v) const { return v > 0 ? v : 300; }
    int pixelWidth() const {
        const auto& p = page();
        // The default page of 2 x 3 inches at 300 dpi is 600 x 900 pixels.
        return p.pixelWidth != 0 ? p.pixelWidth : static_cast<int>(std::lround(p.widthInches * dpi(m_dpiX)));
    }
    int pixelHeight() const {
        const auto& p = page();
        return p.pixelHeight != 0 ? p.pixelHeight : static_cast<int>(std::lround(p.heightInches * dpi(m_dpiY)));
    }
    bool render() {
        // Keeps one picture for all calls on the same page. This matters for memory transfers,
        // which call render() for each strip: rendering again would set m_row back to 0 and send
        // the first strip forever. MSG_ENDXFER empties m_page, which makes the next call render.
        if (m_renderedIndex == m_index && !m_page.rows.empty()) return true;
        m_renderedIndex = m_index;
        m_row = 0;
        m_strips = 0;
        m_pageDone = false;
        return RenderPage(page(), pixelWidth(), pixelHeight(), bits(), m_def.vanilla,
                          m_image.Empty() ? nullptr : &m_image, m_page);
    }

    // ---- capabilities ----
    double perUnit(double dpiValue) const { return m_units == 1 ? dpiValue / 2.54 : dpiValue; }
    double fromUnit(double v) const { return m_units == 1 ? v * 2.54 : v; }

    // The current answer to a capability, or nullopt for one the source does not offer.
    // capability() also uses it to tell whether a set is supported, so a new capability needs its
    // case here first.
    std::optional<std::vector<std::uint8_t>> containerFor(TW_UINT16 cap) const {
        auto flag = [](bool v) { return OneValue(TWTY_BOOL, v ? 1u : 0u); };
        switch (cap) {
        case ICAP_UNITS: return Enumeration(TWTY_UINT16, {0, 1}, static_cast<std::uint32_t>(m_units));
        case ICAP_PIXELTYPE: {
            std::vector<std::uint32_t> items(m_def.pixelTypes.begin(), m_def.pixelTypes.end());
            const auto at = std::find(items.begin(), items.end(), static_cast<std::uint32_t>(m_pixelType));
            // The container takes the position of the current value, not the value: for
            // "pixeltypes = 2 0" with type 2 current, it is 0.
            return Enumeration(TWTY_UINT16, items, static_cast<std::uint32_t>(at - items.begin()));
        }
        case ICAP_XRESOLUTION:
        case ICAP_YRESOLUTION: return resolution(cap == ICAP_XRESOLUTION ? m_dpiX : m_dpiY);
        case ICAP_PIXELFLAVOR: return OneValue(TWTY_UINT16, m_def.vanilla ? TWPF_VANILLA : TWPF_CHOCOLATE);
        case ICAP_COMPRESSION: return OneValue(TWTY_UINT16, TWCP_NONE);
        case ICAP_PLANARCHUNKY: return OneValue(TWTY_UINT16, TWPC_CHUNKY);
        case ICAP_XFERMECH: {
            std::vector<std::uint32_t> items(m_def.mechanisms.begin(), m_def.mechanisms.end());
            const auto at = std::find(items.begin(), items.end(), static_cast<std::uint32_t>(m_mechanism));
            return Enumeration(TWTY_UINT16, items, static_cast<std::uint32_t>(at - items.begin()));
        }
        // 8.5 x 14 inches, which in centimeters is 21.59 x 35.56.
        case ICAP_PHYSICALWIDTH: return OneValue(TWTY_FIX32, Fix32Slot(m_units == 1 ? 21.59 : 8.5));
        case ICAP_PHYSICALHEIGHT: return OneValue(TWTY_FIX32, Fix32Slot(m_units == 1 ? 35.56 : 14));
        case CAP_INDICATORS: return flag(m_indicators);
        case CAP_FEEDERENABLED:
            if (!m_def.feeder) return std::nullopt;
            return flag(m_feederEnabled);
        case CAP_FEEDERLOADED:
            if (!m_def.feeder) return std::nullopt;
            return flag(m_index < pageCount());
        case CAP_AUTOFEED:
            if (!m_def.feeder) return std::nullopt;
            return flag(m_autoFeed);
        case CAP_CAPTION: {
            TW_STR255 text{};
            // At most 255 characters go into the zeroed field, so the last byte stays zero. The
            // whole field is then sent, whatever the caption's length.
            std::memcpy(text, m_def.caption.data(), std::min<std::size_t>(m_def.caption.size(), 255));
            TwainContainerBytes b(2 + sizeof text);
            b.put(TWTY_STR255);
            for (char c : text) b.put(c);
            return b.take();
        }
        default: return std::nullopt;
        }
    }

    std::vector<std::uint8_t> resolution(double current) const {
        const auto& r = m_def.resolutions;
        switch (m_def.resolutionKind) {
        case ResolutionKind::OneValue:
            // A source that says -1 keeps saying it until a value is set.
            return OneValue(TWTY_FIX32, Fix32Slot(m_resolutionSet ? perUnit(current) : r.front()));
        case ResolutionKind::Range: {
            TwainContainerBytes b(sizeof(TW_RANGE));
            b.put(TWTY_FIX32);
            // The order is that of TW_RANGE: minimum, maximum, step, default, current. "range 50
            // 1200 1" at 300 dpi gives 50, 1200, 1, 50, 300, the minimum serving as the default.
            for (double v : {r[0], r[1], r[2], r[0], perUnit(current)}) b.put(Fix32Slot(v));
            return b.take();
        }
        case ResolutionKind::Enumeration: break;
        }
        std::vector<std::uint32_t> items;
        std::uint32_t index = 0;
        for (std::size_t i = 0; i < r.size(); ++i) {
            items.push_back(Fix32Slot(r[i]));
            // The tolerance absorbs what dividing and multiplying by 2.54 does to a value; an
            // exact comparison could miss the entry that was set.
            if (std::fabs(r[i] - perUnit(current)) < 0.01) index = static_cast<std::uint32_t>(i);
        }
        return Enumeration(TWTY_FIX32, items, index);
    }

    TW_UINT16 capability(TW_UINT16 msg, TW_CAPABILITY& cap, TW_UINT16& condition) override {
        if (msg == MSG_GET || msg == MSG_GETCURRENT || msg == MSG_GETDEFAULT) {
            log("CAP GET " + Hex4(cap.Cap));
            const auto bytes = containerFor(cap.Cap);
            if (!bytes) {
                condition = TWCC_CAPUNSUPPORTED;
                return TWRC_FAILURE;
            }
            // Has to match the shape containerFor built for the same capability, because the bytes
            // do not say which container they are. Change the two together.
            const TW_UINT16 conType = cap.Cap == ICAP_UNITS || cap.Cap == ICAP_PIXELTYPE ||
                                              cap.Cap == ICAP_XFERMECH ||
                                              ((cap.Cap == ICAP_XRESOLUTION || cap.Cap == ICAP_YRESOLUTION) &&
                                               m_def.resolutionKind == ResolutionKind::Enumeration)
                                          ? TWON_ENUMERATION
                                      : (cap.Cap == ICAP_XRESOLUTION || cap.Cap == ICAP_YRESOLUTION) &&
                                              m_def.resolutionKind == ResolutionKind::Range
                                          ? TWON_RANGE
                                          : TWON_ONEVALUE;
            return AnswerCapability(cap, conType, *bytes, condition);
        }
        if (msg != MSG_SET) {
            condition = TWCC_CAPBADOPERATION;
            return TWRC_FAILURE;
        }
        const auto asked = SetValue(cap);
        // Logged before the request is judged, so the trace shows refused ones too, with ? where
        // no value could be read.
        log("CAP SET " + Hex4(cap.Cap) + " " + ContainerName(cap.ConType) + " " +
            (asked ? std::to_string(*asked) : "?"));
        const auto value = RequestedValue(cap, containerFor(cap.Cap).has_value(), condition);
        if (!value) return TWRC_FAILURE;
        return setCapability(cap.Cap, *value, condition);
    }

    TW_UINT16 setCapability(TW_UINT16 cap, double value, TW_UINT16& condition) {
        const auto bad = [&] {
            condition = TWCC_BADVALUE;
            return TWRC_FAILURE;
        };
        // Only for the capabilities with whole values; the resolutions below use value itself,
        // fractions included.
        const int whole = static_cast<int>(std::lround(value));
        switch (cap) {
        case ICAP_UNITS:
            if (whole != 0 && whole != 1) return bad();
            m_units = whole;
            return TWRC_SUCCESS;
        case ICAP_PIXELTYPE:
            if (std::find(m_def.pixelTypes.begin(), m_def.pixelTypes.end(), whole) == m_def.pixelTypes.end())
                return bad();
            m_pixelType = whole;
            return TWRC_SUCCESS;
        case ICAP_XRESOLUTION:
        case ICAP_YRESOLUTION: {
            if (value <= 0) return bad();
            double v = value;
            // With round = 50, a request for 120 becomes 100 and one for 130 becomes 150. Rounding
            // happens in the application's unit, before the conversion to dpi, and the changed
            // value is what brings the answer TWRC_CHECKSTATUS.
            if (m_def.round > 0) v = std::round(v / m_def.round) * m_def.round;
            (cap == ICAP_XRESOLUTION ? m_dpiX : m_dpiY) = fromUnit(v);
            m_resolutionSet = true;
            return v != value ? TWRC_CHECKSTATUS : TWRC_SUCCESS;
        }
        case ICAP_XFERMECH:
            if (std::find(m_def.mechanisms.begin(), m_def.mechanisms.end(), whole) == m_def.mechanisms.end())
                return bad();
            m_mechanism = whole;
            return TWRC_SUCCESS;
        case CAP_FEEDERENABLED: m_feederEnabled = whole != 0; return TWRC_SUCCESS;
        case CAP_AUTOFEED: m_autoFeed = whole != 0; return TWRC_SUCCESS;
        case CAP_INDICATORS: m_indicators = whole != 0; return TWRC_SUCCESS;
        case ICAP_PIXELFLAVOR:
        case ICAP_COMPRESSION:
        case ICAP_PLANARCHUNKY:
            // Asked for, but these answer what the script says.
            return whole == 0 ? TWRC_SUCCESS : bad();
        default: condition = TWCC_CAPBADOPERATION; return TWRC_FAILURE;
        }
    }

    // ---- enabling and events ----
    TW_UINT16 userInterface(TW_UINT16 msg, const TW_USERINTERFACE& ui) override {
        if (msg == MSG_DISABLEDS) {
            log("DISABLEDS");
            disable();
            return TWRC_SUCCESS;
        }
        log("ENABLEDS ShowUI=" + std::to_string(ui.ShowUI != 0));
        enable();
        m_showUI = ui.ShowUI != 0;
        m_passes = 0;
        // m_index is not reset, so a new acquisition goes on where the last one stopped: with 5
        // pages and index 2, 3 are left and the batch ends at 5. If the script has a feeder that
        // is switched off, it ends at 3, after a single page.
        const std::size_t left = pageCount() > m_index ? pageCount() - m_index : 0;
        m_batchEnd = m_index + ((m_def.feeder && !m_feederEnabled) ? std::min<std::size_t>(left, 1) : left);
        return TWRC_SUCCESS;
    }

    TW_UINT16 event(TW_EVENT& e) override {
        // Passes count only while enabled. With ready-after = 2 the first two passes post nothing
        // and the third may; with 0 the first one does.
        if (!enabled() || ++m_passes <= m_def.readyAfter) return post(e, false, false);
        // The check against m_batchEnd covers both an empty batch and one that has been sent.
        const bool wantsClose = (m_showUI && m_def.closeFromDialog) || m_index >= m_batchEnd ||
                                page().fault == PageFault::Close;
        // With its dialog shown, a source that sent pages stays open until the user closes it.
        const TW_UINT16 rc = post(e, !wantsClose, wantsClose && (!m_showUI || !readyPosted()));
        if (rc == TWRC_DSEVENT) log(e.TWMessage == MSG_XFERREADY ? "XFERREADY" : "CLOSEDSREQ");
        return rc;
    }

    TW_UINT16 pending(TW_UINT16 msg, TW_PENDINGXFERS& p) override {
        if (msg == MSG_ENDXFER) {
            ++m_index;
            // Frees the picture, and makes render() start afresh for the next page.
            m_page = RenderedPage{};
            const bool more = m_index < m_batchEnd && page().fault != PageFault::Close;
            // With 3 pages in the batch, the first MSG_ENDXFER answers 2. The cap of 0xFFFE keeps
            // a known count clear of 0xFFFF, which in TWAIN stands for an unknown number.
            p.Count = !more ? 0
                      : m_def.pendingUnknown
                          ? kPendingUnknown
                          : static_cast<TW_UINT16>(std::min<std::size_t>(m_batchEnd - m_index, 0xFFFE));
            // Pulls the end of the batch back when a page with the close fault comes next, so that
            // event() and later pending calls see no pages left.
            if (!more) m_batchEnd = m_index;
            if (more && m_def.pendingUnknown) {
                // The next page is posted once it is ready, as a feeder's next sheet.
                m_passes = 0;
                awaitNextPage();
            }
            log("ENDXFER " + std::to_string(p.Count));
        } else if (msg == MSG_RESET) {
            // Gives up the rest of the batch but not the pages: m_index stays, and the next
            // enabling offers them again.
            m_batchEnd = m_index;
            p.Count = 0;
            log("RESET");
        } else {
            p.Count = static_cast<TW_UINT16>(m_batchEnd > m_index ? m_batchEnd - m_index : 0);
        }
        p.EOJ = 0;
        return TWRC_SUCCESS;
    }

    // ---- transfers ----
    TW_UINT16 imageInfo(TW_IMAGEINFO& info, TW_UINT16& condition) override {
        if (page().fault == PageFault::Jam || page().fault == PageFault::NoMedia) {
            condition = page().fault == PageFault::Jam ? TWCC_PAPERJAM : TWCC_NOMEDIA;
            // The following MSG_ENDXFER raises m_index to this value and so answers 0, even if the
            // script has more pages.
            m_batchEnd = m_index + 1;  // the batch ends with this page
            log("IMAGEINFO FAILURE " + std::to_string(condition));
            return TWRC_FAILURE;
        }
        info = TW_IMAGEINFO{};
        info.XResolution = ToFix32(dpi(m_dpiX));
        info.YResolution = ToFix32(dpi(m_dpiY));
        const int b = bits();
        info.BitsPerPixel = static_cast<TW_INT16>(b);
        info.SamplesPerPixel = b == 24 ? 3 : 1;
        for (int i = 0; i < info.SamplesPerPixel; ++i)
            info.BitsPerSample[i] = static_cast<TW_INT16>(b == 24 ? 8 : b);
        // Taken from the depth, not from m_pixelType, because a page's own bits setting may differ
        // from the pixel type set.
        info.PixelType = static_cast<TW_INT16>(b == 1 ? TWPT_BW : b == 8 ? TWPT_GRAY : TWPT_RGB);
        info.Compression = TWCP_NONE;
        const PageFault f = page().fault;
        if (f == PageFault::Huge) {
            info.ImageWidth = info.ImageLength = 100000;
        } else if (f == PageFault::ZeroWidth) {
            info.ImageWidth = 0;
            info.ImageLength = pixelHeight();
        } else if (m_def.unknownSize && m_mechanism == TWSX_MEMORY && !m_pageDone) {
            // -1 stands for a size not yet known. The last strip sets m_pageDone, after which the
            // real size is given.
            info.ImageWidth = info.ImageLength = -1;
        } else {
            info.ImageWidth = pixelWidth();
            info.ImageLength = pixelHeight();
        }
        log("IMAGEINFO " + std::to_string(info.ImageWidth) + " " + std::to_string(info.ImageLength) + " " +
            std::to_string(b));
        return TWRC_SUCCESS;
    }

    // The ending a page's fault asks for, or nullopt to transfer normally.
    std::optional<TW_UINT16> faultEnding(TW_UINT16& condition) const {
        switch (page().fault) {
        case PageFault::Cancel: return TWRC_CANCEL;
        case PageFault::Failure: condition = TWCC_BUMMER; return TWRC_FAILURE;
        default: return std::nullopt;
        }
    }

    TW_UINT16 nativeTransfer(TW_HANDLE& handle, TW_UINT16& condition) override {
        log("NATIVEXFER");
        // Cleared first, so that every failing path leaves the caller a null handle.
        handle = nullptr;
        if (m_mechanism != TWSX_NATIVE) return refuse(condition);
        if (const auto end = faultEnding(condition)) return *end;
        if (!render()) return lowMemory(condition);
        const auto dib = PackedDib(m_page, page().fault == PageFault::BadDib ? 1000 : 0);
        handle = HandleOf(dib);
        if (handle == nullptr) return lowMemory(condition);
        m_pageDone = true;
        return TWRC_XFERDONE;
    }

    TW_UINT16 setupMemory(TW_SETUPMEMXFER& setup, TW_UINT16& condition) override {
        if (!render()) return lowMemory(condition);
        // The strip size depends on the rendered page's stride, hence the render() before it: 64
        // rows of 1800 bytes make 115200.
        DescribeStrips(m_page, m_page.stride * static_cast<std::size_t>(m_def.stripRows), setup);
        return TWRC_SUCCESS;
    }

    TW_UINT16 memoryTransfer(TW_IMAGEMEMXFER& x, TW_UINT16& condition) override {
        if (m_mechanism != TWSX_MEMORY) return refuse(condition);
        if (!render()) return lowMemory(condition);
        // Rounded up so that a short last strip counts: 900 rows at 64 per strip give 963 / 64 =
        // 15. A cancel or failure then comes once 15 / 2 = 7 strips have been sent, on the eighth
        // call; a page of one strip ends so at once.
        const std::size_t totalStrips =
            (static_cast<std::size_t>(m_page.height) + static_cast<std::size_t>(m_def.stripRows) - 1) /
            static_cast<std::size_t>(m_def.stripRows);
        if (m_strips >= totalStrips / 2 || totalStrips == 1) {
            if (const auto end = faultEnding(condition)) return *end;
        }
        const std::size_t rows = CutStrip(m_page, m_row, static_cast<std::size_t>(m_def.stripRows), x);
        if (rows == 0) {
            condition = TWCC_BADVALUE;
            return TWRC_FAILURE;
        }
        const auto [buffer, capacity] = StripBufferOf(x);
        const std::size_t fitting = capacity / m_page.stride;
        const bool last = m_row + rows == static_cast<std::size_t>(m_page.height);
        if (last && m_def.stripOverrun > 0) {
            // Limited to the rows still free in the buffer: 4 real rows in a buffer for 64 leave
            // room for 60, so strip-overrun = 100 adds only 60. The memset covers those rows, and
            // Rows and BytesWritten are raised to match.
            const std::size_t extra = std::min(static_cast<std::size_t>(m_def.stripOverrun), fitting - rows);
            std::memset(buffer + rows * m_page.stride, 0xFF, extra * m_page.stride);
            x.Rows = static_cast<TW_UINT32>(rows + extra);
            x.BytesWritten = static_cast<TW_UINT32>((rows + extra) * m_page.stride);
        }
        x.YOffset += static_cast<TW_UINT32>(m_def.firstYOffset);
        // These faults change only the numbers reported; the pixels are already in the buffer.
        // m_row below advances by the rows really cut, so the page still ends where it should.
        switch (page().fault) {
        case PageFault::LieBytes: x.BytesWritten = static_cast<TW_UINT32>(capacity + 4096); break;
        case PageFault::ShortRow: x.BytesPerRow = static_cast<TW_UINT32>(m_page.stride / 2); break;
        case PageFault::BeyondBuffer:
            x.Rows = static_cast<TW_UINT32>(fitting + 10);
            x.BytesWritten = static_cast<TW_UINT32>(capacity);
            break;
        default: break;
        }
        log("MEMXFER " + std::to_string(x.YOffset) + " " + std::to_string(x.Rows));
        m_row += rows;
        ++m_strips;
        if (!last) return TWRC_SUCCESS;
        m_pageDone = true;
        return TWRC_XFERDONE;
    }

    TW_UINT16 setupFile(TW_UINT16 msg, TW_SETUPFILEXFER& setup, TW_UINT16& condition) override {
        if (msg == MSG_GET) {
            setup = TW_SETUPFILEXFER{};
            std::strncpy(setup.FileName, m_fileName.c_str(), sizeof setup.FileName - 1);
            setup.Format = TWFF_BMP;
            return TWRC_SUCCESS;
        }
        // No zero within the field means the name has no end and cannot be read as a string.
        if (strnlen(setup.FileName, sizeof setup.FileName) == sizeof setup.FileName ||
            setup.Format != TWFF_BMP) {
            condition = TWCC_BADVALUE;
            return TWRC_FAILURE;
        }
        m_fileName = setup.FileName;
        return TWRC_SUCCESS;
    }

    TW_UINT16 fileTransfer(TW_UINT16& condition) override {
        log("FILEXFER");
        // A file transfer needs a name from setupFile first; without one it is refused as out of
        // sequence.
        if (m_mechanism != TWSX_FILE || m_fileName.empty()) return refuse(condition);
        if (const auto end = faultEnding(condition)) return *end;
        if (!render()) return lowMemory(condition);
        m_pageDone = true;
        if (page().fault == PageFault::MissingFile) return TWRC_XFERDONE;
        std::vector<std::uint8_t> bytes = BmpFile(m_page);
        // Leaves only the beginning of the bitmap, 60 bytes at most, while the transfer still
        // reports success.
        if (page().fault == PageFault::DamagedFile) bytes.resize(std::min<std::size_t>(bytes.size(), 60));
        // The file is new: never written through a link or over someone's file.
        const int fd = open(m_fileName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            condition = TWCC_FILEWRITEERROR;
            return TWRC_FAILURE;
        }
        const bool written = write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
        close(fd);
        if (!written) {
            condition = TWCC_FILEWRITEERROR;
            return TWRC_FAILURE;
        }
        return TWRC_XFERDONE;
    }

    TW_UINT16 refuse(TW_UINT16& condition) {
        condition = TWCC_SEQERROR;
        return TWRC_FAILURE;
    }
    TW_UINT16 lowMemory(TW_UINT16& condition) {
        condition = TWCC_LOWMEMORY;
        return TWRC_FAILURE;
    }

    // A copy, so an open source keeps its definition when the provider reads the script again.
    const ScriptSource m_def;
    const std::string m_trace;
    formats::TIEBitmap m_image;
    int m_units = 0, m_pixelType = 0, m_mechanism = 0;
    double m_dpiX = 300, m_dpiY = 300;  // dots per inch
    bool m_resolutionSet = false;
    bool m_feederEnabled = false, m_autoFeed = false, m_indicators = true;
    bool m_showUI = false;
    int m_passes = 0;
    // m_index is the current page, counted over all repeats and kept between acquisitions;
    // m_batchEnd is one past the last page of the batch, and the two are equal when nothing is
    // pending.
    std::size_t m_index = 0, m_batchEnd = 0;
    RenderedPage m_page;
    // The largest value there is, so that no page counts as rendered at the start.
    std::size_t m_renderedIndex = static_cast<std::size_t>(-1);
    std::size_t m_row = 0, m_strips = 0;
    bool m_pageDone = false;
    std::string m_fileName;
};

}  // namespace

// The old script is dropped first, so a variable that is unset, a file that cannot be opened or a
// script with an error each leave no sources. Only the last of these is reported on stderr.
bool ScriptedProvider::Reload() {
    m_script = ScanScript{};
    const char* path = std::getenv("PAGIMO_SCAN_SCRIPT");
    if (path == nullptr || *path == '\0') return false;
    std::ifstream in(path);
    if (!in) return false;
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string error;
    if (!ParseScanScript(text, m_script, error)) {
        std::cerr << "pagimo scripted sources: " << path << ": " << error << '\n';
        return false;
    }
    return true;
}

// Reads the script again on each call, so an edited script shows up at the next listing.
std::vector<TW_IDENTITY> ScriptedProvider::List() {
    Reload();
    std::vector<TW_IDENTITY> ids;
    for (const auto& s : m_script.sources) ids.push_back(identityOf(s));
    return ids;
}

// Searches the script as last read and does not reload it. If two sources share a name, the first
// one is opened.
std::unique_ptr<DataSource> ScriptedProvider::Open(const TW_IDENTITY& identity) {
    for (const auto& s : m_script.sources)
        if (s.name == identity.ProductName) return MakeScriptedSource(s, m_script.trace);
    return nullptr;
}

// The way in from other files, as the class itself is local to this one. The definition must have
// at least one page and one pixel type, which ParseScanScript ensures for the scripts it accepts.
std::unique_ptr<DataSource> MakeScriptedSource(const ScriptSource& definition, std::string trace) {
    return std::make_unique<ScriptedSource>(definition, std::move(trace));
}

}  // namespace pagimo::scan::manager
