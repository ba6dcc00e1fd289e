// Conversion of decoded TIFF rows (samples as stored, chunky) into page bitmap rows.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "formats/bitmap.h"
#include "formats/status.h"
#include "formats/tiff_fields.h"

namespace pagimo::formats {

// How the pixels of a directory land in the bitmap: decoded into `decoded`, then
// converted as a whole into `final` when the two differ.
struct TiffLayout {
    TIEPixelFormat decoded = TIEPixelFormat::None;
    TIEPixelFormat final = TIEPixelFormat::None;
    bool alpha = false;  // one sample per pixel is an alpha value for the mask
};

// Chooses the layout for the fields; Unsupported when no conversion exists for the
// combination of photometric, samples and bits.
Status ChooseTiffLayout(const TiffFields& fields, bool nativePixelFormat, TiffLayout& layout);

// The colour map as palette entries (blue, green, red); each value is used as an 8-bit
// value when none exceeds 255, else its high byte. Empty when the map does not hold
// 3 x 2^bits values.
std::vector<PaletteEntry> TiffColorMapEntries(const TiffFields& fields);

// Converts rows of stored samples (chunky, file byte order) into rows of the layout's
// decoded format, plus the alpha sample when the layout has one.
class TiffRowConverter {
public:
    TiffRowConverter(const TiffFields& fields, const TiffLayout& layout, bool littleEndian);

    // Converts `width` pixels of `in` (at least StoredRowBytes(width) bytes) into `out`
    // (RowLengthFor(width, decoded) bytes) and, when alpha is given, width alpha bytes.
    void convert(const std::uint8_t* in, int width, std::uint8_t* out, std::uint8_t* alpha) const;

    // Palette for an ie8p layout.
    const Palette256& palette() const { return m_palette; }

private:
    void toGrey(const std::uint8_t* in, std::size_t width, std::uint8_t* out, std::uint8_t* alpha) const;
    void toRgb(const std::uint8_t* in, std::size_t width, std::uint8_t* out, std::uint8_t* alpha) const;
    void toYCbCr(const std::uint8_t* in, std::size_t width, std::uint8_t* out) const;
    std::uint16_t sample16(const std::uint8_t* p) const;

    TiffFields const& m_fields;
    TiffLayout m_layout;
    bool m_little;
    Palette256 m_palette{};
};

// Bytes of one stored row of `width` pixels of chunky data.
std::uint64_t StoredRowBytes(const TiffFields& fields, std::uint64_t width);

}  // namespace pagimo::formats
