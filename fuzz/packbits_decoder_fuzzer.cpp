// Feeds arbitrary bytes to the PackBits decoder, and checks that what it decodes
// re-encodes and decodes to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "formats/packbits.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pagimo::formats;
    if (size < 2) return 0;
    // The first two bytes choose the expected size, as a reader's row length would.
    const std::size_t expected = static_cast<std::size_t>(data[0] | data[1] << 8) * 4;
    const std::span<const std::uint8_t> in(data + 2, size - 2);
    std::vector<std::uint8_t> out;
    std::size_t used = 0;
    const Status s = PackBitsDecode(in, expected, out, &used);
    if (out.size() > expected || used > in.size()) std::abort();
    if ((s == Status::Ok) != (out.size() == expected)) std::abort();
    std::vector<std::uint8_t> coded;
    PackBitsEncode(out, coded);
    std::vector<std::uint8_t> again;
    if (PackBitsDecode(coded, out.size(), again) != Status::Ok || again != out) std::abort();
    return 0;
}
