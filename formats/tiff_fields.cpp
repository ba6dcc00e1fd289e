/*
 * Translates one TIFF directory in two steps. ReadTiffFields collects the tags into TiffFields,
 * putting a default where a tag is absent or unreadable, and fails only when the samples differ in
 * bit depth. SetTiffParams then takes those filled fields, together with the same directory for
 * the texts and metadata, and writes the caller's parameters. Odd values mostly stay as stored in
 * the fields and are clamped or replaced only on the way into the parameters.
 */
#include "formats/tiff_fields.h"

#include <algorithm>
#include <cmath>

#include "formats/tiff_color.h"
#include "formats/tiff_metadata.h"
#include "formats/tiff_tags.h"

namespace pagimo::formats {

namespace {

constexpr std::uint16_t kNumberOfInks = 334;  // TIFF 6.0 section 16

// The fallback also serves when the entry has a non-integer type, has no value i, or keeps that
// value outside the file.
std::uint32_t numberOr(const TiffDirectory& dir, std::uint16_t tag, std::uint32_t fallback,
                       std::uint32_t i = 0) {
    return dir.number(tag, i).value_or(fallback);
}

// Reads an offsets or counts table; an entry whose values do not all lie in the data is
// taken as absent.
std::vector<std::uint32_t> table(const TiffDirectory& dir, std::uint16_t tag) {
    std::vector<std::uint32_t> values;
    dir.numbers(tag, values);
    return values;
}

Status readBitsPerSample(const TiffDirectory& dir, TiffFields& f) {
    std::vector<std::uint32_t> bits;
    if (!dir.numbers(tiff::tag::BitsPerSample, bits) || bits.empty()) return Status::Ok;
    // Comparing neighbours is enough to prove all depths equal. 8,8,8 gives 8, while 5,6,5 is
    // refused because a single depth is kept for the whole image.
    if (std::adjacent_find(bits.begin(), bits.end(), std::not_equal_to<>()) != bits.end()) {
        return Status::BadHeader;
    }
    f.bitsPerSample = bits.front();
    return Status::Ok;
}

void readJpegFields(const TiffDirectory& dir, TiffFields& f) {
    f.jpegProc = numberOr(dir, tiff::tag::JPEGProc, 0);
    if (const auto offset = dir.number(tiff::tag::JPEGInterchangeFormat)) {
        f.hasJpegInterchange = true;
        f.jpegInterchangeOffset = *offset;
        f.jpegInterchangeLength = numberOr(dir, tiff::tag::JPEGInterchangeFormatLength, 0);
    }
    if (const TiffEntry* e = dir.find(tiff::tag::JPEGTables)) {
        // The bytes are taken whatever the entry's type; if they are not all in the file, the
        // field keeps its default.
        if (const auto raw = dir.rawValue(*e)) f.jpegTables = *raw;
    }
    f.subsamplingH = numberOr(dir, tiff::tag::YCbCrSubSampling, 2, 0);
    f.subsamplingV = numberOr(dir, tiff::tag::YCbCrSubSampling, 2, 1);
    // A stored 0 gets the same factor 2 as an absent tag, so neither subsampling factor is ever 0
    // after this.
    if (f.subsamplingH == 0) f.subsamplingH = 2;
    if (f.subsamplingV == 0) f.subsamplingV = 2;
}

// Gives -1 for an absent tag, which keeps it distinct from a stored 0; 64 bits hold every LONG
// beside that mark.
std::int64_t tileSize(const TiffDirectory& dir, std::uint16_t tag) {
    const auto v = dir.number(tag);
    return v ? static_cast<std::int64_t>(*v) : -1;
}

std::uint8_t compressionParam(std::uint32_t compression, std::uint32_t t4Options) {
    switch (compression) {
    case 1: return 0;
    case 2: return 1;
    // Bit 0 of the T4 options marks two-dimensional coding, so Group 3 splits in two: options 5
    // gives 3, options 4 gives 2.
    case 3: return (t4Options & 1) != 0 ? 3 : 2;
    case 4: return 4;
    case 5: return 5;
    case 6: return 6;
    case 7: return 7;
    case 8: return 10;
    case 32773: return 8;
    case 32946: return 9;
    default: return 11;
    }
}

// A value in the file's resolution unit scaled to inches, rounded or truncated; 0 when
// it is negative or does not fit.
int scaledInt(double value, double factor, bool round) {
    const double v = value * factor;
    // Checked before the cast, since converting a double that does not fit an int is undefined;
    // 1e9 lies below the int maximum.
    if (!std::isfinite(v) || v < 0 || v > 1e9) return 0;
    return static_cast<int>(round ? std::round(v) : std::trunc(v));
}

}  // namespace

Status ReadTiffFields(const TiffDirectory& dir, TiffFields& f) {
    namespace t = tiff::tag;
    // Starts from defaults so that nothing of a page read earlier into the same object remains.
    f = TiffFields{};
    f.width = numberOr(dir, t::ImageWidth, 0);
    f.height = numberOr(dir, t::ImageLength, 0);
    if (const Status s = readBitsPerSample(dir, f); s != Status::Ok) return s;
    f.compression = numberOr(dir, t::Compression, 1);
    f.photometric = numberOr(dir, t::PhotometricInterpretation, 2);
    f.fillOrder = numberOr(dir, t::FillOrder, 1);
    f.orientation = numberOr(dir, t::Orientation, 1);
    f.samplesPerPixel = numberOr(dir, t::SamplesPerPixel, 1);
    f.rowsPerStrip = numberOr(dir, t::RowsPerStrip, 0xFFFFFFFFu);
    // Both the "no limit" value and 0 mean one strip for the whole image. The height must already
    // be read at this point.
    if (f.rowsPerStrip == 0xFFFFFFFFu || f.rowsPerStrip == 0) f.rowsPerStrip = f.height;
    f.planar = numberOr(dir, t::PlanarConfiguration, 1);
    f.t4Options = numberOr(dir, t::T4Options, 0);
    f.t6Options = numberOr(dir, t::T6Options, 0);
    f.resolutionUnit = numberOr(dir, t::ResolutionUnit, 2);
    f.predictor = numberOr(dir, t::Predictor, 1);
    f.tileWidth = tileSize(dir, t::TileWidth);
    f.tileLength = tileSize(dir, t::TileLength);
    f.extraSamples = numberOr(dir, t::ExtraSamples, 0);
    f.inkSet = numberOr(dir, t::InkSet, 1);
    f.numberOfInks = numberOr(dir, kNumberOfInks, 4);
    f.xResolution = dir.rational(t::XResolution).value_or(0);
    f.yResolution = dir.rational(t::YResolution).value_or(0);
    f.xPosition = dir.rational(t::XPosition).value_or(0);
    f.yPosition = dir.rational(t::YPosition).value_or(0);
    f.pageNumber = numberOr(dir, t::PageNumber, 0, 0);
    // PageNumber holds two values: the page's own number at index 0 and the total at index 1.
    f.pageCount = numberOr(dir, t::PageNumber, 0, 1);
    f.stripOffsets = table(dir, t::StripOffsets);
    f.stripByteCounts = table(dir, t::StripByteCounts);
    f.tileOffsets = table(dir, t::TileOffsets);
    f.tileByteCounts = table(dir, t::TileByteCounts);
    f.colorMap = table(dir, t::ColorMap);
    f.subDirectories = table(dir, t::SubIFDs);
    f.software = dir.text(t::Software);
    f.littleEndian = dir.littleEndian();
    readJpegFields(dir, f);
    // Photometric 2 is RGB, and also the fallback for an absent tag, neither of which fits a
    // bilevel page; with codings 1 to 4 it is taken as 0, white is zero. This has to follow the
    // reads above, as it tests the filled fields.
    if (f.bilevel() && f.compression >= 1 && f.compression <= 4 && f.photometric == 2) {
        f.photometric = 0;
    }
    return Status::Ok;
}

// The result is whatever ReadTiffMetadata returns for the given allowance.
std::uint64_t SetTiffParams(const TiffDirectory& dir, const TiffFields& f, TIOParamsVals& p,
                            std::uint64_t metadataAllowance) {
    namespace t = tiff::tag;
    p.BitsPerSample = static_cast<int>(std::min<std::uint32_t>(f.bitsPerSample, 0xFFFF));
    p.SamplesPerPixel = static_cast<int>(std::min<std::uint32_t>(f.samplesPerPixel, 0xFFFF));
    // Clamped before the cast so that a size such as 0x80000000 becomes the largest int and not a
    // negative number.
    p.Width = static_cast<int>(std::min<std::uint32_t>(f.width, 0x7FFFFFFF));
    p.Height = static_cast<int>(std::min<std::uint32_t>(f.height, 0x7FFFFFFF));
    p.LittleEndian = dir.littleEndian();
    p.Orientation = f.orientation >= 1 && f.orientation <= 8 ? static_cast<int>(f.orientation) : 1;
    p.TIFFCompression = compressionParam(f.compression, f.t4Options);
    // Values 0 to 6 pass unchanged and 8 becomes 7; for any other the parameter keeps what the
    // caller had in it.
    if (f.photometric <= 6) p.PhotometricInterpretation = static_cast<std::uint8_t>(f.photometric);
    else if (f.photometric == 8) p.PhotometricInterpretation = 7;
    p.PlanarConfiguration = static_cast<int>(std::min<std::uint32_t>(f.planar, 0xFFFF));
    p.TIFFDocumentName = dir.text(t::DocumentName);
    p.TIFFImageDescription = dir.text(t::ImageDescription);
    p.TIFFPageName = dir.text(t::PageName);
    p.TIFFPageNumber = static_cast<int>(f.pageNumber);
    p.TIFFPageCount = static_cast<int>(f.pageCount);
    p.TIFFFillOrder = f.fillOrder == 2 ? 2 : 1;
    p.TIFFAlphaKind = f.extraSamples == 2 ? 2 : 1;
    // A grey page stored with the predictor is written back with it.
    p.TIFFGreyPredictor = f.predictor == tiff::predictor::Horizontal && f.samplesPerPixel == 1;
    // Unit 3 is the centimetre: 118.11 dots per centimetre times 2.54 is 299.9994, which rounds to
    // 300 dpi.
    const double factor = f.resolutionUnit == 3 ? 2.54 : 1.0;
    const int dpiX = scaledInt(f.xResolution, factor, true);
    const int dpiY = scaledInt(f.yResolution, factor, true);
    // A missing, invalid or zero-rounded resolution falls back to 300. The unreplaced dpiX and
    // dpiY are kept because DpiStated needs them to tell a real 300 from this default.
    p.DpiX = dpiX != 0 ? dpiX : 300;
    p.DpiY = dpiY != 0 ? dpiY : 300;
    // A resolution without a unit gives only the pixels' aspect, not their size.
    p.DpiStated = dpiX != 0 && dpiY != 0 && f.resolutionUnit != 1;
    p.TIFFXPos = scaledInt(f.xPosition, factor, false);
    p.TIFFYPos = scaledInt(f.yPosition, factor, false);
    // Cleared first so that a page without a palette does not keep the map of an earlier one; only
    // photometric 3 fills it.
    p.ColorMap.clear();
    if (f.photometric == 3) p.ColorMap = TiffColorMapEntries(f);
    return ReadTiffMetadata(dir, p, metadataAllowance);
}

}  // namespace pagimo::formats
