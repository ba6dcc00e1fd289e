/*
 * Decides which stored pixel arrangements can be decoded and turns each stored row into a bitmap
 * row, with 8-bit alpha beside it where the layout has one. ChooseTiffLayout comes first: its
 * result is handed to TiffRowConverter, whose convert branches on the decoded format and trusts
 * the sample counts and depths that the layout functions let through. A combination accepted there
 * therefore needs a matching branch in convert, toGrey or toRgb. StoredRowBytes gives the input
 * size those branches read, so the two must change together.
 */
#include "formats/tiff_color.h"

#include <algorithm>
#include <cstring>

#include "formats/byte_order.h"
#include "formats/channel_order.h"
#include "formats/detail/row_convert.h"

namespace pagimo::formats {

namespace {

using F = TIEPixelFormat;

bool greyPhotometric(std::uint32_t p) { return p == 0 || p == 1; }

// Sample x of a row of samples of `bits` bits each, most significant bit first.
std::uint32_t packedSample(const std::uint8_t* row, std::size_t x, std::uint32_t bits) {
    // Whole bytes skip the bit loop. For 4-bit samples in a byte 0xA7, x = 1 starts at bit 4 and
    // yields 7.
    if (bits == 8) return row[x];
    std::uint32_t v = 0;
    std::size_t bit = x * bits;
    for (std::uint32_t i = 0; i < bits; ++i, ++bit) {
        v = v << 1 | ((static_cast<std::uint32_t>(row[bit >> 3]) >> (7 - (bit & 7))) & 1u);
    }
    return v;
}

std::uint8_t clamp255(int v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 255)); }

TiffLayout greyLayout(const TiffFields& f, bool native) {
    const std::uint32_t s = f.samplesPerPixel, b = f.bitsPerSample;
    // Without native formats, 16-bit grey is reduced to 8 bits while decoding and then widened to
    // RGB as a whole bitmap.
    if (s == 1 && b == 16) return native ? TiffLayout{F::ie16g, F::ie16g} : TiffLayout{F::ie8g, F::ie24RGB};
    if (s == 1 && b >= 2 && b <= 8) return {F::ie8g, native && b == 8 ? F::ie8g : F::ie24RGB};
    if (s == 2 && b == 8) return {F::ie8g, F::ie24RGB, true};
    return {};
}

TiffLayout colourLayout(const TiffFields& f, bool native) {
    const std::uint32_t p = f.photometric, s = f.samplesPerPixel, b = f.bitsPerSample;
    if (p == 2 && s >= 3 && b == 8) return {F::ie24RGB, F::ie24RGB, s >= 4};
    if (p == 2 && s >= 3 && b == 16) return {F::ieRGB48, native && s == 3 ? F::ieRGB48 : F::ie24RGB, s >= 4};
    if (p == 2 && s == 1 && b == 16) return {F::ie24RGB, F::ie24RGB};
    // The limit of 8 bits keeps indices within one byte and the 256-entry palette; a colour map of
    // the wrong size makes the page unsupported here.
    if (p == 3 && s == 1 && b >= 1 && b <= 8 && !TiffColorMapEntries(f).empty()) {
        return {F::ie8p, native && b == 8 ? F::ie8p : F::ie24RGB};
    }
    if (p == 5 && s >= 4 && (b == 8 || b == 16)) {
        const bool keep = native && (b == 8 || s == 4);
        return {F::ieCMYK, keep ? F::ieCMYK : F::ie24RGB};
    }
    if (p == 8 && s == 3 && b == 8) return {F::ieCIELab, F::ie24RGB};
    if (p == 6 && s == 3 && b == 8 && f.subsamplingV == 1 && (f.subsamplingH == 1 || f.subsamplingH == 2)) {
        return {F::ie24RGB, F::ie24RGB};
    }
    return {};
}

// ITU-R BT.601 YCbCr to RGB in 16.16 fixed point (TIFF 6.0 section 21 defaults).
void yccToBgr(int y, int cb, int cr, std::uint8_t* out) {
    // Chroma is stored with 128 as zero. Adding 32768, half of 65536, rounds before the shift. Y
    // 76, Cb 85, Cr 255 gives red 76 + 178 = 254, green 76 - 75 = 1 and blue 76 - 76 = 0.
    // Saturated colours can leave 0..255, hence the clamp.
    cb -= 128;
    cr -= 128;
    out[2] = clamp255(y + ((91881 * cr + 32768) >> 16));
    out[1] = clamp255(y - ((22554 * cb + 46802 * cr - 32768) >> 16));
    out[0] = clamp255(y + ((116130 * cb + 32768) >> 16));
}

}  // namespace

