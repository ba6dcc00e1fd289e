// Fuzzes the assembly of a memory transfer's strips into the page. Input: page width and
// height (2 bytes each, taken modulo 2048), a depth selector and a keep-native flag (1
// byte each), then strips: a TW_IMAGEMEMXFER's seven fields (26 bytes), the first
// strip's YOffset is the page's row 0, a 2-byte buffer length and the buffer's bytes.
#include <cstdint>
#include <cstring>
#include <span>

#include "scan/strip_copy.h"

namespace {

struct Reader {
    const std::uint8_t* data;
    std::size_t size;
    bool take(void* out, std::size_t n) {
        if (n > size) return false;
        std::memcpy(out, data, n);
        data += n;
        size -= n;
        return true;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pagimo;
    Reader in{data, size};
    std::uint16_t width = 0, height = 0;
    std::uint8_t depth = 0, native = 0;
    if (!in.take(&width, 2) || !in.take(&height, 2) || !in.take(&depth, 1) || !in.take(&native, 1)) return 0;
    static constexpr int kDepths[] = {1, 8, 16, 24, 48, 4};
    scan::StripPlacement at;
    at.bitsPerPixel = kDepths[depth % 6];
    at.keepNativeFormat = native & 1;
    formats::TIEBitmap page;
    if (!page.Allocate(1 + width % 2048, 1 + height % 2048,
                       scan::PageFormatFor(at.bitsPerPixel, at.keepNativeFormat)))
        return 0;
    bool first = true;
    std::uint32_t firstY = 0;
    for (;;) {
        TW_IMAGEMEMXFER strip{};
        std::uint16_t length = 0;
        if (!in.take(&strip.Compression, 2) || !in.take(&strip.BytesPerRow, 4) || !in.take(&strip.Columns, 4) ||
            !in.take(&strip.Rows, 4) || !in.take(&strip.XOffset, 4) || !in.take(&strip.YOffset, 4) ||
            !in.take(&strip.BytesWritten, 4) || !in.take(&length, 2))
            break;
        const std::size_t n = length < in.size ? length : in.size;
        const std::span<const std::uint8_t> buffer(in.data, n);
        in.data += n;
        in.size -= n;
        if (first) firstY = strip.YOffset;
        first = false;
        at.top = static_cast<std::int64_t>(strip.YOffset) - firstY;
        scan::CopyBuffer(strip, buffer, at, page);
    }
    return 0;
}
