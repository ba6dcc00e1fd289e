// Feeds arbitrary bytes to the LZW decoder, and checks that what it decodes re-encodes
// and decodes to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "formats/lzw_decoder.h"
#include "formats/lzw_encoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pagimo::formats;
    constexpr std::size_t kLimit = 1 << 20;
    const std::span<const std::uint8_t> in(data, size);
    std::vector<std::uint8_t> out;
    const Status s = LzwDecode(in, kLimit, out);
    if (s == Status::Internal || out.size() > kLimit) std::abort();
    std::vector<std::uint8_t> coded;
    LzwEncode(out, coded);
    std::vector<std::uint8_t> again;
    if (LzwDecode(coded, out.size(), again) != Status::Ok || again != out) std::abort();
    return 0;
}
