#include "formats/tiff_decode.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

#include "formats/bit_order.h"
#include "formats/ccitt_decoder.h"
#include "formats/deflate.h"
#include "formats/fax_source.h"
#include "formats/jpeg_codec.h"
#include "formats/lzw_decoder.h"
#include "formats/packbits.h"
#include "formats/pixel_convert.h"
#include "formats/predictor.h"
#include "formats/tiff_color.h"
#include "formats/tiff_tags.h"

namespace pagimo::formats {

namespace {

namespace code = tiff::compression;

// Largest expansion each coding allows, used to refuse sizes the data cannot hold:
// PackBits turns 2 bytes into 128, a 12-bit LZW code stands for up to 4096 bytes,
// Deflate reaches about 1032:1, and JPEG is given the same margin as LZW.
double maxExpansion(std::uint32_t compression) {
    switch (compression) {
    case code::None: return 1;
    case code::PackBits: return 64;
    case code::Lzw: return 2731;
    case code::AdobeDeflate:
    case code::Deflate: return 1032;
    default: return 4096;
    }
}

bool isOldJpeg(const TiffFields& f) {
    return (f.compression == code::OldJpeg || f.hasJpegInterchange) && f.jpegProc <= 1;
}

bool usesPredictor(const TiffFields& f) {
    return f.predictor == tiff::predictor::Horizontal &&
           (f.compression == code::Lzw || f.compression == code::AdobeDeflate ||
            f.compression == code::Deflate);
}

// One strip or tile: where it sits in the image and how many stored rows it holds.
struct Chunk {
    std::span<const std::uint8_t> data;
    std::uint32_t x0 = 0;
    std::uint32_t y0 = 0;
    std::uint32_t width = 0;
    std::uint32_t rows = 0;
};

// A range of the file's bytes.
struct ByteRange {
    std::size_t offset = 0;
    std::size_t length = 0;
};

// Bytes covered by the ranges together, each byte counted once.
std::uint64_t coveredBytes(std::vector<ByteRange> ranges) {
    std::sort(ranges.begin(), ranges.end(),
              [](const ByteRange& a, const ByteRange& b) { return a.offset < b.offset; });
    std::uint64_t covered = 0, end = 0;
    for (const ByteRange& r : ranges) {
        const std::uint64_t start = std::max<std::uint64_t>(r.offset, end);
        const std::uint64_t stop = std::uint64_t{r.offset} + r.length;
        if (stop > start) covered += stop - start;
        end = std::max(end, stop);
    }
    return covered;
}

// The JPEG stream fields prepare; the photometric is then that of the decoded pixels.
TiffFields decodedFields(const TiffFields& fields) {
    TiffFields f = fields;
    const bool jpeg = f.compression == code::Jpeg || isOldJpeg(f);
    // A JPEG stream carries its colour space; libjpeg delivers YCbCr data as RGB.
    if (jpeg && f.photometric == tiff::photometric::YCbCr) f.photometric = tiff::photometric::Rgb;
    return f;
}

bool knownCoding(std::uint32_t compression) {
    switch (compression) {
    case code::None:
    case code::CcittHuffman:
    case code::CcittT4:
    case code::CcittT6:
    case code::Lzw:
    case code::Jpeg:
    case code::AdobeDeflate:
    case code::PackBits:
    case code::Deflate: return true;
    default: return false;
    }
}

// Whether the decoder handles the coding and sample arrangement: fax codings hold only
// 1-bit rows, separate planes are read from strips of 8- or 16-bit samples only (not
// subsampled), never from tiles.
bool decodable(const TiffFields& f) {
    if (isOldJpeg(f)) return true;
    if (!knownCoding(f.compression) || (f.fax() && !f.bilevel())) return false;
    if (f.planar != 2 || f.samplesPerPixel <= 1) return true;
    if (f.tiled()) return false;
    return (f.bitsPerSample == 8 || f.bitsPerSample == 16) &&
           !(f.photometric == tiff::photometric::YCbCr && f.subsamplingH != 1);
}

// The layout of fields as decodedFields gives them, when the decoder handles them.
Status chooseLayout(const TiffFields& f, bool native, TiffLayout& layout) {
    const Status s = ChooseTiffLayout(f, native, layout);
    if (s != Status::Ok) return s;
    return decodable(f) ? Status::Ok : Status::Unsupported;
}

// The strip a PDF page can declare as it stands: the only strip of the page, of Group 4,
// or of Group 3 with every row after its EOL and no fill bits before them (T4Options bit
// 2), one bilevel sample with a black or white zero, its byte count given and inside the
// file. A strip longer than the page's pixels is not taken: pages sharing one long strip
// would otherwise each hold a copy of it.
std::shared_ptr<FaxSource> storedFaxStrip(const TiffBytes& data, const TiffFields& f) {
    FaxCoding coding{};
    if (f.tiled() || !f.bilevel() || f.rowsPerStrip < f.height || f.stripOffsets.size() != 1 ||
        f.stripByteCounts.size() != 1 || f.width == 0 || f.height == 0 ||
        (f.photometric != tiff::photometric::WhiteIsZero && f.photometric != tiff::photometric::BlackIsZero) ||
        !faxCodingForTiff(f.compression, f.t4Options, coding) || coding == FaxCoding::ModifiedHuffman ||
        (f.t4Options & 4u) != 0) {
        return nullptr;
    }
    const std::uint64_t offset = f.stripOffsets[0];
    const std::uint64_t length = f.stripByteCounts[0];
    const std::uint64_t pixelBytes = (std::uint64_t{f.width} + 7) / 8 * f.height;
    if (length == 0 || length > pixelBytes) return nullptr;
    const auto bytes = data.at(static_cast<std::size_t>(offset), static_cast<std::size_t>(length));
    if (!bytes) return nullptr;
    auto source = std::make_shared<FaxSource>();
    source->coding = coding;
    source->blackIs1 = f.photometric != tiff::photometric::WhiteIsZero;
    source->width = static_cast<int>(f.width);
    source->height = static_cast<int>(f.height);
    source->data.assign(bytes->begin(), bytes->end());
    if (f.fillOrder == 2) ReverseBitsInPlace(source->data);
    return source;
}

class PixelDecoder {
public:
    PixelDecoder(const TiffBytes& data, const TiffFields& fields, const TIOParamsVals& params,
                 const ProgressRecord& progress, const TiffReadLimits& limits, TiffReadBudget& budget,
                 TIEBitmap& bitmap, TIEBitmap* alpha)
        : m_data(data), m_f(decodedFields(fields)), m_params(params), m_progress(progress), m_limits(limits),
          m_budget(budget), m_bitmap(bitmap), m_alpha(alpha),
          m_storedYCbCr(m_f.photometric != fields.photometric) {}

