/*
 * Converts whole bitmaps between 24-bit colour and the 16-bit grey, float, CMYK, 48-bit, Lab and
 * 32-bit layouts, one row at a time. The two converting functions pick a row routine by pixel
 * format and hand it to convertRows, whose result they return. A 24-bit pixel is blue, green, red
 * in memory, so formats that start with red or cyan are read and written with reversed indices.
 * The Lab directions first build a lookup table for the whole image and lend it to the row routine
 * by reference.
 */
#include "formats/detail/extended_formats.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "formats/detail/row_convert.h"
#include "formats/pixel_convert.h"

namespace pagimo::formats::detail {
namespace {

using Row = const std::uint8_t*;
using OutRow = std::uint8_t*;

// Rounds to the nearest byte with halves going up, so 127.5 gives 128. Both range tests come
// before lround, which therefore never gets an infinity or a value that would not fit the byte.
std::uint8_t clampByte(double v) {
    if (!(v > 0.0)) return 0;  // also NaN
    if (v >= 255.0) return 255;
    return static_cast<std::uint8_t>(std::lround(v));
}

// Adding 127 before the truncating division rounds to nearest: 20100 / 255 is 78.8 and (20100 +
// 127) / 255 gives 79. The numerator must lie in 0..65025 (255 * 255) for the result to fit a
// byte.
std::uint8_t roundedDiv255(int numerator) { return static_cast<std::uint8_t>((numerator + 127) / 255); }

// --- CIE L*a*b* (CIE 1976) with the D65 white point, sRGB primaries (IEC 61966-2-1) ---

constexpr double kWhiteX = 0.95047;
// White has Y = 1, so Y needs no constant and is used unscaled below.
constexpr double kWhiteZ = 1.08883;
// Where the cubic and the straight piece of the Lab curve meet; both give kDelta cubed there, so
// the curve has no jump.
constexpr double kDelta = 6.0 / 29.0;
constexpr std::size_t kGammaSteps = 16384;

// Goes below zero when t is under 4/29; encodeLinear clips whatever negative values remain after
// the matrix.
double labInverse(double t) { return t > kDelta ? t * t * t : 3.0 * kDelta * kDelta * (t - 4.0 / 29.0); }

// The threshold is kDelta cubed because t is on the other side of the curve here. For t = 0 the
// result is 4/29, which makes L* = 116 * 4/29 - 16 = 0 for black.
double labForward(double t) {
    return t > kDelta * kDelta * kDelta ? std::cbrt(t) : t / (3.0 * kDelta * kDelta) + 4.0 / 29.0;
}

double srgbToLinear(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }

// sRGB encoding of linear values 0..1 in kGammaSteps steps, as 8-bit values.
std::vector<std::uint8_t> encodingTable() {
    // One entry more than there are steps, because encodeLinear can round a value just below 1 up
    // to index kGammaSteps.
    std::vector<std::uint8_t> table(kGammaSteps + 1);
    for (std::size_t i = 0; i <= kGammaSteps; ++i) {
        const double v = static_cast<double>(i) / kGammaSteps;
        const double c = v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1.0 / 2.4) - 0.055;
        table[i] = clampByte(c * 255.0);
    }
    return table;
}

// Clips linear values outside 0..1, which Lab colours beyond the sRGB range produce, and so keeps
// the index inside the table. The negated test also sends NaN to 0 before it could become an
// index.
std::uint8_t encodeLinear(const std::vector<std::uint8_t>& table, double v) {
    if (!(v > 0.0)) return 0;
    if (v >= 1.0) return 255;
    return table[static_cast<std::size_t>(std::lround(v * kGammaSteps))];
}

void labRowToRgb(Row in, OutRow out, std::size_t width, const std::vector<std::uint8_t>& table) {
    for (std::size_t x = 0; x < width; ++x, in += 3, out += 3) {
        const double l = in[0] * (100.0 / 255.0);
        // The a and b bytes are two's complement: 246 means -10. L is unsigned, with 255 standing
        // for 100.
        const double a = static_cast<std::int8_t>(in[1]);
        const double b = static_cast<std::int8_t>(in[2]);
        // For L = 100 and a = b = 0 all three curve inputs are 1, so X, Y and Z are those of the
        // white point and the matrix gives about 1 in each channel, hence 255.
        const double fy = (l + 16.0) / 116.0;
        const double cx = kWhiteX * labInverse(fy + a / 500.0);
        const double cy = labInverse(fy);
        const double cz = kWhiteZ * labInverse(fy - b / 200.0);
        const double r = 3.2404542 * cx - 1.5371385 * cy - 0.4985314 * cz;
        const double g = -0.9692660 * cx + 1.8760108 * cy + 0.0415560 * cz;
        const double bl = 0.0556434 * cx - 0.2040259 * cy + 1.0572252 * cz;
        out[0] = encodeLinear(table, bl);
        out[1] = encodeLinear(table, g);
        out[2] = encodeLinear(table, r);
    }
}

// Clamps before narrowing, so 130 becomes 127 instead of wrapping to a negative number. The long
// literals match lround's result, as std::clamp needs a single type.
std::uint8_t clampSigned(double v) {
    const long n = std::clamp(std::lround(v), -128L, 127L);
    return static_cast<std::uint8_t>(static_cast<std::int8_t>(n));
}

// Expects linear to hold the linear value of each byte, which spares a pow call per sample.
void rgbRowToLab(Row in, OutRow out, std::size_t width, const std::array<double, 256>& linear) {
    for (std::size_t x = 0; x < width; ++x, in += 3, out += 3) {
        const double r = linear[in[2]];
        const double g = linear[in[1]];
        const double b = linear[in[0]];
        // Each matrix row sums to the white point's coordinate, so a grey pixel gives equal fx, fy
        // and fz, and its a and b round to 0.
        const double fx = labForward((0.4124564 * r + 0.3575761 * g + 0.1804375 * b) / kWhiteX);
        const double fy = labForward(0.2126729 * r + 0.7151522 * g + 0.0721750 * b);
        const double fz = labForward((0.0193339 * r + 0.1191920 * g + 0.9503041 * b) / kWhiteZ);
        out[0] = clampByte((116.0 * fy - 16.0) * (255.0 / 100.0));
        out[1] = clampSigned(500.0 * (fx - fy));
        out[2] = clampSigned(200.0 * (fy - fz));
    }
}

// --- the other formats ---

void greyToRgb(OutRow out, std::uint8_t grey) { out[0] = out[1] = out[2] = grey; }

int rowLuminance(Row in) { return Luminance(in[2], in[1], in[0]); }

// With C = 0, M = 128, Y = 255 and K = 51, white is 204 and the pixel becomes red 204, green 102,
// blue 0.
void cmykToRgb(Row in, OutRow out, std::size_t width) {
    for (std::size_t x = 0; x < width; ++x, in += 4, out += 3) {
        const int white = 255 - in[3];
        out[0] = roundedDiv255((255 - in[2]) * white);
        out[1] = roundedDiv255((255 - in[1]) * white);
        out[2] = roundedDiv255((255 - in[0]) * white);
    }
}

void rgbToCmyk(Row in, OutRow out, std::size_t width) {
    for (std::size_t x = 0; x < width; ++x, in += 3, out += 4) {
        const int top = std::max({in[0], in[1], in[2]});
        out[3] = static_cast<std::uint8_t>(255 - top);
        // Black has no hue to express and would divide by zero below, so it is K alone.
        if (top == 0) {
            out[0] = out[1] = out[2] = 0;
            continue;
        }
        // Red 200, green 100, blue 50 gives K = 55, C = 0, M = 128 and Y = 191; adding top / 2
        // rounds the quotient.
        for (int c = 0; c < 3; ++c)
            out[c] = static_cast<std::uint8_t>((255 * (top - in[2 - c]) + top / 2) / top);
    }
}

// Copied out because a row's bytes may not be read through a float pointer.
std::uint8_t floatToByte(Row in) {
    float v;
    std::memcpy(&v, in, sizeof v);
    return clampByte(static_cast<double>(v) * 255.0);
}

}  // namespace

