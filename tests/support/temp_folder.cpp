#include "tests/support/temp_folder.h"

#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace pagimo::test {

namespace fs = std::filesystem;

namespace {

// Gives the owner full access to every folder below root (never through a link), which a
// test may have closed, so that everything in them can be removed.
void openFolders(const fs::path& root) {
    std::vector<fs::path> pending{root};
    while (!pending.empty()) {
        const fs::path folder = pending.back();
        pending.pop_back();
        std::error_code ec;
        fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add, ec);
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
            if (it->symlink_status(ec).type() == fs::file_type::directory) pending.push_back(it->path());
    }
}

}  // namespace

TempFolder::TempFolder(const std::string& prefix) : TempFolder(prefix, fs::temp_directory_path()) {}

TempFolder::TempFolder(const std::string& prefix, const fs::path& below) {
    std::string pattern = (below / (prefix + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot make a folder " + pattern + ": " + std::strerror(errno));
    m_path = pattern;
}

TempFolder::~TempFolder() {
    std::error_code ec;
    if (fs::remove_all(m_path, ec) != static_cast<std::uintmax_t>(-1) && !ec) return;
    openFolders(m_path);
    fs::remove_all(m_path, ec);
}

void TempFolder::clear() const {
    openFolders(m_path);
    for (const fs::directory_entry& entry : fs::directory_iterator(m_path)) fs::remove_all(entry.path());
}

}  // namespace pagimo::test
