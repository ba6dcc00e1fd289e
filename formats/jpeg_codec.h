// JPEG encoding and decoding through libjpeg, on memory buffers.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "formats/bitmap.h"
#include "formats/status.h"

namespace pagimo::formats {

// Colour space the encoder stores (the JPEGColorSpace / TIFFJPEGColorSpace values).
enum class JpegColorSpace : std::uint8_t { RGB = 0, Grey = 1, YCbCr = 2, CMYK = 3, YCCK = 4 };

struct JpegEncodeOptions {
    int quality = 80;  // 1..100
    JpegColorSpace colorSpace = JpegColorSpace::YCbCr;
    // Density written in the JFIF marker as dots per inch; 0 writes no density (aspect
    // 1:1). Streams stored as CMYK or YCCK carry an Adobe marker instead and no density.
    int dpiX = 0;
    int dpiY = 0;
};

// The colour space EncodeJpeg stores for a bitmap of this format when asked for
// `requested`: the request where libjpeg converts the input into it, otherwise the
// nearest it allows. Grey input (ie1g, ie8g, ie16g, ie32f) is always stored as Grey;
// CMYK input as CMYK or YCCK (CMYK unless YCCK is asked for); colour input as RGB, YCbCr
// or Grey (YCbCr when CMYK or YCCK is asked for).
JpegColorSpace StoredJpegColorSpace(TIEPixelFormat format, JpegColorSpace requested);

// Encodes a bitmap as one complete baseline JPEG stream appended to out, in the colour
// space StoredJpegColorSpace gives. ie8g, ie24RGB, ie32RGB (alpha dropped) and ieCMYK are
// encoded directly; other formats are converted first (pixel_convert.h), grey ones to
// ie8g, the rest to ie24RGB. Colour stored as Grey uses Luminance. CMYK data is written
// Adobe-inverted (0 = full ink) with an Adobe marker, as DecodeJpeg and other readers expect.
// Returns Ok, BadHeader for an empty bitmap, Unsupported when no conversion exists, TooLarge past
// 65500 pixels a side, or
// Internal when libjpeg fails; out is unchanged unless Ok.
Status EncodeJpeg(const TIEBitmap& bitmap, const JpegEncodeOptions& options, std::vector<std::uint8_t>& out);

struct JpegDecodeLimits {
    std::uint64_t maxPixels = std::uint64_t{1} << 28;
    // A progressive stream with more scans is refused (BadCode): each scan costs a pass
    // over the whole image, so a tiny file could otherwise take minutes.
    int maxScans = 500;
};

struct JpegDecodeOptions {
    JpegDecodeLimits limits;
    // Abbreviated table stream (a TIFF JPEGTables field) read before the image stream;
    // empty when the image stream is complete.
    std::span<const std::uint8_t> tables;
    // Colour space the stream's components are in, when a container knows it (TIFF
    // photometric RGB or YCbCr); otherwise libjpeg's reading of the JFIF and Adobe
    // markers decides.
    std::optional<JpegColorSpace> storedAs;
};

// What DecodeJpeg learned besides the pixels.
struct JpegDecodeInfo {
    int width = 0;  // the frame's size
    int height = 0;
    int dpiX = 0;  // JFIF density in dots per inch (units 2 = per cm converted); 0 = none
    int dpiY = 0;
    int warnings = 0;                                   // libjpeg warnings: corrupt data it skipped or repaired
    bool adobeInverted = false;                         // CMYK data carried an Adobe marker and was inverted
    JpegColorSpace colorSpace = JpegColorSpace::YCbCr;  // as stored in the stream
};

// Decodes a JPEG stream into ie8g (one component), ie24RGB (three) or ieCMYK (four,
// Adobe inverted data made plain). Never reads past data; corrupt data gives BadHeader
// (not a JPEG or a bad marker before the image data), BadCode (bad image data, too many
// scans) or Unsupported (12-bit samples, two components, arithmetic coding where not
// built in); the bitmap is then cleared. Declared sizes over limits.maxPixels give
// TooLarge before any pixel buffer is allocated. A stream that ends before its last row
// gives Truncated with the image decoded so far (libjpeg fills the missing part) left in
// out; one that lacks only its end-of-image marker is Ok (counted as a warning).
Status DecodeJpeg(std::span<const std::uint8_t> data, TIEBitmap& out, const JpegDecodeOptions& options,
                  JpegDecodeInfo& info);

// Reads the stream's headers only, up to its first scan: info as DecodeJpeg fills it
// (but warnings) and the pixel format DecodeJpeg gives; no pixel is decoded or
// allocated. The statuses DecodeJpeg gives for what the headers say.
Status DecodeJpegHeader(std::span<const std::uint8_t> data, const JpegDecodeOptions& options,
                        JpegDecodeInfo& info, TIEPixelFormat& format);

// The same with default options; dpiX/dpiY receive the JFIF density when present
// (else 0).
Status DecodeJpeg(std::span<const std::uint8_t> data, TIEBitmap& out, const JpegDecodeLimits& limits = {},
                  int* dpiX = nullptr, int* dpiY = nullptr);

}  // namespace pagimo::formats
