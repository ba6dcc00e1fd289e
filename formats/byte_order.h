// 16- and 32-bit values as bytes: stored and loaded little-endian or in a file's byte
// order, appended little-endian to a byte vector, and the bitmaps' native-order 16-bit
// samples read and written without aliasing the bytes.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

namespace pagimo::formats {

inline void StoreLe16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

inline void StoreLe32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// A value in little-endian order when littleEndian, else big-endian.
inline void Store16(std::uint8_t* p, std::uint16_t v, bool littleEndian) {
    p[littleEndian ? 0 : 1] = static_cast<std::uint8_t>(v);
    p[littleEndian ? 1 : 0] = static_cast<std::uint8_t>(v >> 8);
}

inline std::uint16_t Load16(const std::uint8_t* p, bool littleEndian) {
    return littleEndian ? static_cast<std::uint16_t>(p[0] | p[1] << 8)
                        : static_cast<std::uint16_t>(p[0] << 8 | p[1]);
}

inline void AppendLe16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

inline void AppendLe32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    AppendLe16(out, static_cast<std::uint16_t>(v));
    AppendLe16(out, static_cast<std::uint16_t>(v >> 16));
}

inline std::uint16_t LoadNative16(const std::uint8_t* p) {
    std::uint16_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void StoreNative16(std::uint8_t* p, std::uint16_t v) { std::memcpy(p, &v, sizeof v); }

}  // namespace pagimo::formats
