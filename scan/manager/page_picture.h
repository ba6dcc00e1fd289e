// The picture a scripted page draws (content = image PATH), read with the formats
// readers: TIFF (its first page), PNG, JPEG, BMP and the portable bitmap family, told
// apart by their first bytes.
#pragma once

#include <string>

#include "formats/bitmap.h"

namespace pagimo::scan::manager {

// The file's picture as ie24RGB; false (picture empty, the reason on standard error)
// when it cannot be read.
bool LoadPagePicture(const std::string& path, formats::TIEBitmap& picture);

}  // namespace pagimo::scan::manager
