/*
 * Turns the description of each page into one line of fields separated by spaces. Lines are
 * written as the pages are described, so those of earlier pages are already out when a later page
 * throws.
 */
#include "app/cli/pdf_info.h"

#include <cmath>
#include <ostream>
#include <sstream>

#include "app/core/pdf_load.h"

namespace pagimo::app::cli {

namespace {

std::string_view CodingName(const formats::PdfPageInfo& info) {
    using formats::PdfPageCoding;
    switch (info.coding) {
    case PdfPageCoding::Fax:
        // The sign of the fax K parameter selects the scheme: negative is Group 4, zero is
        // one-dimensional Group 3, positive is mixed Group 3.
        if (info.faxK < 0) return "g4";
        return info.faxK > 0 ? "g3-2d" : "g3";
    case PdfPageCoding::Jpeg: return "jpeg";
    case PdfPageCoding::Pixels:
        // PDF allows a short name for each of these filters in inline images, so both spellings
        // are tested. A filter matching none of them is shown as "none".
        if (info.filter == "FlateDecode" || info.filter == "Fl") return "deflate";
        if (info.filter == "LZWDecode" || info.filter == "LZW") return "lzw";
        if (info.filter == "RunLengthDecode" || info.filter == "RL") return "packbits";
        return "none";
    default: return "rendered";
    }
}

std::string_view FormatName(formats::TIEPixelFormat format) {
    switch (format) {
    case formats::TIEPixelFormat::ie1g: return "ie1g";
    case formats::TIEPixelFormat::ie8g: return "ie8g";
    case formats::TIEPixelFormat::ie8p: return "ie8p";
    // Every format not named above is shown as 24-bit colour.
    default: return "ie24RGB";
    }
}

// Points to two decimals at most: 595.28, 612.
std::string Points(double value) {
    std::ostringstream text;
    // 595.2756 becomes 59527.56, rounds to 59528 and prints as 595.28. The stream's default of six
    // significant digits drops trailing zeros and shortens sizes from 10000 up to one decimal or
    // none.
    text << std::round(value * 100) / 100;
    return text.str();
}

}  // namespace

void PrintPdfInfo(const std::string& path, std::ostream& out) {
    PdfDocument document(path);
    for (int i = 0; i < document.PageCount(); ++i) {
        const formats::PdfPageInfo info = document.Describe(i);
        out << i + 1 << ' ' << info.width << ' ' << info.height << ' ' << FormatName(info.pixelFormat) << ' '
            << CodingName(info) << ' ' << info.dpiX << ' ' << info.dpiY << ' ' << Points(info.widthPoints)
            << 'x' << Points(info.heightPoints) << ' ' << (info.hasText ? "text" : "no-text") << '\n';
    }
}

}  // namespace pagimo::app::cli
