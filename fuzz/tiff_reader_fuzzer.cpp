// Fuzz target for the TIFF reader: the first byte chooses the options, the rest is the
// file. Every page is read as a document is read, the chain walked once and one budget
// shared by the pages. Pages are held to a megapixel and the document to 8 MB of decoded
// pixels: what a run costs grows with the pixels it decodes and touches, and the code
// paths are the same for small pages as for large ones.
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <span>

#include "formats/tiff_reader.h"

namespace {

// Reads every byte of the bitmap, so that uninitialised or out-of-range memory shows,
// in zlib's checksum rather than a loop the fuzzer instruments byte by byte.
unsigned touch(const pagimo::formats::TIEBitmap& bitmap, unsigned sum) {
    const auto pixels = bitmap.Pixels();
    return static_cast<unsigned>(crc32(sum, pixels.data(), static_cast<uInt>(pixels.size())));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pagimo::formats;
    if (size < 1) return 0;
    const std::uint8_t flags = data[0];
    const std::span<const std::uint8_t> file(data + 1, size - 1);

    TiffReadBudget budget;
    budget.maxHeldBytes = std::uint64_t{8} << 20;
    TiffReadOptions options;
    options.limits.maxPixels = std::uint64_t{1} << 20;
    options.parametersOnly = (flags & 32) != 0;
    Status status = Status::Ok;
    options.status = &status;
    TIEPixelFormat format = TIEPixelFormat::None;
    options.pixelFormat = &format;
    options.budget = &budget;

    const auto chain = ReadTiffChain(file, options.limits);
    if (!chain && ClassifyTiffHeader(file) == TiffHeaderKind::Classic) std::abort();
    unsigned sum = 0;
    for (int i = 0; chain && i < chain->count(); ++i) {
        TIEBitmap bitmap;
        TIEBitmap alpha;
        TIOParamsVals params;
        params.ImageIndex = i;
        params.NativePixelFormat = (flags & 4) != 0;
        params.AdjustOrientation = (flags & 8) != 0;
        params.TIFFSubIndex = (flags & 16) != 0 ? 0 : -1;
        options.alphaMask = (flags & 64) != 0 ? &alpha : nullptr;
        bool aborted = false;
        ProgressRecord progress;
        progress.abort = &aborted;
        const int pages = ReadTiffPage(bitmap, file, *chain, &params, progress, options);
        // A failure always reaches the caller through the abort flag.
        if (pages != chain->count() || status == Status::Internal || (status != Status::Ok && !aborted)) {
            std::abort();
        }
        // A decoded page has the format a parameters-only read announces, unless the
        // page was turned (which keeps the format) or failed.
        if (!aborted && !options.parametersOnly && bitmap.PixelFormat() != format) std::abort();
        sum = touch(alpha, touch(bitmap, sum));
    }
    // The pages together stay within what the file can back.
    if (budget.backingBytes > file.size() || budget.metadataBytes > file.size()) std::abort();
    IsTiffStream(file);
    return static_cast<int>(sum & 0);
}
