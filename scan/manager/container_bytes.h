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

// Answers MSG_GET: a new handle with the container's bytes in cap. TWRC_FAILURE with
// TWCC_LOWMEMORY when memory runs out.
TW_UINT16 AnswerCapability(TW_CAPABILITY& cap, TW_UINT16 conType, const std::vector<std::uint8_t>& bytes,
                           TW_UINT16& condition);

// The value a MSG_SET asks for (SetValue), for a capability the source offers;
// nullopt with the condition: TWCC_BADVALUE for a malformed container, else
// TWCC_CAPUNSUPPORTED.
std::optional<double> RequestedValue(const TW_CAPABILITY& cap, bool offered, TW_UINT16& condition);

// The application's buffer of a memory transfer and the bytes it holds (the smaller of
// its Length and its handle's size); null when there is none.
struct StripBuffer {
    std::uint8_t* bytes = nullptr;
    std::size_t capacity = 0;
};
StripBuffer StripBufferOf(const TW_IMAGEMEMXFER& x);

std::string Hex4(unsigned v);
// "ONEVALUE", "ENUMERATION", ... for the trace.
std::string ContainerName(TW_UINT16 c);

}  // namespace pagimo::scan::manager
