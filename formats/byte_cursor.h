// Bounds-checked reading of little- and big-endian values from a byte span. Every
// read checks the remaining length first; a failed read returns false and leaves the
// cursor where it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace pagimo::formats {

class ByteCursor {
public:
    explicit ByteCursor(std::span<const std::uint8_t> data, bool littleEndian = true)
        : m_data(data), m_little(littleEndian) {}

    void setLittleEndian(bool little) { m_little = little; }
    bool littleEndian() const { return m_little; }

    std::size_t position() const { return m_pos; }
    std::size_t size() const { return m_data.size(); }
    std::size_t remaining() const { return m_data.size() - m_pos; }
    bool seek(std::size_t pos) {
        if (pos > m_data.size()) return false;
        m_pos = pos;
        return true;
    }
    bool skip(std::size_t n) {
        if (n > remaining()) return false;
        m_pos += n;
        return true;
    }

    std::optional<std::uint8_t> u8() {
        if (remaining() < 1) return std::nullopt;
        return m_data[m_pos++];
    }
    std::optional<std::uint16_t> u16() {
        if (remaining() < 2) return std::nullopt;
        const std::uint16_t a = m_data[m_pos], b = m_data[m_pos + 1];
        m_pos += 2;
        return static_cast<std::uint16_t>(m_little ? (a | b << 8) : (a << 8 | b));
    }
    std::optional<std::uint32_t> u32() {
        if (remaining() < 4) return std::nullopt;
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) {
            const std::uint32_t byte = m_data[m_pos + static_cast<std::size_t>(i)];
            v |= m_little ? byte << (8 * i) : byte << (8 * (3 - i));
        }
        m_pos += 4;
        return v;
    }
    // The next n bytes, or nothing when fewer remain.
    std::optional<std::span<const std::uint8_t>> bytes(std::size_t n) {
        if (n > remaining()) return std::nullopt;
        auto s = m_data.subspan(m_pos, n);
        m_pos += n;
        return s;
    }
    // The n bytes at an absolute offset, or nothing when they are not all there.
    std::optional<std::span<const std::uint8_t>> at(std::size_t offset, std::size_t n) const {
        if (offset > m_data.size() || n > m_data.size() - offset) return std::nullopt;
        return m_data.subspan(offset, n);
    }

private:
    std::span<const std::uint8_t> m_data;
    std::size_t m_pos = 0;
    bool m_little = true;
};

}  // namespace pagimo::formats
