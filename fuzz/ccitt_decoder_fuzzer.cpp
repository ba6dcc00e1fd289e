// Fuzzes the fax decoder. The first four bytes choose the options and the size: byte 0
// the coding (bits 0-1), fill order (bit 2), pixel sense (bit 3); bytes 1-2 the width (1..4096); byte 3 the rows (1..256). The rest is the
// coded strip. Every decoded image must code and decode back to itself.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "formats/ccitt_decoder.h"
#include "formats/ccitt_encoder.h"

using namespace pagimo::formats;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    const std::uint8_t flags = data[0];
    const std::uint32_t width = 1 + ((std::uint32_t{data[1]} << 8 | data[2]) & 0x0FFF);
    const std::uint32_t rows = 1 + std::uint32_t{data[3]};
    FaxDecodeOptions options;
    options.coding = static_cast<FaxCoding>(flags & 3);
    options.fillOrder = (flags & 4) ? FaxFillOrder::LsbFirst : FaxFillOrder::MsbFirst;
    options.sense = (flags & 8) ? FaxPixelSense::BlackIsOne : FaxPixelSense::WhiteIsOne;
    const std::span<const std::uint8_t> strip(data + 4, size - 4);

    const std::size_t stride = (width + 7) / 8;
    std::vector<std::uint8_t> image(stride * rows);
    const FaxDecodeResult result = decodeFaxStrip(strip, width, rows, options, {}, image, stride);
    if (result.status == Status::Internal || result.rowsDecoded > rows ||
        result.damagedRows > result.rowsDecoded)
        std::abort();
    unsigned sum = 0;
    for (const std::uint8_t b : image) sum += b;
    if (sum == 0xFFFFFFFFu) std::abort();  // reads every byte of the output

    FaxEncodeOptions encodeOptions;
    encodeOptions.coding = options.coding;
    encodeOptions.fillOrder = options.fillOrder;
    encodeOptions.sense = options.sense;
    std::vector<std::uint8_t> coded;
    if (encodeFaxStrip(image, stride, width, rows, encodeOptions, coded) != Status::Ok) std::abort();
    std::vector<std::uint8_t> again(image.size());
    const FaxDecodeResult second = decodeFaxStrip(coded, width, rows, options, {}, again, stride);
    if (second.status != Status::Ok || second.damagedRows != 0 || again != image) std::abort();
    return 0;
}
