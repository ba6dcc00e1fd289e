// Page bitmap: the pixel store every reader, writer and filter works on.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <span>
#include <utility>
#include <vector>

namespace pagimo::formats {

// Pixel formats; the numeric values are stored and compared by callers.
enum class TIEPixelFormat : std::uint8_t {
    None = 0,
    ie1g = 1,      // 1 bit, MSB = leftmost pixel, bit 1 = white
    ie8p = 2,      // 8-bit index into Palette()
    ie8g = 3,      // 8-bit grey, 0 = black
    ie16g = 4,     // 16-bit grey (native endian), 0 = black
    ie24RGB = 5,   // bytes blue, green, red
    ie32f = 6,     // 32-bit float grey, 0.0 = black, 1.0 = white
    ieCMYK = 7,    // bytes cyan, magenta, yellow, black; 0 = no ink
    ieRGB48 = 8,   // 16-bit samples red, green, blue (native endian)
    ieCIELab = 9,  // bytes L* (0..255 for 0..100), a*, b* (signed, as TIFF CIELab)
    ie32RGB = 10,  // bytes blue, green, red, alpha
};

int BitsPerPixel(TIEPixelFormat format);
int ChannelCount(TIEPixelFormat format);

// One palette entry, stored blue, green, red as in the file formats that use it.
struct PaletteEntry {
    std::uint8_t blue = 0;
    std::uint8_t green = 0;
    std::uint8_t red = 0;
    friend bool operator==(const PaletteEntry&, const PaletteEntry&) = default;
};

using Palette256 = std::array<PaletteEntry, 256>;

struct FaxSource;
struct StoredImage;

// Allocator of pixel bytes whose default construction leaves them as they are, so that a
// buffer about to be overwritten is not cleared first.
template <typename T>
struct OverwriteAllocator : std::allocator<T> {
    template <typename U>
    struct rebind {
        using other = OverwriteAllocator<U>;
    };
    OverwriteAllocator() = default;
    template <typename U>
    OverwriteAllocator(const OverwriteAllocator<U>&) noexcept {}
    template <typename U>
    void construct(U* p) noexcept {
        ::new (static_cast<void*>(p)) U;
    }
    template <typename U, typename... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

// Largest pixel buffer a bitmap accepts (1 GiB); larger requests fail instead of
// exhausting memory.
inline constexpr std::size_t kMaxBitmapBytes = std::size_t{1} << 30;

// Bytes per row for a width and format, rows padded to a multiple of 4 bytes; 0 when
// the width is not positive or the row would overflow.
std::size_t RowLengthFor(int width, TIEPixelFormat format);

class TIEBitmap {
public:
    TIEBitmap() = default;

    // Allocates a zero-filled bitmap (black for ie1g and grey formats). Returns false and
    // leaves the bitmap empty when the size is not positive or the buffer would exceed
    // kMaxBitmapBytes.
    [[nodiscard]] bool Allocate(int width, int height, TIEPixelFormat format);
    // Allocate without clearing the pixels, for a caller that writes every byte of every
    // row (padding included) before anyone reads them.
    [[nodiscard]] bool AllocateForOverwrite(int width, int height, TIEPixelFormat format);
    void Clear();

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    TIEPixelFormat PixelFormat() const { return m_format; }
    int BitsPerPixel() const { return formats::BitsPerPixel(m_format); }
    int ChannelCount() const { return formats::ChannelCount(m_format); }
    std::size_t RowLength() const { return m_rowLength; }
    bool Empty() const { return m_format == TIEPixelFormat::None; }

    // Row y (0 = top), RowLength() bytes. y must be in 0..Height()-1. The non-const
    // accessors may change the pixels, so they drop the source (below).
    std::uint8_t* Row(int y) {
        dropSource();
        return m_pixels.data() + static_cast<std::size_t>(y) * m_rowLength;
    }
    const std::uint8_t* Row(int y) const { return m_pixels.data() + static_cast<std::size_t>(y) * m_rowLength; }
    std::span<std::uint8_t> Pixels() {
        dropSource();
        return m_pixels;
    }
    std::span<const std::uint8_t> Pixels() const { return m_pixels; }

    // Palette for ie8p (256 entries); other formats keep it but do not use it.
    Palette256& Palette() {
        dropSource();
        return m_palette;
    }
    const Palette256& Palette() const { return m_palette; }

    // The stored fax strip the pixels are the exact decode of, or null. A reader sets it
    // after decoding; copies of the bitmap share it, and any access that may change the
    // pixels (the non-const accessors, Allocate, Clear) drops it.
    const FaxSource* Source() const { return m_source.get(); }
    void SetSource(std::shared_ptr<const FaxSource> source) { m_source = std::move(source); }
    // The coded image the pixels are the decode of (stored_image.h), or null; shared and
    // dropped as the source is.
    const StoredImage* Stored() const { return m_stored.get(); }
    void SetStored(std::shared_ptr<const StoredImage> stored) { m_stored = std::move(stored); }

    // Bit of an ie1g pixel: true = white.
    bool GetBit(int x, int y) const { return (Row(y)[x >> 3] & (0x80u >> (x & 7))) != 0; }
    void SetBit(int x, int y, bool white) {
        std::uint8_t& b = Row(y)[x >> 3];
        const auto mask = static_cast<std::uint8_t>(0x80u >> (x & 7));
        b = white ? static_cast<std::uint8_t>(b | mask) : static_cast<std::uint8_t>(b & ~mask);
    }

    // Equal size, format, pixels and palette; the source is not compared.
    friend bool operator==(const TIEBitmap& a, const TIEBitmap& b) {
        return a.m_width == b.m_width && a.m_height == b.m_height && a.m_format == b.m_format &&
               a.m_rowLength == b.m_rowLength && a.m_pixels == b.m_pixels && a.m_palette == b.m_palette;
    }

private:
    void dropSource() {
        if (m_source) m_source.reset();
        if (m_stored) m_stored.reset();
    }

    int m_width = 0;
    int m_height = 0;
    TIEPixelFormat m_format = TIEPixelFormat::None;
    std::size_t m_rowLength = 0;
    std::vector<std::uint8_t, OverwriteAllocator<std::uint8_t>> m_pixels;
    Palette256 m_palette{};
    std::shared_ptr<const FaxSource> m_source;
    std::shared_ptr<const StoredImage> m_stored;
};

}  // namespace pagimo::formats
