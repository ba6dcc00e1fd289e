/*
 * Builds and parses the byte layouts in which capability values travel between an application and
 * a source. Outgoing values are packed into a byte vector and copied into a new handle; incoming
 * ones are bounds-checked against the handle's size and come back as a double whatever their item
 * type. FIX32 values pass through as raw 4-byte slots, so one slot type serves them and the 16-bit
 * types alike.
 */
#include "scan/manager/container_bytes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace pagimo::scan::manager {

TW_FIX32 ToFix32(double v) {
    const auto n = static_cast<std::int32_t>(std::lround(v * 65536.0));
    // The shift rounds down, so the fraction is always added: -0.5 becomes -32768, split into
    // Whole -1 and Frac 32768, which reads back as -1 + 0.5.
    return {static_cast<TW_INT16>(n >> 16), static_cast<TW_UINT16>(static_cast<std::uint32_t>(n) & 0xFFFF)};
}
double FromFix32Slot(std::uint32_t slot) {
    TW_FIX32 f;
    std::memcpy(&f, &slot, 4);
    return f.Whole + f.Frac / 65536.0;
}
std::uint32_t Fix32Slot(double v) {
    const TW_FIX32 f = ToFix32(v);
    std::uint32_t slot;
    std::memcpy(&slot, &f, 4);
    return slot;
}

TW_HANDLE HandleOf(const std::vector<std::uint8_t>& bytes) {
    TW_HANDLE h = TwainHandleAlloc(bytes.size());
    if (h != nullptr) std::memcpy(TwainHandleLock(h), bytes.data(), bytes.size());
    return h;
}

std::vector<std::uint8_t> OneValue(TW_UINT16 type, std::uint32_t slot) {
    return TwainContainerBytes(sizeof(TW_ONEVALUE)).put(type).put(slot).take();
}

std::vector<std::uint8_t> Enumeration(TW_UINT16 type, const std::vector<std::uint32_t>& items,
                                      std::uint32_t current) {
    const std::size_t item = type == TWTY_FIX32 ? 4 : 2;
    // The 14 bytes before the items are the 2-byte type and three 4-byte fields: count, current
    // index and default index. current is an index into items, not a value.
    TwainContainerBytes b(14 + item * items.size());
    b.put(type).put(static_cast<std::uint32_t>(items.size())).put(current).put(std::uint32_t{0});
    for (std::uint32_t v : items) {
        if (type == TWTY_FIX32) b.put(v);
        else b.put(static_cast<std::uint16_t>(v));
    }
    return b.take();
}

std::optional<double> SetValue(const TW_CAPABILITY& cap) {
    const std::size_t size = TwainHandleSize(cap.hContainer);
    const auto* d = static_cast<const std::uint8_t*>(TwainHandleLock(cap.hContainer));
    if (d == nullptr || size < 6) return std::nullopt;
    TW_UINT16 type;
    std::memcpy(&type, d, 2);
    const std::size_t item = type == TWTY_FIX32 ? 4 : 2;
    if (type != TWTY_FIX32 && type != TWTY_UINT16 && type != TWTY_BOOL) return std::nullopt;
    std::size_t at = 2;
    if (cap.ConType == TWON_ENUMERATION) {
        if (size < 14) return std::nullopt;
        std::uint32_t count, current;
        std::memcpy(&count, d + 2, 4);
        std::memcpy(&current, d + 6, 4);
        // Dividing the space left avoids a product that could overflow. For UINT16 items in 20
        // bytes, (20 - 14) / 2 allows 3; index 2 then reads at 14 + 2 * 2 = 18, the last two
        // bytes.
        if (current >= count || count > (size - 14) / item) return std::nullopt;
        at = 14 + current * item;
    } else if (cap.ConType == TWON_RANGE) {
        if (size < sizeof(TW_RANGE)) return std::nullopt;
        // The current value comes after the 2-byte type and four 4-byte fields: 2 + 4 * 4 = 18.
        at = 18;
    } else if (cap.ConType != TWON_ONEVALUE) {
        return std::nullopt;
    }
    // A 2-byte item fills only part of the slot, so the rest has to be zero beforehand.
    std::uint32_t slot = 0;
    std::memcpy(&slot, d + at, item);
    return type == TWTY_FIX32 ? FromFix32Slot(slot) : static_cast<double>(slot);
}

TW_UINT16 AnswerCapability(TW_CAPABILITY& cap, TW_UINT16 conType, const std::vector<std::uint8_t>& bytes,
                           TW_UINT16& condition) {
    cap.ConType = conType;
    cap.hContainer = HandleOf(bytes);
    if (cap.hContainer != nullptr) return TWRC_SUCCESS;
    condition = TWCC_LOWMEMORY;
    return TWRC_FAILURE;
}

std::optional<double> RequestedValue(const TW_CAPABILITY& cap, bool offered, TW_UINT16& condition) {
    const auto value = SetValue(cap);
    if (value && offered) return value;
    condition = value ? TWCC_CAPUNSUPPORTED : TWCC_BADVALUE;
    return std::nullopt;
}

StripBuffer StripBufferOf(const TW_IMAGEMEMXFER& x) {
    const bool asHandle = (x.Memory.Flags & TWMF_HANDLE) != 0;
    StripBuffer b;
    b.bytes = static_cast<std::uint8_t*>(asHandle ? TwainHandleLock(x.Memory.TheMem) : x.Memory.TheMem);
    b.capacity = x.Memory.Length;
    // Length is the application's own figure, so a handle smaller than it claims lowers the
    // capacity.
    if (asHandle) b.capacity = std::min(b.capacity, TwainHandleSize(x.Memory.TheMem));
    return b;
}

std::string Hex4(unsigned v) {
    char text[8];
    std::snprintf(text, sizeof text, "%04X", v & 0xFFFF);
    return text;
}

std::string ContainerName(TW_UINT16 c) {
    switch (c) {
    case TWON_ONEVALUE: return "ONEVALUE";
    case TWON_ENUMERATION: return "ENUMERATION";
    case TWON_RANGE: return "RANGE";
    case TWON_ARRAY: return "ARRAY";
    default: return "CONTAINER" + std::to_string(c);
    }
}

}  // namespace pagimo::scan::manager
