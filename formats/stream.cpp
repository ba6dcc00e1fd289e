#include "formats/stream.h"

#include <algorithm>
#include <cstring>

namespace pagimo::formats {

std::size_t MemoryStream::read(std::span<std::uint8_t> out) {
    if (m_pos >= m_bytes.size()) return 0;
    const std::size_t n = std::min(out.size(), m_bytes.size() - m_pos);
    std::memcpy(out.data(), m_bytes.data() + m_pos, n);
    m_pos += n;
    return n;
}

std::size_t MemoryStream::write(std::span<const std::uint8_t> data) {
    if (data.empty()) return 0;
    if (m_pos + data.size() > m_bytes.size()) m_bytes.resize(m_pos + data.size());
    std::memcpy(m_bytes.data() + m_pos, data.data(), data.size());
    m_pos += data.size();
    return data.size();
}

bool MemoryStream::seek(std::uint64_t position) {
    // Seeking past the end is allowed; a later write fills the gap with zeros.
    m_pos = static_cast<std::size_t>(position);
    return true;
}

}  // namespace pagimo::formats
