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

std::string parentOf(const std::string& path) {
    return std::filesystem::path(path).parent_path().string();
}

bool trustedProgramFile(const std::string& real, uid_t trustedOwner) {
    struct stat info {};
    return ::stat(real.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           (info.st_uid == 0 || info.st_uid == trustedOwner) &&
           (info.st_mode & (S_IWGRP | S_IWOTH)) == 0 && ::access(real.c_str(), X_OK) == 0;
}

}  // namespace

bool trustedEngine(const EngineLocation& engine, uid_t trustedOwner) {
    if (engine.program.empty() || engine.program.front() != '/') return false;
    std::array<char, PATH_MAX> real{};
    if (::realpath(engine.program.c_str(), real.data()) == nullptr) return false;
    return trustedProgramFile(real.data(), trustedOwner) &&
           platform::trustedFolder(parentOf(engine.program), trustedOwner) &&
           platform::trustedFolder(parentOf(real.data()), trustedOwner) &&
           platform::trustedFolder(engine.dataFolder, trustedOwner);
}

EngineLocation findEngine(const std::string& engineFolder, const EngineLocation& system,
                          uid_t trustedOwner) {
    const EngineLocation own{engineFolder + "/tesseract", engineFolder + "/tessdata"};
    std::error_code error;
    if (std::filesystem::exists(engineFolder, error)) return own;
    return trustedEngine(system, trustedOwner) ? system : own;
}

}  // namespace pagimo::ocr
