/*
 * Wraps a bitmap's still-coded image in a one-page TIFF without coding it again. StoredTiffPage
 * checks that the stored image fits the bitmap, TagsFor decides whether its coding matches the
 * requested compression, and WriteEntries describes it as a single strip. The file is laid out as
 * header, strip, then directory, so the directory's offset is known only late and is patched into
 * the header at the end. Nothing is returned when a step fails, leaving the caller to code the
 * pixels.
 */
#include "formats/tiff_stored_page.h"

#include <algorithm>
#include <array>

#include "formats/detail/tiff_ifd.h"
#include "formats/detail/tiff_output.h"
#include "formats/stored_image.h"
#include "formats/stream.h"
#include "formats/tiff_tags.h"

namespace pagimo::formats {

namespace {

// The page's entries but for its strip.
struct PageTags {
    std::uint16_t compression = 0;
    std::uint16_t photometric = 0;
    std::uint16_t samples = 1;
    std::uint16_t bits = 1;
    std::uint32_t t4Options = 0;
    bool fax = false;
    int subsamplingX = 0;  // YCbCr only
    int subsamplingY = 0;
};

// Nothing here converts data, so a stored coding that differs from params.TIFFCompression gives no
// result: Group 4 data with compression 3 requested is refused. Fax pages keep the defaults of 1
// sample of 1 bit.
std::optional<PageTags> TagsFor(const StoredImage& stored, const TIOParamsVals& params) {
    PageTags t;
    if (stored.kind == StoredImage::Kind::Fax) {
        const bool group4 = stored.faxCoding == FaxCoding::Group4;
        const bool group3 = stored.faxCoding == FaxCoding::Group3OneD ||
                            stored.faxCoding == FaxCoding::Group3TwoD;
        if (!(group4 && params.TIFFCompression == 4) && !(group3 && params.TIFFCompression == 3))
            return std::nullopt;
        t.compression = group4 ? 4 : 3;
        // Bit 0 of T4Options marks two-dimensionally coded rows.
        t.t4Options = stored.faxCoding == FaxCoding::Group3TwoD ? 1u : 0u;
        // TIFF fax rows hold 1 for the fax's black: WhiteIsZero shows them black.
        t.photometric = stored.faxBlackIs1 ? 1 : 0;
        t.fax = true;
        return t;
    }
    // Whatever is not fax data is described as a JPEG stream, TIFF compression 7.
    if (params.TIFFCompression != 7) return std::nullopt;
    t.compression = 7;
    t.bits = 8;
    if (stored.components == 1) {
        // Photometric 1 is BlackIsZero grey, 2 below is RGB and 6 is YCbCr.
        t.photometric = 1;
        return t;
    }
    if (stored.components != 3) return std::nullopt;
    t.samples = 3;
    if (!stored.ycbcr) {
        t.photometric = 2;
        return t;
    }
    // A subsampling of 0 cannot be written to YCbCrSubSampling, so such a stream is refused.
    if (stored.subsamplingX == 0 || stored.subsamplingY == 0) return std::nullopt;
    t.photometric = 6;
    t.subsamplingX = stored.subsamplingX;
    t.subsamplingY = stored.subsamplingY;
    return t;
}

// The adds are chained with &&, so the first failure skips the rest and the caller drops the page.
// RowsPerStrip equals the height because the stored data is one strip. StripOffsets is written as
// LONG, the one type MoveTiffPage accepts for it.
bool WriteEntries(detail::IfdBuilder& ifd, const StoredImage& stored, const PageTags& t,
                  const TIOParamsVals& params, std::uint32_t stripOffset) {
    namespace tag = tiff::tag;
    // Three slots cover the largest case; only the first t.samples are written, 1 or 3.
    const std::array<std::uint16_t, 3> bits{t.bits, t.bits, t.bits};
    bool ok = ifd.addLong(tag::NewSubfileType, 0) &&
              ifd.addLong(tag::ImageWidth, static_cast<std::uint32_t>(stored.width)) &&
              ifd.addLong(tag::ImageLength, static_cast<std::uint32_t>(stored.height)) &&
              ifd.addShorts(tag::BitsPerSample, std::span(bits).first(t.samples)) &&
              ifd.addShort(tag::Compression, t.compression) &&
              ifd.addShort(tag::PhotometricInterpretation, t.photometric) &&
              ifd.addLong(tag::StripOffsets, stripOffset) && ifd.addShort(tag::SamplesPerPixel, t.samples) &&
              ifd.addLong(tag::RowsPerStrip, static_cast<std::uint32_t>(stored.height)) &&
              ifd.addLong(tag::StripByteCounts, static_cast<std::uint32_t>(stored.data.size())) &&
              ifd.addRational(tag::XResolution, static_cast<std::uint32_t>(std::max(params.DpiX, 1)), 1) &&
              ifd.addRational(tag::YResolution, static_cast<std::uint32_t>(std::max(params.DpiY, 1)), 1) &&
              ifd.addShort(tag::PlanarConfiguration, 1) && ifd.addShort(tag::ResolutionUnit, 2);
    if (t.fax) {
        // Group 4 and Group 3 keep their options in different tags, so just the one that matches
        // the compression is added.
        ok = ok && ifd.addShort(tag::FillOrder, 1) &&
             (t.compression == 4 ? ifd.addLong(tag::T6Options, 0) : ifd.addLong(tag::T4Options, t.t4Options));
    }
    if (t.photometric == 6) {
        const std::array<std::uint16_t, 2> sampling{static_cast<std::uint16_t>(t.subsamplingX),
                                                    static_cast<std::uint16_t>(t.subsamplingY)};
        // JPEG's full-range YCbCr (JFIF): black 0 and white 255 for luma, 128 the neutral chroma.
        static constexpr std::array<std::uint32_t, 12> kReference{0, 1, 255, 1, 128, 1, 255, 1, 128, 1, 255, 1};
        std::vector<std::uint8_t> reference;
        // Each number becomes 4 little-endian bytes, 255 as FF 00 00 00. The 12 numbers form 6
        // numerator and denominator pairs, hence the count of 6 below.
        for (std::uint32_t v : kReference)
            for (int i = 0; i < 4; ++i) reference.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        ok = ok && ifd.addShorts(tag::YCbCrSubSampling, sampling) &&
             ifd.add(tag::ReferenceBlackWhite, tiff::FieldType::Rational, 6, reference);
    }
    return ok;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> StoredTiffPage(const TIEBitmap& bitmap, const TIOParamsVals& params) {
    const StoredImage* stored = bitmap.Stored();
    // A size that differs from the bitmap's means the stored data does not describe these pixels.
    // The limit leaves 64 KiB below 4 GiB for the header, tag values and directory, and lets the
    // strip's byte count fit a LONG.
    if (stored == nullptr || stored->width != bitmap.Width() || stored->height != bitmap.Height() ||
        stored->data.empty() || stored->data.size() > 0xFFFF0000u)
        return std::nullopt;
    const std::optional<PageTags> tags = TagsFor(*stored, params);
    if (!tags) return std::nullopt;
    MemoryStream file;
    bool failed = false;
    ProgressRecord progress;
    // The write results below are not looked at one by one; this flag is checked before the bytes
    // are returned.
    progress.abort = &failed;
    detail::PageOutput out(file, progress);
    // Header with the directory's offset patched in once the strip is written.
    static constexpr std::array<std::uint8_t, 8> kHeader{'I', 'I', 42, 0, 0, 0, 0, 0};
    out.write(kHeader);
    out.write(stored->data);
    out.alignEven();
    detail::IfdBuilder ifd(out);
    // The strip follows the 8-byte header directly, so its offset is 8.
    if (!WriteEntries(ifd, *stored, *tags, params, 8)) return std::nullopt;
    // TIFF directories begin on an even offset.
    out.alignEven();
    // Taken before writeDirectory moves the output position on. The 0 passed there is the next
    // pointer, which makes this the only page.
    const std::optional<std::uint32_t> directory = out.offset();
    if (!directory || !ifd.writeDirectory(0)) return std::nullopt;
    std::vector<std::uint8_t> bytes = file.take();
    // Bytes 4 to 7 of the header hold the directory offset, low byte first: 300 is stored as 2C 01
    // 00 00.
    for (int i = 0; i < 4; ++i)
        bytes[4 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(*directory >> (8 * i));
    if (failed) return std::nullopt;
    return bytes;
}

}  // namespace pagimo::formats
