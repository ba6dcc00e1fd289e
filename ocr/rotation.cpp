#include "ocr/rotation.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "formats/bit_order.h"
#include "ocr/detail/bit_words.h"

namespace pagimo::ocr {

using formats::TIEBitmap;
using formats::TIEPixelFormat;

int quarterTurnsFor(double angleDegrees) {
    if (!std::isfinite(angleDegrees)) return 0;
    double angle = std::fmod(std::trunc(angleDegrees * 1000.0), 360000.0) / 1000.0;
    int turns = 0;
    while (angle > 45) {
        angle -= 90;
        ++turns;
    }
    while (angle < -45) {
        angle += 90;
        --turns;
    }
    return ((turns % 4) + 4) % 4;
}

namespace {

// Transposes an 8 x 8 bit block held row by row, row 0 in the most significant byte and
// column 0 in each byte's most significant bit (Hacker's Delight, transpose8).
inline std::uint64_t transpose8(std::uint64_t x) {
    x = (x & 0xAA55AA55AA55AA55ull) | ((x & 0x00AA00AA00AA00AAull) << 7) | ((x >> 7) & 0x00AA00AA00AA00AAull);
    x = (x & 0xCCCC3333CCCC3333ull) | ((x & 0x0000CCCC0000CCCCull) << 14) | ((x >> 14) & 0x0000CCCC0000CCCCull);
    x = (x & 0xF0F0F0F00F0F0F0Full) | ((x & 0x00000000F0F0F0F0ull) << 28) | ((x >> 28) & 0x00000000F0F0F0F0ull);
    return x;
}

constexpr int kTileBytes = 32;  // 1-bit tiles: 32 bytes = 256 pixels on each side

// One quarter turn of a 1-bit page. Counter-clockwise, target byte column c holds source
// rows 8c..8c+7 and target row W - 1 - x source column x; clockwise, target byte column c
// holds source rows H - 1 - 8c downwards and target row x source column x.
void turnBits(const TIEBitmap& src, TIEBitmap& dst, bool counterClockwise) {
    const int width = src.Width();
    const int height = src.Height();
    const int srcBytes = (width + 7) / 8;
    const int dstBytes = (height + 7) / 8;
    // Taken once: the stores below are bytes, which the compiler must assume could change
    // the bitmap's own members if they were read again for every row.
    std::uint8_t* const out = dst.Row(0);
    const std::size_t outStride = dst.RowLength();
    for (int c0 = 0; c0 < dstBytes; c0 += kTileBytes) {
        const int c1 = std::min(dstBytes, c0 + kTileBytes);
        for (int b0 = 0; b0 < srcBytes; b0 += kTileBytes) {
            const int b1 = std::min(srcBytes, b0 + kTileBytes);
            for (int c = c0; c < c1; ++c) {
                const std::uint8_t* rows[8];
                for (int j = 0; j < 8; ++j) {
                    const int y = counterClockwise ? 8 * c + j : height - 1 - 8 * c - j;
                    rows[j] = (y >= 0 && y < height) ? src.Row(y) : nullptr;
                }
                for (int b = b0; b < b1; ++b) {
                    std::uint64_t block = 0;
                    for (int j = 0; j < 8; ++j) block = (block << 8) | (rows[j] ? rows[j][b] : 0u);
                    block = transpose8(block);
                    const int columns = std::min(8, width - 8 * b);
                    for (int k = 0; k < columns; ++k) {
                        const int x = 8 * b + k;
                        const int targetRow = counterClockwise ? width - 1 - x : x;
                        out[static_cast<std::size_t>(targetRow) * outStride + static_cast<std::size_t>(c)] =
                            static_cast<std::uint8_t>(block >> (56 - 8 * k));
                    }
                }
            }
        }
    }
    // Rows past the height were read as 0; clear any bits they left past the new width.
    const int spare = 8 * dstBytes - height;
    if (spare > 0) {
        const auto keep = static_cast<std::uint8_t>(0xFFu << spare);
        for (int y = 0; y < dst.Height(); ++y) dst.Row(y)[dstBytes - 1] &= keep;
    }
}

// Half turn of a 1-bit page: each row is reversed bit by bit, then shifted left by the
// unused bits of its last byte so that pixel W - 1 lands at 0.
void halfTurnBits(const TIEBitmap& src, TIEBitmap& dst) {
    const int width = src.Width();
    const int bytes = (width + 7) / 8;
    const int shift = 8 * bytes - width;
    for (int y = 0; y < src.Height(); ++y) {
        const std::uint8_t* s = src.Row(y);
        std::uint8_t* d = dst.Row(src.Height() - 1 - y);
        for (int i = 0; i < bytes; ++i) {
            const unsigned hi = formats::kReversedBits[s[bytes - 1 - i]];
            const unsigned lo = i + 1 < bytes ? formats::kReversedBits[s[bytes - 2 - i]] : 0u;
            d[i] = static_cast<std::uint8_t>(((hi << 8 | lo) << shift) >> 8);
        }
    }
}

constexpr int kTilePixels = 64;

// One quarter turn of a page with N-byte pixels, tile by tile so that both the rows read
// and the rows written stay in cache.
template <std::size_t N>
void turnPixels(const TIEBitmap& src, TIEBitmap& dst, bool counterClockwise) {
    const int width = src.Width();
    const int height = src.Height();
    std::uint8_t* const out = dst.Row(0);
    const std::size_t outStride = dst.RowLength();
    for (int y0 = 0; y0 < height; y0 += kTilePixels) {
        const int y1 = std::min(height, y0 + kTilePixels);
        for (int x0 = 0; x0 < width; x0 += kTilePixels) {
            const int x1 = std::min(width, x0 + kTilePixels);
            for (int x = x0; x < x1; ++x) {
                std::uint8_t* d = out +
                                  static_cast<std::size_t>(counterClockwise ? width - 1 - x : x) * outStride;
                const std::size_t from = static_cast<std::size_t>(x) * N;
                for (int y = y0; y < y1; ++y) {
                    const int column = counterClockwise ? y : height - 1 - y;
                    std::memcpy(d + static_cast<std::size_t>(column) * N, src.Row(y) + from, N);
                }
            }
        }
    }
}

template <std::size_t N>
void halfTurnPixels(const TIEBitmap& src, TIEBitmap& dst) {
    const int width = src.Width();
    for (int y = 0; y < src.Height(); ++y) {
        const std::uint8_t* s = src.Row(y);
        std::uint8_t* d = dst.Row(src.Height() - 1 - y) + static_cast<std::size_t>(width - 1) * N;
        for (int x = 0; x < width; ++x, s += N, d -= N) std::memcpy(d, s, N);
    }
}

template <std::size_t N>
void turnWholeBytes(const TIEBitmap& src, TIEBitmap& dst, int turns) {
    if (turns == 2) halfTurnPixels<N>(src, dst);
    else turnPixels<N>(src, dst, turns == 1);
}

}  // namespace

TIEBitmap rotateQuarterTurns(const TIEBitmap& source, int quarterTurns) {
    const int turns = ((quarterTurns % 4) + 4) % 4;
    if (turns == 0 || source.Empty()) return source;
    const bool swapSides = turns != 2;
    TIEBitmap dst;
    const int bits = source.BitsPerPixel();
    if ((bits != 1 && bits % 8 != 0) ||
        !dst.Allocate(swapSides ? source.Height() : source.Width(),
                      swapSides ? source.Width() : source.Height(), source.PixelFormat()))
        return {};
    dst.Palette() = source.Palette();
    switch (bits) {
    case 1:
        if (turns == 2) halfTurnBits(source, dst);
        else turnBits(source, dst, turns == 1);
        break;
    case 8: turnWholeBytes<1>(source, dst, turns); break;
    case 16: turnWholeBytes<2>(source, dst, turns); break;
    case 24: turnWholeBytes<3>(source, dst, turns); break;
    case 32: turnWholeBytes<4>(source, dst, turns); break;
    case 48: turnWholeBytes<6>(source, dst, turns); break;
    default: return {};
    }
    return dst;
}

}  // namespace pagimo::ocr
