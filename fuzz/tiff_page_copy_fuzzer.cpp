// Copies every page of an arbitrary file as a file of its own, as the page tools do when
// they load a document: a damaged page must be refused without reading outside the file,
// and a copy that is made must be a one-page file the writer can place and the reader
// follows.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "formats/stream.h"
#include "formats/tiff_page_copy.h"
#include "formats/tiff_reader.h"
#include "formats/tiff_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pagimo::formats;
    const TiffBytes bytes(std::span<const std::uint8_t>(data, size));
    const auto chain = ReadTiffChain(bytes);
    if (!chain) return 0;
    for (const std::uint32_t directory : chain->directories) {
        const auto copy = CopyTiffPage(bytes, chain->header.littleEndian, directory);
        if (!copy) continue;
        const auto copied = ReadTiffChain(TiffBytes(*copy));
        if (!copied || copied->count() != 1) std::abort();
        TIEBitmap bitmap;
        ReadTiffPage(bitmap, *copy, nullptr, {});
        MemoryStream stream;
        TiffDocumentWriter writer(stream);
        writer.AddWrittenPage(*copy);
    }
    return 0;
}
