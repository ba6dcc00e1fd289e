#include "formats/predictor.h"

#include <cstddef>
#include <cstring>

#include "formats/byte_order.h"

namespace pagimo::formats {

namespace {

bool validArguments(int samplesPerPixel, int bitsPerSample) {
    return samplesPerPixel >= 1 && (bitsPerSample == 8 || bitsPerSample == 16);
}

// Number of whole-pixel samples in the row.
std::size_t sampleCount(std::size_t rowBytes, std::size_t spp, std::size_t sampleBytes) {
    const std::size_t pixelBytes = spp * sampleBytes;
    return rowBytes / pixelBytes * spp;
}

// Sums the differences of 8-bit samples with SPP samples per pixel, keeping the running
// sums in registers instead of reloading the previous pixel from memory.
template <std::size_t SPP>
void undo8(std::uint8_t* p, std::size_t n) {
    std::uint8_t sum[SPP];
    for (std::size_t c = 0; c < SPP; ++c) sum[c] = p[c];
    for (std::size_t i = SPP; i + SPP <= n; i += SPP) {
        for (std::size_t c = 0; c < SPP; ++c) {
            sum[c] = static_cast<std::uint8_t>(sum[c] + p[i + c]);
            p[i + c] = sum[c];
        }
    }
}

// Differences 8-bit samples in place, SPP samples per pixel. Runs from the end so each
// sample is taken from its unchanged neighbour; whole blocks are loaded before any of
// them is stored, which lets the compiler use vector registers.
void apply8(std::uint8_t* p, std::size_t n, std::size_t spp) {
    constexpr std::size_t kBlock = 32;
    std::size_t i = n;
    while (i >= spp + kBlock) {
        i -= kBlock;
        std::uint8_t cur[kBlock];
        std::uint8_t prev[kBlock];
        std::memcpy(cur, p + i, kBlock);
        std::memcpy(prev, p + i - spp, kBlock);
        for (std::size_t k = 0; k < kBlock; ++k) cur[k] = static_cast<std::uint8_t>(cur[k] - prev[k]);
        std::memcpy(p + i, cur, kBlock);
    }
    for (; i-- > spp;) p[i] = static_cast<std::uint8_t>(p[i] - p[i - spp]);
}

}  // namespace

Status ApplyHorizontalPredictor(std::span<std::uint8_t> row, int samplesPerPixel, int bitsPerSample,
                                bool littleEndian) {
    if (!validArguments(samplesPerPixel, bitsPerSample)) return Status::Unsupported;
    const auto spp = static_cast<std::size_t>(samplesPerPixel);
    if (bitsPerSample == 8) {
        apply8(row.data(), sampleCount(row.size(), spp, 1), spp);
        return Status::Ok;
    }
    const std::size_t n = sampleCount(row.size(), spp, 2);
    std::uint8_t* p = row.data();
    for (std::size_t i = n; i-- > spp;) {
        const auto d = static_cast<std::uint16_t>(Load16(p + 2 * i, littleEndian) -
                                                  Load16(p + 2 * (i - spp), littleEndian));
        Store16(p + 2 * i, d, littleEndian);
    }
    return Status::Ok;
}

Status UndoHorizontalPredictor(std::span<std::uint8_t> row, int samplesPerPixel, int bitsPerSample,
                               bool littleEndian) {
    if (!validArguments(samplesPerPixel, bitsPerSample)) return Status::Unsupported;
    const auto spp = static_cast<std::size_t>(samplesPerPixel);
    if (bitsPerSample == 8) {
        const std::size_t n = sampleCount(row.size(), spp, 1);
        switch (spp) {
        case 1: undo8<1>(row.data(), n); break;
        case 3: undo8<3>(row.data(), n); break;
        case 4: undo8<4>(row.data(), n); break;
        default:
            for (std::size_t i = spp; i < n; ++i) {
                row[i] = static_cast<std::uint8_t>(row[i] + row[i - spp]);
            }
        }
        return Status::Ok;
    }
    const std::size_t n = sampleCount(row.size(), spp, 2);
    std::uint8_t* p = row.data();
    for (std::size_t i = spp; i < n; ++i) {
        const auto s = static_cast<std::uint16_t>(Load16(p + 2 * i, littleEndian) +
                                                  Load16(p + 2 * (i - spp), littleEndian));
        Store16(p + 2 * i, s, littleEndian);
    }
    return Status::Ok;
}

}  // namespace pagimo::formats
