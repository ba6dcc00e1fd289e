#include "formats/lzw_decoder.h"

#include <algorithm>
#include <array>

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

struct Table {
    std::array<std::uint16_t, kTableSize> prefix{};
    std::array<std::uint16_t, kTableSize> length{};
    std::array<std::uint8_t, kTableSize> suffix{};
    std::array<std::uint8_t, kTableSize> first{};

    Table() {
        for (std::uint32_t i = 0; i < 256; ++i) {
            length[i] = 1;
            suffix[i] = static_cast<std::uint8_t>(i);
            first[i] = static_cast<std::uint8_t>(i);
        }
    }
};

// Writes the string of `code` at out[pos..], keeping only the bytes below `limit`.
// Returns the number of bytes written.
std::size_t emit(const Table& t, std::uint32_t code, std::vector<std::uint8_t>& out,
                 std::size_t pos, std::size_t limit) {
    const std::size_t len = t.length[code];
    const std::size_t keep = std::min(len, limit - pos);
    if (out.size() < pos + keep) {
        out.resize(std::min(limit, std::max(pos + keep, 2 * out.size() + 4096)));
    }
    std::size_t skip = len - keep;
    while (skip-- > 0) code = t.prefix[code];
    std::uint8_t* dst = out.data() + pos + keep;
    for (std::size_t i = 0; i < keep; ++i) {
        *--dst = t.suffix[code];
        code = t.prefix[code];
    }
    return keep;
}

}  // namespace

Status LzwDecode(std::span<const std::uint8_t> in, std::size_t expected,
                 std::vector<std::uint8_t>& out) {
    out.clear();
    Table t;
    CodeReader reader(in);
    std::size_t pos = 0;
    std::uint32_t next = kFirstFree;
    int width = kMinWidth;
    std::int32_t old = -1;  // previous code, -1 right after Clear
    Status status = Status::Truncated;
    while (pos < expected) {
        std::uint32_t code = 0;
        if (!reader.next(width, code)) break;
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
        if (old < 0) {
            if (code > 255) {
                status = Status::BadCode;
                break;
            }
            pos += emit(t, code, out, pos, expected);
            old = static_cast<std::int32_t>(code);
            continue;
        }
        if (code > next || next >= kTableSize) {
            status = Status::BadCode;
            break;
        }
        const auto prev = static_cast<std::uint32_t>(old);
        // The new entry is the previous string plus the first byte of the current one;
        // for the code not yet in the table (KwKwK) that byte is the previous string's own.
        const std::uint8_t firstByte = code == next ? t.first[prev] : t.first[code];
        t.prefix[next] = static_cast<std::uint16_t>(prev);
        t.suffix[next] = firstByte;
        t.first[next] = t.first[prev];
        t.length[next] = static_cast<std::uint16_t>(t.length[prev] + 1);
        ++next;
        pos += emit(t, code, out, pos, expected);
        old = static_cast<std::int32_t>(code);
        if (width < kMaxWidth && next >= growThreshold(width)) ++width;
    }
    if (pos >= expected && status == Status::Truncated) status = Status::Ok;
    out.resize(pos);
    return status;
}

}  // namespace pagimo::formats