Status ChooseTiffLayout(const TiffFields& f, bool native, TiffLayout& layout) {
    // More samples than any colour model uses would only inflate the row sizes.
    constexpr std::uint32_t kMaxSamples = 255;
    if (f.samplesPerPixel > kMaxSamples) {
        layout = {};
    } else if (f.bilevel() && f.photometric != 3) {
        // Taken before the grey test, so greyLayout needs no 1-bit case; 1-bit colour-mapped pages
        // go on to colourLayout for their palette.
        layout = {F::ie1g, F::ie1g};
    } else if (greyPhotometric(f.photometric)) {
        layout = greyLayout(f, native);
    } else {
        layout = colourLayout(f, native);
    }
    // An empty layout is how the helpers signal that nothing matched.
    return layout.decoded == F::None ? Status::Unsupported : Status::Ok;
}

std::vector<PaletteEntry> TiffColorMapEntries(const TiffFields& f) {
    if (f.bitsPerSample < 1 || f.bitsPerSample > 16) return {};
    const std::size_t n = std::size_t{1} << f.bitsPerSample;
    if (f.colorMap.size() != 3 * n) return {};
    // One value above 255 makes the whole map 16-bit: 200 then becomes 0, while in a map without
    // such values it stays 200.
    const bool wide = std::any_of(f.colorMap.begin(), f.colorMap.end(),
                                  [](std::uint32_t v) { return v > 255; });
    const auto eight = [wide](std::uint32_t v) {
        return static_cast<std::uint8_t>(wide ? (v >> 8) & 0xFF : v);
    };
    std::vector<PaletteEntry> entries(n);
    for (std::size_t i = 0; i < n; ++i) {
        // The map holds all reds, then all greens, then all blues. With 4 bits n is 16, so entry 2
        // takes red from 2, green from 18 and blue from 34.
        entries[i] = {eight(f.colorMap[2 * n + i]), eight(f.colorMap[n + i]), eight(f.colorMap[i])};
    }
    return entries;
}

std::uint64_t StoredRowBytes(const TiffFields& f, std::uint64_t width) {
    if (f.photometric == 6 && f.subsamplingH == 2 && f.subsamplingV == 1 && f.samplesPerPixel == 3 &&
        f.bitsPerSample == 8) {
        // Two pixels share a 4-byte unit and an odd last pixel still takes a whole one: width 5
        // gives 3 units, 12 bytes.
        return (width + 1) / 2 * 4;
    }
    return (width * f.samplesPerPixel * f.bitsPerSample + 7) / 8;
}

// The fields are kept by reference and must outlive the converter; the layout is copied.
TiffRowConverter::TiffRowConverter(const TiffFields& fields, const TiffLayout& layout, bool littleEndian)
    : m_fields(fields), m_layout(layout), m_little(littleEndian) {
    if (layout.decoded == F::ie8p) {
        const auto entries = TiffColorMapEntries(fields);
        std::copy_n(entries.begin(), std::min<std::size_t>(entries.size(), 256), m_palette.begin());
    }
}

std::uint16_t TiffRowConverter::sample16(const std::uint8_t* p) const { return Load16(p, m_little); }

void TiffRowConverter::convert(const std::uint8_t* in, int width, std::uint8_t* out,
                               std::uint8_t* alpha) const {
    const auto w = static_cast<std::size_t>(width);
    const std::uint32_t s = m_fields.samplesPerPixel, b = m_fields.bitsPerSample;
    switch (m_layout.decoded) {
    case F::ie1g: {
        const std::size_t bytes = (w + 7) / 8;
        if (m_fields.photometric == 0) {
            // Photometric 0 stores white as 0 while the bitmap uses 1 for white. Unused bits of
            // the last byte are flipped too, so the caller has to clear or ignore them.
            for (std::size_t i = 0; i < bytes; ++i) out[i] = static_cast<std::uint8_t>(~in[i]);
        } else {
            std::memcpy(out, in, bytes);
        }
        break;
    }
    case F::ie8p:
        for (std::size_t x = 0; x < w; ++x) out[x] = static_cast<std::uint8_t>(packedSample(in, x, b));
        break;
    case F::ie8g: toGrey(in, w, out, alpha); break;
    case F::ie16g:
        for (std::size_t x = 0; x < w; ++x) {
            const std::uint16_t v = sample16(in + 2 * x);
            StoreNative16(out + 2 * x, m_fields.photometric == 0 ? static_cast<std::uint16_t>(~v) : v);
        }
        break;
    case F::ieRGB48:
        // Stepping by all s samples skips extras after the colour. Alpha is the high byte of the
        // fourth sample, so a non-null alpha needs s of at least 4.
        for (std::size_t x = 0; x < w; ++x, in += 2 * s) {
            for (std::size_t c = 0; c < 3; ++c) StoreNative16(out + 6 * x + 2 * c, sample16(in + 2 * c));
            if (alpha) alpha[x] = static_cast<std::uint8_t>(sample16(in + 6) >> 8);
        }
        break;
    case F::ieCMYK:
        for (std::size_t x = 0; x < w; ++x, in += s * (b / 8)) {
            for (std::size_t c = 0; c < 4; ++c) {
                out[4 * x + c] = b == 8 ? in[c] : static_cast<std::uint8_t>(sample16(in + 2 * c) >> 8);
            }
        }
        break;
    case F::ieCIELab: std::memcpy(out, in, 3 * w); break;
    default: toRgb(in, w, out, alpha); break;
    }
}

