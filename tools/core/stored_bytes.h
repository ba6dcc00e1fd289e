// The stored bytes of a page, kept where they cost least: small ones in memory, large
// ones (colour pages) in a scratch file of this process, so that a document of colour
// pages takes memory only for the pages decoded. The scratch file has no name in any
// folder (it goes when the process ends) and only this process can read it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace pagimo::tools {

class StoredBytes {
public:
    // Bytes larger than this go to the scratch file when it can be made.
    static constexpr std::size_t kInMemory = std::size_t{1} << 20;

    // Keeps the bytes (moved into memory, or written to the scratch file and freed).
    static std::shared_ptr<const StoredBytes> Keep(std::vector<std::uint8_t> bytes);

    std::size_t Size() const { return m_size; }
    bool InMemory() const { return m_spilledAt < 0; }
    // The bytes as kept. Throws pagimo::Error when the scratch file cannot be read back.
    std::shared_ptr<const std::vector<std::uint8_t>> Bytes() const;

private:
    std::shared_ptr<const std::vector<std::uint8_t>> m_bytes;  // when in memory
    std::int64_t m_spilledAt = -1;                             // offset in the scratch file
    std::size_t m_size = 0;
};

}  // namespace pagimo::tools
