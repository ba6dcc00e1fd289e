#include "formats/packbits.h"

#include <algorithm>
#include <cstring>

namespace pagimo::formats {

namespace {

constexpr std::size_t kMaxLiteral = 128;
constexpr std::size_t kMaxRun = 128;
constexpr std::size_t kMinRun = 4;

// Length of the run of equal bytes starting at i, at most kMaxRun.
std::size_t runLength(std::span<const std::uint8_t> row, std::size_t i) {
    const std::size_t end = std::min(row.size(), i + kMaxRun);
    std::size_t j = i + 1;
    while (j < end && row[j] == row[i]) ++j;
    return j - i;
}

}  // namespace

void PackBitsEncode(std::span<const std::uint8_t> row, std::vector<std::uint8_t>& out) {
    // Worst case: one header byte per 128 literals.
    const std::size_t old = out.size();
    out.resize(old + row.size() + row.size() / kMaxLiteral + 2);
    std::uint8_t* dst = out.data() + old;
    std::size_t literalStart = 0;
    std::size_t literalCount = 0;
    auto flushLiterals = [&] {
        if (literalCount == 0) return;
        *dst++ = static_cast<std::uint8_t>(literalCount - 1);
        std::memcpy(dst, row.data() + literalStart, literalCount);
        dst += literalCount;
        literalCount = 0;
    };
    std::size_t i = 0;
    while (i < row.size()) {
        const std::size_t run = runLength(row, i);
        if (run >= kMinRun) {
            flushLiterals();
            *dst++ = static_cast<std::uint8_t>(1 - static_cast<int>(run));
            *dst++ = row[i];
            i += run;
            continue;
        }
        for (std::size_t k = 0; k < run; ++k) {
            if (literalCount == 0) literalStart = i + k;
            if (++literalCount == kMaxLiteral) flushLiterals();
        }
        i += run;
    }
    flushLiterals();
    out.resize(static_cast<std::size_t>(dst - out.data()));
}

Status PackBitsDecode(std::span<const std::uint8_t> in, std::size_t expected,
                      std::vector<std::uint8_t>& out, std::size_t* consumed) {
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
