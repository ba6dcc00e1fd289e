/*
 * Turns a picture file into a 24-bit RGB bitmap in memory. The file is read whole, a decoder is
 * picked from its leading bytes, whatever the file's name, and the result is converted. A failed
 * read or decode prints one message and leaves the caller's bitmap empty.
 */
#include "scan/manager/page_picture.h"

#include <cstdint>
#include <fstream>
#include <iostream>
#include <iterator>
#include <span>
#include <vector>

#include "formats/bmp_reader.h"
#include "formats/image_reader.h"
#include "formats/jpeg_reader.h"
#include "formats/pixel_convert.h"
#include "formats/png_reader.h"
#include "formats/pnm_reader.h"
#include "formats/tiff_reader.h"

namespace pagimo::scan::manager {

namespace {

// A test picture larger than this is refused before it is read.
constexpr std::uintmax_t kMaxPictureBytes = 256u << 20;

bool startsWith(std::span<const std::uint8_t> data, std::initializer_list<std::uint8_t> magic) {
    return data.size() >= magic.size() && std::equal(magic.begin(), magic.end(), data.begin());
}

bool readBytes(const std::string& path, std::vector<std::uint8_t>& bytes) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return false;
    // The stream was opened at its end, so the position is the file's size. An empty file and a
    // failed query (-1) are both refused here, before anything is allocated.
    const std::streamoff size = in.tellg();
    if (size <= 0 || static_cast<std::uintmax_t>(size) > kMaxPictureBytes) return false;
    bytes.resize(static_cast<std::size_t>(size));
    in.seekg(0);
    return static_cast<bool>(in.read(reinterpret_cast<char*>(bytes.data()), size));
}

bool decode(std::span<const std::uint8_t> data, formats::TIEBitmap& bitmap) {
    formats::TIOParamsVals params;
    // TIFF is handled apart because its reader has another signature and reports success as a
    // number above zero, not as a Status.
    if (formats::IsTiffStream(data))
        return formats::ReadTiffPage(bitmap, data, &params, {}) > 0 && !bitmap.Empty();
    formats::ImageReader reader = nullptr;
    // A single 'P' is enough to choose the PNM reader, so it is tested last and that reader judges
    // the rest of the file.
    if (formats::IsPng(data)) reader = formats::ReadPng;
    else if (startsWith(data, {0xFF, 0xD8})) reader = formats::ReadJpeg;
    else if (startsWith(data, {'B', 'M'})) reader = formats::ReadBmp;
    else if (startsWith(data, {'P'})) reader = formats::ReadPnm;
    return reader != nullptr && reader(data, bitmap, params, formats::ImageReadLimits{}) == formats::Status::Ok;
}

}  // namespace

bool LoadPagePicture(const std::string& path, formats::TIEBitmap& picture) {
    picture = formats::TIEBitmap{};
    std::vector<std::uint8_t> bytes;
    formats::TIEBitmap bitmap;
    if (!readBytes(path, bytes) || !decode(bytes, bitmap)) {
        std::cerr << "pagimo scripted source: cannot read the picture " << path << '\n';
        return false;
    }
    picture = formats::ConvertedCopy(bitmap, formats::TIEPixelFormat::ie24RGB);
    return !picture.Empty();
}

}  // namespace pagimo::scan::manager
