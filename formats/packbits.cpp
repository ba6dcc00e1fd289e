#include "formats/packbits.h"

#include <algorithm>
#include <cstring>

namespace pagimo::formats {

namespace {

constexpr std::size_t kMaxLiteral = 128;
constexpr std::size_t kMaxRun = 128;
constexpr std::size_t kMinRun = 4;

// Whether a run worth coding (kMinRun equal bytes) starts at i.
bool runStarts(const std::uint8_t* p, std::size_t i, std::size_t size) {
    return i + kMinRun <= size && p[i] == p[i + 1] && p[i] == p[i + 2] && p[i] == p[i + 3];
}

// Writes bytes [from, to) as literal packets of at most kMaxLiteral bytes.
std::uint8_t* putLiterals(const std::uint8_t* p, std::size_t from, std::size_t to, std::uint8_t* dst) {
    while (from < to) {
        const std::size_t count = std::min(kMaxLiteral, to - from);
        *dst++ = static_cast<std::uint8_t>(count - 1);
        std::memcpy(dst, p + from, count);
        dst += count;
        from += count;
    }
    return dst;
}

}  // namespace

void PackBitsEncode(std::span<const std::uint8_t> row, std::vector<std::uint8_t>& out) {
    // Worst case: one header byte per 128 literals.
    const std::size_t old = out.size();
    out.resize(old + row.size() + row.size() / kMaxLiteral + 2);
    std::uint8_t* dst = out.data() + old;
    const std::uint8_t* const p = row.data();
    const std::size_t size = row.size();
    // Bytes before a run of kMinRun or more equal bytes go out as literals; runs of fewer
    // equal bytes stay literal too, since coding them saves nothing.
    std::size_t literalStart = 0;
    std::size_t i = 0;
    while (i < size) {
        if (!runStarts(p, i, size)) {
            ++i;
            continue;
        }
        dst = putLiterals(p, literalStart, i, dst);
        const std::size_t end = std::min(size, i + kMaxRun);
        std::size_t j = i + kMinRun;
        while (j < end && p[j] == p[i]) ++j;
        *dst++ = static_cast<std::uint8_t>(1 - static_cast<int>(j - i));
        *dst++ = p[i];
        i = j;
        literalStart = i;
    }
    dst = putLiterals(p, literalStart, size, dst);
    out.resize(static_cast<std::size_t>(dst - out.data()));
}

Status PackBitsDecode(std::span<const std::uint8_t> in, std::size_t expected, std::vector<std::uint8_t>& out,
                      std::size_t* consumed) {
    std::size_t pos = 0;
    std::size_t produced = 0;
    while (produced < expected && pos < in.size()) {
        const int n = static_cast<std::int8_t>(in[pos++]);
        if (n == -128) continue;
        if (n >= 0) {
            const std::size_t count = static_cast<std::size_t>(n) + 1;
            const std::size_t available = std::min(count, in.size() - pos);
            const std::size_t take = std::min(available, expected - produced);
            out.insert(out.end(), in.begin() + static_cast<std::ptrdiff_t>(pos),
                       in.begin() + static_cast<std::ptrdiff_t>(pos + take));
            pos += available;
            produced += take;
            if (available < count) break;
        } else {
            if (pos >= in.size()) break;
            const std::size_t count = static_cast<std::size_t>(1 - n);
            const std::size_t take = std::min(count, expected - produced);
            out.insert(out.end(), take, in[pos++]);
            produced += take;
        }
    }
    if (consumed) *consumed = pos;
    return produced == expected ? Status::Ok : Status::Truncated;
}

}  // namespace pagimo::formats
