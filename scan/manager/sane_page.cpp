#include "scan/manager/sane_page.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <vector>

namespace pagimo::scan::manager {

namespace {

constexpr std::size_t kReadChunk = 256 * 1024;
// A device answering this many reads in a row with no data and no end is given up.
constexpr int kMaxEmptyReads = 1'000'000;
// A frame of known length keeps its last bytes unread until the backend's reader
// thread has ended (see backend_threads.h); they fit in any pipe.
constexpr std::size_t kHeldBack = 4096;
// Long enough for a reader to leave after its last write; a backend whose reader stays
// until it is cancelled costs no more than this a page.
constexpr auto kReaderEnd = std::chrono::milliseconds(200);

// How one frame's rows land in the page.
struct FrameLayout {
    SANE_Parameters p{};
    int channel = -1;             // 0..2 for a red, green or blue frame; -1 for all
    std::size_t sampleBytes = 1;  // 2 for 16-bit samples
};

// Bytes of one line that hold pixels, without padding: 1001 one-bit pixels need (1001 + 7) / 8 =
// 126, and 100 RGB pixels of 16 bits need 3 * 100 * 2 = 600.
std::size_t dataBytesOf(const SANE_Parameters& p) {
    const auto ppl = static_cast<std::size_t>(p.pixels_per_line);
    const std::size_t channels = p.format == SANE_FRAME_RGB ? 3 : 1;
    return p.depth == 1 ? channels * ((ppl + 7) / 8) : channels * ppl * static_cast<std::size_t>(p.depth / 8);
}

bool checkFrame(const SANE_Parameters& p, bool first, const RenderedPage& page, std::string& why) {
    const bool channelFrame = p.format == SANE_FRAME_RED || p.format == SANE_FRAME_GREEN ||
                              p.format == SANE_FRAME_BLUE;
    if (p.format != SANE_FRAME_GRAY && p.format != SANE_FRAME_RGB && !channelFrame) {
        why = "frame format " + std::to_string(p.format) + " is not supported";
        return false;
    }
    if (p.depth != 1 && p.depth != 8 && p.depth != 16) {
        why = "sample depth " + std::to_string(p.depth) + " is not supported";
        return false;
    }
    if (p.depth == 1 && p.format != SANE_FRAME_GRAY) {
        why = "1-bit colour is not supported";
        return false;
    }
    if (p.pixels_per_line < 1 || p.pixels_per_line > 1'000'000 || p.lines < -1 || p.bytes_per_line < 1 ||
        static_cast<std::size_t>(p.bytes_per_line) < dataBytesOf(p)) {
        why = "the device describes an impossible image (" + std::to_string(p.pixels_per_line) + " pixels, " +
              std::to_string(p.bytes_per_line) + " bytes a line, " + std::to_string(p.lines) + " lines)";
        return false;
    }
    if (!first && (!channelFrame || page.bits != 24 || p.pixels_per_line != page.width ||
                   (p.lines >= 0 && p.lines != page.height))) {
        why = "the colour passes of one image do not match";
        return false;
    }
    return true;
}

// One device line into one page row.
void convertRow(const FrameLayout& f, const std::uint8_t* in, bool vanilla, std::uint8_t* row) {
    const auto ppl = static_cast<std::size_t>(f.p.pixels_per_line);
    if (f.p.depth == 1) {
        const std::size_t n = (ppl + 7) / 8;
        // The stride is at least n, as ReadSaneImage rounds it up from the same figure. The unused
        // low bits of the last byte are inverted along with the rest below.
        std::memcpy(row, in, n);
        if (vanilla) return;
        // SANE's 1 = black becomes the page's 1 = white, eight bytes at a time.
        std::size_t i = 0;
        for (; i + 8 <= n; i += 8) {
            std::uint64_t v;
            std::memcpy(&v, row + i, 8);
            v = ~v;
            std::memcpy(row + i, &v, 8);
        }
        for (; i < n; ++i) row[i] = static_cast<std::uint8_t>(~row[i]);
        return;
    }
    const std::size_t samples = f.p.format == SANE_FRAME_RGB ? 3 * ppl : ppl;
    // 16-bit samples come in the machine's order: their upper byte is the value's.
    auto sample = [&](std::size_t i) -> std::uint8_t {
        if (f.sampleBytes == 1) return in[i];
        std::uint16_t v;
        // memcpy, since a line may begin at an odd address within the chunk; 0x1234 becomes 0x12.
        std::memcpy(&v, in + 2 * i, 2);
        return static_cast<std::uint8_t>(v >> 8);
    };
    if (f.channel < 0) {
        if (f.sampleBytes == 1) {
            std::memcpy(row, in, samples);
        } else {
            for (std::size_t i = 0; i < samples; ++i) row[i] = sample(i);
        }
        return;
    }
    const auto c = static_cast<std::size_t>(f.channel);
    // Each pass writes its own byte of every pixel and leaves the other two for the other passes.
    for (std::size_t x = 0; x < ppl; ++x) row[3 * x + c] = sample(x);
}

// Reads one frame to its end, row by row into the page.
SANE_Status readFrame(SANE_Handle handle, BackendThreads& threads, const FrameLayout& f, bool first,
                      bool vanilla, RenderedPage& page, std::string& why, SaneReadProgress* progress) {
    const auto bpl = static_cast<std::size_t>(f.p.bytes_per_line);
    const std::uint8_t white = vanilla && page.bits == 1 ? 0x00 : 0xFF;
    if (first && f.p.lines > 0) {
        const auto lines = static_cast<std::size_t>(f.p.lines);
        if (lines > kMaxSanePageBytes / page.stride) {
            why = "the page is larger than " + std::to_string(kMaxSanePageBytes >> 20) + " MB";
            return SANE_STATUS_NO_MEM;
        }
        page.rows.assign(lines * page.stride, white);
        page.height = f.p.lines;
    }
    std::vector<std::uint8_t> chunk(std::max(kReadChunk, bpl));
    std::vector<std::uint8_t> partial;  // a line split between two reads
    partial.reserve(bpl);
    std::size_t y = 0;
    int empty = 0;
    const std::size_t total = f.p.lines > 0 ? static_cast<std::size_t>(f.p.lines) * bpl : 0;
    std::size_t received = 0;
    bool held = total > 0;  // the last bytes wait for the reader's end
    // A length of 0 is no image a device could send: it is read as one of unknown length,
    // as -1 says, rather than as rows that have nowhere to go.
    const bool unknownLength = f.p.lines <= 0;
    auto putRow = [&](const std::uint8_t* line) {
        const bool growing = first && unknownLength;
        if (!growing && y >= static_cast<std::size_t>(page.height)) return;  // beyond the announced height
        if (growing) page.rows.resize(page.rows.size() + page.stride, white);
        convertRow(f, line, vanilla, page.rows.data() + y * page.stride);
        ++y;
    };
    if (progress != nullptr) {
        progress->rows = 0;
        progress->lines = f.p.lines;
    }
    for (;;) {
        std::size_t ask = chunk.size();
        if (held) {
            const std::size_t left = total > received ? total - received : 0;
            if (left > kHeldBack) {
                ask = std::min(ask, left - kHeldBack);
            } else {
                threads.Await(BackendThreads::Until::Ended, kReaderEnd);
                held = false;
            }
        }
        SANE_Int length = 0;
        const SANE_Status status = sane_read(handle, chunk.data(), static_cast<SANE_Int>(ask), &length);
        if (progress != nullptr && progress->stop) {
            why = "stopped";
            return SANE_STATUS_CANCELLED;
        }
        if (status == SANE_STATUS_EOF) break;
        if (status != SANE_STATUS_GOOD) {
            why = sane_strstatus(status);
            return status;
        }
        const auto n = static_cast<std::size_t>(std::clamp<SANE_Int>(length, 0, static_cast<SANE_Int>(ask)));
        received += n;
        if (n != 0) {
            empty = 0;
        } else if (++empty > kMaxEmptyReads) {
            why = "the device sends neither data nor an end";
            return SANE_STATUS_IO_ERROR;
        }
        std::size_t at = 0;
        if (!partial.empty()) {
            const std::size_t take = std::min(bpl - partial.size(), n);
            partial.insert(partial.end(), chunk.begin(), chunk.begin() + static_cast<long>(take));
            at = take;
            if (partial.size() == bpl) {
                putRow(partial.data());
                partial.clear();
            }
        }
        for (; at + bpl <= n; at += bpl) putRow(chunk.data() + at);
        partial.insert(partial.end(), chunk.begin() + static_cast<long>(at),
                       chunk.begin() + static_cast<long>(n));
        if (progress != nullptr) progress->rows = static_cast<int>(y);
        if (page.rows.size() > kMaxSanePageBytes) {
            why = "the page of unknown length passed " + std::to_string(kMaxSanePageBytes >> 20) + " MB";
            return SANE_STATUS_NO_MEM;
        }
    }
    if (first && unknownLength) page.height = static_cast<int>(y);
    if (page.height < 1) {
        why = "the device sent an empty image";
        return SANE_STATUS_IO_ERROR;
    }
    return SANE_STATUS_GOOD;
}

}  // namespace

SANE_Status ReadSaneImage(SANE_Handle handle, BackendThreads& threads, bool vanilla, RenderedPage& out,
                          std::string& why, SaneReadProgress* progress) {
    out = RenderedPage{};
    out.height = -1;
    for (bool first = true;; first = false) {
        FrameLayout f;
        SANE_Status status = sane_get_parameters(handle, &f.p);
        if (status != SANE_STATUS_GOOD) {
            why = sane_strstatus(status);
            return status;
        }
        if (!checkFrame(f.p, first, out, why)) return SANE_STATUS_INVAL;
        f.sampleBytes = f.p.depth == 16 ? 2 : 1;
        f.channel = f.p.format == SANE_FRAME_RED     ? 0
                    : f.p.format == SANE_FRAME_GREEN ? 1
                    : f.p.format == SANE_FRAME_BLUE  ? 2
                                                     : -1;
        if (first) {
            out.width = f.p.pixels_per_line;
            out.bits = f.p.format == SANE_FRAME_GRAY ? (f.p.depth == 1 ? 1 : 8) : 24;
            const auto w = static_cast<std::size_t>(out.width);
            const std::size_t row = out.bits == 1 ? (w + 7) / 8 : w * static_cast<std::size_t>(out.bits / 8);
            out.stride = (row + 3) / 4 * 4;
        }
        status = readFrame(handle, threads, f, first, vanilla, out, why, progress);
        if (status != SANE_STATUS_GOOD) return status;
        if (f.p.last_frame) return SANE_STATUS_GOOD;
        status = threads.Start(handle);
        if (status != SANE_STATUS_GOOD) {
            why = sane_strstatus(status);
            return status;
        }
    }
}

}  // namespace pagimo::scan::manager
