// Fuzz target for the TIFF reader: the first byte chooses the options, the rest is the
// file. Pages are capped at about one megapixel so runs stay fast.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "formats/tiff_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pagimo::formats;
    if (size < 1) return 0;
    const std::uint8_t flags = data[0];
    const std::span<const std::uint8_t> file(data + 1, size - 1);

    TIEBitmap bitmap;
    TIEBitmap alpha;
    TIOParamsVals params;
    params.ImageIndex = flags & 3;
    params.NativePixelFormat = (flags & 4) != 0;
    params.AdjustOrientation = (flags & 8) != 0;
    params.TIFFSubIndex = (flags & 16) != 0 ? 0 : -1;
    bool aborted = false;
    ProgressRecord progress;
    progress.abort = &aborted;
    Status status = Status::Ok;
    TiffReadOptions options;
    options.parametersOnly = (flags & 32) != 0;
    options.alphaMask = (flags & 64) != 0 ? &alpha : nullptr;
    options.status = &status;
    options.limits.maxPixels = std::uint64_t{1} << 20;

    const int pages = ReadTiffPage(bitmap, file, &params, progress, options);
    // A failure always reaches the caller through the abort flag.
    if (pages < 0 || status == Status::Internal || (status != Status::Ok && !aborted)) std::abort();
    // Touch every output byte so that uninitialised or out-of-range memory shows.
    unsigned sum = 0;
    for (std::uint8_t b : bitmap.Pixels()) sum += b;
    for (std::uint8_t b : alpha.Pixels()) sum += b;
    IsTiffStream(file);
    return static_cast<int>(sum & 0);
}
