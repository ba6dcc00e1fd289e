// Moves the page of an arbitrary file into a multi-page TIFF twice, as the scan store's
// save does with the page files it kept: a damaged file must be refused without reading
// outside it, and a page that is taken must leave a file the TIFF reader follows.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "formats/stream.h"
#include "formats/tiff_page_move.h"
#include "formats/tiff_reader.h"
#include "formats/tiff_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pagimo::formats;
    const std::span<const std::uint8_t> file(data, size);
    const auto moved = MoveTiffPage(file, 1000);
    if (moved && moved->bytes.size() + 8 != size) std::abort();

    MemoryStream stream;
    TiffDocumentWriter writer(stream);
    const bool first = writer.AddWrittenPage(file);
    const bool second = first && writer.AddWrittenPage(file);
    if (first != MoveTiffPage(file, 8).has_value() || (first && !second)) std::abort();
    if (!first) return 0;
    TIEBitmap bitmap;
    if (ReadTiffPage(bitmap, stream.bytes(), nullptr, {}) != 2) std::abort();
    return 0;
}
