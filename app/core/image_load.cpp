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

struct ReaderEntry {
    std::string_view extension;
    formats::ImageReader reader;
    std::string_view formatName;
};

constexpr ReaderEntry kReaders[] = {
    {".jpg", formats::ReadJpeg, "JPEG"}, {".jpeg", formats::ReadJpeg, "JPEG"},
    {".jpe", formats::ReadJpeg, "JPEG"}, {".png", formats::ReadPng, "PNG"},
    {".pcx", formats::ReadPcx, "PCX"},   {".bmp", formats::ReadBmp, "BMP"},
    {".dib", formats::ReadBmp, "BMP"},   {".rle", formats::ReadBmp, "BMP"},
    {".ico", formats::ReadIco, "icon"},  {".cur", formats::ReadIco, "cursor"},
    {".tga", formats::ReadTga, "Targa"}, {".targa", formats::ReadTga, "Targa"},
    {".vda", formats::ReadTga, "Targa"}, {".icb", formats::ReadTga, "Targa"},
    {".vst", formats::ReadTga, "Targa"}, {".pix", formats::ReadPnm, "portable pixmap"},
    {".pxm", formats::ReadPnm, "portable pixmap"}, {".ppm", formats::ReadPnm, "portable pixmap"},
    {".pgm", formats::ReadPnm, "portable grey map"}, {".pbm", formats::ReadPnm, "portable bitmap"},
    {".wbmp", formats::ReadWbmp, "wireless bitmap"}, {".j2k", formats::ReadJpeg2000, "JPEG 2000"},
    {".jpc", formats::ReadJpeg2000, "JPEG 2000"}, {".j2c", formats::ReadJpeg2000, "JPEG 2000"},
};

// Offered by the Open dialog, but no reader is built for them.
constexpr std::string_view kMetafiles[] = {".wmf", ".emf"};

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

}  // namespace

bool LoadImageFile(const std::string& path, formats::TIEBitmap& bitmap,
                   formats::TIOParamsVals& params) {
    if (IsTiffFamily(path)) {
        LoadTiffPage(path, bitmap, params);
        return true;
    }
    if (IsPdfName(path)) {
        LoadPdfPage(path, bitmap, params);
        return true;
    }
    const std::string ext = LowerExtension(path);
    if (std::find(std::begin(kMetafiles), std::end(kMetafiles), ext) != std::end(kMetafiles))
        throw Error(cannotOpenText(path, "Windows and enhanced metafiles are not supported."));
    const auto* entry = std::find_if(std::begin(kReaders), std::end(kReaders),
                                     [&](const ReaderEntry& e) { return e.extension == ext; });
    if (entry == std::end(kReaders)) return false;
    return GuardedRead(path, [&] {
        const std::vector<std::uint8_t> bytes = platform::readFileBytes(path);
        if (bytes.empty()) throw Error(cannotOpenText(path, "The file is empty."));
        formats::TIEBitmap image;
        formats::TIOParamsVals read = params;
        const formats::Status status = entry->reader(bytes, image, read, formats::ImageReadLimits{});
        if (status != formats::Status::Ok)
            throw Error(cannotOpenText(path, failureReason(status, entry->formatName)));
        read.FileName = path;
        bitmap = std::move(image);
        params = std::move(read);
        return true;
    });
}

}  // namespace pagimo::app
