// LZW encoder for TIFF strips (TIFF 6.0 section 13): 9- to 12-bit codes packed most
// significant bit first, Clear 256, end-of-information 257, first free code 258, and the
// code width growing one code early (when the next free code reaches 511, 1023, 2047).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "formats/status.h"

namespace pagimo::formats {

// One LZW code stream, fed in pieces (for example one row at a time). Output bytes are
// appended to the caller's vector, which the caller may drain between calls.
class LzwEncoder {
public:
    LzwEncoder();

    // Starts a new code stream: empties the table and writes the Clear code.
    void begin(std::vector<std::uint8_t>& out);
    // Encodes the bytes; codes for them are appended to out as they complete.
    void encode(std::span<const std::uint8_t> data, std::vector<std::uint8_t>& out);
    // Writes the pending code, end-of-information and the last bits padded with zeros.
    // The encoder must be begun again before more data.
    void finish(std::vector<std::uint8_t>& out);

private:
    static constexpr int kHashSize = 5003;

    void resetTable();
    void putCode(std::uint32_t code, std::uint8_t*& dst);
    void flushBytes(std::uint8_t*& dst);

    // A slot holds the key (next byte and prefix code, 20 bits) above the entry's code
    // (12 bits), so the whole table stays in the first-level cache; kEmpty marks a free
    // slot (its code, 4095, is never assigned).
    static constexpr std::uint32_t kEmpty = 0xFFFFFFFFu;
    std::array<std::uint32_t, kHashSize> m_table{};
    std::vector<std::uint8_t> m_scratch;  // codes of one encode() call before they are appended
    std::uint64_t m_bits = 0;             // pending bits, right-aligned
    int m_bitCount = 0;                   // number of pending bits
    int m_width = 9;
    std::uint32_t m_nextCode = 258;
    std::int32_t m_prefix = -1;  // code of the string matched so far, -1 for none
};

// Encodes a whole buffer as one complete code stream appended to out. Matches the
// LzwCompressFn signature of TIOParamsVals; always returns Status::Ok.
Status LzwEncode(std::span<const std::uint8_t> in, std::vector<std::uint8_t>& out);

}  // namespace pagimo::formats
