/*
 * Translates between TWAIN capability containers and the settings in TIETWainParams. Reading goes
 * from GetCapability through parseContainer, which turns numeric items into doubles, to
 * fillSetting or a single-value getter; writing builds the container bytes and passes them to
 * sendContainer. FetchCapabilities fills the settings in a session of its own and clears their
 * change marks, so that IETW_SetCapabilities, called later on an open source, can send list
 * settings only where they were changed. Units are switched to inches first in both directions,
 * because resolutions and frames are expressed in the current unit.
 */
#include "scan/twain_caps.h"

#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

#include "scan/twain_acquire.h"
#include "scan/twain_log.h"

namespace pagimo::scan {

namespace {

// Bytes one item takes in a list of the given type. The 0 for other types makes parseContainer
// give up before it would divide by it.
std::size_t itemSize(TW_UINT16 type) {
    switch (type) {
    case TWTY_INT8:
    case TWTY_UINT8: return 1;
    case TWTY_INT16:
    case TWTY_UINT16:
    case TWTY_BOOL: return 2;
    case TWTY_INT32:
    case TWTY_UINT32:
    case TWTY_FIX32: return 4;
    case TWTY_FRAME: return 16;
    case TWTY_STR32: return 34;
    case TWTY_STR64: return 66;
    case TWTY_STR128: return 130;
    case TWTY_STR255: return 256;
    default: return 0;
    }
}

// One numeric item of the given type at p (itemSize(type) bytes); nullopt for types that
// are not numbers.
std::optional<double> readNumber(TW_UINT16 type, const std::uint8_t* p) {
    switch (type) {
    case TWTY_INT8: return static_cast<double>(static_cast<std::int8_t>(p[0]));
    case TWTY_UINT8: return static_cast<double>(p[0]);
    case TWTY_INT16: {
        std::int16_t v;
        // Items start at offsets such as 2, 6 or 14, which need not be aligned for their type, so
        // they are copied out rather than read through a cast pointer.
        std::memcpy(&v, p, 2);
        return v;
    }
    case TWTY_UINT16:
    case TWTY_BOOL: {
        std::uint16_t v;
        std::memcpy(&v, p, 2);
        return v;
    }
    case TWTY_INT32: {
        std::int32_t v;
        std::memcpy(&v, p, 4);
        return v;
    }
    case TWTY_UINT32: {
        std::uint32_t v;
        std::memcpy(&v, p, 4);
        return v;
    }
    case TWTY_FIX32: {
        TW_FIX32 v;
        std::memcpy(&v, p, 4);
        return Fix32ToDouble(v);
    }
    default: return std::nullopt;
    }
}

// A container as read from the source: its type and the numbers it holds.
struct Container {
    TW_UINT16 conType = 0;
    std::vector<double> items;
    // The limits and step are set only for a range, whose items stay empty. An array has no
    // current value and leaves it at 0.
    double current = 0, minimum = 0, maximum = 0, step = 0;
    std::vector<std::uint8_t> firstItemBytes;  // one-value: the raw item (for texts)
};

// Parses a returned container, checking every length against the handle's size.
std::optional<Container> parseContainer(const TW_CAPABILITY& cap) {
    const std::size_t size = TwainHandleSize(cap.hContainer);
    const auto* data = static_cast<const std::uint8_t*>(TwainHandleLock(cap.hContainer));
    if (data == nullptr || size < 2) return std::nullopt;
    TW_UINT16 type;
    std::memcpy(&type, data, 2);
    const std::size_t item = itemSize(type);
    if (item == 0) return std::nullopt;
    Container c;
    c.conType = cap.ConType;
    // Appends count items starting at offset. Dividing the remaining bytes, instead of multiplying
    // count, keeps a huge count from overflowing: with size 22, offset 14 and 2-byte items, (22 -
    // 14) / 2 allows 4, so a count of 5 is refused.
    auto readList = [&](std::size_t offset, std::uint32_t count) {
        if (offset > size || count > (size - offset) / item) return false;
        for (std::uint32_t i = 0; i < count; ++i) {
            const auto v = readNumber(type, data + offset + i * item);
            if (!v) return false;
            c.items.push_back(*v);
        }
        return true;
    };
    switch (cap.ConType) {
    case TWON_ONEVALUE: {
        if (size < 2 + item) return std::nullopt;
        // The raw bytes are kept because a text is no number: readNumber then adds no item, yet
        // the container still parses and GetCaption can use it.
        c.firstItemBytes.assign(data + 2, data + 2 + item);
        if (const auto v = readNumber(type, data + 2)) c.items.push_back(*v);
        c.current = c.items.empty() ? 0 : c.items[0];
        return c;
    }
    case TWON_ENUMERATION: {
        // The header takes 14 bytes: type at 0, item count at 2, current index at 6, default index
        // at 10. The items follow.
        if (size < 14) return std::nullopt;
        std::uint32_t count, current;
        std::memcpy(&count, data + 2, 4);
        std::memcpy(&current, data + 6, 4);
        if (!readList(14, count)) return std::nullopt;
        // The container holds an index, not a value; one beyond the list gives 0.
        c.current = current < c.items.size() ? c.items[current] : 0;
        return c;
    }
    case TWON_ARRAY: {
        // An array has only the type and a count before its items, which therefore start at 6.
        if (size < 6) return std::nullopt;
        std::uint32_t count;
        std::memcpy(&count, data + 2, 4);
        if (!readList(6, count)) return std::nullopt;
        return c;
    }
    case TWON_RANGE: {
        // Each range value fills a four-byte slot whatever its type, so wider types cannot occur
        // here. Slot i lies at 2 + 4 * i, which puts the current value, slot 4, at offset 18.
        if (size < sizeof(TW_RANGE) || item > 4) return std::nullopt;
        double slots[5];
        for (int i = 0; i < 5; ++i) {
            const auto v = readNumber(type, data + 2 + 4 * i);
            if (!v) return std::nullopt;
            slots[i] = *v;
        }
        c.minimum = slots[0];
        c.maximum = slots[1];
        c.step = slots[2];
        // Slot 3 is the default value, which is not kept.
        c.current = slots[4];
        return c;
    }
    default: return std::nullopt;
    }
}

// Reads a capability (MSG_GET, or msg) and parses its container, freeing it.
std::optional<Container> readContainer(TwainSession& s, TW_UINT16 capability, TW_UINT16 msg = MSG_GET) {
    TW_CAPABILITY cap{};
    if (!GetCapability(s, capability, cap, msg)) return std::nullopt;
    std::optional<Container> c = parseContainer(cap);
    // After a successful get the container belongs to the application, so it is freed whether or
    // not it could be parsed.
    TwainHandleFree(cap.hContainer);
    return c;
}

// Replaces the setting with the container's content. A range gives limits, step and current but no
// items; an enumeration gives items and current; a single value is both the only item and the
// current one. An array gives items only. Integer settings round to the nearest whole number.
template <typename T>
void fillSetting(const Container& c, TIECapabilityList<T>& setting) {
    setting.Clear();
    auto value = [](double v) {
        if constexpr (std::is_same_v<T, int>) return static_cast<int>(std::lround(v));
        else return v;
    };
    if (c.conType == TWON_RANGE) {
        setting.SetMinimum(value(c.minimum));
        setting.SetMaximum(value(c.maximum));
        setting.SetStep(value(c.step));
        setting.SetCurrent(value(c.current));
        return;
    }
    for (double v : c.items) setting.Add(value(v));
    if (c.conType != TWON_ARRAY) setting.SetCurrent(value(c.current));
}

// Sends one container with MSG_SET. The handle stays the application's property, so it is freed
// here whatever the source answered.
bool sendContainer(TwainSession& s, TW_UINT16 capability, TW_UINT16 conType,
                   const std::vector<std::uint8_t>& bytes) {
    TW_CAPABILITY cap{};
    cap.Cap = capability;
    cap.ConType = conType;
    cap.hContainer = TwainHandleAlloc(bytes.size());
    if (cap.hContainer == nullptr) return false;
    std::memcpy(TwainHandleLock(cap.hContainer), bytes.data(), bytes.size());
    const bool ok = s.DS(DG_CONTROL, DAT_CAPABILITY, MSG_SET, &cap);
    TwainHandleFree(cap.hContainer);
    return ok;
}

// The value slot of a one-value container is 32 bits wide even for TWTY_BOOL and TWTY_UINT16, so
// each type is widened to it.
std::vector<std::uint8_t> oneValue(TW_UINT16 type, std::uint32_t slot) {
    return TwainContainerBytes(sizeof(TW_ONEVALUE)).put(type).put(slot).take();
}

// Copies the two halves of the fixed-point number bit for bit instead of converting the value. On
// a little-endian machine 1.5, with Whole 1 and Frac 32768, becomes 0x80000001.
std::uint32_t fixSlot(double v) {
    const TW_FIX32 f = DoubleToFix32(v);
    std::uint32_t slot;
    std::memcpy(&slot, &f, 4);
    return slot;
}

// The read-first rule shared by every writer.
bool readable(TwainSession& s, TW_UINT16 capability) {
    TW_CAPABILITY cap{};
    if (!GetCapability(s, capability, cap)) return false;
    // Only the success of the get matters. After a failure GetCapability has already freed the
    // container.
    TwainHandleFree(cap.hContainer);
    return true;
}

// Builds the layout that parseContainer reads: a 14-byte header, then the items, 2 bytes each for
// TWTY_UINT16 and 4 otherwise. Three 16-bit values need 14 + 2 * 3 = 20 bytes; a short list still
// gets at least the size of the TWAIN structure.
template <typename T>
std::vector<std::uint8_t> enumeration(TW_UINT16 type, const TIECapabilityList<T>& setting,
                                      std::uint32_t (*slot)(T)) {
    const std::size_t item = type == TWTY_UINT16 ? 2 : 4;
    TwainContainerBytes bytes(std::max(sizeof(TW_ENUMERATION), 14 + item * setting.Count()));
    const long index = setting.IndexOfCurrent();
    bytes.put(type).put(static_cast<std::uint32_t>(setting.Count()));
    // A current value that is not in the list has a negative index and is sent as 0xFFFFFFFF. The
    // zero after it is the default index.
    bytes.put(index < 0 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(index)).put(std::uint32_t{0});
    for (T v : setting.Items()) {
        // The argument's type decides how many bytes put appends, so the cast is what makes the
        // items 2 bytes wide.
        if (type == TWTY_UINT16) bytes.put(static_cast<std::uint16_t>(slot(v)));
        else bytes.put(slot(v));
    }
    return bytes.take();
}

// Keeps the low 16 bits, so -1 becomes 65535.
std::uint32_t uint16Slot(int v) { return static_cast<std::uint16_t>(v); }
std::uint32_t fix32Slot(double v) { return fixSlot(v); }

}  // namespace

// Frac is unsigned and always adds upwards, also for negative numbers: -1.5 is Whole -2 and Frac
// 32768, that is -2 + 0.5.
double Fix32ToDouble(TW_FIX32 value) { return value.Whole + value.Frac / 65536.0; }

TW_FIX32 DoubleToFix32(double value) {
    const double scaled = value >= 0 ? value * 65536.0 + 0.5 : value * 65536.0 - 0.5;
    const double clamped = std::fmax(std::fmin(scaled, 2147483647.0), -2147483648.0);
    const auto n = static_cast<std::int32_t>(clamped);
    TW_FIX32 f;
    f.Whole = static_cast<TW_INT16>(n >> 16);
    f.Frac = static_cast<TW_UINT16>(static_cast<std::uint32_t>(n) & 0xFFFFu);
    return f;
}

// Asks the source for a capability and lets it pick the container type. On success the caller owns
// cap.hContainer and must free it; on failure it is freed here and set to null, so nothing is left
// to release.
bool GetCapability(TwainSession& s, TW_UINT16 capability, TW_CAPABILITY& cap, TW_UINT16 msg) {
    TwainLog("GetCapability : $" + Hex4(capability));
    cap = TW_CAPABILITY{};
    cap.Cap = capability;
    cap.ConType = TWON_DONTCARE16;
    cap.hContainer = nullptr;
    if (s.DS(DG_CONTROL, DAT_CAPABILITY, msg, &cap)) return true;
    TwainHandleFree(cap.hContainer);
    cap.hContainer = nullptr;
    return false;
}

// The setting is emptied before the request, so a failure leaves it empty rather than holding the
// previous source's values. Any numeric item type is accepted, not just TWTY_UINT16.
bool GetUINT16asInteger(TwainSession& s, TW_UINT16 capability, TIEIntegerList& setting) {
    setting.Clear();
    const auto c = readContainer(s, capability);
    if (!c) return false;
    fillSetting(*c, setting);
    return true;
}

bool GetFix32asDouble(TwainSession& s, TW_UINT16 capability, TIEDoubleList& setting) {
    setting.Clear();
    auto c = readContainer(s, capability);
    if (!c) return false;
    const bool resolution = capability == ICAP_XRESOLUTION || capability == ICAP_YRESOLUTION;
    // A single negative resolution is replaced by 300, in both the current value and the item, so
    // that fillSetting stores a list and a current value that agree.
    if (resolution && c->conType == TWON_ONEVALUE && c->current < 0) {
        c->current = 300;
        c->items.assign(1, 300);
    }
    fillSetting(*c, setting);
    return true;
}

// Accepts a one-value container only. Empty items mean that its value was not a number. When it
// returns false, value is left untouched.
bool GetOneFIX32asDouble(TwainSession& s, TW_UINT16 capability, double& value) {
    const auto c = readContainer(s, capability);
    if (!c || c->conType != TWON_ONEVALUE || c->items.empty()) return false;
    value = c->current;
    return true;
}

bool GetOneBool(TwainSession& s, TW_UINT16 capability, bool& value) {
    const auto c = readContainer(s, capability);
    if (!c || c->conType != TWON_ONEVALUE || c->items.empty()) return false;
    value = c->current != 0;
    return true;
}

bool GetOneUINT16(TwainSession& s, TW_UINT16 capability, int& value) {
    const auto c = readContainer(s, capability);
    if (!c || c->conType != TWON_ONEVALUE || c->items.empty()) return false;
    value = static_cast<int>(std::lround(c->current));
    return true;
}

// Unlike the single-value getters this takes enumerations and ranges too. A range is exempt from
// the test for items because it carries its current value without any; an array is refused because
// it has none.
std::optional<double> GetCurrentValue(TwainSession& s, TW_UINT16 capability) {
    const auto c = readContainer(s, capability, MSG_GETCURRENT);
    if (!c || c->conType == TWON_ARRAY || (c->conType != TWON_RANGE && c->items.empty())) return std::nullopt;
    return c->current;
}

bool GetCaption(TwainSession& s, std::string& text) {
    text.clear();
    const auto c = readContainer(s, CAP_CAPTION);
    if (!c || c->conType != TWON_ONEVALUE) return false;
    const auto& bytes = c->firstItemBytes;
    const auto* chars = reinterpret_cast<const char*>(bytes.data());
    // The text may fill its field without a terminating zero, so the length is bounded by the
    // item's size.
    text.assign(chars, strnlen(chars, bytes.size()));
    return true;
}

// Does nothing when the source cannot report the capability. The same holds for the other Set
// functions here, so a false result means either not readable or refused.
bool SetOnBoolCapability(TwainSession& s, TW_UINT16 capability, bool value) {
    if (!readable(s, capability)) return false;
    return sendContainer(s, capability, TWON_ONEVALUE, oneValue(TWTY_BOOL, value ? 1u : 0u));
}

bool SetOneUINT16Capability(TwainSession& s, TW_UINT16 capability, int value) {
    if (!readable(s, capability)) return false;
    return sendContainer(s, capability, TWON_ONEVALUE, oneValue(TWTY_UINT16, uint16Slot(value)));
}

bool SetOneDoubleAsFIX32Capability(TwainSession& s, TW_UINT16 capability, double value) {
    if (!readable(s, capability)) return false;
    return sendContainer(s, capability, TWON_ONEVALUE, oneValue(TWTY_FIX32, fixSlot(value)));
}

// Sends just the parts marked as changed: first the list, then the current value. With no mark set
// nothing is sent and the result is true, meaning only that the capability could be read. When
// both are sent, the result is that of the current value.
bool SetIntegerAsUINT16Capability(TwainSession& s, TW_UINT16 capability, const TIEIntegerList& setting) {
    if (!readable(s, capability)) return false;
    bool result = true;
    if (setting.Changed(ChangeMark::Items))
        result = sendContainer(s, capability, TWON_ENUMERATION, enumeration(TWTY_UINT16, setting, uint16Slot));
    if (setting.Changed(ChangeMark::Current))
        result = sendContainer(s, capability, TWON_ONEVALUE,
                               oneValue(TWTY_UINT16, uint16Slot(setting.Current())));
    return result;
}

bool SetDoubleAsFIX32Capability(TwainSession& s, TW_UINT16 capability, const TIEDoubleList& setting) {
    if (!readable(s, capability)) return false;
    bool result = true;
    if (setting.Changed(ChangeMark::Items))
        result = sendContainer(s, capability, TWON_ENUMERATION, enumeration(TWTY_FIX32, setting, fix32Slot));
    if (setting.Changed(ChangeMark::Range)) {
        TwainContainerBytes range(sizeof(TW_RANGE));
        range.put(TWTY_FIX32).put(fixSlot(setting.Minimum())).put(fixSlot(setting.Maximum()));
        // The slots follow the order parseContainer expects: minimum, maximum, step, default,
        // current. The default is sent as 0.
        range.put(fixSlot(setting.Step())).put(std::uint32_t{0}).put(fixSlot(setting.Current()));
        result = sendContainer(s, capability, TWON_RANGE, range.take());
    }
    if (setting.Changed(ChangeMark::Current))
        result = sendContainer(s, capability, TWON_ONEVALUE, oneValue(TWTY_FIX32, fixSlot(setting.Current())));
    return result;
}

namespace {

// Leaves the source alone when the unit cannot be read or is already inches. Otherwise it relies
// on SetCurrent to mark the change, since the writer sends only marked parts.
void switchUnitsToInches(TwainSession& s) {
    TIEIntegerList units;
    if (!GetUINT16asInteger(s, ICAP_UNITS, units) || units.Current() == TWUN_INCHES) return;
    units.SetCurrent(TWUN_INCHES);
    SetIntegerAsUINT16Capability(s, ICAP_UNITS, units);
}

void readSettings(TwainSession& s, TIETWainParams& p) {
    GetFix32asDouble(s, ICAP_XRESOLUTION, p.XResolution);
    GetFix32asDouble(s, ICAP_YRESOLUTION, p.YResolution);
    for (auto [cap, setting] : {std::pair{ICAP_XSCALING, &p.XScaling}, std::pair{ICAP_YSCALING, &p.YScaling}}) {
        // A source that does not report scaling gets the single value 1, which is no scaling. The
        // other settings stay empty when unread.
        if (!GetFix32asDouble(s, cap, *setting)) setting->Add(1);
    }
    GetFix32asDouble(s, ICAP_CONTRAST, p.Contrast);
    GetFix32asDouble(s, ICAP_BRIGHTNESS, p.Brightness);
    GetFix32asDouble(s, ICAP_THRESHOLD, p.Threshold);
    GetFix32asDouble(s, ICAP_ROTATION, p.Rotation);
    GetUINT16asInteger(s, ICAP_PIXELTYPE, p.PixelType);
    GetUINT16asInteger(s, ICAP_BITDEPTH, p.BitDepth);
}

bool boolOr(TwainSession& s, TW_UINT16 cap, bool fallback) {
    bool v = fallback;
    return GetOneBool(s, cap, v) ? v : fallback;
}

// The fallback also applies when the source answers with a list or a range, because
// GetOneFIX32asDouble takes a single value only. boolOr works the same way.
double fixOr(TwainSession& s, TW_UINT16 cap, double fallback) {
    double v = fallback;
    return GetOneFIX32asDouble(s, cap, v) ? v : fallback;
}

void readScalars(TwainSession& s, TIETWainParams& p) {
    p.Gamma = fixOr(s, ICAP_GAMMA, 2.2);
    p.PhysicalHeight = fixOr(s, ICAP_PHYSICALHEIGHT, 0);
    p.PhysicalWidth = fixOr(s, ICAP_PHYSICALWIDTH, 0);
    p.FeederEnabled = boolOr(s, CAP_FEEDERENABLED, false);
    p.AutoFeed = boolOr(s, CAP_AUTOFEED, false);
    p.AutoDeskew = boolOr(s, ICAP_AUTOMATICDESKEW, false);
    p.AutoBorderDetection = boolOr(s, ICAP_AUTOMATICBORDERDETECTION, false);
    p.AutoBright = boolOr(s, ICAP_AUTOBRIGHT, false);
    p.AutoRotate = boolOr(s, ICAP_AUTOMATICROTATE, false);
    int filter = 0;
    // Stored one higher than the source's value, so that 0 is free to mean that no filter was
    // reported: a source value of 0 becomes 1. IETW_SetCapabilities takes the one off again.
    p.Filter = GetOneUINT16(s, ICAP_FILTER, filter) ? filter + 1 : 0;
    // Here and for Shadow, -1 stands for not reported, and IETW_SetCapabilities then sends
    // nothing.
    p.Highlight = fixOr(s, ICAP_HIGHLIGHT, -1);
    p.Shadow = fixOr(s, ICAP_SHADOW, -1);
    p.FeederLoaded = boolOr(s, CAP_FEEDERLOADED, false);
    p.PaperDetectable = boolOr(s, CAP_PAPERDETECTABLE, false);
    p.DuplexEnabled = boolOr(s, CAP_DUPLEXENABLED, false);
    int duplex = 0;
    p.DuplexSupported = GetOneUINT16(s, CAP_DUPLEX, duplex) && duplex != 0;
    if (!GetUINT16asInteger(s, ICAP_ORIENTATION, p.Orientation)) p.Orientation.Add(0);
    GetUINT16asInteger(s, ICAP_SUPPORTEDSIZES, p.SupportedSizes);
    p.Indicators = boolOr(s, CAP_INDICATORS, true);
    // Read only on request. If the source gives no layout, the frame already in the parameters is
    // kept. Its edges are in inches, as the units were switched before.
    if (p.AcquireFrameEnabled) {
        TW_IMAGELAYOUT layout{};
        if (s.DS(DG_IMAGE, DAT_IMAGELAYOUT, MSG_GET, &layout)) {
            p.AcquireFrame = {Fix32ToDouble(layout.Frame.Left), Fix32ToDouble(layout.Frame.Top),
                              Fix32ToDouble(layout.Frame.Right), Fix32ToDouble(layout.Frame.Bottom)};
        }
    }
}

}  // namespace

// Fills the settings from the current source. If it cannot be opened, they keep their earlier
// values and the session is still closed. CapabilitiesRead is not touched here; the callers set it
// afterwards.
void FetchCapabilities(TIETWainParams& params) {
    TwainLog("FetchCapabilities");
    const std::string name = SourceName(params, params.CurrentSourceIndex);
    TwainSession s(params, false);
    s.CreateProxyWindow();
    if (s.IETW_LoadSourceManager() && s.IETW_OpenSourceManager() && s.IETW_OpenSource(name)) {
        switchUnitsToInches(s);
        readSettings(s, params);
        readScalars(s, params);
        // Reading goes through the same setters as a user's edit. Dropping any marks it left keeps
        // the next acquisition from sending the source its own values back.
        for (auto* setting : params.IntegerSettings()) setting->ClearChangeMarks();
        for (auto* setting : params.DoubleSettings()) setting->ClearChangeMarks();
    }
    s.CloseAll();
    params.LastSessionState = s.state;
    if (params.Host.RestoreActiveWindow) params.Host.RestoreActiveWindow();
}

namespace {

// Asks for chocolate, where 0 is black, then reads the flavour back instead of trusting the set.
// Only a source that reports vanilla is marked as reversed; one that cannot be read counts as
// chocolate.
void negotiateFlavour(TwainSession& s) {
    SetOneUINT16Capability(s, ICAP_PIXELFLAVOR, TWPF_CHOCOLATE);
    int flavour = TWPF_CHOCOLATE;
    s.reversedFlavour = GetOneUINT16(s, ICAP_PIXELFLAVOR, flavour) && flavour == TWPF_VANILLA;
}

// Matters only for RGB, where planar data would keep the colours apart. If the source refuses to
// switch, pixelTypeResult turns false, and negotiateMechanism then gives up memory transfer.
void negotiateChunky(TwainSession& s, bool& pixelTypeResult) {
    int chunky = TWPC_CHUNKY;
    if (GetOneUINT16(s, ICAP_PLANARCHUNKY, chunky) && chunky != TWPC_CHUNKY && pixelTypeResult &&
        s.params().PixelType.Current() == TWPT_RGB)
        pixelTypeResult = SetOneUINT16Capability(s, ICAP_PLANARCHUNKY, TWPC_CHUNKY);
}

// Looks through the listed items only, so a source that answers with a range counts as not
// offering memory transfer.
bool memoryOffered(TwainSession& s) {
    TIEIntegerList mechs;
    if (!GetUINT16asInteger(s, ICAP_XFERMECH, mechs)) return false;
    for (int m : mechs.Items())
        if (m == TWSX_MEMORY) return true;
    return false;
}

// Settles s.transferMode on what the source can do. Memory needs an accepted pixel type, the
// mechanism on offer and a successful set; anything else falls back to Native, for which nothing
// is sent.
void negotiateMechanism(TwainSession& s, bool pixelTypeResult) {
    if (s.transferMode == TransferMode::File) {
        // A source that cannot deliver files is used natively rather than not at all.
        if (!SetOneUINT16Capability(s, ICAP_XFERMECH, TWSX_FILE)) s.transferMode = TransferMode::Native;
        return;
    }
    if (s.transferMode != TransferMode::Memory) return;
    if (!pixelTypeResult || !memoryOffered(s) || !SetOneUINT16Capability(s, ICAP_XFERMECH, TWSX_MEMORY)) {
        s.transferMode = TransferMode::Native;
        return;
    }
    TIEIntegerList mechanism;
    // Reads the mechanism back, so that a set that reported success without taking effect also
    // ends in Native.
    if (!GetUINT16asInteger(s, ICAP_XFERMECH, mechanism) || mechanism.Current() != TWSX_MEMORY)
        s.transferMode = TransferMode::Native;
}

}  // namespace

// Expects a session whose source is open but not enabled. The order counts: units come before
// resolutions and frame, pixel type before the bit depth that depends on it, and chunky before the
// transfer mechanism, which uses its result. Most refusals are ignored, so a source lacking a
// capability still scans with its own value.
void IETW_SetCapabilities(TwainSession& s) {
    TwainLog("IETW_SetCapabilities");
    TIETWainParams& p = s.params();
    switchUnitsToInches(s);
    negotiateFlavour(s);
    SetOneUINT16Capability(s, ICAP_COMPRESSION, TWCP_NONE);
    if (p.UndefinedImageSize) SetOnBoolCapability(s, ICAP_UNDEFINEDIMAGESIZE, true);
    for (auto [cap, setting] :
         {std::pair{ICAP_CONTRAST, &p.Contrast}, std::pair{ICAP_BRIGHTNESS, &p.Brightness},
          std::pair{ICAP_THRESHOLD, &p.Threshold}, std::pair{ICAP_ROTATION, &p.Rotation}}) {
        if (setting->AnyChange()) SetDoubleAsFIX32Capability(s, cap, *setting);
    }
    // Types above RGB are replaced in the parameters themselves, so the caller sees the change:
    // palette, 3, becomes RGB, 2.
    if (p.PixelType.Current() > TWPT_RGB) p.PixelType.SetCurrent(TWPT_RGB);
    // Called without an AnyChange test because the result is needed below; for an unchanged
    // setting it only tells whether the pixel type can be read.
    bool pixelTypeResult = SetIntegerAsUINT16Capability(s, ICAP_PIXELTYPE, p.PixelType);
    if (p.BitDepth.AnyChange()) SetIntegerAsUINT16Capability(s, ICAP_BITDEPTH, p.BitDepth);
    for (auto [cap, setting] :
         {std::pair{ICAP_XRESOLUTION, &p.XResolution}, std::pair{ICAP_YRESOLUTION, &p.YResolution},
          std::pair{ICAP_XSCALING, &p.XScaling}, std::pair{ICAP_YSCALING, &p.YScaling}}) {
        if (setting->AnyChange()) SetDoubleAsFIX32Capability(s, cap, *setting);
    }
    negotiateChunky(s, pixelTypeResult);
    negotiateMechanism(s, pixelTypeResult);
    // Sent whether on or off, as are the indicators and duplex further down, so a setting left on
    // in the source gets switched off.
    SetOnBoolCapability(s, CAP_FEEDERENABLED, p.FeederEnabled);
    for (auto [cap, on] :
         {std::pair{CAP_AUTOFEED, p.AutoFeed}, std::pair{ICAP_AUTOMATICDESKEW, p.AutoDeskew},
          std::pair{ICAP_AUTOMATICBORDERDETECTION, p.AutoBorderDetection},
          std::pair{ICAP_AUTOBRIGHT, p.AutoBright}, std::pair{ICAP_AUTOMATICROTATE, p.AutoRotate}}) {
        // These are only ever switched on; false leaves the source's own setting as it is.
        if (on) SetOnBoolCapability(s, cap, true);
    }
    // Undoes the shift made in readScalars: a stored 3 is sent as 2, and 0 sends nothing.
    if (p.Filter != 0) SetOneUINT16Capability(s, ICAP_FILTER, p.Filter - 1);
    if (p.Highlight != -1) SetOneDoubleAsFIX32Capability(s, ICAP_HIGHLIGHT, p.Highlight);
    if (p.Shadow != -1) SetOneDoubleAsFIX32Capability(s, ICAP_SHADOW, p.Shadow);
    if (p.SupportedSizes.AnyChange()) SetIntegerAsUINT16Capability(s, ICAP_SUPPORTEDSIZES, p.SupportedSizes);
    if (p.Orientation.AnyChange()) SetIntegerAsUINT16Capability(s, ICAP_ORIENTATION, p.Orientation);
    SetOnBoolCapability(s, CAP_INDICATORS, p.Indicators);
    SetOnBoolCapability(s, CAP_DUPLEXENABLED, p.DuplexEnabled);
    if (p.AcquireFrameEnabled) {
        TW_IMAGELAYOUT layout{};
        // The edges go out as fixed-point inches: 8.5 becomes Whole 8 and Frac 32768. The other
        // layout fields stay zero.
        layout.Frame = {DoubleToFix32(p.AcquireFrame.left), DoubleToFix32(p.AcquireFrame.top),
                        DoubleToFix32(p.AcquireFrame.right), DoubleToFix32(p.AcquireFrame.bottom)};
        s.DS(DG_IMAGE, DAT_IMAGELAYOUT, MSG_SET, &layout);
    }
}

}  // namespace pagimo::scan
