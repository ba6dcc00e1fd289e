/*
 * Lets TWAIN applications scan from SANE devices: SaneProvider lists the devices and opens one as
 * a SaneSource, whose Entry turns protocol messages into option settings and scans. Settings
 * gather in members and reach the device when the source is enabled. Events then start the first
 * page; image description, native or memory transfer read it whole into m_image through readImage,
 * and the end of each transfer either starts the next feeder page or ends the batch. m_scanning
 * stays true from a start to endBatch. A shared SaneRuntime keeps SANE running while the provider
 * or a source needs it.
 */
#include "scan/manager/sane_source.h"

#include <sane/sane.h>
#include <sane/saneopts.h>

#include <algorithm>
#include <chrono>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>
#include <utility>

#include "scan/manager/container_bytes.h"
#include "scan/manager/sane_page.h"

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

std::string lower(std::string text) {
    // tolower takes unsigned char values; a negative char from an accented letter would be
    // undefined.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool contains(const std::string& text, const char* part) { return lower(text).find(part) != std::string::npos; }

bool namesFeeder(const std::string& source) {
    return contains(source, "adf") || contains(source, "feeder") || contains(source, "automatic document");
}

// Leaves at least one zero byte at the end: longer text is cut to the field's size less one,
// shorter text is padded with zeros.
void copyField(TW_STR32& field, const std::string& text) {
    std::memset(field, 0, sizeof field);
    std::memcpy(field, text.data(), std::min<std::size_t>(text.size(), sizeof field - 1));
}

std::string cut(const std::string& text, std::size_t n) { return text.substr(0, std::min(n, text.size())); }

constexpr std::size_t kNameChars = sizeof(TW_STR32) - 1;
// A feeder that never says it is empty still ends its batch.
constexpr int kMaxFeederPages = 9999;
constexpr double kMmPerInch = 25.4;
// How long a backend's reader thread is given to end or block before a cancel.
constexpr auto kReaderQuiet = std::chrono::milliseconds(200);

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

// One option of the device, found by name.
struct Option {
    SANE_Int index = -1;
    const SANE_Option_Descriptor* d = nullptr;
    explicit operator bool() const { return d != nullptr; }
    bool settable() const { return d != nullptr && SANE_OPTION_IS_ACTIVE(d->cap) && SANE_OPTION_IS_SETTABLE(d->cap); }
    // A size of 4 bytes holds one SANE_Word, which getNumber and setNumber count on.
    bool numeric() const { return d != nullptr && (d->type == SANE_TYPE_INT || d->type == SANE_TYPE_FIXED) && d->size >= 4; }
};

// A numeric option's allowed values: a range (quant 0 = any) or a list.
struct Allowed {
    bool range = false;
    double min = 0, max = 0, quant = 0;
    std::vector<double> list;

    // Nearest value the device accepts. With a range of 75 to 1200 in steps of 75, 310 becomes 75
    // + round(235 / 75) * 75 = 300. In a list of 100, 200, 300 a tie such as 250 takes the earlier
    // entry, 200. Without any constraint v comes back unchanged.
    double snap(double v) const {
        if (!range) {
            if (list.empty()) return v;
            return *std::min_element(list.begin(), list.end(), [v](double a, double b) {
                return std::fabs(a - v) < std::fabs(b - v);
            });
        }
        v = std::clamp(v, min, max);
        // Rounding can step past the top when the range is no whole number of steps: 50 to 600 by
        // 100 turns 600 into 650, hence the min.
        if (quant > 0) v = std::min(max, min + std::round((v - min) / quant) * quant);
        return v;
    }
};

class SaneSource : public DataSource {
public:
    // Takes over the open handle, which the destructor closes. dialog is borrowed and may be null;
    // otherwise it must outlive the source.
    SaneSource(std::shared_ptr<SaneRuntime> runtime, SANE_Handle handle, std::string device,
               std::string title, SaneDialog* dialog)
        : m_runtime(std::move(runtime)), m_handle(handle), m_device(std::move(device)),
          m_title(std::move(title)), m_dialog(dialog) {
        readDevice();
    }
    ~SaneSource() override {
        // The scan is cancelled while the handle is still open. m_runtime goes after this body, so
        // sane_exit cannot come before sane_close.
        endBatch();
        sane_close(m_handle);
    }
    SaneSource(const SaneSource&) = delete;
    SaneSource& operator=(const SaneSource&) = delete;

    // dat decides the type that data is cast to, so the caller must pass the matching structure,
    // not null. Pairs without a handler here end in TWCC_BADPROTOCOL.
    TW_UINT16 Entry(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, void* data, TW_UINT16& condition) override {
        condition = TWCC_SUCCESS;
        if (dg == DG_CONTROL) {
            switch (dat) {
            case DAT_CAPABILITY: return capability(msg, *static_cast<TW_CAPABILITY*>(data), condition);
            case DAT_USERINTERFACE: return userInterface(msg, *static_cast<TW_USERINTERFACE*>(data));
            case DAT_EVENT: return event(*static_cast<TW_EVENT*>(data));
            case DAT_SETUPMEMXFER: return setupMemory(*static_cast<TW_SETUPMEMXFER*>(data), condition);
            case DAT_PENDINGXFERS: return pending(msg, *static_cast<TW_PENDINGXFERS*>(data));
            default: break;
            }
        } else if (dg == DG_IMAGE) {
            switch (dat) {
            case DAT_IMAGEINFO: return imageInfo(*static_cast<TW_IMAGEINFO*>(data), condition);
            case DAT_IMAGELAYOUT: return layout(msg, *static_cast<TW_IMAGELAYOUT*>(data));
            case DAT_IMAGENATIVEXFER: return nativeTransfer(*static_cast<TW_HANDLE*>(data), condition);
            case DAT_IMAGEMEMXFER: return memoryTransfer(*static_cast<TW_IMAGEMEMXFER*>(data), condition);
            default: break;
            }
        }
        condition = TWCC_BADPROTOCOL;
        return TWRC_FAILURE;
    }

private:
    // ---- the device's options ----
    Option find(const char* name) const {
        // Option 0 holds the number of options in SANE, so the search starts at 1 and ends at the
        // first missing descriptor. Searching again at each use matters because setting one option
        // can change which others are active and what they allow.
        for (SANE_Int i = 1;; ++i) {
            const SANE_Option_Descriptor* d = sane_get_option_descriptor(m_handle, i);
            if (d == nullptr) return {};
            if (d->name != nullptr && std::strcmp(d->name, name) == 0) return {i, d};
        }
    }
    std::string getString(const Option& o) const {
        if (!o || o.d->type != SANE_TYPE_STRING || o.d->size < 1) return {};
        // One byte more than the option's size, all zero, so the text ends even when the device
        // fills its whole size.
        std::vector<char> value(static_cast<std::size_t>(o.d->size) + 1, '\0');
        if (sane_control_option(m_handle, o.index, SANE_ACTION_GET_VALUE, value.data(), nullptr) != SANE_STATUS_GOOD)
            return {};
        return value.data();
    }
    bool setString(const Option& o, const std::string& text) {
        if (!o.settable() || o.d->type != SANE_TYPE_STRING) return false;
        // The buffer spans the option's full size even for short text, because a backend may write
        // the value it really took back into it.
        std::vector<char> value(std::max<std::size_t>(static_cast<std::size_t>(o.d->size), text.size() + 1), '\0');
        std::memcpy(value.data(), text.data(), text.size());
        return report(o, sane_control_option(m_handle, o.index, SANE_ACTION_SET_VALUE, value.data(), nullptr));
    }
    // SANE_TYPE_FIXED words carry 16 fraction bits: 98304 stands for 1.5. Integer options hold the
    // number itself.
    double toDouble(const Option& o, SANE_Word w) const {
        return o.d->type == SANE_TYPE_FIXED ? SANE_UNFIX(w) : static_cast<double>(w);
    }
    SANE_Word toWord(const Option& o, double v) const {
        return o.d->type == SANE_TYPE_FIXED ? SANE_FIX(v) : static_cast<SANE_Word>(std::lround(v));
    }
    // Gives nothing for options that are missing, not numeric, inactive or unreadable. For an
    // option with several words, the first counts.
    std::optional<double> getNumber(const Option& o) const {
        if (!o.numeric() || !SANE_OPTION_IS_ACTIVE(o.d->cap)) return std::nullopt;
        std::vector<SANE_Word> value(static_cast<std::size_t>(o.d->size) / sizeof(SANE_Word) + 1, 0);
        if (sane_control_option(m_handle, o.index, SANE_ACTION_GET_VALUE, value.data(), nullptr) != SANE_STATUS_GOOD)
            return std::nullopt;
        return toDouble(o, value[0]);
    }
    bool setNumber(const Option& o, double v) {
        if (!o.settable() || !o.numeric()) return false;
        std::vector<SANE_Word> value(static_cast<std::size_t>(o.d->size) / sizeof(SANE_Word) + 1, toWord(o, v));
        return report(o, sane_control_option(m_handle, o.index, SANE_ACTION_SET_VALUE, value.data(), nullptr));
    }
    bool report(const Option& o, SANE_Status status) const {
        if (status == SANE_STATUS_GOOD) return true;
        std::cerr << "pagimo scanner " << m_device << ": option " << o.d->name << ": " << sane_strstatus(status) << '\n';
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
            // The first word of a SANE word list is the count, so values start at index 1; no more
            // than 1000 are taken.
            const SANE_Word* w = o.d->constraint.word_list;
            for (SANE_Word i = 1; i <= std::min<SANE_Word>(w[0], 1000); ++i) a.list.push_back(toDouble(o, w[i]));
        }
        return a;
    }
    static std::vector<std::string> strings(const Option& o) {
        std::vector<std::string> out;
        if (!o || o.d->type != SANE_TYPE_STRING || o.d->constraint_type != SANE_CONSTRAINT_STRING_LIST) return out;
        for (const SANE_String_Const* s = o.d->constraint.string_list; s != nullptr && *s != nullptr; ++s)
            out.emplace_back(*s);
        return out;
    }

    // What the options offer, read once when the source opens.
    void readDevice() {
        m_modes = strings(find(SANE_NAME_SCAN_MODE));
        // Sorts the device's mode names into three kinds by their words. Halftone is passed over,
        // and so is a lineart mode in colour; for grey and colour the first match stays, for
        // lineart the last. "Lineart", "Gray", "Color" fill one member each.
        for (const std::string& m : m_modes) {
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
        m_grayDepthOne = std::find(depths.list.begin(), depths.list.end(), 1.0) != depths.list.end();
        // Black and white can also come from a grey mode at depth 1; applyOptions then sets that
        // depth.
        if (!m_lineartMode.empty() || (!m_grayMode.empty() && m_grayDepthOne)) m_pixelTypes.push_back(TWPT_BW);
        if (!m_grayMode.empty()) m_pixelTypes.push_back(TWPT_GRAY);
        if (!m_colorMode.empty()) m_pixelTypes.push_back(TWPT_RGB);
        if (m_pixelTypes.empty()) {
            // No modes to choose from: the device scans as it is.
            SANE_Parameters p{};
            sane_get_parameters(m_handle, &p);
            m_pixelTypes.push_back(p.format != SANE_FRAME_GRAY ? TWPT_RGB : p.depth == 1 ? TWPT_BW : TWPT_GRAY);
        }
        // Needs m_pixelTypes filled, as it falls back on the first entry.
        m_pixelType = currentPixelType();

        m_sources = strings(find(SANE_NAME_SCAN_SOURCE));
        for (const std::string& s : m_sources) {
            if (namesFeeder(s) && m_feederSource.empty()) m_feederSource = s;
            if (!namesFeeder(s) && m_flatbedSource.empty()) m_flatbedSource = s;
        }
        m_feederEnabled = !m_feederSource.empty() && getString(find(SANE_NAME_SCAN_SOURCE)) == m_feederSource;

        const Option res = resolutionOption(false);
        m_resolutions = allowed(res);
        const double current = getNumber(res).value_or(0);
        // An unreadable or zero resolution falls back to the allowed value nearest 300, so
        // m_resolutions has to be set first.
        m_dpiX = m_dpiY = current >= 1 ? current : m_resolutions.snap(300);

        const Option brx = find(SANE_NAME_SCAN_BR_X), bry = find(SANE_NAME_SCAN_BR_Y);
        const Option tlx = find(SANE_NAME_SCAN_TL_X), tly = find(SANE_NAME_SCAN_TL_Y);
        // An area is offered when all four corner options exist, the unit is millimetres and the
        // far corners have ranges. Otherwise m_surface stays all zero, hasArea is false and
        // applyOptions leaves the device's area alone.
        if (brx && bry && tlx && tly && brx.d->unit == SANE_UNIT_MM) {
            const Allowed ax = allowed(brx), ay = allowed(bry), lx = allowed(tlx), ly = allowed(tly);
            if (ax.range && ay.range) {
                m_surface = {lx.range ? lx.min : 0, ly.range ? ly.min : 0, ax.max, ay.max};
                m_area = m_surface;
            }
        }
    }

    // Works out the type from the device's present mode. Grey at depth 1 counts as black and
    // white. A type that is not in m_pixelTypes gives way to the first one, which keeps
    // m_pixelType within the list that list16 searches.
    int currentPixelType() const {
        const std::string mode = getString(find(SANE_NAME_SCAN_MODE));
        int wanted = m_pixelTypes.front();
        if (!mode.empty()) {
            const auto depth = getNumber(find(SANE_NAME_BIT_DEPTH));
            if (mode == m_lineartMode || (mode == m_grayMode && depth == 1.0)) wanted = TWPT_BW;
            else if (mode == m_grayMode) wanted = TWPT_GRAY;
            else if (mode == m_colorMode) wanted = TWPT_RGB;
        }
        return std::find(m_pixelTypes.begin(), m_pixelTypes.end(), wanted) != m_pixelTypes.end() ? wanted
                                                                                              : m_pixelTypes.front();
    }

    Option resolutionOption(bool y) const {
        // A common resolution option serves both axes; y matters when the device has separate
        // ones.
        if (Option o = find(SANE_NAME_SCAN_RESOLUTION); o.numeric()) return o;
        return find(y ? SANE_NAME_SCAN_Y_RESOLUTION : SANE_NAME_SCAN_X_RESOLUTION);
    }

    bool hasArea() const { return m_surface.right > m_surface.left && m_surface.bottom > m_surface.top; }

    // Sets the options for the choices made, in the order they depend on each other.
    void applyOptions() {
        const Option source = find(SANE_NAME_SCAN_SOURCE);
        // Source and mode come first since backends may reset or enable other options when these
        // change. A refused option is logged by report and the rest still go in, so a scan can
        // start with a value the device kept.
        if (!m_sources.empty()) setString(source, m_feederEnabled ? m_feederSource : m_flatbedSource);
        const std::string mode = m_pixelType == TWPT_RGB  ? m_colorMode
                                 : m_pixelType == TWPT_BW ? (m_lineartMode.empty() ? m_grayMode : m_lineartMode)
                                                          : m_grayMode;
        if (!mode.empty()) setString(find(SANE_NAME_SCAN_MODE), mode);
        const Option depth = find(SANE_NAME_BIT_DEPTH);
        if (depth.settable()) {
            const bool bilevelAsGray = m_pixelType == TWPT_BW && m_lineartMode.empty();
            const double wanted = bilevelAsGray ? 1 : 8;
            const Allowed a = allowed(depth);
            // Depth 8 is set when the device lists it; depth 1 is asked for regardless, since
            // without it a grey mode would not give a bilevel page.
            if (bilevelAsGray || std::find(a.list.begin(), a.list.end(), wanted) != a.list.end()) setNumber(depth, wanted);
        }
        const Option x = resolutionOption(false), y = resolutionOption(true);
        setNumber(x, m_dpiX);
        // With one common option both searches return the same index, and setting it again with
        // m_dpiY would override m_dpiX. A device without a y option gives index -1, and setNumber
        // declines it.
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
    // current must be among items: a missing one would give an index just past the end.
    static Answer list16(const std::vector<int>& items, int current) {
        std::vector<std::uint32_t> slots(items.begin(), items.end());
        const auto at = std::find(items.begin(), items.end(), current);
        return {TWON_ENUMERATION, Enumeration(TWTY_UINT16, slots, static_cast<std::uint32_t>(at - items.begin()))};
    }

    Answer resolution(double current) const {
        const Allowed& a = m_resolutions;
        if (a.range) {
            TwainContainerBytes b(sizeof(TW_RANGE));
            b.put(TWTY_FIX32);
            // A device without steps is reported with a step of 1. The slots follow in TW_RANGE's
            // order: minimum, maximum, step, default, current, where the current value also serves
            // as default.
            const double step = a.quant > 0 ? a.quant : 1;
            for (double v : {a.min, a.max, step, current, current}) b.put(Fix32Slot(v));
            return {TWON_RANGE, b.take()};
        }
        if (a.list.empty()) return one(TWTY_FIX32, Fix32Slot(current));
        std::vector<std::uint32_t> items;
        std::uint32_t index = 0;
        for (std::size_t i = 0; i < a.list.size(); ++i) {
            items.push_back(Fix32Slot(a.list[i]));
            if (std::fabs(a.list[i] - current) < 0.01) index = static_cast<std::uint32_t>(i);
        }
        return {TWON_ENUMERATION, Enumeration(TWTY_FIX32, items, index)};
    }

    // No value means the capability is not supported. capability relies on that for get and set
    // alike, so a new capability needs a case here as well as in apply.
    std::optional<Answer> answerFor(TW_UINT16 cap) const {
        const auto flag = [](bool v) { return one(TWTY_BOOL, v ? 1u : 0u); };
        const bool feeder = !m_feederSource.empty();
        switch (cap) {
        case ICAP_PIXELTYPE: return list16(m_pixelTypes, m_pixelType);
        case ICAP_XRESOLUTION: return resolution(m_dpiX);
        case ICAP_YRESOLUTION: return resolution(m_dpiY);
        case ICAP_UNITS: return list16({TWUN_INCHES}, TWUN_INCHES);
        case ICAP_PIXELFLAVOR: return list16({TWPF_CHOCOLATE, TWPF_VANILLA}, m_vanilla ? TWPF_VANILLA : TWPF_CHOCOLATE);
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
            return flag(m_feederEnabled);
        case CAP_AUTOFEED:
            if (!feeder) return std::nullopt;
            return flag(m_autoFeed);
        default: return std::nullopt;
        }
    }

    TW_UINT16 capability(TW_UINT16 msg, TW_CAPABILITY& cap, TW_UINT16& condition) {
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
        // An empty value means RequestedValue refused and the condition stays as that call left
        // it; a value that apply turns down becomes TWCC_BADVALUE.
        const auto value = RequestedValue(cap, answerFor(cap.Cap).has_value(), condition);
        const auto taken = value ? apply(cap.Cap, *value) : std::nullopt;
        if (taken) return *taken;
        if (value) condition = TWCC_BADVALUE;
        return TWRC_FAILURE;
    }

    // Takes a value the application sets; nullopt for one the device cannot take.
    std::optional<TW_UINT16> apply(TW_UINT16 cap, double value) {
        const int whole = static_cast<int>(std::lround(value));
        switch (cap) {
        case ICAP_PIXELTYPE:
            if (std::find(m_pixelTypes.begin(), m_pixelTypes.end(), whole) == m_pixelTypes.end()) return std::nullopt;
            m_pixelType = whole;
            return TWRC_SUCCESS;
        case ICAP_XRESOLUTION:
        case ICAP_YRESOLUTION: {
            if (value <= 0) return std::nullopt;
            // An unsupported resolution is taken at its nearest neighbour and TWRC_CHECKSTATUS
            // tells the application to look: 250 on a list of 100, 200, 300 becomes 200. The
            // device hears of it at the next applyOptions.
            const double snapped = m_resolutions.snap(value);
            (cap == ICAP_XRESOLUTION ? m_dpiX : m_dpiY) = snapped;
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
            if (whole != 0) return std::nullopt;
            return TWRC_SUCCESS;
        case ICAP_XFERMECH:
            if (whole != TWSX_NATIVE && whole != TWSX_MEMORY) return std::nullopt;
            m_mechanism = whole;
            return TWRC_SUCCESS;
        case CAP_INDICATORS: m_indicators = whole != 0; return TWRC_SUCCESS;
        case CAP_FEEDERENABLED: m_feederEnabled = whole != 0; return TWRC_SUCCESS;
        case CAP_AUTOFEED: m_autoFeed = whole != 0; return TWRC_SUCCESS;
        default: return std::nullopt;
        }
    }

    // The scan area as the protocol's frame, in inches from the surface's corner.
    TW_UINT16 layout(TW_UINT16 msg, TW_IMAGELAYOUT& l) {
        if (msg == MSG_GET || msg == MSG_GETDEFAULT || msg == MSG_GETCURRENT) {
            const Area a = msg == MSG_GETDEFAULT ? m_surface : m_area;
            l = TW_IMAGELAYOUT{};
            l.Frame = {ToFix32((a.left - m_surface.left) / kMmPerInch), ToFix32((a.top - m_surface.top) / kMmPerInch),
                       ToFix32((a.right - m_surface.left) / kMmPerInch), ToFix32((a.bottom - m_surface.top) / kMmPerInch)};
            l.DocumentNumber = l.PageNumber = l.FrameNumber = 1;
            return TWRC_SUCCESS;
        }
        if (msg == MSG_RESET) {
            m_area = m_surface;
            return TWRC_SUCCESS;
        }
        if (msg != MSG_SET || !hasArea()) return TWRC_FAILURE;
        // Rounding to 0.01 mm undoes the loss of the 16-bit fraction, so that a frame read and set
        // again compares equal: 210 mm goes out as 8 + 17545/65536 inches, which is 209.99997 mm,
        // and comes back as 210.
        const auto mm = [](TW_FIX32 f) { return std::round((f.Whole + f.Frac / 65536.0) * kMmPerInch * 100) / 100; };
        Area wanted{m_surface.left + mm(l.Frame.Left), m_surface.top + mm(l.Frame.Top),
                    m_surface.left + mm(l.Frame.Right), m_surface.top + mm(l.Frame.Bottom)};
        Area a{std::clamp(wanted.left, m_surface.left, m_surface.right), std::clamp(wanted.top, m_surface.top, m_surface.bottom),
               std::clamp(wanted.right, m_surface.left, m_surface.right), std::clamp(wanted.bottom, m_surface.top, m_surface.bottom)};
        // A frame without area, such as one wholly outside the surface after clamping, leaves the
        // old area in force.
        if (a.right <= a.left || a.bottom <= a.top) return TWRC_FAILURE;
        m_area = a;
        const bool exact = a.left == wanted.left && a.top == wanted.top && a.right == wanted.right && a.bottom == wanted.bottom;
        return exact ? TWRC_SUCCESS : TWRC_CHECKSTATUS;
    }

    // ---- enabling, the dialog and events ----
    TW_UINT16 userInterface(TW_UINT16 msg, const TW_USERINTERFACE& ui) {
        endBatch();
        if (msg == MSG_DISABLEDS) {
            m_enabled = false;
            return TWRC_SUCCESS;
        }
        m_enabled = true;
        m_posted = m_closePosted = m_closeWanted = false;
        m_pages = 0;
        // A cancelled dialog still reports success here; m_closeWanted makes event ask for closing
        // instead of starting a page. The options go to the device after the dialog, with its
        // choices in.
        if (ui.ShowUI != 0 && m_dialog != nullptr && !showDialog()) m_closeWanted = true;
        if (!m_closeWanted) applyOptions();
        return TWRC_SUCCESS;
    }

    // The source's own dialog; false when the user cancelled.
    bool showDialog() {
        SaneDialogSettings s;
        s.device = m_title;
        // types runs parallel to s.modes, so the index the dialog returns can be turned back into
        // a pixel type.
        std::vector<int> types;
        for (int t : m_pixelTypes) {
            types.push_back(t);
            s.modes.push_back(t == TWPT_BW ? "Lineart" : t == TWPT_GRAY ? "Gray" : "Color");
        }
        s.mode = static_cast<int>(std::find(types.begin(), types.end(), m_pixelType) - types.begin());
        for (int dpi : {75, 100, 150, 200, 300, 400, 600, 1200}) {
            // A common resolution is offered if snap leaves it as it is: with a range of 50 to
            // 600, 1200 snaps to 600 and is left out.
            const double v = m_resolutions.snap(dpi);
            if (std::fabs(v - dpi) < 0.01) s.resolutions.push_back(dpi);
        }
        for (double v : m_resolutions.list)
            if (std::find(s.resolutions.begin(), s.resolutions.end(), static_cast<int>(v)) == s.resolutions.end())
                s.resolutions.push_back(static_cast<int>(v));
        std::sort(s.resolutions.begin(), s.resolutions.end());
        s.resolution = static_cast<int>(std::lround(m_dpiX));
        if (!m_feederSource.empty() && !m_flatbedSource.empty()) {
            s.sources = {m_flatbedSource, m_feederSource};
            s.source = m_feederEnabled ? 1 : 0;
        }
        if (hasArea()) {
            s.maxWidth = m_surface.right - m_surface.left;
            s.maxHeight = m_surface.bottom - m_surface.top;
            s.left = m_area.left - m_surface.left;
            s.top = m_area.top - m_surface.top;
            s.right = m_area.right - m_surface.left;
            s.bottom = m_area.bottom - m_surface.top;
        }
        const int shown = m_dialog->Show(s);
        if (shown == -2) return true;  // no display: scan with the settings as they are
        if (shown != 1) return false;
        if (s.mode >= 0 && s.mode < static_cast<int>(types.size())) m_pixelType = types[static_cast<std::size_t>(s.mode)];
        if (s.resolution > 0) m_dpiX = m_dpiY = m_resolutions.snap(s.resolution);
        if (!s.sources.empty()) m_feederEnabled = s.source == 1;
        // An empty or reversed area is ignored. The min calls bring values that the dialog rounded
        // above the surface back to its edge.
        if (hasArea() && s.right > s.left && s.bottom > s.top)
            m_area = {m_surface.left + s.left, m_surface.top + s.top, m_surface.left + std::min(s.right, s.maxWidth),
                      m_surface.top + std::min(s.bottom, s.maxHeight)};
        return true;
    }

    // Called for each event of the application while it waits. After enabling, the first call
    // starts a page and announces it; once the batch is over, or at once after a cancelled dialog,
    // a single MSG_CLOSEDSREQ follows. Other events go back as not the source's own.
    TW_UINT16 event(TW_EVENT& e) {
        e.TWMessage = MSG_NULL;
        if (!m_enabled) return TWRC_NOTDSEVENT;
        if (!m_posted && !m_closeWanted) {
            // The first page starts now; a failed start is told at its image description.
            m_posted = true;
            startPage();
            e.TWMessage = MSG_XFERREADY;
            return TWRC_DSEVENT;
        }
        if ((m_closeWanted || (m_posted && !m_scanning)) && !m_closePosted) {
            m_closePosted = true;
            e.TWMessage = MSG_CLOSEDSREQ;
            return TWRC_DSEVENT;
        }
        return TWRC_NOTDSEVENT;
    }

    // ---- the batch ----
    void startPage() {
        m_haveImage = false;
        m_startStatus = m_threads.Start(m_handle);
        // Set even when the start failed, so that readImage reports m_startStatus instead of a
        // sequence error and endBatch still cancels.
        m_scanning = true;
        if (m_startStatus != SANE_STATUS_GOOD && !(m_startStatus == SANE_STATUS_NO_DOCS && m_pages > 0))
            complain(m_startStatus == SANE_STATUS_NO_DOCS ? "no document in the feeder" : sane_strstatus(m_startStatus));
    }

    // Ends the batch: no more pages, and the device is told.
    void endBatch() {
        if (m_scanning) {
            // The backend's reader thread gets up to 200 ms to end or block, and then the cancel
            // goes out. A second call finds m_scanning false and does neither.
            m_threads.Await(BackendThreads::Until::EndedOrAsleep, kReaderQuiet);
            sane_cancel(m_handle);
        }
        m_scanning = false;
        m_haveImage = false;
    }

    void complain(const std::string& why) const {
        std::cerr << "pagimo scanner " << m_device << ": page " << m_pages + 1 << ": " << why << '\n';
    }

    // Reads the page at its first description, so that a page that fails is never
    // handed over in part; the condition tells the application why.
    bool readImage(TW_UINT16& condition) {
        // Later calls for the same page find it in memory, so the description and the transfers
        // can come in any order.
        if (m_haveImage) return true;
        if (!m_scanning) {
            condition = TWCC_SEQERROR;
            return false;
        }
        SANE_Status status = m_startStatus;
        std::string why = sane_strstatus(status);
        if (status == SANE_STATUS_GOOD) {
            status = ReadSaneImage(m_handle, m_threads, m_vanilla, m_image, why);
            if (status != SANE_STATUS_GOOD) complain(why);
        }
        if (status != SANE_STATUS_GOOD) {
            condition = status == SANE_STATUS_CANCELLED ? TWCC_OPERATIONERROR : conditionFor(status);
            // Ending the batch turns further requests into TWCC_SEQERROR and lets event ask for
            // closing.
            endBatch();
            return false;
        }
        m_haveImage = true;
        m_row = 0;
        return true;
    }

    TW_UINT16 imageInfo(TW_IMAGEINFO& info, TW_UINT16& condition) {
        if (!readImage(condition)) return TWRC_FAILURE;
        info = TW_IMAGEINFO{};
        info.XResolution = ToFix32(m_dpiX);
        info.YResolution = ToFix32(m_dpiY);
        info.ImageWidth = m_image.width;
        info.ImageLength = m_image.height;
        const int b = m_image.bits;
        info.BitsPerPixel = static_cast<TW_INT16>(b);
        info.SamplesPerPixel = b == 24 ? 3 : 1;
        for (int i = 0; i < info.SamplesPerPixel; ++i) info.BitsPerSample[i] = static_cast<TW_INT16>(b == 24 ? 8 : b);
        info.PixelType = static_cast<TW_INT16>(b == 1 ? TWPT_BW : b == 8 ? TWPT_GRAY : TWPT_RGB);
        info.Compression = TWCP_NONE;
        return TWRC_SUCCESS;
    }

    TW_UINT16 nativeTransfer(TW_HANDLE& handle, TW_UINT16& condition) {
        handle = nullptr;
        if (!readImage(condition)) return TWRC_FAILURE;
        // The handle is null on any failure; once filled it belongs to the application, which
        // frees it.
        handle = TwainHandleAlloc(PackedDibSize(m_image));
        if (handle != nullptr) WritePackedDib(m_image, 0, static_cast<std::uint8_t*>(TwainHandleLock(handle)));
        if (handle == nullptr) {
            condition = TWCC_LOWMEMORY;
            return TWRC_FAILURE;
        }
        return TWRC_XFERDONE;
    }

    TW_UINT16 setupMemory(TW_SETUPMEMXFER& setup, TW_UINT16& condition) {
        if (!readImage(condition)) return TWRC_FAILURE;
        const std::size_t stride = m_image.stride;
        setup.MinBufSize = static_cast<TW_UINT32>(stride);
        setup.MaxBufSize = static_cast<TW_UINT32>(std::max<std::size_t>(stride, 8u << 20));
        // The largest whole number of rows within 1 MiB: a stride of 7440 gives 140 rows or
        // 1041600 bytes. A stride above 1 MiB makes the quotient 0, and max then falls back to one
        // row.
        setup.Preferred = static_cast<TW_UINT32>(std::max<std::size_t>(stride, (1u << 20) / stride * stride));
        return TWRC_SUCCESS;
    }

    TW_UINT16 memoryTransfer(TW_IMAGEMEMXFER& x, TW_UINT16& condition) {
        if (!readImage(condition)) return TWRC_FAILURE;
        const auto [buffer, capacity] = StripBufferOf(x);
        const std::size_t stride = m_image.stride;
        if (buffer == nullptr || capacity < stride) {
            condition = TWCC_BADVALUE;
            return TWRC_FAILURE;
        }
        const std::size_t left = static_cast<std::size_t>(m_image.height) - m_row;
        // Strips hold whole rows. 3508 rows with a buffer for 140 take 26 calls, the last with 8
        // rows and TWRC_XFERDONE; m_row carries the position between calls and readImage resets it
        // for the next page.
        const std::size_t rows = std::min(capacity / stride, left);
        std::memcpy(buffer, m_image.rows.data() + m_row * stride, rows * stride);
        x.Compression = TWCP_NONE;
        x.BytesPerRow = static_cast<TW_UINT32>(stride);
        x.Columns = static_cast<TW_UINT32>(m_image.width);
        x.Rows = static_cast<TW_UINT32>(rows);
        x.XOffset = 0;
        x.YOffset = static_cast<TW_UINT32>(m_row);
        x.BytesWritten = static_cast<TW_UINT32>(rows * stride);
        m_row += rows;
        return m_row < static_cast<std::size_t>(m_image.height) ? TWRC_SUCCESS : TWRC_XFERDONE;
    }

    // After each page: a feeder starts the next one (its end of documents ends the
    // batch); a flatbed gives one page.
    TW_UINT16 pending(TW_UINT16 msg, TW_PENDINGXFERS& p) {
        p.EOJ = 0;
        if (msg == MSG_ENDXFER) {
            // Counted before the next start, because startPage tells an empty feeder at the first
            // page from the end of a batch by m_pages.
            ++m_pages;
            m_image = RenderedPage{};
            m_haveImage = false;
            if (m_feederEnabled && m_pages < kMaxFeederPages) {
                startPage();
                // Running out of paper ends the batch, so Count becomes 0. Other failures leave it
                // open: Count still announces a page, and reading it gives the application the
                // condition.
                if (m_startStatus == SANE_STATUS_NO_DOCS) endBatch();
            } else {
                endBatch();
            }
        } else if (msg == MSG_RESET) {
            endBatch();
        }
        p.Count = m_scanning ? 0xFFFF : 0;  // a feeder does not know how many are left
        return TWRC_SUCCESS;
    }

    struct Area {
        double left = 0, top = 0, right = 0, bottom = 0;  // millimetres
    };

    // Keeps SANE running for this source even after the provider has let go of its share.
    std::shared_ptr<SaneRuntime> m_runtime;
    SANE_Handle m_handle;
    const std::string m_device, m_title;
    SaneDialog* m_dialog;

    std::vector<std::string> m_modes, m_sources;
    std::string m_lineartMode, m_grayMode, m_colorMode, m_feederSource, m_flatbedSource;
    bool m_grayDepthOne = false;
    std::vector<int> m_pixelTypes;
    int m_pixelType = TWPT_BW;
    Allowed m_resolutions;
    double m_dpiX = 300, m_dpiY = 300;
    // Both are in the device's own coordinates, and m_surface is fixed after readDevice; the
    // protocol and the dialog see them shifted by the surface's corner.
    Area m_surface, m_area;
    bool m_vanilla = false, m_indicators = true, m_feederEnabled = false, m_autoFeed = false;
    int m_mechanism = TWSX_NATIVE;

    // m_posted: the first page was announced since enabling. m_closeWanted: the dialog was
    // cancelled. m_closePosted: the close request is out.
    bool m_enabled = false, m_posted = false, m_closePosted = false, m_closeWanted = false;
    bool m_scanning = false, m_haveImage = false;
    BackendThreads m_threads;
    SANE_Status m_startStatus = SANE_STATUS_GOOD;
    int m_pages = 0;
    RenderedPage m_image;
    std::size_t m_row = 0;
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

// Searches at the first call and answers from m_devices until ManagerClosed. m_listed is set up
// front, so a search that failed or found nothing is not repeated before then. While a script is
// set the list is empty and SANE is not started.
std::vector<TW_IDENTITY> SaneProvider::List() {
    if (scriptedSourcesWanted()) return {};
    if (!m_listed) {
        m_listed = true;
        if (m_status) m_status("Searching for scanners...");
        m_runtime = SaneRuntime::Acquire();
        const SANE_Device** list = nullptr;
        std::vector<SaneDeviceText> found;
        // SANE_FALSE asks for network devices as well as local ones. SANE owns the returned list,
        // hence the copies into strings.
        if (m_runtime && sane_get_devices(&list, SANE_FALSE) == SANE_STATUS_GOOD && list != nullptr) {
            for (const SANE_Device** d = list; *d != nullptr; ++d) {
                const auto text = [](SANE_String_Const s) { return std::string(s != nullptr ? s : ""); };
                if ((*d)->name != nullptr && *(*d)->name != '\0')
                    found.push_back({text((*d)->name), text((*d)->vendor), text((*d)->model), text((*d)->type)});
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

// Finds the device by product name among those of the last List, so List must have run;
// SaneIdentities adds suffixes to equal names. Null means no match or a device that would not
// open.
std::unique_ptr<DataSource> SaneProvider::Open(const TW_IDENTITY& identity) {
    for (const Device& d : m_devices) {
        if (TwainProductName(d.identity) != TwainProductName(identity)) continue;
        SANE_Handle handle = nullptr;
        const SANE_Status status = sane_open(d.name.c_str(), &handle);
        if (status != SANE_STATUS_GOOD) {
            std::cerr << "pagimo scanner " << d.name << ": cannot open: " << sane_strstatus(status) << '\n';
            return nullptr;
        }
        return std::make_unique<SaneSource>(m_runtime, handle, d.name, TwainProductName(d.identity), m_dialog);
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
