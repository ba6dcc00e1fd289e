// The files of a store of scanned pages, all reached through the store folder's
// descriptor: the folder checked as the user's private one, page files and the manifest
// written with mode 0600 and flushed, the manifest replaced atomically.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/work_folders.h"

namespace pagimo::app::store {

inline constexpr const char* kLockName = "lock";
inline constexpr const char* kManifestName = "manifest";

// One page of the manifest: its file in the folder and the file's size.
struct PageEntry {
    std::string name;
    std::uint64_t size = 0;
};

struct Manifest {
    std::int64_t started = 0;
    std::vector<PageEntry> pages;
};

// Throws pagimo::Error (text: what, the folder and why) unless fd is a folder of the
// user's (geteuid) that neither group nor others can write.
void requirePrivate(int fd, const std::string& folder);
// Opens folder (not following a link) and checks it as requirePrivate does.
platform::UniqueFd openPrivateFolder(const std::string& folder);

// Opens the lock file and takes its lock: without waiting for an existing lock file (an
// invalid descriptor when another open file holds it, or there is none); a new one
// (create) is made with mode 0600 and waited for, since only a search for abandoned
// stores can hold it a moment.
platform::UniqueFd takeLock(int folderFd, const std::string& folder, bool create);
// Deletes the store's own files (lock, manifest, pages) and then the folder when empty.
void deleteStore(int folderFd, const std::string& folder);

// Writes a new file name in the folder with the bytes, mode 0600, flushed to disk.
// Throws "Cannot create file ..." with the system's reason; no partial file stays.
void writePrivateFile(int folderFd, const std::string& folder, const std::string& name,
                      const std::vector<std::uint8_t>& bytes);
// The whole file name of the folder, at most limit bytes; nothing when it cannot be read,
// is no regular file or is larger.
std::optional<std::vector<std::uint8_t>> readPrivateFile(int folderFd, const std::string& name,
                                                         std::uint64_t limit);

// Replaces the manifest atomically (a new file renamed over it, the folder flushed).
void writeManifest(int folderFd, const std::string& folder, const Manifest& manifest);
// Nothing when the manifest is missing or damaged.
std::optional<Manifest> readManifest(int folderFd);

// Page file names as the store gives them: "page-000001.tif"...
std::string pageFileName(int serial);
bool isPageFileName(const std::string& name);

}  // namespace pagimo::app::store