// Keep this list in step with the cases of both functions below.
bool IsExtendedFormat(TIEPixelFormat format) {
    switch (format) {
    case TIEPixelFormat::ie16g:
    case TIEPixelFormat::ie32f:
    case TIEPixelFormat::ieCMYK:
    case TIEPixelFormat::ieRGB48:
    case TIEPixelFormat::ieCIELab:
    case TIEPixelFormat::ie32RGB: return true;
    default: return false;
    }
}

bool ExtendedToRgb24(const TIEBitmap& source, TIEBitmap& result) {
    const auto rgb = TIEPixelFormat::ie24RGB;
    switch (source.PixelFormat()) {
    case TIEPixelFormat::ie16g:
        return convertRows(source, rgb, result, [](Row in, OutRow out, std::size_t w) {
            for (std::size_t x = 0; x < w; ++x) greyToRgb(out + 3 * x, narrow16(LoadNative16(in + 2 * x)));
        });
    case TIEPixelFormat::ie32f:
        return convertRows(source, rgb, result, [](Row in, OutRow out, std::size_t w) {
            for (std::size_t x = 0; x < w; ++x) greyToRgb(out + 3 * x, floatToByte(in + 4 * x));
        });
    case TIEPixelFormat::ieCMYK: return convertRows(source, rgb, result, cmykToRgb);
    case TIEPixelFormat::ieRGB48:
        return convertRows(source, rgb, result, [](Row in, OutRow out, std::size_t w) {
            for (std::size_t x = 0; x < w; ++x, in += 6, out += 3)
                for (int c = 0; c < 3; ++c) out[2 - c] = narrow16(LoadNative16(in + 2 * c));
        });
    case TIEPixelFormat::ieCIELab: {
        // Must outlive the convertRows call, since the lambda holds only a reference.
        const std::vector<std::uint8_t> table = encodingTable();
        return convertRows(source, rgb, result,
                           [&table](Row in, OutRow out, std::size_t w) { labRowToRgb(in, out, w, table); });
    }
    case TIEPixelFormat::ie32RGB:
        return convertRows(source, rgb, result, [](Row in, OutRow out, std::size_t w) {
            // Both layouts start with blue, green, red, so the first three bytes are copied
            // unchanged.
            for (std::size_t x = 0; x < w; ++x, in += 4, out += 3) std::memcpy(out, in, 3);
        });
    default: return false;
    }
}

