/*
 * Decodes JPEG 2000 data held in memory through OpenJPEG and lays the samples out as 1-bit, grey
 * or BGR rows. Both public readers start with readHeader, which fills a Decoder and applies the
 * size limits, so they agree on what the headers declare. ReadJpeg2000 then decodes, checks the
 * components again now that they should hold samples, allocates the bitmap and converts it pixel
 * by pixel. The stream callbacks share one MemoryInput, whose hitEnd flag later helps tell data
 * that ran out from data that is wrong.
 */
#include "formats/jpeg2000_reader.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include <openjpeg.h>

namespace pagimo::formats {
namespace {

// The callbacks keep pos at or below data.size(), so the subtractions in them cannot wrap. hitEnd
// is never reset and is consulted only after a library call has failed.
struct MemoryInput {
    std::span<const std::uint8_t> data;
    std::size_t pos = 0;
    bool hitEnd = false;
};

// A short count is a valid answer; the end is reported as -1, OpenJPEG's end-of-stream value, and
// only when nothing at all is left.
OPJ_SIZE_T readInput(void* buffer, OPJ_SIZE_T size, void* user) {
    auto* in = static_cast<MemoryInput*>(user);
    if (in->pos >= in->data.size()) {
        in->hitEnd = true;
        return static_cast<OPJ_SIZE_T>(-1);
    }
    const std::size_t n = std::min<std::size_t>(size, in->data.size() - in->pos);
    std::memcpy(buffer, in->data.data() + in->pos, n);
    in->pos += n;
    return n;
}

// Moves as far as the data allows and reports the distance really covered: with 10 bytes left, a
// skip of 25 moves 10, returns 10 and sets hitEnd.
OPJ_OFF_T skipInput(OPJ_OFF_T count, void* user) {
    auto* in = static_cast<MemoryInput*>(user);
    if (count < 0) return -1;
    const std::size_t n = std::min(static_cast<std::size_t>(count), in->data.size() - in->pos);
    in->pos += n;
    if (n < static_cast<std::size_t>(count)) in->hitEnd = true;
    return static_cast<OPJ_OFF_T>(n);
}

// A position equal to the size is accepted, since it is the valid end position; the next read then
// reports the end.
OPJ_BOOL seekInput(OPJ_OFF_T position, void* user) {
    auto* in = static_cast<MemoryInput*>(user);
    if (position < 0 || static_cast<std::size_t>(position) > in->data.size()) return OPJ_FALSE;
    in->pos = static_cast<std::size_t>(position);
    return OPJ_TRUE;
}

void quiet(const char*, void*) {}

// Data without the full signature, including data shorter than it, is handed to the raw codestream
// decoder.
bool isJp2(std::span<const std::uint8_t> data) {
    static constexpr std::uint8_t kSignature[] = {0, 0, 0, 12, 'j', 'P', ' ', ' ', 13, 10, 0x87, 10};
    return data.size() >= sizeof kSignature &&
           std::equal(std::begin(kSignature), std::end(kSignature), data.begin());
}

// A whole codestream ends with the EOC marker (ITU-T T.800, A.4.4); failing data without
// it has lost its end.
bool endsWithEoc(std::span<const std::uint8_t> data) {
    return data.size() >= 2 && data[data.size() - 2] == 0xFF && data[data.size() - 1] == 0xD9;
}

struct CodecDeleter {
    void operator()(opj_codec_t* c) const { opj_destroy_codec(c); }
};
struct StreamDeleter {
    void operator()(opj_stream_t* s) const { opj_stream_destroy(s); }
};
struct ImageDeleter {
    void operator()(opj_image_t* i) const { opj_image_destroy(i); }
};

// Sample of component c at image pixel (x, y), scaled to 0..255.
int sampleAt(const opj_image_t& image, unsigned c, std::uint32_t x, std::uint32_t y) {
    // The image grid is mapped to the component's own grid, which is coarser when dx or dy exceeds
    // 1: with both origins 0 and dx 2, pixels 4 and 5 both take sample 2.
    const opj_image_comp_t& comp = image.comps[c];
    const std::uint32_t cx = (image.x0 + x) / comp.dx, cy = (image.y0 + y) / comp.dy;
    // The division rounds down, so it can land before the component's origin: image.x0 1, dx 2 and
    // comp.x0 1 give cx 0 for x 0, which is held at sample 0. The upper bound relies on w and h
    // being nonzero, as checkComponents(image, true) ensures.
    const std::uint32_t ix = std::min(cx > comp.x0 ? cx - comp.x0 : 0, comp.w - 1);
    const std::uint32_t iy = std::min(cy > comp.y0 ? cy - comp.y0 : 0, comp.h - 1);
    std::int64_t v = comp.data[static_cast<std::size_t>(iy) * comp.w + ix];
    const std::int64_t max = (std::int64_t{1} << comp.prec) - 1;
    // Signed samples are moved up by half the range, so 8-bit -128 becomes 0 and 0 becomes 128.
    if (comp.sgnd) v += std::int64_t{1} << (comp.prec - 1);
    v = std::clamp<std::int64_t>(v, 0, max);
    // Scales with rounding: a 12-bit 2048 gives (2048 * 255 + 2047) / 4095 = 128, and a 1-bit 1
    // gives 255. With precision held to 31 bits the product fits in 64.
    return static_cast<int>(comp.prec == 8 ? v : (v * 255 + max / 2) / max);
}

// Adding 0.5 before the cast, which cuts off the fraction, rounds to nearest; the clamp comes
// first because converting an out-of-range double to a byte is undefined.
std::uint8_t clampByte(double v) { return static_cast<std::uint8_t>(std::clamp(v + 0.5, 0.0, 255.0)); }

// Fills out from the decoded components (every one checked to carry data).
void storePixels(const opj_image_t& image, TIEBitmap& out) {
    const unsigned comps = image.numcomps;
    const bool sycc = image.color_space == OPJ_CLRSPC_SYCC && comps >= 3;
    for (int yi = 0; yi < out.Height(); ++yi) {
        const auto y = static_cast<std::uint32_t>(yi);
        std::uint8_t* row = out.Row(yi);
        for (std::uint32_t x = 0; x < static_cast<std::uint32_t>(out.Width()); ++x) {
            if (out.PixelFormat() == TIEPixelFormat::ie1g) {
                out.SetBit(static_cast<int>(x), yi, sampleAt(image, 0, x, y) >= 128);
                continue;
            }
            // Alpha is the second of two components or the fourth of four or more; components
            // after the fourth are ignored. Without alpha, 255 makes OverWhite return the colour
            // unchanged.
            const unsigned alpha = comps == 2 || comps >= 4
                                       ? static_cast<unsigned>(sampleAt(image, comps == 2 ? 1 : 3, x, y))
                                       : 255u;
            if (out.PixelFormat() == TIEPixelFormat::ie8g) {
                row[x] = OverWhite(static_cast<unsigned>(sampleAt(image, 0, x, y)), alpha);
                continue;
            }
            // Only ie24RGB gets this far, and formatFor picks it only for three or more
            // components, so indices 1 and 2 exist.
            int r = sampleAt(image, 0, x, y), g = sampleAt(image, 1, x, y), b = sampleAt(image, 2, x, y);
            if (sycc) {
                // Chroma is centred on 128. For example Y 76, Cb 85, Cr 255 gives red 254, green 0
                // and blue 0.
                const double yy = r, cb = g - 128.0, cr = b - 128.0;
                r = clampByte(yy + 1.402 * cr);
                g = clampByte(yy - 0.344136 * cb - 0.714136 * cr);
                b = clampByte(yy + 1.772 * cb);
            }
            // Rows hold blue first, then green and red.
            row[3 * x] = OverWhite(static_cast<unsigned>(b), alpha);
            row[3 * x + 1] = OverWhite(static_cast<unsigned>(g), alpha);
            row[3 * x + 2] = OverWhite(static_cast<unsigned>(r), alpha);
        }
    }
}

// Runs twice: after the header, when components have no samples yet, and after decoding, when each
// must have them. sampleAt depends on it, since it divides by dx and dy and shifts by the
// precision.
Status checkComponents(const opj_image_t& image, bool decoded) {
    if (image.numcomps == 0 || image.comps == nullptr) return Status::BadHeader;
    if (image.color_space == OPJ_CLRSPC_CMYK || image.color_space == OPJ_CLRSPC_EYCC)
        return Status::Unsupported;
    for (unsigned c = 0; c < image.numcomps; ++c) {
        const opj_image_comp_t& comp = image.comps[c];
        if (comp.prec < 1 || comp.prec > 31 || comp.dx == 0 || comp.dy == 0) return Status::Unsupported;
        if (decoded && (comp.data == nullptr || comp.w == 0 || comp.h == 0)) return Status::BadCode;
    }
    return Status::Ok;
}

// A lone 1-bit component stays 1-bit, but grey with alpha needs ie8g even at 1-bit precision,
// because blending over white yields values in between.
TIEPixelFormat formatFor(const opj_image_t& image) {
    const unsigned comps = image.numcomps;
    if (comps > 2) return TIEPixelFormat::ie24RGB;
    return comps == 1 && image.comps[0].prec == 1 ? TIEPixelFormat::ie1g : TIEPixelFormat::ie8g;
}

// A decoder over data with its header read: the image (components without data yet) and
// the stream to decode the rest from.
struct Decoder {
    // The stream keeps a pointer to this member, so a Decoder must stay where it is once
    // readHeader has run. Declared first, it is destroyed last and outlives the stream.
    MemoryInput input;
    std::unique_ptr<opj_stream_t, StreamDeleter> stream;
    std::unique_ptr<opj_codec_t, CodecDeleter> codec;
    std::unique_ptr<opj_image_t, ImageDeleter> image;
    std::int64_t width = 0;
    std::int64_t height = 0;
};

Status readHeader(std::span<const std::uint8_t> data, const ImageReadLimits& limits, Decoder& d) {
    d.input = MemoryInput{data};
    d.stream.reset(opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_TRUE));
    d.codec.reset(opj_create_decompress(isJp2(data) ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K));
    if (!d.stream || !d.codec) return Status::Internal;
    // No free function is given because the Decoder owns the input.
    opj_stream_set_user_data(d.stream.get(), &d.input, nullptr);
    opj_stream_set_user_data_length(d.stream.get(), data.size());
    opj_stream_set_read_function(d.stream.get(), readInput);
    opj_stream_set_skip_function(d.stream.get(), skipInput);
    opj_stream_set_seek_function(d.stream.get(), seekInput);
    opj_set_info_handler(d.codec.get(), quiet, nullptr);
    opj_set_warning_handler(d.codec.get(), quiet, nullptr);
    opj_set_error_handler(d.codec.get(), quiet, nullptr);
    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    if (!opj_setup_decoder(d.codec.get(), &parameters)) return Status::Internal;
    // Strict: a codestream that ends early is an error, not a silently grey image.
    opj_decoder_set_strict_mode(d.codec.get(), OPJ_TRUE);
    opj_image_t* raw = nullptr;
    const bool headerOk = opj_read_header(d.stream.get(), d.codec.get(), &raw) != 0;
    // Ownership is taken before the result is looked at, so an image handed over by a failing call
    // is still released.
    d.image.reset(raw);
    if (!headerOk || !d.image) return d.input.hitEnd ? Status::Truncated : Status::BadHeader;
    if (const Status s = checkComponents(*d.image, false); s != Status::Ok) return s;
    // Widened before subtracting: the corners are unsigned 32-bit, and an x1 below x0 must come
    // out negative for CheckImageSize to refuse it instead of wrapping to a huge width.
    d.width = std::int64_t{d.image->x1} - d.image->x0;
    d.height = std::int64_t{d.image->y1} - d.image->y0;
    return CheckImageSize(d.width, d.height, limits);
}

}  // namespace

