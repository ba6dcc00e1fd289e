// Writes a page of arbitrary format, size, parameters and pixels, inserts a second page
// into the file, and reads both back with the TIFF reader: the writer must neither crash
// nor produce a file whose directory chain the reader does not follow.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "formats/tiff_reader.h"
#include "formats/tiff_writer.h"

namespace {

using namespace pagimo::formats;

constexpr std::size_t kHeader = 12;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < kHeader) return 0;
    const auto format = static_cast<TIEPixelFormat>(1 + data[0] % 10);
    const int width = 1 + data[1] % 64;
    const int height = 1 + data[2] % 64;
    TIEBitmap bitmap;
    if (!bitmap.Allocate(width, height, format)) return 0;
    const std::span<const std::uint8_t> pixels(data + kHeader, size - kHeader);
    auto out = bitmap.Pixels();
    for (std::size_t i = 0; i < out.size() && !pixels.empty(); ++i) out[i] = pixels[i % pixels.size()];
    for (std::size_t k = 0; k < 256; ++k) {
        bitmap.Palette()[k] = {static_cast<std::uint8_t>(k * data[3]), static_cast<std::uint8_t>(k),
                               static_cast<std::uint8_t>(255 - k)};
    }

    TIOParamsVals params;
    params.BitsPerSample = data[3] % 17;
    params.SamplesPerPixel = data[4] % 6;
    params.TIFFCompression = static_cast<std::uint8_t>(data[5] % 12);
    params.PhotometricInterpretation = static_cast<std::uint8_t>(data[6] % 9);
    params.TIFFJPEGColorSpace = data[7];
    params.TIFFZIPCompression = static_cast<std::uint8_t>(data[8] % 4);
    params.TIFFFillOrder = 1 + data[9] % 2;
    params.TIFFGreyPredictor = (data[9] & 2) != 0;
    params.TIFFPageName = std::string(data[10] % 9, 'p');
    params.ImageIndex = data[11] % 4 - 1;

    MemoryStream stream;
    bool abort = false;
    ProgressRecord progress;
    progress.abort = &abort;
    TIOParamsVals first = params;
    if (WriteTiffPage(stream, false, bitmap, first, progress) != 1 || abort) std::abort();
    stream.seek(0);
    if (WriteTiffPage(stream, true, bitmap, params, progress) != 2 || abort) std::abort();

    bool readAbort = false;
    ProgressRecord readProgress;
    readProgress.abort = &readAbort;
    TIEBitmap back;
    if (ReadTiffPage(back, stream.bytes(), nullptr, readProgress) != 2) std::abort();
    return 0;
}
