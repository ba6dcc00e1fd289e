/*
 * Converts page bitmaps between pixel formats, mostly by handing convertRows a lambda that maps
 * one row. convertInto picks the route: a plain copy, the bilevel conversion, one direct step, or
 * two steps by way of ie24RGB. The bilevel conversion reads the page twice, once for the mean
 * colour that gives the threshold and once to pack the pixels. The exported conversions build
 * their result in a separate bitmap and turn std::bad_alloc into a failure, so a bitmap changed in
 * place is replaced only by the final move.
 */
#include "formats/pixel_convert.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <new>
#include <utility>

#include "formats/color_quantizer.h"
#include "formats/detail/extended_formats.h"
#include "formats/detail/row_convert.h"

namespace pagimo::formats {
namespace {

using detail::convertRows;
using Row = const std::uint8_t*;
using OutRow = std::uint8_t*;
using F = TIEPixelFormat;

// The leftmost pixel is the top bit of its byte: x = 10 reads byte 1 with the mask 0x80 >> 2 =
// 0x20.
bool bitAt(Row in, std::size_t x) { return (in[x >> 3] & (0x80u >> (x & 7))) != 0; }

// Palette of an ie1g page turned into ie8p: entry 0 black, entry 1 white.
Palette256 bilevelPalette() {
    Palette256 palette{};
    palette[1] = {255, 255, 255};
    return palette;
}

std::array<std::uint8_t, 256> paletteLuminance(const Palette256& palette) {
    std::array<std::uint8_t, 256> grey{};
    for (std::size_t i = 0; i < grey.size(); ++i)
        grey[i] = static_cast<std::uint8_t>(Luminance(palette[i].red, palette[i].green, palette[i].blue));
    return grey;
}

// ie1g to ie8g, ie8p or ie24RGB; false for another target or when allocation fails.
bool convertBilevel(const TIEBitmap& source, F target, TIEBitmap& result) {
    if (target == F::ie8g)
        return convertRows(source, target, result, [](Row in, OutRow out, std::size_t w) {
            for (std::size_t x = 0; x < w; ++x) out[x] = bitAt(in, x) ? 255 : 0;
        });
    if (target == F::ie8p) {
        if (!convertRows(source, target, result, [](Row in, OutRow out, std::size_t w) {
                for (std::size_t x = 0; x < w; ++x) out[x] = bitAt(in, x) ? 1 : 0;
            }))
            return false;
        result.Palette() = bilevelPalette();
        return true;
    }
    if (target == F::ie24RGB)
        return convertRows(source, target, result, [](Row in, OutRow out, std::size_t w) {
            for (std::size_t x = 0; x < w; ++x, out += 3) out[0] = out[1] = out[2] = bitAt(in, x) ? 255 : 0;
        });
    return false;
}

// The conversions of the table that need no intermediate format. Returns false when
// the pair is not one of them or the allocation fails (result empty either way).
bool convertDirect(const TIEBitmap& source, F target, TIEBitmap& result) {
    const F from = source.PixelFormat();
    if (from == F::ie1g) return convertBilevel(source, target, result);
    if (from == F::ie8g && target == F::ie24RGB)
        return convertRows(source, target, result, [](Row in, OutRow out, std::size_t w) {
            for (std::size_t x = 0; x < w; ++x, out += 3) out[0] = out[1] = out[2] = in[x];
        });
    if (from == F::ie8p && target == F::ie24RGB) {
        const Palette256& palette = source.Palette();
        return convertRows(source, target, result, [&palette](Row in, OutRow out, std::size_t w) {
            for (std::size_t x = 0; x < w; ++x, out += 3) {
                const PaletteEntry& e = palette[in[x]];
                out[0] = e.blue;
                out[1] = e.green;
                out[2] = e.red;
            }
        });
    }
    if (from == F::ie8p && target == F::ie8g) {
        const auto grey = paletteLuminance(source.Palette());
        return convertRows(source, target, result, [&grey](Row in, OutRow out, std::size_t w) {
            for (std::size_t x = 0; x < w; ++x) out[x] = grey[in[x]];
        });
    }
    if (from == F::ie24RGB && target == F::ie8g)
        return convertRows(source, target, result, [](Row in, OutRow out, std::size_t w) {
            for (std::size_t x = 0; x < w; ++x, in += 3)
                out[x] = static_cast<std::uint8_t>(Luminance(in[2], in[1], in[0]));
        });
    if (from == F::ie24RGB && target == F::ie8p) return QuantizeToPalette(source, result);
    if (from == F::ie16g && target == F::ie8g)
        return convertRows(source, target, result, [](Row in, OutRow out, std::size_t w) {
            for (std::size_t x = 0; x < w; ++x) out[x] = detail::narrow16(LoadNative16(in + 2 * x));
        });
    if (from == F::ie8g && target == F::ie16g)
        return convertRows(source, target, result, [](Row in, OutRow out, std::size_t w) {
            for (std::size_t x = 0; x < w; ++x) StoreNative16(out + 2 * x, detail::widen8(in[x]));
        });
    if (target == F::ie24RGB && detail::IsExtendedFormat(from)) return detail::ExtendedToRgb24(source, result);
    if (from == F::ie24RGB && detail::IsExtendedFormat(target))
        return detail::Rgb24ToExtended(source, target, result);
    return false;
}

TIEBitmap bilevelOf(const TIEBitmap& source);

// The order of the tests matters: an unset format is refused before the equality test, which would
// otherwise accept None to None as a copy, and ie1g is split off because its threshold needs the
// mean of the whole page first.
bool convertInto(const TIEBitmap& source, F target, TIEBitmap& result) {
    const F from = source.PixelFormat();
    if (from == F::None || target == F::None) return false;
    if (from == target) {
        result = source;
        return true;
    }
    if (target == F::ie1g) {
        result = bilevelOf(source);
        return !result.Empty();
    }
    if (convertDirect(source, target, result)) return true;
    // Every format converts directly to and from ie24RGB; other pairs go through it.
    if (from == F::ie24RGB || target == F::ie24RGB) return false;
    TIEBitmap rgb;
    // ie8g to ie8p, for example, has no direct step: the greys are spread to ie24RGB and then
    // handed to QuantizeToPalette. The second step runs only if the first one filled rgb.
    return convertDirect(source, F::ie24RGB, rgb) && convertDirect(rgb, target, result);
}

// --- bilevel conversion ---

struct MeanColor {
    std::uint64_t red = 0;
    std::uint64_t green = 0;
    std::uint64_t blue = 0;
};

// Mean colour: per row the integer mean of each component over Width pixels, then the
// integer mean of those row means over Height rows.
template <class SumRow>
MeanColor meanColor(const TIEBitmap& source, SumRow&& sumRow) {
    // Both sides must be above 0, since each is used as a divisor.
    const auto width = static_cast<std::uint64_t>(source.Width());
    MeanColor total;
    for (int y = 0; y < source.Height(); ++y) {
        const MeanColor row = sumRow(source.Row(y), static_cast<std::size_t>(width));
        // Dividing row by row rounds down twice, so the result can lie below the mean over all
        // pixels: two rows of 3 pixels with sums 5 and 7 give row means 1 and 2 and the mean 3 / 2
        // = 1, where 12 / 6 would be 2. Pooling the sums would therefore move the threshold.
        total.red += row.red / width;
        total.green += row.green / width;
        total.blue += row.blue / width;
    }
    const auto height = static_cast<std::uint64_t>(source.Height());
    return {total.red / height, total.green / height, total.blue / height};
}

int thresholdOf(const MeanColor& mean) {
    return Luminance(static_cast<int>(mean.red), static_cast<int>(mean.green), static_cast<int>(mean.blue));
}

// One output byte from eight pixels, written out so that the eight tests are independent
// and run in parallel instead of as one shift chain.
template <std::size_t Stride, class IsWhite, std::size_t... K>
unsigned packByte(Row in, IsWhite& isWhite, std::index_sequence<K...>) {
    // Pixel K = 0 lands in bit 7 and K = 7 in bit 0; if only the first and last pixels are white,
    // the byte is 0x80 | 0x01 = 0x81. The fold uses | because || would stop at the first white
    // pixel.
    return ((static_cast<unsigned>(isWhite(in + K * Stride)) << (7 - K)) | ...);
}

// Packs a row of 1-bit results, 8 pixels per output byte, leftmost in the top bit.
template <std::size_t Stride, class IsWhite>
void packRow(Row in, OutRow out, std::size_t width, IsWhite&& isWhite) {
    const std::size_t fullBytes = width / 8;
    for (std::size_t i = 0; i < fullBytes; ++i, in += 8 * Stride)
        out[i] = static_cast<std::uint8_t>(packByte<Stride>(in, isWhite, std::make_index_sequence<8>{}));
    const std::size_t rest = width % 8;
    // Without this return a width divisible by 8 would write one byte beyond the packed pixels.
    if (rest == 0) return;
    unsigned byte = 0;
    for (std::size_t k = 0; k < rest; ++k, in += Stride) byte = (byte << 1) | (isWhite(in) ? 1u : 0u);
    // Moves the rest up to the top bits and leaves the unused low bits 0: of 10 pixels the last
    // two, both white, give binary 11, shifted by 6 to 0xC0.
    out[fullBytes] = static_cast<std::uint8_t>(byte << (8 - rest));
}

// Takes the mean grey in a first pass and compares the pixels with it in a second. A pixel equal
// to the threshold is white, so a page of one single grey comes out white throughout.
bool bilevelFromGrey(const TIEBitmap& source, TIEBitmap& result) {
    const MeanColor mean = meanColor(source, [](Row in, std::size_t w) {
        std::uint64_t sum = 0;
        for (std::size_t x = 0; x < w; ++x) sum += in[x];
        // One sum stands for all three components; as the weights of Luminance add up to 100, the
        // threshold is then the grey mean itself.
        return MeanColor{sum, sum, sum};
    });
    const auto threshold = static_cast<std::uint8_t>(thresholdOf(mean));
    return convertRows(source, F::ie1g, result, [threshold](Row in, OutRow out, std::size_t w) {
        packRow<1>(in, out, w, [threshold](Row p) { return *p >= threshold; });
    });
}

// The mean is taken over the colours the pixels look up, so an entry weighs as much as it is used
// and unused entries do not shift the threshold.
bool bilevelFromPalette(const TIEBitmap& source, TIEBitmap& result) {
    const Palette256& palette = source.Palette();
    const MeanColor mean = meanColor(source, [&palette](Row in, std::size_t w) {
        MeanColor sum;
        for (std::size_t x = 0; x < w; ++x) {
            const PaletteEntry& e = palette[in[x]];
            sum.red += e.red;
            sum.green += e.green;
            sum.blue += e.blue;
        }
        return sum;
    });
    const int threshold = thresholdOf(mean);
    const auto grey = paletteLuminance(palette);
    std::array<bool, 256> white{};
    for (std::size_t i = 0; i < white.size(); ++i) white[i] = grey[i] >= threshold;
    return convertRows(source, F::ie1g, result, [&white](Row in, OutRow out, std::size_t w) {
        packRow<1>(in, out, w, [&white](Row p) { return white[*p]; });
    });
}

// Component sums of a row of blue, green, red pixels. The bulk goes through 48-byte
// blocks (16 pixels) summed lane by lane, a loop the compiler turns into vector adds;
// lane j holds component j mod 3.
MeanColor sumRgbRow(Row in, std::size_t width) {
    // A multiple of 3, so that each block starts on a blue byte and a lane keeps its component
    // from block to block.
    constexpr std::size_t kBlock = 48;
    std::array<std::uint64_t, 3> sum{};
    const std::size_t bytes = 3 * width;
    std::size_t i = 0;
    while (bytes - i >= kBlock) {
        // 255 x 4096 blocks fits the 32-bit lanes; flush them before they could overflow.
        std::array<std::uint32_t, kBlock> lanes{};
        for (std::size_t blocks = 0; blocks < 4096 && bytes - i >= kBlock; ++blocks, i += kBlock)
            for (std::size_t j = 0; j < kBlock; ++j) lanes[j] += in[i + j];
        for (std::size_t j = 0; j < kBlock; ++j) sum[j % 3] += lanes[j];
    }
    // Takes what is left after the last whole block. A row of 20 pixels has 60 bytes: 48 go
    // through the lanes and 12 through this loop, where i % 3 still names the component because i
    // starts at a multiple of 48.
    for (; i < bytes; ++i) sum[i % 3] += in[i];
    return {sum[2], sum[1], sum[0]};
}

bool bilevelFromRgb(const TIEBitmap& source, TIEBitmap& result) {
    const MeanColor mean = meanColor(source, sumRgbRow);
    // floor(s / 100) >= T exactly when s >= 100 T, so the division is never needed.
    const int scaled = 100 * thresholdOf(mean);
    return convertRows(source, F::ie1g, result, [scaled](Row in, OutRow out, std::size_t w) {
        // Repeats the weights of Luminance with p[2] as red; the two must stay equal, or pixels
        // and threshold would be measured differently.
        packRow<3>(in, out, w, [scaled](Row p) { return 21 * p[2] + 71 * p[1] + 8 * p[0] >= scaled; });
    });
}

// Ignores the bool its helpers return: a failure shows as an empty bitmap, which convertInto tests
// for and BilevelConversion passes on. A std::bad_alloc is left to the exported functions to
// catch.
TIEBitmap bilevelOf(const TIEBitmap& source) {
    TIEBitmap result;
    switch (source.PixelFormat()) {
    case F::None: return result;
    case F::ie1g: return source;
    case F::ie8g: bilevelFromGrey(source, result); return result;
    case F::ie8p: bilevelFromPalette(source, result); return result;
    case F::ie24RGB: bilevelFromRgb(source, result); return result;
    default: {
        TIEBitmap rgb;
        if (convertDirect(source, F::ie24RGB, rgb)) bilevelFromRgb(rgb, result);
        return result;
    }
    }
}

// --- grey test ---

// Colour rows of `step` bytes a pixel (blue, green, red first) hold only neutral greys.
bool rgbRowsGrey(const TIEBitmap& bitmap, std::size_t step) {
    // With a step of 4 the fourth byte is passed over, so it does not affect the answer.
    const auto width = static_cast<std::size_t>(bitmap.Width());
    for (int y = 0; y < bitmap.Height(); ++y) {
        Row p = bitmap.Row(y);
        for (std::size_t x = 0; x < width; ++x, p += step)
            if (p[0] != p[1] || p[1] != p[2]) return false;
    }
    return true;
}

// Compares whole 16-bit samples: components 0x1234 and 0x1235 count as coloured although their
// high bytes agree.
bool rgb48RowsGrey(const TIEBitmap& bitmap) {
    const auto width = static_cast<std::size_t>(bitmap.Width());
    for (int y = 0; y < bitmap.Height(); ++y) {
        Row p = bitmap.Row(y);
        for (std::size_t x = 0; x < width; ++x, p += 6) {
            const std::uint16_t first = LoadNative16(p);
            if (LoadNative16(p + 2) != first || LoadNative16(p + 4) != first) return false;
        }
    }
    return true;
}

}  // namespace

bool ConvertPixelFormat(TIEBitmap& bitmap, TIEPixelFormat target) {
    // A bitmap already in the target format is left as it is, without a copy. None is kept out of
    // this shortcut so that convertInto refuses it.
    if (bitmap.PixelFormat() == target && target != F::None) return true;
    try {
        TIEBitmap result;
        if (!convertInto(bitmap, target, result)) return false;
        bitmap = std::move(result);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

TIEBitmap ConvertedCopy(const TIEBitmap& bitmap, TIEPixelFormat target) {
    try {
        TIEBitmap result;
        if (!convertInto(bitmap, target, result)) return {};
        return result;
    } catch (const std::bad_alloc&) {
        return {};
    }
}

TIEBitmap BilevelConversion(const TIEBitmap& source) {
    try {
        return bilevelOf(source);
    } catch (const std::bad_alloc&) {
        return {};
    }
}

bool IsGreyOnly(const TIEBitmap& bitmap) {
    switch (bitmap.PixelFormat()) {
    case F::ie8p:
        // The palette is judged instead of the pixels, so one coloured entry gives false even if
        // no pixel uses it.
        for (const PaletteEntry& e : bitmap.Palette())
            if (e.blue != e.green || e.green != e.red) return false;
        return true;
    case F::ie24RGB: return rgbRowsGrey(bitmap, 3);
    case F::ie32RGB: return rgbRowsGrey(bitmap, 4);
    case F::ieRGB48: return rgb48RowsGrey(bitmap);
    default: return true;
    }
}

bool AttachAlpha(TIEBitmap& bitmap, const TIEBitmap& mask) {
    if (mask.PixelFormat() != F::ie8g || mask.Width() != bitmap.Width() || mask.Height() != bitmap.Height() ||
        bitmap.Empty()) {
        return false;
    }
    try {
        TIEBitmap rgb;
        const TIEBitmap* colour = &bitmap;
        if (bitmap.PixelFormat() != F::ie24RGB) {
            if (!convertInto(bitmap, F::ie24RGB, rgb)) return false;
            colour = &rgb;
        }
        TIEBitmap result;
        if (!result.AllocateForOverwrite(bitmap.Width(), bitmap.Height(), F::ie32RGB)) return false;
        const auto width = static_cast<std::size_t>(bitmap.Width());
        for (int y = 0; y < bitmap.Height(); ++y) {
            Row in = colour->Row(y);
            Row alpha = mask.Row(y);
            OutRow out = result.Row(y);
            for (std::size_t x = 0; x < width; ++x) {
                std::copy_n(in + 3 * x, 3, out + 4 * x);
                out[4 * x + 3] = alpha[x];
            }
            // Clears the row's bytes after the last pixel, so that they do not depend on what
            // AllocateForOverwrite left there.
            std::fill(out + 4 * width, out + result.RowLength(), std::uint8_t{0});
        }
        // Must wait until after the loop, since colour may still point at bitmap.
        bitmap = std::move(result);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

}  // namespace pagimo::formats
