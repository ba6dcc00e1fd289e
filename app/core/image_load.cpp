// LoadImageFile: picks a reader by the file's extension and turns a failed read into the
// "Cannot open file" error the user sees.
#include "app/core/document_io.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "app/core/file_kind.h"
#include "app/core/pdf_load.h"
#include "app/core/read_guard.h"
#include "formats/bmp_reader.h"
#include "formats/ico_reader.h"
#include "formats/image_reader.h"
#include "formats/jpeg2000_reader.h"
#include "formats/jpeg_reader.h"
#include "formats/pcx_reader.h"
#include "formats/png_reader.h"
#include "formats/pnm_reader.h"
#include "formats/tga_reader.h"
#include "formats/wbmp_reader.h"
#include "platform/error.h"
#include "platform/file_stream.h"

namespace pagimo::app {
namespace {

// Pairs a format's full decoder with its header-only counterpart, so that one table lookup serves
// both LoadImageFile and LoadImageInfo.
struct Reader {
    formats::ImageReader read;
    formats::ImageHeaderReader header;
};

constexpr Reader kJpeg{formats::ReadJpeg, formats::ReadJpegHeader};
constexpr Reader kPng{formats::ReadPng, formats::ReadPngHeader};
constexpr Reader kPcx{formats::ReadPcx, formats::ReadPcxHeader};
constexpr Reader kBmp{formats::ReadBmp, formats::ReadBmpHeader};
constexpr Reader kIco{formats::ReadIco, formats::ReadIcoHeader};
constexpr Reader kTga{formats::ReadTga, formats::ReadTgaHeader};
constexpr Reader kPnm{formats::ReadPnm, formats::ReadPnmHeader};
constexpr Reader kWbmp{formats::ReadWbmp, formats::ReadWbmpHeader};
constexpr Reader kJpeg2000{formats::ReadJpeg2000, formats::ReadJpeg2000Header};

// The extension has to be written in lower case with its dot, because readerFor compares it
// exactly with what LowerExtension returns. formatName only goes into error texts, so two entries
// can share a reader and still be named differently, as ".ico" and ".cur" are.
struct ReaderEntry {
    std::string_view extension;
    Reader reader;
    std::string_view formatName;
};

// Each extension occurs once, so the order of the entries does not affect which reader is found.
constexpr ReaderEntry kReaders[] = {
    {".jpg", kJpeg, "JPEG"},
    {".jpeg", kJpeg, "JPEG"},
    {".jpe", kJpeg, "JPEG"},
    {".png", kPng, "PNG"},
    {".pcx", kPcx, "PCX"},
    {".bmp", kBmp, "BMP"},
    {".dib", kBmp, "BMP"},
    {".rle", kBmp, "BMP"},
    {".ico", kIco, "icon"},
    {".cur", kIco, "cursor"},
    {".tga", kTga, "Targa"},
    {".targa", kTga, "Targa"},
    {".vda", kTga, "Targa"},
    {".icb", kTga, "Targa"},
    {".vst", kTga, "Targa"},
    {".pix", kPnm, "portable pixmap"},
    {".pxm", kPnm, "portable pixmap"},
    {".ppm", kPnm, "portable pixmap"},
    {".pgm", kPnm, "portable grey map"},
    {".pbm", kPnm, "portable bitmap"},
    {".wbmp", kWbmp, "wireless bitmap"},
    {".j2k", kJpeg2000, "JPEG 2000"},
    {".jpc", kJpeg2000, "JPEG 2000"},
    {".j2c", kJpeg2000, "JPEG 2000"},
};

// Offered by the Open dialog, but no reader is built for them.
constexpr std::string_view kMetafiles[] = {".wmf", ".emf"};

// Builds the second sentence of the "Cannot open file" text. Status::Truncated for a ".cur" file,
// for example, gives "The cursor data is truncated."; TooLarge uses a fixed text without the
// format name, and a status with no case of its own gets the general sentence.
std::string failureReason(formats::Status status, std::string_view formatName) {
    const std::string name(formatName);
    using formats::Status;
    switch (status) {
    case Status::Truncated: return "The " + name + " data is truncated.";
    case Status::BadHeader: return "Not a valid " + name + " file.";
    case Status::BadCode: return "The " + name + " image data is damaged.";
    case Status::Unsupported: return "This kind of " + name + " image is not supported.";
    case Status::TooLarge: return kTooLargeText;
    default: return "The " + name + " file could not be read.";
    }
}

// The reader for the file's extension; null when none claims it. Metafiles are refused.
const ReaderEntry* readerFor(const std::string& path) {
    const std::string ext = LowerExtension(path);
    // Tested before the table, so a metafile ends in an error that states the reason. A null
    // result would make the callers return false, as for an unknown extension.
    if (std::find(std::begin(kMetafiles), std::end(kMetafiles), ext) != std::end(kMetafiles))
        throw Error(cannotOpenText(path, "Windows and enhanced metafiles are not supported."));
    const auto* entry = std::find_if(std::begin(kReaders), std::end(kReaders),
                                     [&](const ReaderEntry& e) { return e.extension == ext; });
    // The entry lies in the constant table, so the pointer stays valid and the caller does not own
    // it.
    return entry == std::end(kReaders) ? nullptr : entry;
}

std::vector<std::uint8_t> fileBytes(const std::string& path) {
    std::vector<std::uint8_t> bytes = platform::readFileBytes(path);
    // Stops an empty file here with its own text, so a reader is not called with zero bytes and
    // its status does not decide the message.
    if (bytes.empty()) throw Error(cannotOpenText(path, "The file is empty."));
    return bytes;
}

}  // namespace

bool LoadImageFile(const std::string& path, formats::TIEBitmap& bitmap, formats::TIOParamsVals& params) {
    // These extensions are not in kReaders, so without this branch readerFor would give null and a
    // TIFF file would be reported as having no reader.
    if (IsTiffFamily(path)) {
        LoadTiffPage(path, bitmap, params);
        return true;
    }
    if (IsPdfName(path)) {
        LoadPdfPage(path, bitmap, params);
        return true;
    }
    const ReaderEntry* entry = readerFor(path);
    if (entry == nullptr) return false;
    return GuardedRead(path, [&] {
        const std::vector<std::uint8_t> bytes = fileBytes(path);
        // Decoding goes into locals, and the caller's bitmap and params are replaced only after
        // the status is Ok. A failed read therefore leaves both as they were.
        formats::TIEBitmap image;
        // Starts from the caller's record, so settings made there reach the reader and fields the
        // reader does not touch keep their values.
        formats::TIOParamsVals read = params;
        const formats::Status status = entry->reader.read(bytes, image, read, formats::ImageReadLimits{});
        if (status != formats::Status::Ok)
            throw Error(cannotOpenText(path, failureReason(status, entry->formatName)));
        // Set after the read, so the path given by the caller stands whatever the reader left in
        // the field.
        read.FileName = path;
        bitmap = std::move(image);
        params = std::move(read);
        return true;
    });
}

// Has no branch for TIFF names, so for ".tif" readerFor finds nothing and the result is false. The
// whole file is still read into memory; what is saved is the decoding of pixels.
bool LoadImageInfo(const std::string& path, formats::TIOParamsVals& params, formats::TIEPixelFormat& format) {
    const ReaderEntry* entry = readerFor(path);
    if (entry == nullptr) return false;
    const std::vector<std::uint8_t> bytes = fileBytes(path);
    formats::TIOParamsVals read = params;
    // Receives the format in place of the caller's variable, which is written only once the header
    // has been accepted.
    formats::TIEPixelFormat header = formats::TIEPixelFormat::None;
    const formats::Status status = entry->reader.header(bytes, read, header, formats::ImageReadLimits{});
    if (status != formats::Status::Ok)
        throw Error(cannotOpenText(path, failureReason(status, entry->formatName)));
    read.FileName = path;
    params = std::move(read);
    format = header;
    return true;
}

}  // namespace pagimo::app
