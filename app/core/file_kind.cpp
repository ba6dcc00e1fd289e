/*
 * Classifies a path by its name alone, without opening the file: the extension is lowered, then
 * looked up in a fixed list of lower-case spellings.
 */
#include "app/core/file_kind.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <string_view>

namespace pagimo::app {

std::string LowerExtension(const std::string& path) {
    std::string ext = std::filesystem::path(path).extension().string();
    // std::tolower is undefined for negative values other than EOF, which a plain char of a
    // non-ASCII name can be.
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext;
}

bool IsTiffFamily(const std::string& path) {
    static constexpr std::array<std::string_view, 6> kTiff = {".tif", ".tiff", ".fax", ".g3f", ".g3n", ".xif"};
    const std::string ext = LowerExtension(path);
    return std::find(kTiff.begin(), kTiff.end(), ext) != kTiff.end();
}

}  // namespace pagimo::app
