#include "ocr/engine_location.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <climits>
#include <cstdlib>
#include <filesystem>

#include "platform/work_folders.h"

namespace pagimo::ocr {
namespace {

namespace fs = std::filesystem;

// As many links in a row as the system itself follows.
constexpr int kMostLinks = 40;

std::string realPath(const std::string& path) {
    std::array<char, PATH_MAX> real{};
    return ::realpath(path.c_str(), real.data()) != nullptr ? std::string(real.data()) : std::string();
}

bool trustedProgramFile(const std::string& real, uid_t trustedOwner) {
    struct stat info {};
    return ::stat(real.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           (info.st_uid == 0 || info.st_uid == trustedOwner) && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0 &&
           ::access(real.c_str(), X_OK) == 0;
}

// The file program names in the end, when every link on the way lies in a folder that only
// root or trustedOwner can change (so nobody else can make it name another file); empty
// otherwise.
std::string followTrustedLinks(fs::path program, uid_t trustedOwner) {
    for (int hop = 0; hop <= kMostLinks; ++hop) {
        if (!platform::trustedFolder(program.parent_path().string(), trustedOwner)) return {};
        struct stat info {};
        if (::lstat(program.c_str(), &info) != 0) return {};
        if (!S_ISLNK(info.st_mode)) return realPath(program.string());
        std::error_code error;
        const fs::path target = fs::read_symlink(program, error);
        if (error) return {};
        program = target.is_absolute() ? target : program.parent_path() / target;
    }
    return {};
}

}  // namespace

std::optional<EngineLocation> trustedEngine(const EngineLocation& engine, uid_t trustedOwner) {
    if (engine.program.empty() || engine.program.front() != '/') return std::nullopt;
    const std::string program = followTrustedLinks(engine.program, trustedOwner);
    const std::string data = realPath(engine.dataFolder);
    if (program.empty() || !trustedProgramFile(program, trustedOwner) || data.empty() ||
        !platform::trustedFolder(data, trustedOwner))
        return std::nullopt;
    return EngineLocation{program, data};
}

EngineLocation findEngine(const std::string& engineFolder, const EngineLocation& system, uid_t trustedOwner) {
    std::error_code error;
    if (!fs::exists(engineFolder, error)) {
        if (const std::optional<EngineLocation> trusted = trustedEngine(system, trustedOwner)) return *trusted;
    }
    return {engineFolder + "/tesseract", engineFolder + "/tessdata"};
}

}  // namespace pagimo::ocr
