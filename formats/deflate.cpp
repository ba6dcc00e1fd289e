/*
 * Compresses and inflates byte buffers as zlib streams and maps zlib's return codes to Status. An
 * encoder is driven in the order begin, encode as often as needed, finish; encode and finish share
 * one loop, run, and differ in the flush mode they pass. Decoding is a single call that grows its
 * output in steps up to the caller's limit. Output vectors are enlarged before a zlib call and cut
 * back to the bytes written.
 */
#include "formats/deflate.h"

#include <zlib.h>

#include <algorithm>
#include <limits>

namespace pagimo::formats {

namespace {

// zlib counts in 32-bit units; larger inputs are fed in pieces.
constexpr std::size_t kMaxChunk = std::numeric_limits<uInt>::max() / 2;

}  // namespace

int DeflateLevelFor(int zipCompression) {
    switch (zipCompression) {
    case 0: return Z_BEST_SPEED;
    case 2: return Z_BEST_COMPRESSION;
    default: return Z_DEFAULT_COMPRESSION;
    }
}

// zlib's internal state points back at its z_stream, so the struct must stay at one address while
// the stream is open. The flag decides whether deflateEnd is due.
struct DeflateEncoder::State {
    z_stream z{};
    bool open = false;
};

DeflateEncoder::DeflateEncoder() : m_state(std::make_unique<State>()) {}

DeflateEncoder::~DeflateEncoder() {
    if (m_state->open) deflateEnd(&m_state->z);
}

Status DeflateEncoder::begin(int level) {
    if (m_state->open) deflateEnd(&m_state->z);
    m_state->z = z_stream{};
    m_state->open = deflateInit(&m_state->z, level) == Z_OK;
    return m_state->open ? Status::Ok : Status::Internal;
}

Status DeflateEncoder::run(std::span<const std::uint8_t> data, int flush, std::vector<std::uint8_t>& out) {
    if (!m_state->open) return Status::Internal;
    z_stream& z = m_state->z;
    // The body runs once even for empty data: finish passes none, yet deflate must still write out
    // what it holds and the stream's trailer.
    do {
        const std::size_t piece = std::min(data.size(), kMaxChunk);
        // The caller's flush goes with the last piece alone; Z_FINISH on an earlier one would end
        // the stream too soon.
        const int pieceFlush = piece == data.size() ? flush : Z_NO_FLUSH;
        z.next_in = const_cast<Bytef*>(data.data());
        z.avail_in = static_cast<uInt>(piece);
        int rc = Z_OK;
        do {
            const std::size_t old = out.size();
            const std::size_t room = deflateBound(&z, static_cast<uLong>(piece)) + 64;
            out.resize(old + room);
            z.next_out = out.data() + old;
            z.avail_out = static_cast<uInt>(room);
            rc = deflate(&z, pieceFlush);
            out.resize(old + (room - z.avail_out));
            if (rc == Z_STREAM_ERROR) return Status::Internal;
        } while (z.avail_in > 0 || (pieceFlush == Z_FINISH && rc != Z_STREAM_END));
        data = data.subspan(piece);
    } while (!data.empty());
    return Status::Ok;
}

Status DeflateEncoder::encode(std::span<const std::uint8_t> data, std::vector<std::uint8_t>& out) {
    if (data.empty()) return m_state->open ? Status::Ok : Status::Internal;
    return run(data, Z_NO_FLUSH, out);
}

Status DeflateEncoder::finish(std::vector<std::uint8_t>& out) {
    const Status s = run({}, Z_FINISH, out);
    if (m_state->open) deflateEnd(&m_state->z);
    m_state->open = false;
    return s;
}

Status DeflateEncode(std::span<const std::uint8_t> in, int level, std::vector<std::uint8_t>& out) {
    DeflateEncoder encoder;
    Status s = encoder.begin(level);
    if (s == Status::Ok) s = encoder.encode(in, out);
    if (s == Status::Ok) s = encoder.finish(out);
    return s;
}

Status DeflateDecode(std::span<const std::uint8_t> in, std::size_t limit, std::vector<std::uint8_t>& out) {
    out.clear();
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return Status::Internal;
    Status status = Status::Truncated;
    std::size_t produced = 0;
    // A limit of 0 skips the loop and yields Ok with empty output.
    while (produced < limit) {
        if (z.avail_in == 0 && !in.empty()) {
            const std::size_t piece = std::min(in.size(), kMaxChunk);
            z.next_in = const_cast<Bytef*>(in.data());
            z.avail_in = static_cast<uInt>(piece);
            in = in.subspan(piece);
        }
        // The buffer grows to 4096, 8192, then 16384 bytes and so on, cut short by the limit.
        const std::size_t room = std::min({limit - produced, std::max<std::size_t>(4096, produced), kMaxChunk});
        out.resize(produced + room);
        z.next_out = out.data() + produced;
        z.avail_out = static_cast<uInt>(room);
        const int rc = inflate(&z, Z_NO_FLUSH);
        produced += room - z.avail_out;
        if (rc == Z_STREAM_END) {
            status = Status::Ok;
            break;
        }
        if (rc == Z_DATA_ERROR || rc == Z_NEED_DICT) {
            status = Status::BadCode;
            break;
        }
        if (rc == Z_MEM_ERROR) {
            status = Status::Internal;
            break;
        }
        // Z_BUF_ERROR means no progress was possible; it is final, leaving Truncated, only once
        // all input has been handed over.
        if (rc == Z_BUF_ERROR && z.avail_in == 0 && in.empty()) break;
    }
    // Reaching the limit counts as success although the end of the stream, with its checksum, may
    // not have been read.
    if (produced >= limit && status == Status::Truncated) status = Status::Ok;
    inflateEnd(&z);
    out.resize(produced);
    return status;
}

}  // namespace pagimo::formats