    Status run();

private:
    Status checkSizes();
    Status checkMemory();
    Status allocate();
    std::optional<ByteRange> chunkRange(std::size_t index) const;
    std::optional<std::span<const std::uint8_t>> chunkData(std::size_t index) const;
    ByteRange oldJpegRange() const;
    Status decodeOldJpeg();
    Status decodeStrips();
    Status decodePlanarBand(std::uint32_t band, std::uint32_t y0, std::uint32_t rows);
    Status decodeTiles();
    Status decodeChunk(const Chunk& chunk);
    Status decodeFaxRows(const Chunk& chunk, FaxCoding coding);
    void keepFaxSource();
    Status decodeJpegChunk(const Chunk& chunk);
    Status decodeBytes(std::span<const std::uint8_t> in, std::size_t expected,
                       std::vector<std::uint8_t>& out) const;
    Status storedRows(std::span<const std::uint8_t> in, std::uint32_t width, std::uint32_t rows,
                      std::uint64_t rowBytes, std::vector<std::uint8_t>& out, std::uint32_t& complete) const;
    void place(std::uint32_t y, std::uint32_t x0, const std::uint8_t* row, const std::uint8_t* alpha,
               std::uint32_t width);
    void convertAndPlace(const std::uint8_t* stored, std::uint32_t y, std::uint32_t x0, std::uint32_t width);
    bool rowsDone(std::uint32_t rows) const;
    void finishRow(std::uint32_t y);
    void clearRowsLeft();

