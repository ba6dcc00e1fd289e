/*
 * Estimates from page sizes and depths how much memory a document's decoded pixels take, and
 * refuses a document that is over a budget. checkDocumentFits compares the sum over all pages with
 * the budget its caller passes; documentMemoryBudget offers half of the machine's physical memory
 * as one. A file taken for neither PDF nor TIFF counts as 0 bytes and so passes.
 */
#include "tools/core/document_size.h"

#include <algorithm>
#include <unistd.h>

#include "app/core/document_io.h"
#include "app/core/file_kind.h"
#include "app/core/pdf_load.h"
#include "formats/bitmap.h"
#include "platform/error.h"

namespace pagimo::tools {

namespace {

std::uint64_t PageBytes(int width, int height, std::uint64_t bitsPerPixel) {
    const auto w = static_cast<std::uint64_t>(std::max(width, 0));
    // Rows are rounded up to whole 4-byte units: 10 pixels of 24 bits are 240 bits, (240 + 31) /
    // 32 = 8 units, so 32 bytes a row. A negative width or height counts as 0.
    return (w * bitsPerPixel + 31) / 32 * 4 * static_cast<std::uint64_t>(std::max(height, 0));
}

// A PDF's pages as they are read: bilevel, grey or colour images, renderings in colour.
std::uint64_t decodedPdfBytes(const std::string& path) {
    app::PdfDocument document(path);
    std::uint64_t bytes = 0;
    for (int i = 0; i < document.PageCount(); ++i) {
        const formats::PdfPageInfo info = document.Describe(i);
        const int bits = formats::BitsPerPixel(info.pixelFormat);
        bytes += PageBytes(info.width, info.height, static_cast<std::uint64_t>(bits > 0 ? bits : 24));
    }
    return bytes;
}

}  // namespace

std::uint64_t decodedDocumentBytes(const std::string& path) {
    if (app::IsPdfName(path)) return decodedPdfBytes(path);
    if (!app::IsTiffFamily(path)) return 0;
    const app::TiffDocument document(path);
    std::uint64_t bytes = 0;
    for (int i = 0; i < document.PageCount(); ++i) {
        formats::TIOParamsVals params;
        document.ReadParams(i, params);
        const bool bilevel = params.BitsPerSample == 1 && params.SamplesPerPixel == 1;
        // A page that is not bilevel counts at least 24 bits a pixel: 8-bit grey is taken as 24,
        // while 3 samples of 16 bits give 48.
        const auto bitsPerPixel = static_cast<std::uint64_t>(
            bilevel ? 1 : std::max(24, params.BitsPerSample * params.SamplesPerPixel));
        bytes += PageBytes(params.Width, params.Height, bitsPerPixel);
    }
    return bytes;
}

std::uint64_t documentMemoryBudget() {
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    // sysconf returns -1 for a value it cannot tell; without this test the casts below would turn
    // that into a huge number.
    if (pages <= 0 || pageSize <= 0) return formats::kMaxBitmapBytes;
    return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize) / 2;
}

void checkDocumentFits(const std::string& path, std::uint64_t budget) {
    const std::uint64_t bytes = decodedDocumentBytes(path);
    if (bytes <= budget) return;
    const auto megabytes = [](std::uint64_t b) { return std::to_string((b + (1u << 20) - 1) >> 20); };
    throw Error(cannotOpenText(path, "The document needs " + megabytes(bytes) +
                                         " MB of memory, more than the " + megabytes(budget) +
                                         " MB it may take."));
}

}  // namespace pagimo::tools
