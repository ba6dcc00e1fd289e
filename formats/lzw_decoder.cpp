#include "formats/lzw_decoder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "formats/lzw_codes.h"

namespace pagimo::formats {

namespace {

using lzw::growThreshold;
using lzw::kClear;
using lzw::kEnd;
using lzw::kFirstFree;
using lzw::kMaxWidth;
using lzw::kMinWidth;

constexpr std::uint32_t kTableSize = 4096;

// Reads codes most significant bit first from a span, 64 bits at a time.
class CodeReader {
public:
    explicit CodeReader(std::span<const std::uint8_t> in) : m_in(in) {}

    // False when fewer than `width` bits remain.
    bool next(int width, std::uint32_t& code) {
        if (m_count < width) refill();
        if (m_count < width) return false;
        m_count -= width;
        code = static_cast<std::uint32_t>(m_bits >> m_count) & ((1u << width) - 1u);
        return true;
    }

private:
    void refill() {
        // Whole bytes that fit beside the pending bits, at most 7, read as one big-endian
        // load while 8 bytes remain.
        if (m_in.size() - m_pos >= 8) {
            std::uint64_t word;
            std::memcpy(&word, m_in.data() + m_pos, 8);
            if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
            const int bytes = std::min((64 - m_count) / 8, 7);
            m_bits = (m_bits << (8 * bytes)) | (word >> (64 - 8 * bytes));
            m_count += 8 * bytes;
            m_pos += static_cast<std::size_t>(bytes);
            return;
        }
        while (m_count <= 56 && m_pos < m_in.size()) {
            m_bits = (m_bits << 8) | m_in[m_pos++];
            m_count += 8;
        }
    }

    std::span<const std::uint8_t> m_in;
    std::size_t m_pos = 0;
    std::uint64_t m_bits = 0;
    int m_count = 0;
};

// One string of the table. Every string is the previous code's string plus one byte, so
// it already stands in the output where that previous string was written, followed by the
// first byte of the next: the entry keeps that position instead of a chain of prefixes.
struct Entry {
    std::uint32_t offset;  // where the string stands in the output (codes >= 258)
    std::uint16_t length;
    std::uint8_t first;
};

// The output buffer: grows with the data (doubling) but never past the caller's limit.
class Output {
public:
    Output(std::vector<std::uint8_t>& out, std::size_t limit) : m_out(out), m_limit(limit) {}

    std::size_t position() const { return m_pos; }

    // Writes a literal byte. Returns false once the limit is reached.
    bool putByte(std::uint8_t byte) {
        if (m_pos == m_cap) grow(m_pos + 1);
        m_base[m_pos++] = byte;
        return m_pos < m_limit;
    }

    // Copies a string written earlier (cut at the limit). The copy runs forward, so a
    // string that overlaps its own start (the code just added) repeats correctly.
    bool putString(const Entry& e) {
        if (m_cap - m_pos >= std::size_t{e.length} + kChunk) {
            copyInChunks(e);
            m_pos += e.length;
            return m_pos < m_limit;
        }
        const std::size_t keep = std::min<std::size_t>(e.length, m_limit - m_pos);
        if (m_pos + keep > m_cap) grow(m_pos + keep);
        const std::uint8_t* src = m_base + e.offset;
        std::uint8_t* dst = m_base + m_pos;
        if (src + keep <= dst) {
            std::memcpy(dst, src, keep);
        } else {
            for (std::size_t i = 0; i < keep; ++i) dst[i] = src[i];
        }
        m_pos += keep;
        return m_pos < m_limit;
    }

    void finish() { m_out.resize(m_pos); }

private:
    static constexpr std::size_t kChunk = 16;

    // Copies the string in whole chunks, for when the buffer has room for the overrun: the
    // bytes past its end are scratch that later strings overwrite. Each chunk passes
    // through a local, so a source that runs into the destination is read before it is
    // written. A string ends before the output position except the code just added, which
    // is the previous string plus its own first byte; that byte is stored last.
    void copyInChunks(const Entry& e) {
        const std::uint8_t* src = m_base + e.offset;
        std::uint8_t* dst = m_base + m_pos;
        std::size_t k = 0;
        do {
            std::uint8_t chunk[kChunk];
            std::memcpy(chunk, src + k, kChunk);
            std::memcpy(dst + k, chunk, kChunk);
            k += kChunk;
        } while (k < e.length);
        if (src + e.length > dst) dst[e.length - 1] = e.first;
    }

    void grow(std::size_t need) {
        m_out.resize(std::min(m_limit, std::max(need, 2 * m_cap + 4096)));
        m_base = m_out.data();
        m_cap = m_out.size();
    }

    std::vector<std::uint8_t>& m_out;
    std::size_t m_limit;
    std::uint8_t* m_base = nullptr;
    std::size_t m_cap = 0;
    std::size_t m_pos = 0;
};

}  // namespace

Status LzwDecode(std::span<const std::uint8_t> in, std::size_t expected, std::vector<std::uint8_t>& out) {
    out.clear();
    if (expected == 0) return Status::Ok;
    std::array<Entry, kTableSize> table;
    for (std::uint32_t i = 0; i < 256; ++i) table[i] = Entry{0, 1, static_cast<std::uint8_t>(i)};
    CodeReader reader(in);
    Output output(out, expected);
    std::uint32_t next = kFirstFree;
    int width = kMinWidth;
    std::int32_t old = -1;        // previous code, -1 right after Clear
    std::size_t oldPosition = 0;  // where the previous code's string was written
    Status status = Status::Truncated;
    std::uint32_t code = 0;
    while (reader.next(width, code)) {
        if (code == kEnd) {
            status = Status::Ok;
            break;
        }
        if (code == kClear) {
            next = kFirstFree;
            width = kMinWidth;
            old = -1;
            continue;
        }
        if (old >= 0) {
            if (code > next || next >= kTableSize) {
                status = Status::BadCode;
                break;
            }
            // The new entry: the previous string plus the first byte of the current one
            // (of the previous string itself when the current code is the new entry).
            const Entry& prev = table[static_cast<std::uint32_t>(old)];
            table[next] = Entry{static_cast<std::uint32_t>(oldPosition),
                                static_cast<std::uint16_t>(prev.length + 1), prev.first};
            ++next;
            if (width < kMaxWidth && next >= growThreshold(width)) ++width;
        } else if (code > 255) {
            status = Status::BadCode;
            break;
        }
        old = static_cast<std::int32_t>(code);
        oldPosition = output.position();
        const bool more = code < 256 ? output.putByte(static_cast<std::uint8_t>(code))
                                     : output.putString(table[code]);
        if (!more) {
            status = Status::Ok;
            break;
        }
    }
    output.finish();
    return status;
}

}  // namespace pagimo::formats
