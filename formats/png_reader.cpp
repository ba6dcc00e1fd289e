/*
 * Decodes a PNG held in memory into a bitmap with libpng, or reads only its header. The exported
 * readers own a PngJob and its cleanup, and readPng prepares the job and turns the outcome into a
 * status. runRead makes the libpng calls under a setjmp: header, size checks, transformations,
 * then rows. Images with alpha are decoded into a work buffer and flattened into the bitmap.
 * Palette and size are taken from libpng's structures afterwards, so these must still exist then.
 */
#include "formats/png_reader.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include <png.h>

// libpng leaves a failed read with longjmp back into runRead, which owns no object with
// a destructor; everything with one lives in ReadPng's frame, which the jump never
// crosses.

namespace pagimo::formats {
namespace {

// Deflate's best case is a match of 258 bytes coded in two bits, so one compressed byte yields at
// most 4 x 258 = 1032 bytes.
constexpr std::uint64_t kDeflateMaxRatio = 1032;

// The largest block libpng may allocate. Its own buffers are a few rows and one chunk
// (chunks are held to the same size by png_set_chunk_malloc_max), yet some damaged
// chunks make it ask for what their length field says, gigabytes for a few bytes.
constexpr png_alloc_size_t kMaxLibpngBlock = png_alloc_size_t{64} << 20;

png_voidp boundedMalloc(png_structp, png_alloc_size_t size) {
    return size > kMaxLibpngBlock ? nullptr : std::malloc(size);
}
void boundedFree(png_structp, png_voidp block) { std::free(block); }

struct PngJob {
    // State shared by the callbacks, runRead and the exported readers. It lives outside runRead's
    // frame, so what was set before a longjmp can still be read after it. work and rowPointers
    // point at locals of readPng and must not be used once that has returned.
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::span<const std::uint8_t> data;
    std::size_t pos = 0;
    bool truncated = false;
    bool headerRead = false;
    const ImageReadLimits* limits = nullptr;
    TIEBitmap* out = nullptr;
    std::vector<std::uint8_t>* work = nullptr;  // rows with alpha, before flattening
    std::vector<png_bytep>* rowPointers = nullptr;
    int channels = 0;  // of the rows libpng delivers: 1 to 4
    bool alpha = false;
    bool headerOnly = false;  // stop once the format is known, allocating nothing
    TIEPixelFormat format = TIEPixelFormat::None;
    Status status = Status::Ok;  // set when runRead stops without a libpng error
};

void readData(png_structp png, png_bytep out, png_size_t length) {
    auto* job = static_cast<PngJob*>(png_get_io_ptr(png));
    // pos never exceeds the size, so the subtraction cannot wrap. libpng expects the full length
    // or an error, and truncated must be set first because png_error does not return.
    if (job->data.size() - job->pos < length) {
        job->truncated = true;
        png_error(png, "truncated");
    }
    std::memcpy(out, job->data.data() + job->pos, length);
    job->pos += length;
}

[[noreturn]] void onError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void onWarning(png_structp, png_const_charp) {}

// Chooses libpng's transformations and the output format for the image's colour type.
TIEPixelFormat setTransforms(PngJob& job, int& paletteBits) {
    png_structp png = job.png;
    const int colourType = png_get_color_type(png, job.info);
    const int depth = png_get_bit_depth(png, job.info);
    const bool trns = png_get_valid(png, job.info, PNG_INFO_tRNS) != 0;
    if (png_get_interlace_type(png, job.info) != PNG_INTERLACE_NONE) png_set_interlace_handling(png);
    if (depth == 16) png_set_scale_16(png);
    paletteBits = depth;
    // The rows already have the layout of ie1g, 1 being white and the leftmost pixel in the top
    // bit, so they need no transformation and go straight into the bitmap.
    if (colourType == PNG_COLOR_TYPE_GRAY && depth == 1 && !trns) return TIEPixelFormat::ie1g;
    if (colourType == PNG_COLOR_TYPE_PALETTE && !trns) {
        if (depth < 8) png_set_packing(png);
        return TIEPixelFormat::ie8p;
    }
    png_set_expand(png);  // palette to RGB, grey to 8 bits, tRNS to an alpha channel
    if ((colourType & PNG_COLOR_MASK_COLOR) != 0) png_set_bgr(png);
    job.alpha = trns || (colourType & PNG_COLOR_MASK_ALPHA) != 0;
    const bool colour = (colourType & PNG_COLOR_MASK_COLOR) != 0;
    // A palette image with tRNS expands to 3 + 1 = 4 channels, grey with alpha to 1 + 1 = 2, plain
    // grey to 1.
    job.channels = (colour ? 3 : 1) + (job.alpha ? 1 : 0);
    return colour ? TIEPixelFormat::ie24RGB : TIEPixelFormat::ie8g;
}

void recordDensity(PngJob& job, int& dpiX, int& dpiY) {
    png_uint_32 x = 0, y = 0;
    int unit = 0;
    if (png_get_pHYs(job.png, job.info, &x, &y, &unit) != 0 && unit == PNG_RESOLUTION_METER) {
        dpiX = DpiFromPixelsPerMetre(x);
        dpiY = DpiFromPixelsPerMetre(y);
    }
}

void flattenRows(PngJob& job) {
    TIEBitmap& out = *job.out;
    const auto width = static_cast<std::size_t>(out.Width());
    const auto channels = static_cast<std::size_t>(job.channels);
    for (int y = 0; y < out.Height(); ++y) {
        const std::uint8_t* src = (*job.rowPointers)[static_cast<std::size_t>(y)];
        std::uint8_t* dst = out.Row(y);
        for (std::size_t x = 0; x < width; ++x) {
            // Alpha is the last channel and is dropped from the output: with 4 channels, pixel 2
            // is read from bytes 8 to 11 and written to bytes 6 to 8.
            const std::uint8_t* p = src + x * channels;
            for (std::size_t c = 0; c + 1 < channels; ++c)
                dst[x * (channels - 1) + c] = OverWhite(p[c], p[channels - 1]);
        }
    }
}

bool runRead(PngJob& job, int& dpiX, int& dpiY, int& paletteBits) {
    // Control comes back here with a non-zero value when onError jumps. True from this function
    // means no libpng error, and job.status then tells whether the read succeeded.
    if (setjmp(png_jmpbuf(job.png)) != 0) return false;
    png_set_read_fn(job.png, &job, readData);
    const auto maxSide = static_cast<png_uint_32>(job.limits->maxDimension);
    png_set_user_limits(job.png, maxSide, maxSide);
    png_set_chunk_malloc_max(job.png, kMaxLibpngBlock);
    png_read_info(job.png, job.info);
    const png_uint_32 width = png_get_image_width(job.png, job.info);
    const png_uint_32 height = png_get_image_height(job.png, job.info);
    if ((job.status = CheckImageSize(width, height, *job.limits)) != Status::Ok) return true;
    // The filtered rows (a filter byte each) must come out of the compressed data.
    const std::uint64_t inflated = (std::uint64_t{png_get_rowbytes(job.png, job.info)} + 1) * height;
    // An 8-bit grey page of 2480 x 3508 needs 2481 x 3508 = 8703348 bytes, so fewer than 8370
    // bytes of data are refused. The test must precede png_read_update_info, which changes the row
    // size to that of the transformed rows.
    if (inflated > (job.data.size() + 64) * kDeflateMaxRatio) {
        job.status = Status::TooLarge;
        return true;
    }
    const TIEPixelFormat format = setTransforms(job, paletteBits);
    recordDensity(job, dpiX, dpiY);
    job.format = format;
    if (job.headerOnly) return true;
    // Has to follow setTransforms, so that the row size asked for next is that of the rows libpng
    // will deliver.
    png_read_update_info(job.png, job.info);
    const std::size_t rowBytes = png_get_rowbytes(job.png, job.info);
    if (!job.out->Allocate(static_cast<int>(width), static_cast<int>(height), format)) {
        job.status = Status::TooLarge;
        return true;
    }
    // From here on a libpng failure is reported as BadCode instead of BadHeader.
    job.headerRead = true;
    job.rowPointers->resize(height);
    if (job.alpha) job.work->resize(rowBytes * height);
    for (png_uint_32 y = 0; y < height; ++y)
        (*job.rowPointers)[y] = job.alpha ? job.work->data() + y * rowBytes : job.out->Row(static_cast<int>(y));
    png_read_image(job.png, job.rowPointers->data());
    if (job.alpha) flattenRows(job);
    return true;
}

}  // namespace

bool IsPng(std::span<const std::uint8_t> data) {
    return data.size() >= 8 && png_sig_cmp(data.data(), 0, 8) == 0;
}

namespace {

// Runs the read into bitmap (or only its header); the status, with libpng's failures
// told apart by how far the read came.
Status readPng(std::span<const std::uint8_t> data, TIEBitmap& bitmap, const ImageReadLimits& limits,
               bool headerOnly, PngJob& job, int& dpiX, int& dpiY, int& paletteBits) {
    // Fewer than 8 bytes that begin like the signature count as a file cut short. Empty data is
    // BadHeader, as png_sig_cmp reports no match for a length of 0.
    if (!IsPng(data))
        return data.size() < 8 && png_sig_cmp(data.data(), 0, data.size()) == 0 ? Status::Truncated
                                                                                : Status::BadHeader;
    std::vector<std::uint8_t> work;
    std::vector<png_bytep> rowPointers;
    job.data = data;
    job.limits = &limits;
    job.out = &bitmap;
    job.work = &work;
    job.rowPointers = &rowPointers;
    job.headerOnly = headerOnly;
    job.png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, &job, onError, onWarning, nullptr, boundedMalloc,
                                       boundedFree);
    if (job.png == nullptr) return Status::Internal;
    job.info = png_create_info_struct(job.png);
    if (job.info == nullptr) return Status::Internal;
    const bool finished = runRead(job, dpiX, dpiY, paletteBits);
    // truncated is tested first, because the data can run out in the header as well as in the
    // rows.
    return finished         ? job.status
           : job.truncated  ? Status::Truncated
           : job.headerRead ? Status::BadCode
                            : Status::BadHeader;
}

struct Destroy {
    PngJob& job;
    // Also covers the early returns of readPng, since libpng accepts a null png here and a null
    // info. In the exported readers it is declared after the job and so runs before the job goes
    // away.
    ~Destroy() { png_destroy_read_struct(&job.png, &job.info, nullptr); }
};

}  // namespace

