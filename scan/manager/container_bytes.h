// The containers a scripted source answers MSG_GET with and reads from MSG_SET, and the
// FIX32 conversions it uses.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "scan/twain.h"

namespace pagimo::scan::manager {

TW_FIX32 ToFix32(double v);
double FromFix32Slot(std::uint32_t slot);
// A FIX32 value in a container's 4-byte slot.
std::uint32_t Fix32Slot(double v);

// A new handle holding bytes; null when memory runs out.
TW_HANDLE HandleOf(const std::vector<std::uint8_t>& bytes);

std::vector<std::uint8_t> OneValue(TW_UINT16 type, std::uint32_t slot);
// items are slots: UINT16 values or FIX32 slots, by type.
std::vector<std::uint8_t> Enumeration(TW_UINT16 type, const std::vector<std::uint32_t>& items,
                                      std::uint32_t current);

// The value a MSG_SET container carries: a one-value's item, an enumeration's item at
// CurrentIndex or a range's current value; item types UINT16, BOOL or FIX32. nullopt when
// malformed (every length is checked against the handle's size).
std::optional<double> SetValue(const TW_CAPABILITY& cap);

std::string Hex4(unsigned v);
// "ONEVALUE", "ENUMERATION", ... for the trace.
std::string ContainerName(TW_UINT16 c);

}  // namespace pagimo::scan::manager
