// A private temporary folder for a test or a benchmark: made by mkdtemp below $TMPDIR (the
// system's temporary folder when unset), so its name is one no other run has and only its
// owner may enter it, and removed with everything in it when the object goes.
#pragma once

#include <filesystem>
#include <string>

namespace pagimo::test {

class TempFolder {
public:
    // The folder is named "<prefix>-XXXXXX", so one a killed run left says whose it is.
    // Throws std::runtime_error when it cannot be made.
    explicit TempFolder(const std::string& prefix = "pagimo-test");
    // The same below the folder `below` instead.
    TempFolder(const std::string& prefix, const std::filesystem::path& below);
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    // The path of name inside the folder.
    std::string file(const std::string& name) const { return (m_path / name).string(); }
    // Removes everything in the folder, which stays.
    void clear() const;

private:
    std::filesystem::path m_path;
};

}  // namespace pagimo::test
