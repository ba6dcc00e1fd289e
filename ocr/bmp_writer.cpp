/*
 * Writes a bitmap as an uncompressed BMP to a stream, or to a path through an atomic file
 * replacement. WriteBmpStream first settles the depth and makes any converted copy, so an image it
 * cannot write is turned down before a byte goes out. It then writes provisional headers, a
 * two-entry palette for 1-bit output and the rows, and at the end seeks back to write the headers
 * again with the sizes and depth filled in, so the stream must be seekable. SaveBmpFile commits
 * its file only when that returned Ok.
 */
#include "ocr/bmp_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "formats/byte_order.h"
#include "formats/pixel_convert.h"
#include "platform/error.h"
#include "platform/file_stream.h"

namespace pagimo::ocr {

using formats::PaletteEntry;
using formats::Status;
using formats::TIEBitmap;
using formats::TIEPixelFormat;
using formats::TIOParamsVals;

namespace {

enum class HeaderForm { Core12, Info40, Info64 };

// Values other than 2 and 3, unknown ones included, fall back to the 40-byte header.
HeaderForm headerFormFor(std::uint8_t value) {
    if (value == 2) return HeaderForm::Core12;
    if (value == 3) return HeaderForm::Info64;
    return HeaderForm::Info40;
}

std::uint32_t headerSize(HeaderForm form) {
    return form == HeaderForm::Core12 ? 12 : form == HeaderForm::Info40 ? 40 : 64;
}

// 300 dpi gives 30000 / 2.54 = 11811.02, stored as 11811. The clamp comes before the cast because
// a large dpi would give a double that int32 cannot hold, and that conversion is undefined.
std::int32_t pixelsPerMetre(int dpi) {
    const double ppm = std::round(dpi * 100.0 / 2.54);
    return static_cast<std::int32_t>(std::clamp(ppm, double{std::numeric_limits<std::int32_t>::min()},
                                                double{std::numeric_limits<std::int32_t>::max()}));
}

// The fields of the file and information headers; the sizes and the depth are zero in
// the first write and filled in after the rows.
struct Headers {
    HeaderForm form;
    int width;
    int height;
    int depth;
    std::int32_t ppmX;
    std::int32_t ppmY;
    std::uint32_t fileSize = 0;
    std::uint32_t dataOffset = 0;
    std::uint32_t imageSize = 0;
    bool complete = false;
};

// The length depends on the form alone (14 bytes plus 12, 40 or 64), not on `complete`, so the
// second write covers exactly the bytes of the first and leaves the palette behind it untouched.
std::vector<std::uint8_t> encodeHeaders(const Headers& h) {
    std::vector<std::uint8_t> out{'B', 'M'};
    formats::AppendLe32(out, h.fileSize);
    formats::AppendLe32(out, 0);
    formats::AppendLe32(out, h.dataOffset);
    formats::AppendLe32(out, headerSize(h.form));
    const std::uint32_t bits = h.complete ? static_cast<std::uint32_t>(h.depth) : 0;
    if (h.form == HeaderForm::Core12) {
        formats::AppendLe16(out, static_cast<std::uint16_t>(h.width));
        formats::AppendLe16(out, static_cast<std::uint16_t>(h.height));
        formats::AppendLe16(out, 1);
        formats::AppendLe16(out, static_cast<std::uint16_t>(bits));
        return out;
    }
    const std::uint32_t colours = std::uint32_t{1} << h.depth;
    formats::AppendLe32(out, static_cast<std::uint32_t>(h.width));
    // A positive height marks the rows as stored bottom-up, which the row loop in WriteBmpStream
    // has to match.
    formats::AppendLe32(out, static_cast<std::uint32_t>(h.height));
    formats::AppendLe16(out, 1);
    formats::AppendLe16(out, static_cast<std::uint16_t>(bits));
    formats::AppendLe32(out, 0);  // no compression
    formats::AppendLe32(out, h.imageSize);
    formats::AppendLe32(out, static_cast<std::uint32_t>(h.ppmX));
    formats::AppendLe32(out, static_cast<std::uint32_t>(h.ppmY));
    formats::AppendLe32(out, h.depth <= 8 ? colours : 0);
    formats::AppendLe32(out, colours);
    // The fields so far make up 40 bytes; 24 zero bytes bring the header to the 64 that its size
    // field states.
    if (h.form == HeaderForm::Info64) out.resize(out.size() + 24, 0);
    return out;
}

// What a 1-bit file needs: `dark` is written as palette entry 0 and `light` as entry 1, so 0 bits
// in the rows must mean the dark colour.
struct OneBitImage {
    TIEBitmap converted;  // empty when the source is written as it is
    PaletteEntry dark{0, 0, 0};
    PaletteEntry light{255, 255, 255};
};

// Luminance rounded to the nearest integer, halves to even.
int roundedLuminance(const PaletteEntry& c) {
    const int sum = 21 * c.red + 71 * c.green + 8 * c.blue;
    const int q = sum / 100;
    const int rest = sum % 100;
    // A remainder of exactly 50 goes up only from an odd quotient: a sum of 250 gives 2, while 350
    // gives 4.
    return (rest > 50 || (rest == 50 && (q & 1) != 0)) ? q + 1 : q;
}

// Scans an ie24RGB image from the top for exactly two colours: the first colour met is
// entry 0 (bit 0), every other pixel gets bit 1. Gives up after a row once more than two
// colours were met.
std::optional<OneBitImage> twoColourImage(const TIEBitmap& rgb) {
    OneBitImage result;
    if (!result.converted.Allocate(rgb.Width(), rgb.Height(), TIEPixelFormat::ie1g)) return {};
    PaletteEntry first{};
    PaletteEntry second{};
    int distinct = 0;
    for (int y = 0; y < rgb.Height(); ++y) {
        const std::uint8_t* p = rgb.Row(y);
        std::uint8_t* bits = result.converted.Row(y);
        for (int x = 0; x < rgb.Width(); ++x, p += 3) {
            const PaletteEntry c{p[0], p[1], p[2]};
            if (distinct == 0) {
                first = c;
                distinct = 1;
            }
            if (c == first) continue;
            // A third colour replaces `second` and raises the count to 3. Colours that alternate
            // after that may be counted again, which does no harm, since only "exactly two"
            // matters.
            if (distinct == 1 || !(c == second)) {
                second = c;
                ++distinct;
            }
            // Bits are only set here, so the rows must start out as zeros. Pixel 10 is bit 0x20 of
            // byte 1.
            bits[x >> 3] |= static_cast<std::uint8_t>(0x80u >> (x & 7));
        }
        if (distinct > 2) return {};
    }
    // An image of a single colour ends here too and is left to the bilevel conversion.
    if (distinct != 2) return {};
    result.dark = first;
    result.light = second;
    // Inverting the bits and swapping the entries belong together: each pixel keeps its colour
    // while the darker one becomes entry 0. At equal luminance the colour met first stays entry 0.
    if (roundedLuminance(second) < roundedLuminance(first)) {
        for (auto& b : result.converted.Pixels()) b = static_cast<std::uint8_t>(~b);
        std::swap(result.dark, result.light);
    }
    return result;
}

// Tries the lossless ways first: an ie1g image needs no copy, and two colours survive exactly
// through the palette. Only then is the image reduced to black and white. An empty optional means
// that a conversion failed.
std::optional<OneBitImage> oneBitImageFor(const TIEBitmap& image) {
    if (image.PixelFormat() == TIEPixelFormat::ie1g) return OneBitImage{};
    TIEBitmap rgbCopy;
    if (image.PixelFormat() != TIEPixelFormat::ie24RGB) {
        rgbCopy = formats::ConvertedCopy(image, TIEPixelFormat::ie24RGB);
        if (rgbCopy.Empty()) return {};
    }
    const TIEBitmap& rgb = rgbCopy.Empty() ? image : rgbCopy;
    if (auto two = twoColourImage(rgb)) return two;
    OneBitImage result;
    result.converted = formats::ConvertedCopy(image, TIEPixelFormat::ie1g);
    if (result.converted.Empty()) return {};
    return result;
}

// May return depths that WriteBmpStream refuses (4, 8 and 32), so the caller has to check the
// result.
int depthFor(const TIEBitmap& image, const TIOParamsVals& params) {
    if (params.BitsPerSample == 1 || params.BitsPerSample == 4) return params.BitsPerSample;
    if (params.SamplesPerPixel == 1) return 8;
    return image.PixelFormat() == TIEPixelFormat::ie32RGB ? 32 : 24;
}

// Every WriteFailed return goes through here, so that the progress record always learns of the
// failure.
Status failWrite(const formats::ProgressRecord& progress) {
    progress.fail();
    return Status::WriteFailed;
}

}  // namespace

Status WriteBmpStream(formats::Stream& out, const TIEBitmap& image, const TIOParamsVals& params,
                      const formats::ProgressRecord& progress) {
    const int depth = depthFor(image, params);
    Headers h{
        headerFormFor(params.BMPHeaderForm), image.Width(), image.Height(), depth, pixelsPerMetre(params.DpiX),
        pixelsPerMetre(params.DpiY)};
    // The core header has 16-bit sizes: a width of 65535 still fits, 65536 would be stored as 0.
    if (image.Empty() || (depth != 1 && depth != 24) ||
        (h.form == HeaderForm::Core12 && (h.width > 0xFFFF || h.height > 0xFFFF)))
        return Status::Unsupported;

    std::optional<OneBitImage> oneBit;
    TIEBitmap rgbCopy;
    if (depth == 1) {
        oneBit = oneBitImageFor(image);
        if (!oneBit) return Status::Unsupported;
    } else if (image.PixelFormat() != TIEPixelFormat::ie24RGB) {
        rgbCopy = formats::ConvertedCopy(image, TIEPixelFormat::ie24RGB);
        if (rgbCopy.Empty()) return Status::Unsupported;
    }
    // Refers to one of the locals above or to the caller's image, so those locals must stay alive
    // and unchanged until the rows are written. An empty `converted` means the ie1g source itself.
    const TIEBitmap& pixels = oneBit && !oneBit->converted.Empty() ? oneBit->converted
                              : !rgbCopy.Empty()                   ? rgbCopy
                                                                   : image;

    // The BMP may begin in the middle of a stream, so offsets in the headers are counted from here
    // and not from the stream's beginning.
    const std::uint64_t start = out.position();
    if (progress.aborted() || !out.writeAll(encodeHeaders(h))) return failWrite(progress);
    if (oneBit) {
        std::vector<std::uint8_t> palette;
        // Entries are stored blue, green, red; the information headers add a fourth, reserved
        // byte. The pixel data thus starts at offset 62 with the 40-byte header and at 32 with the
        // core header.
        for (const PaletteEntry& e : {oneBit->dark, oneBit->light}) {
            palette.insert(palette.end(), {e.blue, e.green, e.red});
            if (h.form != HeaderForm::Core12) palette.push_back(0);
        }
        if (!out.writeAll(palette)) return failWrite(progress);
    }
    const std::uint64_t dataStart = out.position();
    const std::size_t rowBytes = pixels.RowLength();
    // `written` starts at 1, so the last row reports 100.
    for (int y = pixels.Height() - 1, written = 1; y >= 0; --y, ++written) {
        if (progress.aborted() || !out.writeAll({pixels.Row(y), rowBytes})) return failWrite(progress);
        // Widened to 64 bits because rows x 100 would overflow an int above some 21 million rows.
        progress.report(static_cast<int>(std::int64_t{written} * 100 / pixels.Height()));
    }
    const std::uint64_t end = out.position();
    // The size fields hold 32 bits. This is checked only after the rows, so an oversized file
    // fails with its provisional headers in place.
    if (end - start > std::numeric_limits<std::uint32_t>::max()) return failWrite(progress);
    h.fileSize = static_cast<std::uint32_t>(end - start);
    h.dataOffset = static_cast<std::uint32_t>(dataStart - start);
    h.imageSize = static_cast<std::uint32_t>(end - dataStart);
    h.complete = true;
    // The last seek leaves the stream behind the image and not behind the headers.
    if (!out.seek(start) || !out.writeAll(encodeHeaders(h)) || !out.seek(end)) return failWrite(progress);
    return Status::Ok;
}

Status SaveBmpFile(const std::string& path, const TIEBitmap& image, TIOParamsVals& params,
                   const formats::ProgressRecord& progress) {
    platform::AtomicFile file(path);
    const Status status = WriteBmpStream(file.stream(), image, params, progress);
    // A write the system refused (a full disk) says why.
    if (status == Status::WriteFailed && file.streamFailed())
        throw Error(cannotCreateText(path, file.failureReason()));
    if (status != Status::Ok) return status;
    // Until this call the new content has not replaced the file at `path`, so the early returns
    // above need no clean-up. FileName is set afterwards, so a commit that throws leaves params as
    // they were.
    file.commit();
    params.FileName = path;
    return Status::Ok;
}

}  // namespace pagimo::ocr
