// Seekable byte streams for the document writers and readers. The codecs themselves
// work on spans; the page writers need to seek back and patch offsets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace pagimo::formats {

class Stream {
public:
    virtual ~Stream() = default;
    // Reads up to out.size() bytes at the position; returns the count read.
    virtual std::size_t read(std::span<std::uint8_t> out) = 0;
    // Writes at the position; returns the count written (short on failure).
    virtual std::size_t write(std::span<const std::uint8_t> data) = 0;
    virtual bool seek(std::uint64_t position) = 0;
    virtual std::uint64_t position() const = 0;
    virtual std::uint64_t size() const = 0;

    bool writeAll(std::span<const std::uint8_t> data) { return write(data) == data.size(); }
    bool seekToEnd() { return seek(size()); }
};

// A stream over a growable byte vector.
class MemoryStream final : public Stream {
public:
    MemoryStream() = default;
    explicit MemoryStream(std::vector<std::uint8_t> bytes) : m_bytes(std::move(bytes)) {}

    std::size_t read(std::span<std::uint8_t> out) override;
    std::size_t write(std::span<const std::uint8_t> data) override;
    bool seek(std::uint64_t position) override;
    std::uint64_t position() const override { return m_pos; }
    std::uint64_t size() const override { return m_bytes.size(); }

    const std::vector<std::uint8_t>& bytes() const { return m_bytes; }
    std::vector<std::uint8_t> take() { return std::move(m_bytes); }

private:
    std::vector<std::uint8_t> m_bytes;
    std::size_t m_pos = 0;
};

}  // namespace pagimo::formats
