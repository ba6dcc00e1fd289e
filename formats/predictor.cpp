#include "formats/predictor.h"

#include <cstddef>

namespace pagimo::formats {

namespace {

std::uint16_t load16(const std::uint8_t* p, bool little) {
    return little ? static_cast<std::uint16_t>(p[0] | p[1] << 8)
                  : static_cast<std::uint16_t>(p[0] << 8 | p[1]);
}

void store16(std::uint8_t* p, std::uint16_t v, bool little) {
    const auto lo = static_cast<std::uint8_t>(v);
    const auto hi = static_cast<std::uint8_t>(v >> 8);
    p[little ? 0 : 1] = lo;
    p[little ? 1 : 0] = hi;
}

bool validArguments(int samplesPerPixel, int bitsPerSample) {
    return samplesPerPixel >= 1 && (bitsPerSample == 8 || bitsPerSample == 16);
}

// Number of whole-pixel samples in the row.
std::size_t sampleCount(std::size_t rowBytes, std::size_t spp, std::size_t sampleBytes) {
    const std::size_t pixelBytes = spp * sampleBytes;
    return rowBytes / pixelBytes * spp;
}

}  // namespace

Status ApplyHorizontalPredictor(std::span<std::uint8_t> row, int samplesPerPixel,
                                int bitsPerSample, bool littleEndian) {
    if (!validArguments(samplesPerPixel, bitsPerSample)) return Status::Unsupported;
    const auto spp = static_cast<std::size_t>(samplesPerPixel);
    if (bitsPerSample == 8) {
        const std::size_t n = sampleCount(row.size(), spp, 1);
        for (std::size_t i = n; i-- > spp;) {
            row[i] = static_cast<std::uint8_t>(row[i] - row[i - spp]);
        }
        return Status::Ok;
    }
    const std::size_t n = sampleCount(row.size(), spp, 2);
    std::uint8_t* p = row.data();
    for (std::size_t i = n; i-- > spp;) {
        const auto d = static_cast<std::uint16_t>(load16(p + 2 * i, littleEndian) -
                                                  load16(p + 2 * (i - spp), littleEndian));
        store16(p + 2 * i, d, littleEndian);
    }
    return Status::Ok;
}

Status UndoHorizontalPredictor(std::span<std::uint8_t> row, int samplesPerPixel,
                               int bitsPerSample, bool littleEndian) {
    if (!validArguments(samplesPerPixel, bitsPerSample)) return Status::Unsupported;
    const auto spp = static_cast<std::size_t>(samplesPerPixel);
    if (bitsPerSample == 8) {
        const std::size_t n = sampleCount(row.size(), spp, 1);
        for (std::size_t i = spp; i < n; ++i) {
            row[i] = static_cast<std::uint8_t>(row[i] + row[i - spp]);
        }
        return Status::Ok;
    }
    const std::size_t n = sampleCount(row.size(), spp, 2);
    std::uint8_t* p = row.data();
    for (std::size_t i = spp; i < n; ++i) {
        const auto s = static_cast<std::uint16_t>(load16(p + 2 * i, littleEndian) +
                                                  load16(p + 2 * (i - spp), littleEndian));
        store16(p + 2 * i, s, littleEndian);
    }
    return Status::Ok;
}

}  // namespace pagimo::formats
