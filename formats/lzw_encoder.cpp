#include "formats/lzw_encoder.h"

#include "formats/lzw_codes.h"

namespace pagimo::formats {

namespace {

using lzw::growThreshold;
using lzw::kClear;
using lzw::kEnd;
using lzw::kFirstFree;
using lzw::kMaxWidth;
using lzw::kMinWidth;

// Above this next free code the table is emptied instead of grown, so codes stay 12 bits.
constexpr std::uint32_t kLastFree = 4093;

// Packs codes most significant bit first, writing whole 32-bit words.
struct CodeWriter {
    std::uint64_t bits;  // pending bits, right-aligned; bits above them are stale
    int count;           // number of pending bits
    std::uint8_t* dst;

    void put(std::uint32_t code, int width) {
        bits = (bits << width) | code;
        count += width;
        if (count >= 32) {
            count -= 32;
            const auto word = static_cast<std::uint32_t>(bits >> count);
            dst[0] = static_cast<std::uint8_t>(word >> 24);
            dst[1] = static_cast<std::uint8_t>(word >> 16);
            dst[2] = static_cast<std::uint8_t>(word >> 8);
            dst[3] = static_cast<std::uint8_t>(word);
            dst += 4;
        }
    }
};

}  // namespace

LzwEncoder::LzwEncoder() { resetTable(); }

void LzwEncoder::resetTable() {
    m_table.fill(kEmpty);
    m_nextCode = kFirstFree;
    m_width = kMinWidth;
}

void LzwEncoder::putCode(std::uint32_t code, std::uint8_t*& dst) {
    CodeWriter writer{m_bits, m_bitCount, dst};
    writer.put(code, m_width);
    m_bits = writer.bits;
    m_bitCount = writer.count;
    dst = writer.dst;
}

void LzwEncoder::flushBytes(std::uint8_t*& dst) {
    while (m_bitCount >= 8) {
        m_bitCount -= 8;
        *dst++ = static_cast<std::uint8_t>(m_bits >> m_bitCount);
    }
    m_bits &= (std::uint64_t{1} << m_bitCount) - 1;
}

void LzwEncoder::begin(std::vector<std::uint8_t>& out) {
    resetTable();
    m_bits = 0;
    m_bitCount = 0;
    m_prefix = -1;
    const std::size_t old = out.size();
    out.resize(old + 8);
    std::uint8_t* dst = out.data() + old;
    putCode(kClear, dst);
    out.resize(static_cast<std::size_t>(dst - out.data()));
}

void LzwEncoder::encode(std::span<const std::uint8_t> data, std::vector<std::uint8_t>& out) {
    if (data.empty()) return;
    // Each input byte emits at most one code of at most 12 bits, plus a Clear code now and
    // then: two bytes per input byte bound the output.
    if (m_scratch.size() < 2 * data.size() + 16) m_scratch.resize(2 * data.size() + 16);
    std::uint8_t* const begin = m_scratch.data();

    // The loop works on local copies: stores through the byte pointer could otherwise
    // alias every member and force reloads on each code.
    CodeWriter writer{m_bits, m_bitCount, begin};
    std::uint32_t* const table = m_table.data();
    std::uint32_t nextCode = m_nextCode;
    int width = m_width;
    std::size_t i = 0;
    std::uint32_t prefix = m_prefix < 0 ? data[i++] : static_cast<std::uint32_t>(m_prefix);
    for (; i < data.size(); ++i) {
        const std::uint32_t c = data[i];
        const std::uint32_t key = (c << 12) | prefix;
        int slot = static_cast<int>(prefix ^ (c << 4));
        const int step = slot == 0 ? 1 : kHashSize - slot;
        // Probe until the key or a free slot; a hit ends the probe without a second test.
        std::uint32_t entry = table[slot];
        bool found = false;
        for (;;) {
            if ((entry >> 12) == key) {
                found = true;
                break;
            }
            if (entry == kEmpty) break;
            slot -= step;
            if (slot < 0) slot += kHashSize;
            entry = table[slot];
        }
        if (found) {
            prefix = entry & 0xFFFu;
            continue;
        }
        writer.put(prefix, width);
        if (nextCode > kLastFree) {
            writer.put(kClear, width);
            m_table.fill(kEmpty);
            nextCode = kFirstFree;
            width = kMinWidth;
        } else {
            if (width < kMaxWidth && nextCode >= growThreshold(width)) ++width;
            table[slot] = key << 12 | nextCode++;
        }
        prefix = c;
    }
    m_bits = writer.bits;
    m_bitCount = writer.count;
    m_nextCode = nextCode;
    m_width = width;
    m_prefix = static_cast<std::int32_t>(prefix);
    out.insert(out.end(), begin, writer.dst);
}

void LzwEncoder::finish(std::vector<std::uint8_t>& out) {
    const std::size_t old = out.size();
    out.resize(old + 16);
    std::uint8_t* dst = out.data() + old;
    if (m_prefix >= 0) {
        putCode(static_cast<std::uint32_t>(m_prefix), dst);
        // The decoder adds a table entry on reading this code, so the width may grow
        // before end-of-information exactly as before any other code.
        if (m_width < kMaxWidth && m_nextCode >= growThreshold(m_width)) ++m_width;
    }
    putCode(kEnd, dst);
    flushBytes(dst);
    if (m_bitCount > 0) *dst++ = static_cast<std::uint8_t>(m_bits << (8 - m_bitCount));
    m_bits = 0;
    m_bitCount = 0;
    m_prefix = -1;
    out.resize(static_cast<std::size_t>(dst - out.data()));
}

Status LzwEncode(std::span<const std::uint8_t> in, std::vector<std::uint8_t>& out) {
    LzwEncoder encoder;
    encoder.begin(out);
    encoder.encode(in, out);
    encoder.finish(out);
    return Status::Ok;
}

}  // namespace pagimo::formats
