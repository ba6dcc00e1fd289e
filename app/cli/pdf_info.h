// The info command's lines for a PDF file: what each page is, read from its objects
// without decoding or rendering anything.
#pragma once

#include <iosfwd>
#include <string>

namespace pagimo::app::cli {

// Prints one line per page: page number (from 1), width and height in pixels, pixel
// format, the image's coding (g4, g3, g3-2d, mh, jpeg, deflate, lzw, packbits, none) or
// "rendered", DpiX, DpiY, the page box in points as WxH, and "text" or "no-text". Throws
// pagimo::Error when the file or a page cannot be read.
void PrintPdfInfo(const std::string& path, std::ostream& out);

}  // namespace pagimo::app::cli
