// Deflate (zlib format) coding of TIFF strips through zlib.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "formats/status.h"

namespace pagimo::formats {

// zlib level for a TIFFZIPCompression value: 0 fastest, 1 default, 2 maximum; any other
// value takes the default level.
int DeflateLevelFor(int zipCompression);

// One zlib stream, fed in pieces; output is appended to the caller's vector.
class DeflateEncoder {
public:
    DeflateEncoder();
    ~DeflateEncoder();
    DeflateEncoder(const DeflateEncoder&) = delete;
    DeflateEncoder& operator=(const DeflateEncoder&) = delete;

    // Starts a stream at the zlib level (0..9 or -1 for the default). Internal on failure.
    Status begin(int level);
    // Compresses the bytes; completed output is appended to out.
    Status encode(std::span<const std::uint8_t> data, std::vector<std::uint8_t>& out);
    // Flushes and closes the stream, appending the rest of the output.
    Status finish(std::vector<std::uint8_t>& out);

private:
    struct State;
    Status run(std::span<const std::uint8_t> data, int flush, std::vector<std::uint8_t>& out);
    std::unique_ptr<State> m_state;
};

// Compresses a whole buffer as one zlib stream appended to out.
Status DeflateEncode(std::span<const std::uint8_t> in, int level, std::vector<std::uint8_t>& out);

// Inflates a zlib stream into out (replacing its content), producing at most `limit`
// bytes; never reads past `in`. Ok at the end of the stream or once `limit` bytes are
// produced; Truncated when the data ends first (out holds what was inflated); BadCode for
// corrupt data.
Status DeflateDecode(std::span<const std::uint8_t> in, std::size_t limit, std::vector<std::uint8_t>& out);

}  // namespace pagimo::formats
