/*
 * Reads a path's device, inode, size and modification time with one stat call, for comparison with
 * a later reading.
 */
#include "tools/core/file_identity.h"

#include <sys/stat.h>

namespace pagimo::tools {

std::optional<FileIdentity> identityOf(const std::string& path) {
    struct stat info {};
    // Any stat failure gives nothing, not only a missing file.
    if (path.empty() || ::stat(path.c_str(), &info) != 0) return std::nullopt;
    const auto ns = [](const timespec& t) {
        return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
    };
    return FileIdentity{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
                        static_cast<std::int64_t>(info.st_size), ns(info.st_mtim)};
}

}  // namespace pagimo::tools
