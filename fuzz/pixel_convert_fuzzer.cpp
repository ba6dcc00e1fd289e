// Builds a small bitmap from arbitrary bytes (byte 0: source format, byte 1: target
// format, bytes 2 and 3: width and height up to 64, then palette and pixels) and runs
// the conversions, the bilevel conversion and the grey test on it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "formats/pixel_convert.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pagimo::formats;
    if (size < 4) return 0;
    const auto source = static_cast<TIEPixelFormat>(1 + data[0] % 10);
    const auto target = static_cast<TIEPixelFormat>(data[1] % 11);
    const int width = 1 + data[2] % 64;
    const int height = 1 + data[3] % 64;
    data += 4;
    size -= 4;

    TIEBitmap bitmap;
    if (!bitmap.Allocate(width, height, source)) std::abort();
    const std::size_t paletteBytes = std::min(size, sizeof(Palette256));
    std::memcpy(bitmap.Palette().data(), data, paletteBytes);
    const std::span<std::uint8_t> pixels = bitmap.Pixels();
    std::memcpy(pixels.data(), data + paletteBytes, std::min(size - paletteBytes, pixels.size()));

    static_cast<void>(IsGreyOnly(bitmap));
    const TIEBitmap bits = BilevelConversion(bitmap);
    if (bits.PixelFormat() != TIEPixelFormat::ie1g || bits.Width() != width) std::abort();
    TIEBitmap converted = bitmap;
    const bool done = ConvertPixelFormat(converted, target);
    if (done != (target != TIEPixelFormat::None)) std::abort();
    if (done && (converted.PixelFormat() != target || converted.Height() != height)) std::abort();
    return 0;
}