bool Rgb24ToExtended(const TIEBitmap& source, TIEPixelFormat target, TIEBitmap& result) {
    if (source.PixelFormat() != TIEPixelFormat::ie24RGB) return false;
    switch (target) {
    case TIEPixelFormat::ie16g:
        return convertRows(source, target, result, [](Row in, OutRow out, std::size_t w) {
            for (std::size_t x = 0; x < w; ++x)
                StoreNative16(out + 2 * x, widen8(static_cast<std::uint8_t>(rowLuminance(in + 3 * x))));
        });
    case TIEPixelFormat::ie32f:
        return convertRows(source, target, result, [](Row in, OutRow out, std::size_t w) {
            for (std::size_t x = 0; x < w; ++x) {
                const float v = static_cast<float>(rowLuminance(in + 3 * x)) / 255.0f;
                std::memcpy(out + 4 * x, &v, sizeof v);
            }
        });
    case TIEPixelFormat::ieCMYK: return convertRows(source, target, result, rgbToCmyk);
    case TIEPixelFormat::ieRGB48:
        return convertRows(source, target, result, [](Row in, OutRow out, std::size_t w) {
            for (std::size_t x = 0; x < w; ++x, in += 3, out += 6)
                for (int c = 0; c < 3; ++c) StoreNative16(out + 2 * c, widen8(in[2 - c]));
        });
    case TIEPixelFormat::ieCIELab: {
        std::array<double, 256> linear{};
        for (std::size_t i = 0; i < linear.size(); ++i)
            linear[i] = srgbToLinear(static_cast<double>(i) / 255.0);
        return convertRows(source, target, result,
                           [&linear](Row in, OutRow out, std::size_t w) { rgbRowToLab(in, out, w, linear); });
    }
    case TIEPixelFormat::ie32RGB:
        return convertRows(source, target, result, [](Row in, OutRow out, std::size_t w) {
            for (std::size_t x = 0; x < w; ++x, in += 3, out += 4) {
                std::memcpy(out, in, 3);
                out[3] = 255;
            }
        });
    default: return false;
    }
}

}  // namespace pagimo::formats::detail
