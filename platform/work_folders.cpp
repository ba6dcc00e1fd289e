#include "platform/work_folders.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

namespace pagimo::platform {
namespace {

constexpr mode_t kPrivateMode = 0700;

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

std::string trimmed(const std::string& text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && isBlank(text[begin])) ++begin;
    while (end > begin && isBlank(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

// Makes path (mode 0700) when missing; true when it is then private to owner.
bool makePrivateFolder(const std::string& path, uid_t owner) {
    if (::mkdir(path.c_str(), kPrivateMode) != 0 && errno != EEXIST) return false;
    return isPrivateFolder(path, owner);
}

WorkFolders foldersBelow(const std::string& tarnvik) {
    return {tarnvik, tarnvik + "/PGOCR", tarnvik + "/PGOCR/tessdata"};
}

bool makeTree(const WorkFolders& folders, uid_t owner) {
    return makePrivateFolder(folders.tarnvik, owner) &&
           makePrivateFolder(folders.workFolder, owner) &&
           makePrivateFolder(folders.tessdata, owner);
}

WorkFolders freshPrivateFolders(const std::string& base, uid_t owner) {
    for (const std::string& parent : {base, std::string("/tmp")}) {
        std::string pattern = parent + "/Tarnvik-XXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        if (::mkdtemp(name.data()) == nullptr) continue;
        const WorkFolders folders = foldersBelow(name.data());
        if (makeTree(folders, owner)) return folders;
    }
    return {};
}

bool sameSizeAndTime(const struct stat& a, const struct stat& b) {
    return a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec &&
           a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

bool copyBytes(int in, int out) {
    std::array<char, 1 << 16> buffer{};
    for (;;) {
        const ssize_t got = ::read(in, buffer.data(), buffer.size());
        if (got == 0) return true;
        if (got < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        ssize_t done = 0;
        while (done < got) {
            const ssize_t put = ::write(out, buffer.data() + done, static_cast<std::size_t>(got - done));
            if (put < 0) {
                if (errno == EINTR) continue;
                return false;
            }
            done += put;
        }
    }
}

// Writes a copy of the open file `in` (described by info) as a temporary file beside
// `to` with the source's mode and times, then renames it over `to`.
bool replaceWithCopy(int in, const struct stat& info, const std::string& to) {
    std::string pattern = to + ".XXXXXX";
    std::vector<char> temp(pattern.begin(), pattern.end());
    temp.push_back('\0');
    const int out = ::mkstemp(temp.data());
    if (out < 0) return false;
    const std::array<timespec, 2> times{info.st_atim, info.st_mtim};
    bool ok = copyBytes(in, out) && ::fchmod(out, info.st_mode & 07777) == 0 &&
              ::futimens(out, times.data()) == 0;
    ok = (::close(out) == 0) && ok;
    ok = ok && ::rename(temp.data(), to.c_str()) == 0;
    if (!ok) ::unlink(temp.data());
    return ok;
}

}  // namespace

std::string tempBase(const char* tempValue, const char* tmpdirValue) {
    std::string base = trimmed(tempValue ? tempValue : "");
    if (base.empty() && tmpdirValue != nullptr) base = tmpdirValue;
    if (base.empty()) base = "/tmp";
    return absoluteFolder(base);
}

std::string absoluteFolder(const std::string& folder) {
    if (folder.empty() || folder.front() == '/') return folder;
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(folder, error);
    return error ? folder : absolute.string();
}

bool isPrivateFolder(const std::string& path, uid_t owner) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return false;
    return S_ISDIR(info.st_mode) && info.st_uid == owner && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

WorkFolders prepareWorkFolders(const std::string& base, uid_t owner) {
    const WorkFolders folders = foldersBelow(base + "/Tarnvik");
    if (makeTree(folders, owner)) return folders;
    return freshPrivateFolders(base, owner);
}

bool copyFileIfChanged(const std::string& from, const std::string& to) {
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    struct stat info {};
    struct stat existing {};
    bool ok = ::fstat(in, &info) == 0 && S_ISREG(info.st_mode);
    if (ok && !(::lstat(to.c_str(), &existing) == 0 && S_ISREG(existing.st_mode) &&
                sameSizeAndTime(info, existing))) {
        ok = replaceWithCopy(in, info, to);
    }
    ::close(in);
    return ok;
}

void copyEngine(const std::string& engineFolder, const WorkFolders& folders) {
    if (folders.workFolder.empty()) return;
    copyFileIfChanged(engineFolder + "/tesseract", folders.workFolder + "/tesseract");
    const std::string source = engineFolder + "/tessdata";
    DIR* dir = ::opendir(source.c_str());
    if (dir == nullptr) return;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.empty() || name[0] == '.') continue;
        copyFileIfChanged(source + "/" + name, folders.tessdata + "/" + name);
    }
    ::closedir(dir);
}

}  // namespace pagimo::platform
