// Decoding a PDF stream's data through qpdf's filters into memory, held to a byte limit
// while it decodes, so that a small stream that inflates to gigabytes (a decompression
// bomb) stops as soon as it passes the limit.
#pragma once

#include <qpdf/QPDFObjectHandle.hh>

#include <cstdint>
#include <vector>

namespace pagimo::formats::detail {

enum class StreamRead : std::uint8_t {
    Ok,        // out holds the data (decoded when decoded is true)
    TooLarge,  // the data passed maxBytes; decoding stopped there
    Damaged,   // qpdf could not read or decode the data
};

struct StreamReadResult {
    StreamRead result = StreamRead::Damaged;
    bool decoded = false;  // the filters were applied (all of them are decodable at level)
};

// Reads the stream's data decoded at level (qpdf_dl_none: as stored, decrypted) into out,
// at most maxBytes. With enough > 0, decoding stops once that many bytes are there and the
// result is Ok with out holding at least them (the rest of a longer stream is not read).
StreamReadResult ReadStreamData(QPDFObjectHandle stream, qpdf_stream_decode_level_e level,
                                std::uint64_t maxBytes, std::vector<std::uint8_t>& out,
                                std::uint64_t enough = 0);

}  // namespace pagimo::formats::detail
