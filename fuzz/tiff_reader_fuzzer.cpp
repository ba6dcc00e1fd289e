// Fuzz target for the TIFF reader: the first byte chooses the options, the rest is the
// file. Every page is read as a document is read, the chain walked once and one budget
// shared by the pages, held to 64 MB of decoded pixels so runs stay fast and within the
// fuzzer's memory.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "formats/tiff_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pagimo::formats;
    if (size < 1) return 0;
    const std::uint8_t flags = data[0];
    const std::span<const std::uint8_t> file(data + 1, size - 1);

    TiffReadBudget budget;
    budget.maxHeldBytes = std::uint64_t{64} << 20;
    TiffReadOptions options;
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
        // Touch every output byte so that uninitialised or out-of-range memory shows.
        for (std::uint8_t b : bitmap.Pixels()) sum += b;
        for (std::uint8_t b : alpha.Pixels()) sum += b;
    }
    // The pages together stay within what the file can back.
    if (budget.backingBytes > file.size() || budget.metadataBytes > file.size()) std::abort();
    IsTiffStream(file);
    return static_cast<int>(sum & 0);
}
