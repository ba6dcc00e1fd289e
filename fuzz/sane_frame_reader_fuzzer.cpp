// Fuzzes the reading of one image from a SANE device (ReadSaneImage): the input scripts
// a device. The first byte sets the vanilla (1 = black) choice. Each frame starts with 8
// bytes of parameters (format, depth, last frame, pixels a line and lines as 16-bit
// values, padding of each line); then each sane_read takes a status byte (0 to 239 data,
// 240 to 247 the end of the frame, others a failure), a 16-bit length and that many data
// bytes (no more than asked for). Between frames, sane_start takes one byte. The device's
// sizes are kept small so that runs stay fast; the reader's own checks see impossible
// values all the same. The end of the input ends every frame.
#include <sane/sane.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>

#include "scan/manager/sane_page.h"

namespace {

std::span<const std::uint8_t> g_input;

std::uint8_t take() {
    if (g_input.empty()) return 0;
    const std::uint8_t b = g_input.front();
    g_input = g_input.subspan(1);
    return b;
}

// A 16-bit value into -2 .. 2045: the edges of what a device may say, and sizes small
// enough for a quick run.
SANE_Int smallSize(std::uint8_t high, std::uint8_t low) {
    return static_cast<SANE_Int>((high << 8 | low) % 2048) - 2;
}

}  // namespace

extern "C" {

SANE_Status sane_start(SANE_Handle) { return take() < 240 ? SANE_STATUS_GOOD : SANE_STATUS_IO_ERROR; }

SANE_Status sane_get_parameters(SANE_Handle, SANE_Parameters* p) {
    if (g_input.size() < 8) return SANE_STATUS_IO_ERROR;
    static constexpr SANE_Int kDepths[] = {1, 8, 16, 0, 2, 24};
    p->format = static_cast<SANE_Frame>(take() % 6);
    p->depth = kDepths[take() % 6];
    p->last_frame = (take() & 1) != 0 ? SANE_TRUE : SANE_FALSE;
    const std::uint8_t ppl0 = take(), ppl1 = take(), lines0 = take(), lines1 = take();
    p->pixels_per_line = smallSize(ppl0, ppl1);
    p->lines = smallSize(lines0, lines1);
    const SANE_Int channels = p->format == SANE_FRAME_RGB ? 3 : 1;
    const SANE_Int data = p->depth == 1 ? (p->pixels_per_line + 7) / 8 * channels
                                        : p->pixels_per_line * channels * std::max(p->depth / 8, 1);
    p->bytes_per_line = data + static_cast<SANE_Int>(take() % 8) - 1;
    return SANE_STATUS_GOOD;
}

SANE_Status sane_read(SANE_Handle, SANE_Byte* out, SANE_Int maxLength, SANE_Int* length) {
    *length = 0;
    if (g_input.size() < 3) return SANE_STATUS_EOF;
    const std::uint8_t code = take(), high = take(), low = take();
    if (code >= 248) return SANE_STATUS_IO_ERROR;
    if (code >= 240) return SANE_STATUS_EOF;
    const auto asked = static_cast<std::size_t>(std::max(maxLength, 0));
    const std::size_t n = std::min({std::size_t{high} << 8 | low, asked, g_input.size()});
    std::memcpy(out, g_input.data(), n);
    g_input = g_input.subspan(n);
    *length = static_cast<SANE_Int>(n);
    return SANE_STATUS_GOOD;
}

SANE_String_Const sane_strstatus(SANE_Status) { return "device failure"; }

}  // extern "C"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pagimo::scan::manager;
    if (size < 1) return 0;
    const bool vanilla = (data[0] & 1) != 0;
    g_input = std::span(data + 1, size - 1);
    BackendThreads threads;
    RenderedPage page;
    std::string why;
    const SANE_Status status = ReadSaneImage(nullptr, threads, vanilla, page, why);
    if (status != SANE_STATUS_GOOD) {
        if (why.empty()) std::abort();
        return 0;
    }
    const auto width = static_cast<std::size_t>(page.width);
    const std::size_t row = page.bits == 1 ? (width + 7) / 8 : width * static_cast<std::size_t>(page.bits / 8);
    if (page.width < 1 || page.height < 1 || page.stride < row ||
        page.rows.size() != page.stride * static_cast<std::size_t>(page.height))
        std::abort();
    unsigned sum = 0;
    for (const std::uint8_t b : page.rows) sum += b;
    return static_cast<int>(sum & 0);
}
