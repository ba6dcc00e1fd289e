// Checked writing of one TIFF page: every write compares the byte count, a short write
// sets the caller's abort flag, and nothing more is written once it is set.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <span>

#include "formats/progress.h"
#include "formats/stream.h"

namespace pagimo::formats::detail {

class PageOutput {
public:
    PageOutput(Stream& stream, const ProgressRecord& progress) : m_stream(stream), m_progress(progress) {}

    // Writes the bytes; false (abort flag set) on a short write or when already failed.
    bool write(std::span<const std::uint8_t> bytes) {
        if (failed()) return false;
        return m_stream.writeAll(bytes) || fail();
    }
    // Writes one zero byte when the position is odd.
    bool alignEven() {
        const std::uint8_t zero = 0;
        return (m_stream.position() & 1u) == 0 || write({&zero, 1});
    }
    bool seek(std::uint64_t position) {
        if (failed()) return false;
        return m_stream.seek(position) || fail();
    }
    // The position as a 32-bit TIFF offset; nothing (abort flag set) past 4 GiB.
    std::optional<std::uint32_t> offset() {
        const std::uint64_t p = m_stream.position();
        if (p > std::numeric_limits<std::uint32_t>::max()) {
            fail();
            return std::nullopt;
        }
        return static_cast<std::uint32_t>(p);
    }
    std::uint64_t position() const { return m_stream.position(); }
    // True after a failure here or when the caller's abort flag is set.
    bool failed() const { return m_failed || m_progress.aborted(); }
    // Records a failure (also when the caller passed no abort flag); returns false.
    bool fail() {
        m_failed = true;
        m_progress.fail();
        return false;
    }
    const ProgressRecord& progress() const { return m_progress; }

private:
    Stream& m_stream;
    const ProgressRecord& m_progress;
    bool m_failed = false;
};

}  // namespace pagimo::formats::detail