Status ReadPng(std::span<const std::uint8_t> data, TIEBitmap& bitmap, TIOParamsVals& params,
               const ImageReadLimits& limits) {
    bitmap.Clear();
    PngJob job;
    const Destroy destroy{job};
    int dpiX = 0, dpiY = 0, paletteBits = 8;
    const Status status = readPng(data, bitmap, limits, false, job, dpiX, dpiY, paletteBits);
    if (status != Status::Ok) {
        // Discards rows decoded before the failure, so that no partial image is handed out.
        bitmap.Clear();
        return status;
    }
    if (bitmap.PixelFormat() == TIEPixelFormat::ie8p) {
        png_colorp entries = nullptr;
        int count = 0;
        if (png_get_PLTE(job.png, job.info, &entries, &count) != 0)
            for (int i = 0; i < count && i < 256; ++i)
                bitmap.Palette()[static_cast<std::size_t>(i)] = {entries[i].blue, entries[i].green,
                                                                 entries[i].red};
    }
    SetReadParams(bitmap, dpiX, dpiY, params, paletteBits);
    return Status::Ok;
}

Status ReadPngHeader(std::span<const std::uint8_t> data, TIOParamsVals& params, TIEPixelFormat& format,
                     const ImageReadLimits& limits) {
    // Stays empty, because a header-only run returns before Allocate. The format reported is the
    // one a full read would produce: ie8g for a 16-bit grey file, for example.
    TIEBitmap none;
    PngJob job;
    const Destroy destroy{job};
    int dpiX = 0, dpiY = 0, paletteBits = 8;
    const Status status = readPng(data, none, limits, true, job, dpiX, dpiY, paletteBits);
    if (status != Status::Ok) return status;
    format = job.format;
    SetHeaderParams(static_cast<int>(png_get_image_width(job.png, job.info)),
                    static_cast<int>(png_get_image_height(job.png, job.info)), format, dpiX, dpiY, params,
                    paletteBits);
    return Status::Ok;
}

}  // namespace pagimo::formats