Status ReadJpeg2000(std::span<const std::uint8_t> data, TIEBitmap& bitmap, TIOParamsVals& params,
                    const ImageReadLimits& limits) {
    bitmap.Clear();
    Decoder d;
    if (const Status s = readHeader(data, limits, d); s != Status::Ok) return s;
    // A failure counts as Truncated if a callback ran out of bytes or the data does not end in the
    // marker; otherwise the coded data itself is taken as damaged.
    if (!opj_decode(d.codec.get(), d.stream.get(), d.image.get()) ||
        !opj_end_decompress(d.codec.get(), d.stream.get()))
        return d.input.hitEnd || !endsWithEoc(data) ? Status::Truncated : Status::BadCode;
    if (const Status s = checkComponents(*d.image, true); s != Status::Ok) return s;
    const TIEPixelFormat format = formatFor(*d.image);
    if (!bitmap.Allocate(static_cast<int>(d.width), static_cast<int>(d.height), format))
        return Status::TooLarge;
    storePixels(*d.image, bitmap);
    // No resolution is read from the file; the zeros make SetReadParams store its default.
    SetReadParams(bitmap, 0, 0, params);
    return Status::Ok;
}

// params and format are written only on success, so a caller's values survive a failure.
Status ReadJpeg2000Header(std::span<const std::uint8_t> data, TIOParamsVals& params, TIEPixelFormat& format,
                          const ImageReadLimits& limits) {
    Decoder d;
    if (const Status s = readHeader(data, limits, d); s != Status::Ok) return s;
    format = formatFor(*d.image);
    SetHeaderParams(static_cast<int>(d.width), static_cast<int>(d.height), format, 0, 0, params);
    return Status::Ok;
}

}  // namespace pagimo::formats