void TiffRowConverter::toGrey(const std::uint8_t* in, std::size_t w, std::uint8_t* out,
                              std::uint8_t* alpha) const {
    const std::uint32_t s = m_fields.samplesPerPixel, b = m_fields.bitsPerSample;
    const bool invert = m_fields.photometric == 0;
    if (b == 16) {
        // 12-bit data from one scanner program is marked by its Software tag.
        const int shift = m_fields.software.starts_with("Look@Molli v1.1") ? 4 : 8;
        for (std::size_t x = 0; x < w; ++x) {
            // With a shift of 4, 4095 becomes 255 and larger samples are capped; uncapped, they
            // would wrap when inverted or narrowed.
            const int v = std::min(sample16(in + 2 * x) >> shift, 255);
            out[x] = static_cast<std::uint8_t>(invert ? 255 - v : v);
        }
        return;
    }
    // 7-bit samples are doubled; other depths are spread over 0..255 (exact for 2 and 4
    // bits: x85, x17).
    const std::uint32_t max = (1u << b) - 1;
    for (std::size_t x = 0; x < w; ++x) {
        // Multiplying by s steps over the alpha sample of two-sample pixels.
        std::uint32_t v = packedSample(in, x * s, b);
        if (invert) v = max - v;
        // Adding max / 2 rounds to nearest: a 3-bit 5 gives (1275 + 3) / 7 = 182. At 8 bits the
        // value is unchanged.
        out[x] = static_cast<std::uint8_t>(b == 7 ? v * 2 : (v * 255 + max / 2) / max);
        // Byte addressing works because greyLayout accepts two samples only at 8 bits.
        if (alpha && s == 2) alpha[x] = in[2 * x + 1];
    }
}

void TiffRowConverter::toRgb(const std::uint8_t* in, std::size_t w, std::uint8_t* out,
                             std::uint8_t* alpha) const {
    const std::uint32_t s = m_fields.samplesPerPixel;
    if (m_fields.photometric == 6) {
        toYCbCr(in, w, out);
    } else if (s == 1) {
        // 5-5-5 packed RGB: red in bits 14-10, green 9-5, blue 4-0.
        for (std::size_t x = 0; x < w; ++x, out += 3) {
            const std::uint16_t v = sample16(in + 2 * x);
            // Scaling by 8 leaves the low bits zero, so a full 31 becomes 248, not 255.
            out[0] = static_cast<std::uint8_t>((v & 31) * 8);
            out[1] = static_cast<std::uint8_t>(((v >> 5) & 31) * 8);
            out[2] = static_cast<std::uint8_t>(((v >> 10) & 31) * 8);
        }
    } else {
        SwapRedBlue(in, s, out, 3, w);
        if (alpha) {
            // The layout sets alpha only for four or more samples, which keeps index 3 inside the
            // pixel.
            for (std::size_t x = 0; x < w; ++x) alpha[x] = in[s * x + 3];
        }
    }
}

void TiffRowConverter::toYCbCr(const std::uint8_t* in, std::size_t w, std::uint8_t* out) const {
    if (m_fields.subsamplingH == 1) {
        for (std::size_t x = 0; x < w; ++x, in += 3) yccToBgr(in[0], in[1], in[2], out + 3 * x);
        return;
    }
    // 2 x 1 data units: Y0, Y1, Cb, Cr (TIFF 6.0 section 21).
    for (std::size_t x = 0; x < w; x += 2, in += 4) {
        yccToBgr(in[0], in[2], in[3], out + 3 * x);
        // At an odd width the last unit's second luma is padding; writing it would run past the
        // row's w pixels.
        if (x + 1 < w) yccToBgr(in[1], in[2], in[3], out + 3 * (x + 1));
    }
}

}  // namespace pagimo::formats
