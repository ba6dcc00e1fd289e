// Stored page bytes kept in memory or in the process's scratch file, given back as kept.
#include "tools/core/stored_bytes.h"

#include <gtest/gtest.h>

#include <numeric>

namespace pagimo::tools {
namespace {

TEST(StoredBytes, SmallBytesStayInMemoryLargeOnesGoToTheScratchFile) {
    for (const std::size_t size : {std::size_t{0}, std::size_t{1000}, StoredBytes::kInMemory,
                                   StoredBytes::kInMemory + 1, std::size_t{5} << 20}) {
        std::vector<std::uint8_t> bytes(size);
        std::iota(bytes.begin(), bytes.end(), std::uint8_t{7});
        const auto kept = StoredBytes::Keep(bytes);
        EXPECT_EQ(kept->Size(), size);
        EXPECT_EQ(kept->InMemory(), size <= StoredBytes::kInMemory) << size;
        EXPECT_EQ(*kept->Bytes(), bytes) << size;
    }
}

}  // namespace
}  // namespace pagimo::tools
