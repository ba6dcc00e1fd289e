// Bit reader over one strip of fax data: up to 32 bits at a time from a 64-bit buffer,
// in either fill order. Bits past the end of the data read as zero and no byte past the
// end is ever read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "formats/bit_order.h"
#include "formats/detail/ccitt_rows.h"

namespace pagimo::formats::ccitt::detail {

class BitReader {
public:
    BitReader(std::span<const std::uint8_t> data, bool lsbFirst)
        : m_data(data.data()), m_size(data.size()), m_totalBits(std::uint64_t{data.size()} * 8),
          m_lsbFirst(lsbFirst) {}

    // The next n bits (1..32), first bit most significant.
    std::uint32_t peek(unsigned n) {
        if (m_count < n) refill();
        return static_cast<std::uint32_t>(m_buffer >> (64 - n));
    }
    // Drops n bits (at most 32) after a peek of at least n.
    void consume(unsigned n) {
        m_buffer <<= n;
        m_count -= n;
        m_position += n;
    }
    bool atEnd() const { return m_position >= m_totalBits; }
    std::uint64_t position() const { return m_position; }
    // Skips to the next byte boundary.
    void alignToByte() {
        const auto skip = static_cast<unsigned>((8 - m_position % 8) % 8);
        if (skip > 0) {
            peek(skip);
            consume(skip);
        }
    }

private:
    // Tops the buffer up to at least 56 bits. Bits below the counted ones are either zero
    // or the true bits that follow, so or-ing a word over them is harmless.
    void refill() {
        if (m_next + 8 <= m_size) {
            std::uint64_t w = loadBigEndian64(m_data + m_next, 8);
            if (m_lsbFirst) w = ReverseBitsInBytes(w);
            m_buffer |= w >> m_count;
            m_next += (63 - m_count) >> 3;
            m_count |= 56;
            return;
        }
        while (m_count <= 56) {
            std::uint64_t byte = 0;
            if (m_next < m_size) byte = m_lsbFirst ? kReversedBits[m_data[m_next]] : m_data[m_next];
            m_buffer |= byte << (56 - m_count);
            ++m_next;
            m_count += 8;
        }
    }

    const std::uint8_t* m_data;
    std::size_t m_size;
    std::uint64_t m_totalBits;
    bool m_lsbFirst;
    std::size_t m_next = 0;  // next byte to load (may pass m_size: zeros)
    std::uint64_t m_buffer = 0;
    unsigned m_count = 0;  // bits held in m_buffer, from the most significant down
    std::uint64_t m_position = 0;
};

}  // namespace pagimo::formats::ccitt::detail
