/*
 * Presents a SANE device's options as TWAIN capabilities, a scan frame and dialog settings. The
 * constructor reads modes, sources, resolutions and the scan surface into fields once. Capability,
 * layout and dialog calls then work on those fields alone, and applyOptions writes the choices to
 * the device, so it has to run after the last choice and before the scan that should use it. Names
 * found in the device's own lists are kept word for word, because they are sent back as option
 * values.
 */
#include "scan/manager/sane_device.h"

#include <sane/saneopts.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <iostream>
#include <optional>
#include <utility>
#include <vector>

#include "scan/manager/container_bytes.h"

namespace pagimo::scan::manager {

namespace {

std::string lower(std::string text) {
    // The cast to unsigned char matters: std::tolower is undefined for the negative values a plain
    // char can hold.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool contains(const std::string& text, const char* part) { return lower(text).find(part) != std::string::npos; }

bool namesDuplex(const std::string& source) { return contains(source, "duplex"); }

bool namesFeeder(const std::string& source) {
    return contains(source, "adf") || contains(source, "feeder") || contains(source, "automatic document");
}

constexpr double kMmPerInch = 25.4;

// One option of the device, found by name.
struct Option {
    SANE_Int index = -1;
    const SANE_Option_Descriptor* d = nullptr;
    explicit operator bool() const { return d != nullptr; }
    // An option can exist and still be inactive, for instance because of another option's value,
    // so this is tested at the time of each write.
    bool settable() const {
        return d != nullptr && SANE_OPTION_IS_ACTIVE(d->cap) && SANE_OPTION_IS_SETTABLE(d->cap);
    }
    // The size test guarantees room for one whole SANE_Word, which getNumber relies on when it
    // returns the first element.
    bool numeric() const {
        return d != nullptr && (d->type == SANE_TYPE_INT || d->type == SANE_TYPE_FIXED) && d->size >= 4;
    }
};

// A numeric option's allowed values: a range (quant 0 = any) or a list.
struct Allowed {
    bool range = false;
    double min = 0, max = 0, quant = 0;
    std::vector<double> list;

    // Moves a value to the nearest one allowed. In a range from 50 to 1200 in steps of 50, 320
    // gives 50 + round(5.4) * 50 = 300. In the list 75, 150, 300, 200 gives 150, and on a tie the
    // earlier entry wins. Without any constraint the value comes back unchanged.
    double snap(double v) const {
        if (!range) {
            if (list.empty()) return v;
            return *std::min_element(list.begin(), list.end(),
                                     [v](double a, double b) { return std::fabs(a - v) < std::fabs(b - v); });
        }
        v = std::clamp(v, min, max);
        // Steps count from min, and the last one can overshoot: with 0 to 210 in steps of 4, 210
        // rounds to 212 and is cut back to 210.
        if (quant > 0) v = std::min(max, min + std::round((v - min) / quant) * quant);
        return v;
    }
};

class Device : public SaneDevice {
public:
    Device(SANE_Handle handle, std::string name, std::string title)
        : m_handle(handle), m_device(std::move(name)), m_title(std::move(title)) {
        readDevice();
    }

    TW_UINT16 Capability(TW_UINT16 msg, TW_CAPABILITY& cap, TW_UINT16& condition) override {
        return capability(msg, cap, condition);
    }
    TW_UINT16 Layout(TW_UINT16 msg, TW_IMAGELAYOUT& l) override { return layout(msg, l); }
    bool ShowDialog(SaneDialog& dialog) override { return showDialog(dialog); }
    void ApplyOptions() override { applyOptions(); }
    // On a device without a flatbed m_flatbedSource is empty, so whichever source is chosen counts
    // as feeding sheets. A device that lists no sources does not.
    bool FeedsSheets() const override { return !m_sources.empty() && chosenSource() != m_flatbedSource; }
    bool Vanilla() const override { return m_vanilla; }
    double DpiX() const override { return m_dpiX; }
    double DpiY() const override { return m_dpiY; }

private:
    // ---- the device's options ----
    Option find(const char* name) const {
        // Option 0 holds the number of options, so the search starts at 1 and ends at the first
        // missing descriptor. Entries such as groups may have no name, hence the null test before
        // the comparison.
        for (SANE_Int i = 1;; ++i) {
            const SANE_Option_Descriptor* d = sane_get_option_descriptor(m_handle, i);
            if (d == nullptr) return {};
            if (d->name != nullptr && std::strcmp(d->name, name) == 0) return {i, d};
        }
    }
    std::string getString(const Option& o) const {
        if (!o || o.d->type != SANE_TYPE_STRING || o.d->size < 1) return {};
        // The extra zero byte ends the string even if the backend fills all the bytes the option
        // declares.
        std::vector<char> value(static_cast<std::size_t>(o.d->size) + 1, '\0');
        if (sane_control_option(m_handle, o.index, SANE_ACTION_GET_VALUE, value.data(), nullptr) !=
            SANE_STATUS_GOOD)
            return {};
        return value.data();
    }
    bool setString(const Option& o, const std::string& text) {
        if (!o.settable() || o.d->type != SANE_TYPE_STRING) return false;
        // The buffer is at least as large as the option declares, since the backend may access
        // that many bytes whatever the length of the text. The zero fill supplies the terminator.
        std::vector<char> value(std::max<std::size_t>(static_cast<std::size_t>(o.d->size), text.size() + 1),
                                '\0');
        std::memcpy(value.data(), text.data(), text.size());
        return report(o, sane_control_option(m_handle, o.index, SANE_ACTION_SET_VALUE, value.data(), nullptr));
    }
    double toDouble(const Option& o, SANE_Word w) const {
        return o.d->type == SANE_TYPE_FIXED ? SANE_UNFIX(w) : static_cast<double>(w);
    }
    // Whole-number options are rounded, not truncated, so a computed 299.9999 is sent as 300.
    SANE_Word toWord(const Option& o, double v) const {
        return o.d->type == SANE_TYPE_FIXED ? SANE_FIX(v) : static_cast<SANE_Word>(std::lround(v));
    }
    std::optional<double> getNumber(const Option& o) const {
        if (!o.numeric() || !SANE_OPTION_IS_ACTIVE(o.d->cap)) return std::nullopt;
        // An option may be an array, and a read fills all of it, so the buffer covers the declared
        // size though the first element alone is returned.
        std::vector<SANE_Word> value(static_cast<std::size_t>(o.d->size) / sizeof(SANE_Word) + 1, 0);
        if (sane_control_option(m_handle, o.index, SANE_ACTION_GET_VALUE, value.data(), nullptr) !=
            SANE_STATUS_GOOD)
            return std::nullopt;
        return toDouble(o, value[0]);
    }
    bool setNumber(const Option& o, double v) {
        if (!o.settable() || !o.numeric()) return false;
        // Each element of an array option gets the same value.
        std::vector<SANE_Word> value(static_cast<std::size_t>(o.d->size) / sizeof(SANE_Word) + 1, toWord(o, v));
        return report(o, sane_control_option(m_handle, o.index, SANE_ACTION_SET_VALUE, value.data(), nullptr));
    }
    // Turns a refusal into a message and a false result. applyOptions ignores that result, so one
    // refused option does not keep the others from being set.
    bool report(const Option& o, SANE_Status status) const {
        if (status == SANE_STATUS_GOOD) return true;
        std::cerr << "pagimo scanner " << m_device << ": option " << o.d->name << ": " << sane_strstatus(status)
                  << '\n';
        return false;
    }
    Allowed allowed(const Option& o) const {
        Allowed a;
        if (!o.numeric()) return a;
        if (o.d->constraint_type == SANE_CONSTRAINT_RANGE && o.d->constraint.range != nullptr) {
            const SANE_Range& r = *o.d->constraint.range;
            a.range = true;
            a.min = toDouble(o, r.min);
            a.max = toDouble(o, r.max);
            a.quant = toDouble(o, r.quant);
        } else if (o.d->constraint_type == SANE_CONSTRAINT_WORD_LIST && o.d->constraint.word_list != nullptr) {
            const SANE_Word* w = o.d->constraint.word_list;
            // The first word of the list is its length: {3, 75, 150, 300} yields 75, 150 and 300.
            // The limit of 1000 bounds the loop when the device states a larger count.
            for (SANE_Word i = 1; i <= std::min<SANE_Word>(w[0], 1000); ++i)
                a.list.push_back(toDouble(o, w[i]));
        }
        return a;
    }
    static std::vector<std::string> strings(const Option& o) {
        std::vector<std::string> out;
        if (!o || o.d->type != SANE_TYPE_STRING || o.d->constraint_type != SANE_CONSTRAINT_STRING_LIST)
            return out;
        for (const SANE_String_Const* s = o.d->constraint.string_list; s != nullptr && *s != nullptr; ++s)
            out.emplace_back(*s);
        return out;
    }

    // What the options offer, read once when the source opens.
    void readDevice() {
        m_modes = strings(find(SANE_NAME_SCAN_MODE));
        for (const std::string& m : m_modes) {
            // Halftone modes are left out altogether. A lineart mode whose name also contains
            // "colo" is not taken as black and white, nor does it reach the colour branch. Among
            // several matches the last lineart name is kept, but the first grey and the first
            // colour one.
            if (contains(m, "halftone")) continue;
            if (contains(m, "lineart") || contains(m, "binary")) {
                if (!contains(m, "colo")) m_lineartMode = m;
            } else if (contains(m, "gray") || contains(m, "grey")) {
                if (m_grayMode.empty()) m_grayMode = m;
            } else if (contains(m, "color") || contains(m, "colour")) {
                if (m_colorMode.empty()) m_colorMode = m;
            }
        }
        const Allowed depths = allowed(find(SANE_NAME_BIT_DEPTH));
        // Looks at listed depths; a depth given as a range leaves the list empty and counts as not
        // offering 1 bit.
        m_grayDepthOne = std::find(depths.list.begin(), depths.list.end(), 1.0) != depths.list.end();
        // Black and white is offered through a lineart mode or, failing that, through grey at 1
        // bit per pixel; applyOptions makes the same choice when it sets the mode and depth.
        if (!m_lineartMode.empty() || (!m_grayMode.empty() && m_grayDepthOne)) m_pixelTypes.push_back(TWPT_BW);
        if (!m_grayMode.empty()) m_pixelTypes.push_back(TWPT_GRAY);
        if (!m_colorMode.empty()) m_pixelTypes.push_back(TWPT_RGB);
        if (m_pixelTypes.empty()) {
            // No modes to choose from: the device scans as it is.
            SANE_Parameters p{};
            // The parameters start zeroed and the call's status is not used: if it fills nothing
            // in, the format reads as grey with depth 0 and the type becomes TWPT_GRAY.
            sane_get_parameters(m_handle, &p);
            m_pixelTypes.push_back(p.format != SANE_FRAME_GRAY ? TWPT_RGB : p.depth == 1 ? TWPT_BW : TWPT_GRAY);
        }
        m_pixelType = currentPixelType();

        m_sources = strings(find(SANE_NAME_SCAN_SOURCE));
        for (const std::string& s : m_sources) {
            // Duplex is tested first because a name such as "ADF Duplex" also names a feeder. A
            // name that matches neither counts as the flatbed, and the first name of each kind is
            // kept.
            std::string& kind = namesDuplex(s)   ? m_duplexSource
                                : namesFeeder(s) ? m_feederSource
                                                 : m_flatbedSource;
            if (kind.empty()) kind = s;
        }
        const std::string chosen = getString(find(SANE_NAME_SCAN_SOURCE));
        m_feederEnabled = !m_feederSource.empty() && chosen == m_feederSource;
        m_duplexEnabled = !m_duplexSource.empty() && chosen == m_duplexSource;

        const Option res = resolutionOption(false);
        m_resolutions = allowed(res);
        const double current = getNumber(res).value_or(0);
        // A missing or senseless current value (below 1) falls back to the allowed resolution
        // nearest 300, or to 300 itself when the device states no constraint.
        m_dpiX = m_dpiY = current >= 1 ? current : m_resolutions.snap(300);

        const Option brx = find(SANE_NAME_SCAN_BR_X), bry = find(SANE_NAME_SCAN_BR_Y);
        const Option tlx = find(SANE_NAME_SCAN_TL_X), tly = find(SANE_NAME_SCAN_TL_Y);
        // The surface is taken from the corner options when all four exist and the unit is
        // millimetres. Otherwise, or when the far corners have no range, it stays zero, hasArea is
        // false and the area options are left untouched.
        if (brx && bry && tlx && tly && brx.d->unit == SANE_UNIT_MM) {
            const Allowed ax = allowed(brx), ay = allowed(bry), lx = allowed(tlx), ly = allowed(tly);
            if (ax.range && ay.range) {
                m_surface = {lx.range ? lx.min : 0, ly.range ? ly.min : 0, ax.max, ay.max};
                m_area = m_surface;
            }
        }
    }

    int currentPixelType() const {
        const std::string mode = getString(find(SANE_NAME_SCAN_MODE));
        int wanted = m_pixelTypes.front();
        if (!mode.empty()) {
            const auto depth = getNumber(find(SANE_NAME_BIT_DEPTH));
            // An unreadable depth is an empty optional, which compares unequal to 1.0, so the grey
            // mode is then reported as grey.
            if (mode == m_lineartMode || (mode == m_grayMode && depth == 1.0)) wanted = TWPT_BW;
            else if (mode == m_grayMode) wanted = TWPT_GRAY;
            else if (mode == m_colorMode) wanted = TWPT_RGB;
        }
        // The result is guaranteed to be in m_pixelTypes, which list16 and the dialog's index
        // lookup depend on.
        return std::find(m_pixelTypes.begin(), m_pixelTypes.end(), wanted) != m_pixelTypes.end()
                   ? wanted
                   : m_pixelTypes.front();
    }

    Option resolutionOption(bool y) const {
        // A device with one common resolution option returns it for both axes. The equal indexes
        // tell applyOptions to set it once, from m_dpiX.
        if (Option o = find(SANE_NAME_SCAN_RESOLUTION); o.numeric()) return o;
        return find(y ? SANE_NAME_SCAN_Y_RESOLUTION : SANE_NAME_SCAN_X_RESOLUTION);
    }

    // The source value the choices ask for: duplex or the feeder when enabled, else the
    // flatbed, else (a device without one) its feeder.
    const std::string& chosenSource() const {
        // Duplex wins when both flags are set, and a flag whose source the device lacks is passed
        // over.
        if (m_duplexEnabled && !m_duplexSource.empty()) return m_duplexSource;
        if (m_feederEnabled && !m_feederSource.empty()) return m_feederSource;
        if (!m_flatbedSource.empty()) return m_flatbedSource;
        return m_feederSource.empty() ? m_duplexSource : m_feederSource;
    }

    bool hasArea() const { return m_surface.right > m_surface.left && m_surface.bottom > m_surface.top; }

    // Sets the options for the choices made, in the order they depend on each other.
    void applyOptions() {
        // Setting one option can change which others are active or what they allow, so each is
        // looked up after those before it have been set.
        const Option source = find(SANE_NAME_SCAN_SOURCE);
        if (!m_sources.empty()) setString(source, chosenSource());
        const std::string mode = m_pixelType == TWPT_RGB  ? m_colorMode
                                 : m_pixelType == TWPT_BW ? (m_lineartMode.empty() ? m_grayMode : m_lineartMode)
                                                          : m_grayMode;
        // An empty mode means the device offers no mode for this pixel type, and its current one
        // stays in force.
        if (!mode.empty()) setString(find(SANE_NAME_SCAN_MODE), mode);
        const Option depth = find(SANE_NAME_BIT_DEPTH);
        if (depth.settable()) {
            const bool bilevelAsGray = m_pixelType == TWPT_BW && m_lineartMode.empty();
            const double wanted = bilevelAsGray ? 1 : 8;
            const Allowed a = allowed(depth);
            // Without a lineart mode, black and white needs depth 1 and asks for it regardless of
            // the list. For the rest, 8 is set if it is listed: a device with 8 and 16 gets 8, one
            // with a depth range keeps what it has.
            if (bilevelAsGray || std::find(a.list.begin(), a.list.end(), wanted) != a.list.end())
                setNumber(depth, wanted);
        }
        const Option x = resolutionOption(false), y = resolutionOption(true);
        setNumber(x, m_dpiX);
        if (y.index != x.index) setNumber(y, m_dpiY);
        if (hasArea()) {
            setNumber(find(SANE_NAME_SCAN_TL_X), m_area.left);
            setNumber(find(SANE_NAME_SCAN_TL_Y), m_area.top);
            setNumber(find(SANE_NAME_SCAN_BR_X), m_area.right);
            setNumber(find(SANE_NAME_SCAN_BR_Y), m_area.bottom);
        }
    }

    // ---- capabilities ----
    struct Answer {
        TW_UINT16 conType;
        std::vector<std::uint8_t> bytes;
    };

    static Answer one(TW_UINT16 type, std::uint32_t slot) { return {TWON_ONEVALUE, OneValue(type, slot)}; }
    static Answer list16(const std::vector<int>& items, int current) {
        std::vector<std::uint32_t> slots(items.begin(), items.end());
        // The container carries the position of the current value, not the value itself: with
        // items BW, GRAY, RGB and GRAY current, it is 1. The current value must be among the
        // items, or the position would lie past the end.
        const auto at = std::find(items.begin(), items.end(), current);
        return {TWON_ENUMERATION,
                Enumeration(TWTY_UINT16, slots, static_cast<std::uint32_t>(at - items.begin()))};
    }

    Answer resolution(double current) const {
        const Allowed& a = m_resolutions;
        if (a.range) {
            TwainContainerBytes b(sizeof(TW_RANGE));
            b.put(TWTY_FIX32);
            // A device without a step size is described with a step of 1.
            const double step = a.quant > 0 ? a.quant : 1;
            // The order is fixed by the range container: minimum, maximum, step, default, current.
            // The current value also stands in for the default.
            for (double v : {a.min, a.max, step, current, current}) b.put(Fix32Slot(v));
            return {TWON_RANGE, b.take()};
        }
        if (a.list.empty()) return one(TWTY_FIX32, Fix32Slot(current));
        std::vector<std::uint32_t> items;
        std::uint32_t index = 0;
        for (std::size_t i = 0; i < a.list.size(); ++i) {
            items.push_back(Fix32Slot(a.list[i]));
            // Compared with a tolerance because the values have passed through fixed-point
            // conversion. If nothing matches, the first entry is marked as current.
            if (std::fabs(a.list[i] - current) < 0.01) index = static_cast<std::uint32_t>(i);
        }
        return {TWON_ENUMERATION, Enumeration(TWTY_FIX32, items, index)};
    }

    // An empty result means the capability is not supported by this device. Both reading and
    // setting go through this test, so a capability missing here cannot be read, and a set request
    // is told that it is unsupported.
    std::optional<Answer> answerFor(TW_UINT16 cap) const {
        const auto flag = [](bool v) { return one(TWTY_BOOL, v ? 1u : 0u); };
        const bool feeder = !m_feederSource.empty();
        switch (cap) {
        case ICAP_PIXELTYPE: return list16(m_pixelTypes, m_pixelType);
        case ICAP_XRESOLUTION: return resolution(m_dpiX);
        case ICAP_YRESOLUTION: return resolution(m_dpiY);
        case ICAP_UNITS: return list16({TWUN_INCHES}, TWUN_INCHES);
        case ICAP_PIXELFLAVOR:
            return list16({TWPF_CHOCOLATE, TWPF_VANILLA}, m_vanilla ? TWPF_VANILLA : TWPF_CHOCOLATE);
        case ICAP_COMPRESSION: return one(TWTY_UINT16, TWCP_NONE);
        case ICAP_PLANARCHUNKY: return one(TWTY_UINT16, TWPC_CHUNKY);
        case ICAP_XFERMECH: return list16({TWSX_NATIVE, TWSX_MEMORY}, m_mechanism);
        case CAP_INDICATORS: return flag(m_indicators);
        case ICAP_PHYSICALWIDTH:
            if (!hasArea()) return std::nullopt;
            return one(TWTY_FIX32, Fix32Slot((m_surface.right - m_surface.left) / kMmPerInch));
        case ICAP_PHYSICALHEIGHT:
            if (!hasArea()) return std::nullopt;
            return one(TWTY_FIX32, Fix32Slot((m_surface.bottom - m_surface.top) / kMmPerInch));
        case CAP_FEEDERENABLED:
            if (!feeder) return std::nullopt;
            // Without a flatbed the feeder is reported as enabled whatever the application set, in
            // line with chosenSource, which falls back to the feeder.
            return flag(m_feederEnabled || m_flatbedSource.empty());
        case CAP_DUPLEX:
            if (m_duplexSource.empty()) return std::nullopt;
            return one(TWTY_UINT16, TWDX_1PASSDUPLEX);
        case CAP_DUPLEXENABLED:
            if (m_duplexSource.empty()) return std::nullopt;
            return flag(m_duplexEnabled);
        case CAP_AUTOFEED:
            if (!feeder) return std::nullopt;
            return flag(m_autoFeed);
        default: return std::nullopt;
        }
    }

    TW_UINT16 capability(TW_UINT16 msg, TW_CAPABILITY& cap, TW_UINT16& condition) {
        // Default and current queries get the same answer as MSG_GET; no separate defaults are
        // kept.
        if (msg == MSG_GET || msg == MSG_GETCURRENT || msg == MSG_GETDEFAULT) {
            auto answer = answerFor(cap.Cap);
            if (!answer) {
                condition = TWCC_CAPUNSUPPORTED;
                return TWRC_FAILURE;
            }
            return AnswerCapability(cap, answer->conType, answer->bytes, condition);
        }
        if (msg != MSG_SET) {
            condition = TWCC_CAPBADOPERATION;
            return TWRC_FAILURE;
        }
        const auto value = RequestedValue(cap, answerFor(cap.Cap).has_value(), condition);
        const auto taken = value ? apply(cap.Cap, *value) : std::nullopt;
        if (taken) return *taken;
        // Two failures are told apart: when no value could be obtained, the condition is the one
        // RequestedValue was given to fill in; a value that apply refuses becomes TWCC_BADVALUE.
        if (value) condition = TWCC_BADVALUE;
        return TWRC_FAILURE;
    }

    // Takes a value the application sets; nullopt for one the device cannot take.
    std::optional<TW_UINT16> apply(TW_UINT16 cap, double value) {
        const int whole = static_cast<int>(std::lround(value));
        switch (cap) {
        case ICAP_PIXELTYPE:
            if (std::find(m_pixelTypes.begin(), m_pixelTypes.end(), whole) == m_pixelTypes.end())
                return std::nullopt;
            m_pixelType = whole;
            return TWRC_SUCCESS;
        case ICAP_XRESOLUTION:
        case ICAP_YRESOLUTION: {
            if (value <= 0) return std::nullopt;
            const double snapped = m_resolutions.snap(value);
            (cap == ICAP_XRESOLUTION ? m_dpiX : m_dpiY) = snapped;
            // A changed value is accepted but flagged, so the application knows to read it back:
            // with 75, 150 and 300 allowed, a request for 200 stores 150 and returns
            // TWRC_CHECKSTATUS. The tolerance ignores fixed-point rounding.
            return std::fabs(snapped - value) > 1e-3 ? TWRC_CHECKSTATUS : TWRC_SUCCESS;
        }
        case ICAP_UNITS:
            if (whole != TWUN_INCHES) return std::nullopt;
            return TWRC_SUCCESS;
        case ICAP_PIXELFLAVOR:
            if (whole != TWPF_CHOCOLATE && whole != TWPF_VANILLA) return std::nullopt;
            m_vanilla = whole == TWPF_VANILLA;
            return TWRC_SUCCESS;
        case ICAP_COMPRESSION:
        case ICAP_PLANARCHUNKY:
            // Zero is both TWCP_NONE and TWPC_CHUNKY, the single value answerFor reports for
            // either capability.
            if (whole != 0) return std::nullopt;
            return TWRC_SUCCESS;
        case ICAP_XFERMECH:
            if (whole != TWSX_NATIVE && whole != TWSX_MEMORY) return std::nullopt;
            m_mechanism = whole;
            return TWRC_SUCCESS;
        case CAP_INDICATORS: m_indicators = whole != 0; return TWRC_SUCCESS;
        case CAP_FEEDERENABLED: m_feederEnabled = whole != 0; return TWRC_SUCCESS;
        case CAP_DUPLEXENABLED: m_duplexEnabled = whole != 0; return TWRC_SUCCESS;
        case CAP_AUTOFEED: m_autoFeed = whole != 0; return TWRC_SUCCESS;
        default: return std::nullopt;
        }
    }

    // The scan area as the protocol's frame, in inches from the surface's corner.
    TW_UINT16 layout(TW_UINT16 msg, TW_IMAGELAYOUT& l) {
        if (msg == MSG_GET || msg == MSG_GETDEFAULT || msg == MSG_GETCURRENT) {
            // The default frame is the whole surface, while the other queries return the area
            // chosen so far.
            const Area a = msg == MSG_GETDEFAULT ? m_surface : m_area;
            l = TW_IMAGELAYOUT{};
            l.Frame = {ToFix32((a.left - m_surface.left) / kMmPerInch),
                       ToFix32((a.top - m_surface.top) / kMmPerInch),
                       ToFix32((a.right - m_surface.left) / kMmPerInch),
                       ToFix32((a.bottom - m_surface.top) / kMmPerInch)};
            l.DocumentNumber = l.PageNumber = l.FrameNumber = 1;
            return TWRC_SUCCESS;
        }
        if (msg == MSG_RESET) {
            m_area = m_surface;
            return TWRC_SUCCESS;
        }
        if (msg != MSG_SET || !hasArea()) return TWRC_FAILURE;
        const auto mm = [](TW_FIX32 f) {
            // Rounding to 0.01 mm removes the fixed-point error of at most about 0.0004 mm: 210 mm
            // travels as roughly 8.26772 inches and comes back as 210.
            return std::round((f.Whole + f.Frac / 65536.0) * kMmPerInch * 100) / 100;
        };
        // The application's frame starts at the surface's corner, so the corner is added to get
        // the device's own coordinates.
        Area wanted{m_surface.left + mm(l.Frame.Left), m_surface.top + mm(l.Frame.Top),
                    m_surface.left + mm(l.Frame.Right), m_surface.top + mm(l.Frame.Bottom)};
        Area a{std::clamp(wanted.left, m_surface.left, m_surface.right),
               std::clamp(wanted.top, m_surface.top, m_surface.bottom),
               std::clamp(wanted.right, m_surface.left, m_surface.right),
               std::clamp(wanted.bottom, m_surface.top, m_surface.bottom)};
        // A frame wholly outside the surface has both edges clamped to the same border and is
        // refused here, before m_area changes.
        if (a.right <= a.left || a.bottom <= a.top) return TWRC_FAILURE;
        m_area = a;
        const bool exact = a.left == wanted.left && a.top == wanted.top && a.right == wanted.right &&
                           a.bottom == wanted.bottom;
        return exact ? TWRC_SUCCESS : TWRC_CHECKSTATUS;
    }


    // The source's own dialog; false when the user cancelled.
    bool showDialog(SaneDialog& dialog) {
        SaneDialogSettings s;
        s.device = m_title;
        // Runs parallel to s.modes, so the index the dialog returns can be turned back into a
        // pixel type.
        std::vector<int> types;
        for (int t : m_pixelTypes) {
            types.push_back(t);
            s.modes.push_back(t == TWPT_BW ? "Lineart" : t == TWPT_GRAY ? "Gray" : "Color");
        }
        s.mode = static_cast<int>(std::find(types.begin(), types.end(), m_pixelType) - types.begin());
        for (int dpi : {75, 100, 150, 200, 300, 400, 600, 1200}) {
            // A usual resolution is offered if the device would take it unchanged: with a range of
            // 50 to 600 in steps of 50, 75 snaps to 100 and is dropped, while 300 stays.
            const double v = m_resolutions.snap(dpi);
            if (std::fabs(v - dpi) < 0.01) s.resolutions.push_back(dpi);
        }
        for (double v : m_resolutions.list)
            if (std::find(s.resolutions.begin(), s.resolutions.end(), static_cast<int>(v)) ==
                s.resolutions.end())
                s.resolutions.push_back(static_cast<int>(v));
        std::sort(s.resolutions.begin(), s.resolutions.end());
        s.resolution = static_cast<int>(std::lround(m_dpiX));
        for (const std::string* offered : {&m_flatbedSource, &m_feederSource, &m_duplexSource})
            if (!offered->empty()) s.sources.push_back(*offered);
        // With fewer than two sources there is nothing to choose. The empty list also makes the
        // range test after the dialog fail, so the feeder and duplex flags keep their values.
        if (s.sources.size() < 2) s.sources.clear();
        s.source =
            static_cast<int>(std::find(s.sources.begin(), s.sources.end(), chosenSource()) - s.sources.begin());
        if (hasArea()) {
            s.maxWidth = m_surface.right - m_surface.left;
            s.maxHeight = m_surface.bottom - m_surface.top;
            // The dialog works in millimetres from the surface's corner, so the corner is
            // subtracted here and added again when the answer is stored.
            s.left = m_area.left - m_surface.left;
            s.top = m_area.top - m_surface.top;
            s.right = m_area.right - m_surface.left;
            s.bottom = m_area.bottom - m_surface.top;
        }
        const int shown = dialog.Show(s);
        if (shown == -2) return true;  // no display: scan with the settings as they are
        // Any result other than 1 or -2 counts as cancelled, and the fields keep what they held
        // before the dialog.
        if (shown != 1) return false;
        if (s.mode >= 0 && s.mode < static_cast<int>(types.size()))
            m_pixelType = types[static_cast<std::size_t>(s.mode)];
        // The dialog has one resolution for both axes, so accepting it also replaces a different
        // vertical one set through ICAP_YRESOLUTION.
        if (s.resolution > 0) m_dpiX = m_dpiY = m_resolutions.snap(s.resolution);
        if (s.source >= 0 && s.source < static_cast<int>(s.sources.size())) {
            const std::string& chosen = s.sources[static_cast<std::size_t>(s.source)];
            // Choosing the flatbed clears both flags, which leads chosenSource back to it.
            m_feederEnabled = chosen == m_feederSource;
            m_duplexEnabled = chosen == m_duplexSource;
        }
        // An empty or inverted frame is ignored and the previous area stays.
        if (hasArea() && s.right > s.left && s.bottom > s.top)
            m_area = {m_surface.left + s.left, m_surface.top + s.top,
                      m_surface.left + std::min(s.right, s.maxWidth),
                      m_surface.top + std::min(s.bottom, s.maxHeight)};
        return true;
    }

    struct Area {
        double left = 0, top = 0, right = 0, bottom = 0;  // millimetres
    };

    // Used but not closed by this class, so it must stay open as long as the object is in use.
    const SANE_Handle m_handle;
    const std::string m_device, m_title;

    std::vector<std::string> m_modes, m_sources;
    // An empty name means the device has no such mode or source; the tests throughout the class
    // rely on that.
    std::string m_lineartMode, m_grayMode, m_colorMode, m_feederSource, m_flatbedSource, m_duplexSource;
    bool m_grayDepthOne = false;
    std::vector<int> m_pixelTypes;
    int m_pixelType = TWPT_BW;
    Allowed m_resolutions;
    double m_dpiX = 300, m_dpiY = 300;
    // m_surface is what the device can reach and stays fixed after readDevice; m_area is the part
    // to scan, in the same coordinates.
    Area m_surface, m_area;
    bool m_vanilla = false, m_indicators = true, m_feederEnabled = false, m_duplexEnabled = false;
    bool m_autoFeed = false;
    int m_mechanism = TWSX_NATIVE;
};

}  // namespace

// The constructor already queries the device, so the handle must be open when this is called.
std::unique_ptr<SaneDevice> MakeSaneDevice(SANE_Handle handle, std::string name, std::string title) {
    return std::make_unique<Device>(handle, std::move(name), std::move(title));
}

}  // namespace pagimo::scan::manager
