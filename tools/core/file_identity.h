// Which file a path names and when it was last changed, to tell whether another program
// replaced or changed a document while it was open.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace pagimo::tools {

struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modifiedNs = 0;  // modification time, nanoseconds since the epoch

    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// The identity of the file path names (following links); nothing when there is none.
std::optional<FileIdentity> identityOf(const std::string& path);

}  // namespace pagimo::tools
