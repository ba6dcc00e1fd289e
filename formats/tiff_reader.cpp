#include "formats/tiff_reader.h"

#include "formats/tiff_directory.h"
#include "formats/tiff_fields.h"
#include "formats/tiff_orientation.h"
#include "formats/tiff_tags.h"

namespace pagimo::formats {

namespace {

struct Failure {
    const ProgressRecord& progress;
    Status* out;

    void operator()(Status s) const {
        progress.fail();
        if (out) *out = s;
    }
};

// The directory to read: the page itself, or its sub-directory number TIFFSubIndex when
// asked for and present.
std::optional<TiffDirectory> pageDirectory(TiffDirectory page, int subIndex) {
    std::vector<std::uint32_t> subs;
    if (subIndex < 0 || !page.numbers(tiff::tag::SubIFDs, subs) ||
        static_cast<std::size_t>(subIndex) >= subs.size()) {
        return page;
    }
    return LoadTiffDirectory(page.data(), page.littleEndian(), subs[static_cast<std::size_t>(subIndex)]);
}

}  // namespace

int ReadTiffPage(TIEBitmap& bitmap, std::span<const std::uint8_t> data, TIOParamsVals* params,
                 const ProgressRecord& progress, const TiffReadOptions& options) {
    const Failure fail{progress, options.status};
    if (options.status) *options.status = Status::Ok;
    const auto header = ReadTiffHeader(data);
    if (!header) {
        fail(Status::BadHeader);
        return 0;
    }
    const int wanted = params ? params->ImageIndex : -1;
    auto chain = WalkTiffChain(data, *header, wanted, options.limits.maxDirectories);
    if (!params || !chain.directory) return chain.count;
    const auto dir = pageDirectory(std::move(*chain.directory), params->TIFFSubIndex);
    TiffFields fields;
    const Status read = dir ? ReadTiffFields(*dir, fields) : Status::BadHeader;
    if (read != Status::Ok) {
        fail(read);
        return chain.count;
    }
    SetTiffParams(*dir, fields, *params);
    if (options.parametersOnly) return chain.count;
    bitmap.Clear();
    const Status decoded =
        DecodeTiffPixels(data, fields, *params, progress, options.limits, bitmap, options.alphaMask);
    if (decoded != Status::Ok) {
        fail(decoded);
        return chain.count;
    }
    if (params->AdjustOrientation) {
        const bool turned = ApplyTiffOrientation(bitmap, params->Orientation) &&
                            (!options.alphaMask ||
                             ApplyTiffOrientation(*options.alphaMask, params->Orientation));
        if (!turned) fail(Status::TooLarge);
    }
    return chain.count;
}

bool IsTiffStream(std::span<const std::uint8_t> data) {
    if (data.size() <= 8) return false;
    const auto header = ReadTiffHeader(data);
    if (!header || header->firstDirectory >= data.size()) return false;
    if (!header->littleEndian && data[8] == 0xBA) return false;
    const auto dir = LoadTiffDirectory(data, header->littleEndian, header->firstDirectory);
    return dir && dir->has(tiff::tag::ImageWidth) && dir->has(tiff::tag::ImageLength);
}

}  // namespace pagimo::formats
