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

// One string of the table: its prefix code and last byte, with its length and first byte
// so that a string is written without a second walk.
struct Entry {
    std::uint16_t prefix;
    std::uint16_t length;
    std::uint8_t suffix;
    std::uint8_t first;
    std::uint16_t unused;  // pads the entry to 8 bytes, so an index is a shift away
};

struct Table {
    std::array<Entry, kTableSize> e{};

    Table() {
        for (std::uint32_t i = 0; i < 256; ++i) {
            const auto b = static_cast<std::uint8_t>(i);
            e[i] = Entry{0, 1, b, b, 0};
        }
    }
};

// The output buffer: grows with the data (doubling) but never past the caller's limit.
class Output {
public:
    Output(std::vector<std::uint8_t>& out, std::size_t limit) : m_out(out), m_limit(limit) {}

    // Writes the string of `code`, cut at the limit. Returns false once the limit is reached.
    bool put(const Table& t, std::uint32_t code) {
        const Entry* e = t.e.data();
        const std::size_t len = e[code].length;
        if (m_pos + len <= m_cap) {
            // The whole string fits: write it from its last byte back.
            std::uint8_t* dst = m_base + m_pos + len;
            do {
                *--dst = e[code].suffix;
                code = e[code].prefix;
            } while (dst != m_base + m_pos);
            m_pos += len;
            return m_pos < m_limit;
        }
        const std::size_t keep = std::min<std::size_t>(len, m_limit - m_pos);
        if (m_pos + keep > m_cap) grow(m_pos + keep);
        // Near the limit only the string's first `keep` bytes are kept.
        for (std::size_t skip = len - keep; skip > 0; --skip) code = e[code].prefix;
        std::uint8_t* dst = m_base + m_pos + keep;
        for (std::size_t i = 0; i < keep; ++i) {
            *--dst = e[code].suffix;
            code = e[code].prefix;
        }
        m_pos += keep;
        return m_pos < m_limit;
    }
    std::size_t size() const { return m_pos; }
    void finish() { m_out.resize(m_pos); }

private:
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

Status LzwDecode(std::span<const std::uint8_t> in, std::size_t expected,
                 std::vector<std::uint8_t>& out) {
    out.clear();
    if (expected == 0) return Status::Ok;
    Table t;
    CodeReader reader(in);
    Output output(out, expected);
    std::uint32_t next = kFirstFree;
    int width = kMinWidth;
    std::int32_t old = -1;  // previous code, -1 right after Clear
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
            // The new entry is the previous string plus the first byte of the current one;
            // for the code not yet in the table (KwKwK) that byte is the previous string's.
            const auto prev = static_cast<std::uint32_t>(old);
            const Entry& p = t.e[prev];
            const std::uint8_t firstByte = code == next ? p.first : t.e[code].first;
            t.e[next] = Entry{static_cast<std::uint16_t>(prev),
                              static_cast<std::uint16_t>(p.length + 1), firstByte, p.first, 0};
            ++next;
            if (width < kMaxWidth && next >= growThreshold(width)) ++width;
        } else if (code > 255) {
            status = Status::BadCode;
            break;
        }
        old = static_cast<std::int32_t>(code);
        if (!output.put(t, code)) {
            status = Status::Ok;
            break;
        }
    }
    output.finish();
    return status;
}

}  // namespace pagimo::formats
