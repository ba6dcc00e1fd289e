/*
 * Reads a page of a TIFF file by walking the directory chain, loading the chosen directory,
 * checking its fields, filling the caller's parameters and then decoding pixels. The span overload
 * of ReadTiffPage only walks the chain and passes it to the other, which can be called repeatedly
 * on one chain. Failures are reported through the abort flag and the optional status, while the
 * return value stays the page count. A shared budget carries the cost of earlier pages into later
 * reads.
 */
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
std::optional<TiffDirectory> pageDirectory(const TiffDirectory& page, int subIndex) {
    // A negative, missing or too large index falls back to the page itself, but a sub-directory
    // that is listed and fails to load gives nothing, which the caller reports as BadHeader.
    std::vector<std::uint32_t> subs;
    if (subIndex < 0 || !page.numbers(tiff::tag::SubIFDs, subs) ||
        static_cast<std::size_t>(subIndex) >= subs.size()) {
        return page;
    }
    return LoadTiffDirectory(page.data(), page.littleEndian(), subs[static_cast<std::size_t>(subIndex)]);
}

}  // namespace

std::optional<TiffChain> ReadTiffChain(const TiffBytes& data, const TiffReadLimits& limits) {
    const auto header = ReadTiffHeader(data);
    if (!header) return std::nullopt;
    return TiffChain{*header, WalkTiffChain(data, *header, limits.maxDirectories)};
}

int ReadTiffPage(TIEBitmap& bitmap, std::span<const std::uint8_t> data, TIOParamsVals* params,
                 const ProgressRecord& progress, const TiffReadOptions& options) {
    const auto chain = ReadTiffChain(data, options.limits);
    if (!chain) {
        Failure{progress, options.status}(Status::BadHeader);
        return 0;
    }
    return ReadTiffPage(bitmap, data, *chain, params, progress, options);
}

int ReadTiffPage(TIEBitmap& bitmap, const TiffBytes& data, const TiffChain& chain, TIOParamsVals* params,
                 const ProgressRecord& progress, const TiffReadOptions& options) {
    const Failure fail{progress, options.status};
    // Set before the early return, so a mere count or a page beyond the chain reports Ok.
    if (options.status) *options.status = Status::Ok;
    const int count = chain.count();
    if (!params || params->ImageIndex < 0 || params->ImageIndex >= count) return count;
    const auto page = LoadTiffDirectory(data, chain.header.littleEndian,
                                        chain.directories[static_cast<std::size_t>(params->ImageIndex)]);
    const auto dir = page ? pageDirectory(*page, params->TIFFSubIndex) : std::nullopt;
    TiffFields fields;
    const Status read = dir ? ReadTiffFields(*dir, fields) : Status::BadHeader;
    if (read != Status::Ok) {
        fail(read);
        return count;
    }
    TiffReadBudget single;
    TiffReadBudget& budget = options.budget ? *options.budget : single;
    // What earlier pages have copied is taken off the file's size, with a floor of 0: after 900
    // bytes of a 1000-byte file, 100 are left for this page.
    const std::uint64_t fileLeft = data.size() - std::min<std::uint64_t>(budget.metadataBytes, data.size());
    budget.metadataBytes += SetTiffParams(*dir, fields, *params,
                                          std::min(options.limits.maxPageMetadata, fileLeft));
    if (options.pixelFormat) TiffPixelFormat(fields, params->NativePixelFormat, *options.pixelFormat);
    if (options.alphaSample) *options.alphaSample = TiffHasAlpha(fields, params->NativePixelFormat);
    // Returns before Clear, so a parameters-only read leaves the bitmap as it was.
    if (options.parametersOnly) return count;
    bitmap.Clear();
    // Orientation 1 is already upright, and values outside 2 to 8 ask for no turn. A page to be
    // turned needs its pixels, so the stored strip cannot stand in for them.
    const bool turns = params->AdjustOrientation && params->Orientation >= 2 && params->Orientation <= 8;
    if (options.storedFaxOnly && !turns) {
        // Without a suitable strip the page is decoded as usual.
        if (auto source = StoredFaxStrip(data, fields, params->NativePixelFormat, options.limits)) {
            bitmap.SetSource(std::move(source));
            return count;
        }
    }
    const Status decoded = DecodeTiffPixels(data, fields, *params, progress, options.limits, budget, bitmap,
                                            options.alphaMask);
    if (decoded != Status::Ok) {
        fail(decoded);
        return count;
    }
    if (params->AdjustOrientation) {
        // The mask is turned like the bitmap so that alpha and pixels still line up; it is left
        // alone if turning the bitmap fails.
        const bool turned = ApplyTiffOrientation(bitmap, params->Orientation) &&
                            (!options.alphaMask ||
                             ApplyTiffOrientation(*options.alphaMask, params->Orientation));
        if (!turned) fail(Status::TooLarge);
    }
    return count;
}

// The explicit TiffBytes selects the other overload; passing the span itself would make this
// function call itself.
bool IsTiffStream(std::span<const std::uint8_t> data) { return IsTiffStream(TiffBytes(data)); }

bool IsTiffStream(const TiffBytes& data) {
    // Ensures that the ninth byte read below exists.
    if (data.size() <= 8) return false;
    const auto header = ReadTiffHeader(data);
    if (!header || header->firstDirectory >= data.size()) return false;
    if (!header->littleEndian && (*data.at(8, 1))[0] == 0xBA) return false;
    const auto dir = LoadTiffDirectory(data, header->littleEndian, header->firstDirectory);
    return dir && dir->has(tiff::tag::ImageWidth) && dir->has(tiff::tag::ImageLength);
}

}  // namespace pagimo::formats