    const TiffBytes& m_data;
    TiffFields m_f;
    const TIOParamsVals& m_params;
    const ProgressRecord& m_progress;
    const TiffReadLimits& m_limits;
    TiffReadBudget& m_budget;
    TIEBitmap& m_bitmap;
    TIEBitmap* m_alpha;
    TiffLayout m_layout;
    bool m_storedYCbCr;
    std::uint64_t m_backing = 0;      // file bytes the page needs at the least
    bool m_cleanFax = false;          // the last fax strip decoded without damage
    std::uint32_t m_rowsWritten = 0;  // strips: rows from the top written whole
    std::optional<TiffRowConverter> m_converter;
    std::vector<std::uint8_t> m_stored;  // the decoded rows of the strip or tile at hand
    std::vector<std::uint8_t> m_rowBuffer;
    std::vector<std::uint8_t> m_alphaBuffer;
};

std::optional<ByteRange> PixelDecoder::chunkRange(std::size_t index) const {
    const auto& offsets = m_f.tiled() && !m_f.tileOffsets.empty() ? m_f.tileOffsets : m_f.stripOffsets;
    const auto& counts = m_f.tiled() && !m_f.tileOffsets.empty() ? m_f.tileByteCounts : m_f.stripByteCounts;
    if (index >= offsets.size() || offsets[index] >= m_data.size()) return std::nullopt;
    const std::size_t offset = offsets[index];
    const std::size_t rest = m_data.size() - offset;
    const std::size_t count =
        index < counts.size() && counts[index] != 0 && counts[index] <= rest ? counts[index] : rest;
    return ByteRange{offset, count};
}

std::optional<std::span<const std::uint8_t>> PixelDecoder::chunkData(std::size_t index) const {
    const auto range = chunkRange(index);
    if (!range) return std::nullopt;
    return m_data.at(range->offset, range->length);
}

ByteRange PixelDecoder::oldJpegRange() const {
    const std::size_t offset = m_f.jpegInterchangeOffset;
    if (offset >= m_data.size()) return {offset, 0};
    const std::size_t rest = m_data.size() - offset;
    const std::size_t length =
        m_f.jpegInterchangeLength != 0 && m_f.jpegInterchangeLength <= rest ? m_f.jpegInterchangeLength : rest;
    return {offset, length};
}

Status PixelDecoder::checkSizes() {
    if (m_f.width == 0 || m_f.height == 0) return Status::BadHeader;
    if (std::uint64_t{m_f.width} * m_f.height > m_limits.maxPixels) return Status::TooLarge;
    std::uint64_t chunks = 0, rowsStored = 0, rowBytes = 0;
    std::vector<ByteRange> ranges;
    if (isOldJpeg(m_f)) {
        rowsStored = m_f.height;
        rowBytes = StoredRowBytes(m_f, m_f.width);
        ranges.push_back(oldJpegRange());
    } else if (m_f.tiled()) {
        if (m_f.tileWidth <= 0 || m_f.tileLength <= 0) return Status::BadHeader;
        const auto tw = static_cast<std::uint64_t>(m_f.tileWidth);
        const auto tl = static_cast<std::uint64_t>(m_f.tileLength);
        if (tw * tl > m_limits.maxPixels) return Status::TooLarge;
        chunks = ((m_f.width + tw - 1) / tw) * ((m_f.height + tl - 1) / tl);
        rowsStored = chunks * tl;  // tiles are stored whole, padding included
        rowBytes = StoredRowBytes(m_f, tw);
    } else {
        const std::uint64_t planes = m_f.planar == 2 ? m_f.samplesPerPixel : 1;
        chunks = planes * ((m_f.height + std::uint64_t{m_f.rowsPerStrip} - 1) / m_f.rowsPerStrip);
        rowsStored = planes * m_f.height;  // the last strip of each plane may be short
        rowBytes = StoredRowBytes(m_f, m_f.width) / planes;
    }
    for (std::size_t i = 0; i < chunks; ++i) {
        const auto range = chunkRange(i);
        if (!range) break;
        ranges.push_back(*range);
    }
    // A size the strips or tiles cannot hold means their data is cut short or missing;
    // a fax row takes at least one bit.
    const double rows = static_cast<double>(rowsStored);
    const double least = m_f.fax() ? rows / 8
                                   : rows * static_cast<double>(rowBytes) / maxExpansion(m_f.compression);
    const auto available = static_cast<double>(coveredBytes(std::move(ranges)));
    const double fileLeft =
        static_cast<double>(m_data.size() - std::min<std::uint64_t>(m_budget.backingBytes, m_data.size()));
    if (least > available || least > fileLeft) return Status::Truncated;
    m_backing = static_cast<std::uint64_t>(std::ceil(least));
    return Status::Ok;
}

// The bitmap, its mask, a whole-bitmap conversion and the decoded rows of the largest
// strip or tile, against what the caller's budget still allows.
Status PixelDecoder::checkMemory() {
    const auto bitmapBytes = [this](TIEPixelFormat f) {
        return std::uint64_t{RowLengthFor(static_cast<int>(m_f.width), f)} * m_f.height;
    };
    const std::uint64_t kept = bitmapBytes(m_layout.final) +
                               (m_alpha && m_layout.alpha ? std::uint64_t{m_f.width} * m_f.height : 0);
    const std::uint64_t chunkRows = m_f.tiled() ? static_cast<std::uint64_t>(m_f.tileLength)
                                                : std::min(m_f.rowsPerStrip, m_f.height);
    const std::uint64_t chunkWidth = m_f.tiled() ? static_cast<std::uint64_t>(m_f.tileWidth) : m_f.width;
    const std::uint64_t peak = kept + chunkRows * StoredRowBytes(m_f, chunkWidth) +
                               (m_layout.final != m_layout.decoded ? bitmapBytes(m_layout.decoded) : 0);
    if (m_budget.heldBytes > m_budget.maxHeldBytes || peak > m_budget.maxHeldBytes - m_budget.heldBytes) {
        m_budget.exhausted = true;
        return Status::TooLarge;
    }
    m_budget.heldBytes += kept;
    m_budget.backingBytes += m_backing;
    return Status::Ok;
}

Status PixelDecoder::allocate() {
    const int w = static_cast<int>(m_f.width), h = static_cast<int>(m_f.height);
    // Strips write whole rows from the top, and the rows they leave are cleared at the
    // end, so their page is not cleared first; tiles fill rows piece by piece.
    const bool allocated = m_f.tiled() ? m_bitmap.Allocate(w, h, m_layout.decoded)
                                       : m_bitmap.AllocateForOverwrite(w, h, m_layout.decoded);
    if (!allocated) return Status::TooLarge;
    if (m_alpha) {
        m_alpha->Clear();
        if (m_layout.alpha && !m_alpha->Allocate(w, h, TIEPixelFormat::ie8g)) return Status::TooLarge;
    }
    m_converter.emplace(m_f, m_layout, m_f.littleEndian);
    return Status::Ok;
}

Status PixelDecoder::run() {
    if (const Status s = chooseLayout(m_f, m_params.NativePixelFormat, m_layout); s != Status::Ok) {
        return s;
    }
    if (const Status s = checkSizes(); s != Status::Ok) return s;
    if (const Status s = checkMemory(); s != Status::Ok) return s;
    if (const Status s = allocate(); s != Status::Ok) return s;
    Status status = Status::Ok;
    if (isOldJpeg(m_f)) status = decodeOldJpeg();
    else if (m_f.tiled()) status = decodeTiles();
    else if (!m_f.stripOffsets.empty()) status = decodeStrips();
    else status = Status::BadHeader;
    if (!m_f.tiled()) clearRowsLeft();
    if (m_layout.decoded == TIEPixelFormat::ie8p) m_bitmap.Palette() = m_converter->palette();
    if (m_layout.final != m_layout.decoded && !ConvertPixelFormat(m_bitmap, m_layout.final)) {
        return Status::TooLarge;
    }
    if (status == Status::Ok && !m_progress.aborted()) keepFaxSource();
    return status;
}

// Keeps the strip with the bitmap when the page is its clean decode (StoredFaxStrip).
void PixelDecoder::keepFaxSource() {
    if (!m_cleanFax) return;
    if (auto source = storedFaxStrip(m_data, m_f)) m_bitmap.SetSource(std::move(source));
}

bool PixelDecoder::rowsDone(std::uint32_t rows) const {
    m_progress.report(static_cast<int>(rows * (100.0 / m_f.height)));
    return !m_progress.aborted();
}

Status PixelDecoder::decodeOldJpeg() {
    const ByteRange range = oldJpegRange();
    const auto bytes = m_data.at(range.offset, range.length);
    if (!bytes || bytes->empty()) return Status::Truncated;
    return decodeJpegChunk({*bytes, 0, 0, m_f.width, m_f.height});
}

Status PixelDecoder::decodeStrips() {
    std::uint32_t y = 0;
    for (std::uint32_t band = 0; y < m_f.height; ++band) {
        const std::uint32_t rows = std::min(m_f.rowsPerStrip, m_f.height - y);
        Status s = Status::Ok;
        if (m_f.planar == 2 && m_f.samplesPerPixel > 1) {
            s = decodePlanarBand(band, y, rows);
        } else {
            const auto bytes = chunkData(band);
            if (!bytes) return Status::Truncated;
            s = decodeChunk({*bytes, 0, y, m_f.width, rows});
        }
        if (s != Status::Ok || m_progress.aborted()) return s;
        y += rows;
    }
    return Status::Ok;
}

Status PixelDecoder::decodePlanarBand(std::uint32_t band, std::uint32_t y0, std::uint32_t rows) {
    const std::uint32_t planes = m_f.samplesPerPixel;
    const std::uint64_t bandsPerPlane = (std::uint64_t{m_f.height} + m_f.rowsPerStrip - 1) / m_f.rowsPerStrip;
    const std::size_t sampleBytes = m_f.bitsPerSample / 8;
    TiffFields plane = m_f;
    plane.samplesPerPixel = 1;
    const std::uint64_t planeRowBytes = StoredRowBytes(plane, m_f.width);
    std::vector<std::vector<std::uint8_t>> decoded(planes);
    std::uint32_t complete = rows;
    for (std::uint32_t p = 0; p < planes; ++p) {
        const auto bytes = chunkData(static_cast<std::size_t>(p * bandsPerPlane + band));
        std::uint32_t planeRows = 0;
        const Status s = bytes ? storedRows(*bytes, m_f.width, rows, planeRowBytes, decoded[p], planeRows)
                               : Status::Truncated;
        complete = std::min(complete, planeRows);
        if (s != Status::Ok && complete == 0) return s;
    }
    std::vector<std::uint8_t> row(planeRowBytes * planes);
    for (std::uint32_t i = 0; i < complete; ++i) {
        for (std::uint32_t p = 0; p < planes; ++p) {
            const std::uint8_t* src = decoded[p].data() + i * planeRowBytes;
            for (std::size_t x = 0; x < m_f.width; ++x) {
                std::memcpy(&row[(x * planes + p) * sampleBytes], src + x * sampleBytes, sampleBytes);
            }
        }
        convertAndPlace(row.data(), y0 + i, 0, m_f.width);
        if (!rowsDone(y0 + i + 1)) return Status::Ok;
    }
    return complete == rows ? Status::Ok : Status::Truncated;
}

Status PixelDecoder::decodeTiles() {
    const auto tw = static_cast<std::uint32_t>(m_f.tileWidth);
    const auto tl = static_cast<std::uint32_t>(m_f.tileLength);
    std::size_t index = 0;
    for (std::uint32_t y0 = 0; y0 < m_f.height; y0 += tl) {
        for (std::uint32_t x0 = 0; x0 < m_f.width; x0 += tw, ++index) {
            const auto bytes = chunkData(index);
            if (!bytes) return Status::Truncated;
            if (const Status s = decodeChunk({*bytes, x0, y0, tw, tl}); s != Status::Ok) return s;
        }
        if (!rowsDone(std::min(m_f.height, y0 + tl))) return Status::Ok;
    }
    return Status::Ok;
}

Status PixelDecoder::decodeBytes(std::span<const std::uint8_t> in, std::size_t expected,
                                 std::vector<std::uint8_t>& out) const {
    std::vector<std::uint8_t> reversed;
    if (m_f.fillOrder == 2) {
        reversed.assign(in.begin(), in.end());
        ReverseBitsInPlace(reversed);
        in = reversed;
    }
    switch (m_f.compression) {
    case code::None:
        out.assign(in.begin(), in.begin() + static_cast<std::ptrdiff_t>(std::min(expected, in.size())));
        return out.size() == expected ? Status::Ok : Status::Truncated;
    case code::Lzw:
        return m_params.TIFFLZWDecompress ? m_params.TIFFLZWDecompress(in, expected, out)
                                          : LzwDecode(in, expected, out);
    case code::PackBits: out.clear(); return PackBitsDecode(in, expected, out);
    case code::AdobeDeflate:
    case code::Deflate: return DeflateDecode(in, expected, out);
    default: return Status::Unsupported;
    }
}

// Decodes the stored rows of one strip or tile into out; complete receives how many
// whole rows were decoded. The status is the coding's, Ok only when all rows are there.
Status PixelDecoder::storedRows(std::span<const std::uint8_t> in, std::uint32_t width, std::uint32_t rows,
                                std::uint64_t rowBytes, std::vector<std::uint8_t>& out,
                                std::uint32_t& complete) const {
    const std::size_t expected = static_cast<std::size_t>(rowBytes) * rows;
    Status s = Status::Ok;
    FaxCoding coding{};
    if (faxCodingForTiff(m_f.compression, m_f.t4Options, coding)) {
        FaxDecodeOptions options;
        options.coding = coding;
        options.fillOrder = m_f.fillOrder == 2 ? FaxFillOrder::LsbFirst : FaxFillOrder::MsbFirst;
        options.sense = FaxPixelSense::BlackIsOne;
        out.assign(expected, 0);
        s = decodeFaxStrip(in, width, rows, options, {}, out, static_cast<std::size_t>(rowBytes)).status;
        if (s != Status::Ok) out.clear();
    } else {
        s = decodeBytes(in, expected, out);
    }
    complete = static_cast<std::uint32_t>(std::min<std::size_t>(out.size() / rowBytes, rows));
    if (s == Status::Ok && complete < rows) s = Status::Truncated;
    if (usesPredictor(m_f)) {
        const int samples = m_f.planar == 2 ? 1 : static_cast<int>(m_f.samplesPerPixel);
        for (std::uint32_t i = 0; i < complete; ++i) {
            const Status p = UndoHorizontalPredictor(std::span(out).subspan(i * rowBytes, rowBytes), samples,
                                                     static_cast<int>(m_f.bitsPerSample), m_f.littleEndian);
            if (p != Status::Ok) {
                complete = 0;
                return p;
            }
        }
    }
    return s;
}

// A fax strip is decoded straight into the bitmap's rows, in the pixel sense that needs
// no conversion: WhiteIsZero data as the bitmap's 1 = white, any other photometric with
// the stored bits (fax black = 1). Progress and the abort flag are then taken row by row;
// the rows after the one at which the caller aborts count as not written.
Status PixelDecoder::decodeFaxRows(const Chunk& chunk, FaxCoding coding) {
    FaxDecodeOptions options;
    options.coding = coding;
    options.fillOrder = m_f.fillOrder == 2 ? FaxFillOrder::LsbFirst : FaxFillOrder::MsbFirst;
    options.sense = m_f.photometric == tiff::photometric::WhiteIsZero ? FaxPixelSense::WhiteIsOne
                                                                      : FaxPixelSense::BlackIsOne;
    const std::uint32_t rows = std::min(chunk.rows, m_f.height - chunk.y0);
    const std::size_t stride = m_bitmap.RowLength();
    const std::span<std::uint8_t> pixels = m_bitmap.Pixels().subspan(chunk.y0 * stride);
    const FaxDecodeResult r = decodeFaxStrip(chunk.data, m_f.width, rows, options, {}, pixels, stride);
    if (r.status != Status::Ok) return r.status;
    m_cleanFax = isCleanFaxDecode(r, rows, coding);
    for (std::uint32_t i = 0; i < rows; ++i) {
        finishRow(chunk.y0 + i);
        if (!rowsDone(chunk.y0 + i + 1)) break;
    }
    return Status::Ok;
}

Status PixelDecoder::decodeChunk(const Chunk& chunk) {
    if (m_f.compression == code::Jpeg) return decodeJpegChunk(chunk);
    FaxCoding coding{};
    if (!m_f.tiled() && faxCodingForTiff(m_f.compression, m_f.t4Options, coding)) {
        return decodeFaxRows(chunk, coding);
    }
    const std::uint64_t rowBytes = StoredRowBytes(m_f, chunk.width);
    std::uint32_t complete = 0;
    Status s = Status::Ok;
    const std::uint8_t* rows = nullptr;
    if (m_f.compression == code::None && m_f.fillOrder != 2) {
        // Uncompressed rows are converted where they lie in the file.
        complete =
            static_cast<std::uint32_t>(std::min<std::uint64_t>(chunk.data.size() / rowBytes, chunk.rows));
        if (complete < chunk.rows) s = Status::Truncated;
        rows = chunk.data.data();
    } else {
        // One buffer serves every strip, so its pages are not given back and faulted in
        // again for each one.
        s = storedRows(chunk.data, chunk.width, chunk.rows, rowBytes, m_stored, complete);
        rows = m_stored.data();
    }
    for (std::uint32_t i = 0; i < complete && chunk.y0 + i < m_f.height; ++i) {
        convertAndPlace(rows + i * rowBytes, chunk.y0 + i, chunk.x0, chunk.width);
        if (!m_f.tiled() && !rowsDone(chunk.y0 + i + 1)) return Status::Ok;
    }
    return s;
}

Status PixelDecoder::decodeJpegChunk(const Chunk& chunk) {
    JpegDecodeOptions options;
    // The stream must fit its strip or tile; a larger declared size is refused before
    // libjpeg allocates for it.
    options.limits.maxPixels = std::min(m_limits.maxPixels, std::uint64_t{chunk.width} * chunk.rows);
    options.tables = m_f.jpegTables;
    if (m_f.samplesPerPixel == 3) {
        options.storedAs = m_storedYCbCr ? JpegColorSpace::YCbCr : JpegColorSpace::RGB;
    }
    TIEBitmap decoded;
    JpegDecodeInfo info;
    const Status s = DecodeJpeg(chunk.data, decoded, options, info);
    if (decoded.Empty()) return s == Status::Ok ? Status::BadCode : s;
    if (decoded.PixelFormat() != m_layout.decoded) return Status::Unsupported;
    const auto width = std::min<std::uint32_t>(chunk.width, static_cast<std::uint32_t>(decoded.Width()));
    const auto rows = std::min<std::uint32_t>(chunk.rows, static_cast<std::uint32_t>(decoded.Height()));
    for (std::uint32_t i = 0; i < rows && chunk.y0 + i < m_f.height; ++i) {
        place(chunk.y0 + i, chunk.x0, decoded.Row(static_cast<int>(i)), nullptr, width);
        if (!m_f.tiled() && !rowsDone(chunk.y0 + i + 1)) return Status::Ok;
    }
    return rows < chunk.rows && chunk.y0 + rows < m_f.height ? Status::Truncated : s;
}

void PixelDecoder::convertAndPlace(const std::uint8_t* stored, std::uint32_t y, std::uint32_t x0,
                                   std::uint32_t width) {
    const bool alpha = m_alpha && m_layout.alpha;
    if (!m_f.tiled()) {
        // A strip's row spans the bitmap: it is converted straight into the bitmap's row.
        const int iy = static_cast<int>(y);
        m_converter->convert(stored, static_cast<int>(m_f.width), m_bitmap.Row(iy),
                             alpha ? m_alpha->Row(iy) : nullptr);
        finishRow(y);
        return;
    }
    m_rowBuffer.resize(RowLengthFor(static_cast<int>(width), m_layout.decoded));
    m_alphaBuffer.resize(width);
    m_converter->convert(stored, static_cast<int>(width), m_rowBuffer.data(),
                         alpha ? m_alphaBuffer.data() : nullptr);
    place(y, x0, m_rowBuffer.data(), alpha ? m_alphaBuffer.data() : nullptr, width);
}

// Copies the first pixels of a converted row into bitmap row y from column x0, cut at
// the bitmap's width.
void PixelDecoder::place(std::uint32_t y, std::uint32_t x0, const std::uint8_t* row, const std::uint8_t* alpha,
                         std::uint32_t width) {
    const std::uint32_t n = std::min(width, m_f.width - x0);
    const int iy = static_cast<int>(y);
    std::uint8_t* dest = m_bitmap.Row(iy);
    if (!m_f.tiled()) {
        // A strip's row may be given narrower than the bitmap; the rest stays zero.
        std::fill_n(dest, m_bitmap.RowLength(), std::uint8_t{0});
        m_rowsWritten = y + 1;
    }
    if (m_layout.decoded == TIEPixelFormat::ie1g) {
        std::uint32_t x = 0;
        if (x0 % 8 == 0) {
            std::memcpy(dest + x0 / 8, row, n / 8);
            x = n / 8 * 8;
        }
        for (; x < n; ++x) {
            const bool white = (row[x >> 3] & (0x80u >> (x & 7))) != 0;
            m_bitmap.SetBit(static_cast<int>(x0 + x), iy, white);
        }
    } else {
        const std::size_t bpp = static_cast<std::size_t>(m_bitmap.BitsPerPixel() / 8);
        std::memcpy(dest + x0 * bpp, row, n * bpp);
    }
    if (alpha) std::memcpy(m_alpha->Row(iy) + x0, alpha, n);
}

// Leaves a row written whole as a zero-filled bitmap would hold it: the bits of an ie1g
// row's last byte past the width and the padding bytes after the pixels are 0.
void PixelDecoder::finishRow(std::uint32_t y) {
    std::uint8_t* row = m_bitmap.Row(static_cast<int>(y));
    const std::size_t bits = std::size_t{m_f.width} * static_cast<std::size_t>(m_bitmap.BitsPerPixel());
    const std::size_t used = (bits + 7) / 8;
    if (bits % 8 != 0) row[used - 1] &= static_cast<std::uint8_t>(0xFFu << (8 - bits % 8));
    std::fill(row + used, row + m_bitmap.RowLength(), std::uint8_t{0});
    m_rowsWritten = y + 1;
}

// Clears the rows below those written: the decode stopped early or failed.
void PixelDecoder::clearRowsLeft() {
    if (m_bitmap.Empty() || m_rowsWritten >= m_f.height) return;
    const auto pixels = m_bitmap.Pixels();
    std::fill(pixels.begin() + static_cast<std::ptrdiff_t>(m_rowsWritten * m_bitmap.RowLength()), pixels.end(),
              std::uint8_t{0});
}

}  // namespace

Status TiffPixelFormat(const TiffFields& fields, bool nativePixelFormat, TIEPixelFormat& format) {
    TiffLayout layout;
    const Status s = chooseLayout(decodedFields(fields), nativePixelFormat, layout);
    format = s == Status::Ok ? layout.final : TIEPixelFormat::None;
    return s;
}

bool TiffHasAlpha(const TiffFields& fields, bool nativePixelFormat) {
    TiffLayout layout;
    return chooseLayout(decodedFields(fields), nativePixelFormat, layout) == Status::Ok && layout.alpha;
}

Status DecodeTiffPixels(const TiffBytes& data, const TiffFields& fields, const TIOParamsVals& params,
                        const ProgressRecord& progress, const TiffReadLimits& limits, TiffReadBudget& budget,
                        TIEBitmap& bitmap, TIEBitmap* alpha) {
    return PixelDecoder(data, fields, params, progress, limits, budget, bitmap, alpha).run();
}

std::shared_ptr<const FaxSource> StoredFaxStrip(const TiffBytes& data, const TiffFields& fields,
                                                bool nativePixelFormat, const TiffReadLimits& limits) {
    TIEPixelFormat format{};
    if (TiffPixelFormat(fields, nativePixelFormat, format) != Status::Ok || format != TIEPixelFormat::ie1g) {
        return nullptr;
    }
    const TiffFields f = decodedFields(fields);
    // A page the reader would refuse for its size is not taken either.
    if (std::uint64_t{f.width} * f.height > limits.maxPixels) return nullptr;
    return storedFaxStrip(data, f);
}

}  // namespace pagimo::formats
