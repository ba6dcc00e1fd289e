// What a file name says about its content, for choosing a reader.
#pragma once

#include <string>

namespace pagimo::app {

// The file name's extension with its dot, in lower case ("" when it has none).
std::string LowerExtension(const std::string& path);

// True for the extensions read page by page as TIFF documents: ".tif", ".tiff", ".fax",
// ".g3f", ".g3n" and ".xif", compared in lower case.
bool IsTiffFamily(const std::string& path);

}  // namespace pagimo::app
