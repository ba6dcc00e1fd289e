/*
 * Writes a bitmap as a page of a little-endian TIFF: in a new file, inserted into an existing
 * chain of directories, or appended to a growing document. For a bitmap the pixel data goes out
 * first and the directory last; a 4-byte pointer, in the header or in the preceding directory, is
 * patched to link the page in. walkChain finds that pointer for an insertion, while
 * TiffDocumentWriter remembers where its last page left it and needs no walk. Once a write has
 * failed, the document writer refuses further pages.
 */
#include "formats/tiff_writer.h"

#include <algorithm>
#include <array>
#include <optional>
#include <unordered_set>

#include "formats/deflate.h"
#include "formats/detail/tiff_write_metadata.h"
#include "formats/detail/tiff_ifd.h"
#include "formats/detail/tiff_page_plan.h"
#include "formats/detail/tiff_strips.h"
#include "formats/jpeg_codec.h"
#include "formats/tiff_page_move.h"
#include "formats/tiff_tags.h"

namespace pagimo::formats {

namespace {

using detail::IfdBuilder;
using detail::PageOutput;
using detail::PagePlan;
using detail::StripTable;
namespace tag = tiff::tag;
namespace c = tiff::compression;

// Where the new directory is linked into an existing chain.
struct ChainLink {
    std::uint64_t pointerPosition = 0;  // the 4-byte pointer to patch
    std::uint32_t oldValue = 0;         // what it pointed to, the new directory's next
    int pages = 0;
};

// n is 2 or 4; bytes not read stay zero, so one expression serves both sizes. The top byte is
// widened to unsigned before its shift because 0x80 << 24 does not fit an int.
std::optional<std::uint32_t> readLe(Stream& s, std::size_t n) {
    std::array<std::uint8_t, 4> b{};
    if (s.read(std::span(b).first(n)) != n) return std::nullopt;
    return static_cast<std::uint32_t>(b[0] | b[1] << 8 | b[2] << 16) | static_cast<std::uint32_t>(b[3]) << 24;
}

// Walks the directory chain of the TIFF at offset 0 and finds the pointer to patch for
// a page inserted at `index`. Nothing when the stream is not a little-endian TIFF, or the
// chain points outside the stream or back onto itself.
std::optional<ChainLink> walkChain(Stream& s, int index) {
    std::array<std::uint8_t, 4> header{};
    if (s.read(header) != header.size() || header[0] != 'I' || header[1] != 'I') return std::nullopt;
    const std::uint64_t size = s.size();
    ChainLink link;
    bool linked = false;
    std::unordered_set<std::uint32_t> seen;
    // After the four header bytes, p is the position of the pointer to the first directory. The
    // stream must stand at 0 on entry for this to agree with the absolute offsets below.
    std::uint64_t p = s.position();
    int i = 0;
    while (true) {
        if (!s.seek(p)) return std::nullopt;
        const auto v = readLe(s, 4);
        if (!v) return std::nullopt;
        // With three pages, index 1 takes the pointer in the first directory, and index 9 takes
        // the zero that ends the chain, which appends the page. The loop runs on after that to
        // count the pages and check the rest of the chain.
        if (!linked && (i == index || (*v == 0 && i < index))) {
            link.pointerPosition = p;
            link.oldValue = *v;
            linked = true;
        }
        if (*v == 0) break;
        if (*v + std::uint64_t{2} > size || !seen.insert(*v).second || !s.seek(*v)) return std::nullopt;
        const auto n = readLe(s, 2);
        if (!n) return std::nullopt;
        // The next pointer follows the entries: a directory at 8 with 10 entries has it at 8 + 2 +
        // 120 = 130.
        p = *v + std::uint64_t{2} + std::uint64_t{tiff::kIfdEntrySize} * (*n & 0xFFFFu);
        ++i;
    }
    link.pages = i + 1;
    return link;
}

std::vector<std::uint16_t> bitsPerSampleValues(const PagePlan& plan) {
    return std::vector<std::uint16_t>(static_cast<std::size_t>(plan.samples),
                                      static_cast<std::uint16_t>(plan.bits));
}

// The tag holds all reds, then all greens, then all blues, in 16 bits. The factor 257 repeats a
// byte in both halves, so 255 becomes 65535.
std::vector<std::uint16_t> colorMapValues(const PagePlan& plan) {
    const std::size_t n = plan.colorMap.size();
    std::vector<std::uint16_t> v(3 * n);
    for (std::size_t i = 0; i < n; ++i) {
        v[i] = static_cast<std::uint16_t>(plan.colorMap[i].red * 257);
        v[n + i] = static_cast<std::uint16_t>(plan.colorMap[i].green * 257);
        v[2 * n + i] = static_cast<std::uint16_t>(plan.colorMap[i].blue * 257);
    }
    return v;
}

bool isFax(const PagePlan& plan) {
    return plan.compression >= c::CcittHuffman && plan.compression <= c::CcittT6;
}

// JPEG pages: the whole working bitmap as one baseline stream, one strip.
bool writeJpeg(PageOutput& out, const PagePlan& plan, StripTable& table) {
    out.progress().report(0);
    std::vector<std::uint8_t> stream;
    // The stream is encoded in memory first, so a failed encode leaves no partial strip in the
    // output.
    if (EncodeJpeg(*plan.working(), plan.jpeg, stream) != Status::Ok) return out.fail();
    const auto start = out.offset();
    if (!start || !out.write(stream)) return false;
    auto length = static_cast<std::uint32_t>(stream.size());
    table.rowsPerStrip = static_cast<std::uint32_t>(plan.working()->Height());
    std::uint32_t skip = 0;
    if (plan.compression == c::OldJpeg) {
        // The strip of an old-style JPEG page starts at the start-of-scan marker.
        static constexpr std::array<std::uint8_t, 2> kSos = {0xFF, 0xDA};
        const auto it = std::search(stream.begin(), stream.end(), kSos.begin(), kSos.end());
        skip = static_cast<std::uint32_t>(it == stream.end() ? 0 : it - stream.begin());
        table.jpegOffset = *start;
        table.jpegLength = length;
    }
    // For an old-style stream of 5000 bytes at offset 8 with the marker at byte 600, the strip is
    // 4400 bytes at 608, while jpegOffset and jpegLength still describe all 5000 at 8. Without a
    // marker both cover the same bytes.
    table.offsets.push_back(*start + skip);
    table.byteCounts.push_back(length - skip);
    return true;
}

std::uint32_t positionNumerator(int pos) {
    return static_cast<std::uint32_t>(static_cast<std::int64_t>(pos) * 10000);
}

// Tags from 254 to 270, then the strip data and the rest, in the order of TIFF 6.0's
// tag numbers, so out-of-line values and strips follow one another in one pass.
bool writeTags(IfdBuilder& ifd, PageOutput& out, const PagePlan& plan, const TIOParamsVals& params) {
    const bool fax = isFax(plan);
    const auto& meta = params.Metadata;
    // The chain stops at the first add that fails. With EXIF, ImageDescription is left to
    // AddExifTags so that it is not added twice.
    bool ok = ifd.addLong(tag::NewSubfileType, 0) &&
              ifd.addLong(tag::ImageWidth, static_cast<std::uint32_t>(plan.working()->Width())) &&
              ifd.addLong(tag::ImageLength, static_cast<std::uint32_t>(plan.working()->Height())) &&
              ifd.addShorts(tag::BitsPerSample, bitsPerSampleValues(plan)) &&
              ifd.addShort(tag::Compression, plan.compression) &&
              ifd.addShort(tag::PhotometricInterpretation, plan.photometric) &&
              (!fax ||
               ifd.addShort(tag::FillOrder, static_cast<std::uint16_t>(params.TIFFFillOrder == 2 ? 2 : 1))) &&
              ifd.addAscii(tag::DocumentName, params.TIFFDocumentName) &&
              (params.HasEXIF || ifd.addAscii(tag::ImageDescription, params.TIFFImageDescription));
    if (!ok) return false;

    // The table is filled while the pixels are written, so the strip offset, row and byte count
    // tags can only be added afterwards.
    StripTable strips;
    const bool jpeg = plan.compression == c::Jpeg || plan.compression == c::OldJpeg;
    ok = jpeg ? writeJpeg(out, plan, strips)
              : detail::WriteStrips(out, plan, DeflateLevelFor(params.TIFFZIPCompression), params.TIFFFillOrder,
                                    strips);
    if (!ok) return false;

    ok = ifd.addLongs(tag::StripOffsets, strips.offsets) &&
         ifd.addShort(tag::SamplesPerPixel, static_cast<std::uint16_t>(plan.samples)) &&
         ifd.addLong(tag::RowsPerStrip, strips.rowsPerStrip) &&
         ifd.addLongs(tag::StripByteCounts, strips.byteCounts);
    if (!ok) return false;
    if (params.HasEXIF) {
        if (!detail::AddExifTags(ifd, out, params)) return false;
    } else {
        // Unlike AddExifTags, which leaves out a zero resolution, this branch writes it as 0/1.
        const auto dpi = [](int v) { return static_cast<std::uint32_t>(std::max(v, 0)); };
        ok = ifd.addRational(tag::XResolution, dpi(params.DpiX), 1) &&
             ifd.addRational(tag::YResolution, dpi(params.DpiY), 1) && ifd.addShort(tag::ResolutionUnit, 2);
        if (!ok) return false;
    }
    const std::uint16_t pages[2] = {static_cast<std::uint16_t>(params.TIFFPageNumber),
                                    static_cast<std::uint16_t>(params.TIFFPageCount)};
    // PageNumber is left out only when number and count are both negative. The lowest bit of
    // T4Options marks two-dimensional coding. ExtraSamples is 2 for unassociated alpha and 1, the
    // fallback, for associated alpha.
    ok = (!fax || ifd.addShort(tag::PlanarConfiguration, 1)) &&
         ifd.addAscii(tag::PageName, params.TIFFPageName) &&
         (params.TIFFXPos == 0 || ifd.addRational(tag::XPosition, positionNumerator(params.TIFFXPos), 10000)) &&
         (params.TIFFYPos == 0 || ifd.addRational(tag::YPosition, positionNumerator(params.TIFFYPos), 10000)) &&
         ((plan.compression != c::CcittT4 && plan.compression != c::CcittT6) ||
          (ifd.addLong(tag::T4Options, plan.faxTwoD ? 1 : 0) && ifd.addLong(tag::T6Options, 0))) &&
         ((params.TIFFPageNumber < 0 && params.TIFFPageCount < 0) || ifd.addShorts(tag::PageNumber, pages)) &&
         (!plan.predictor || ifd.addShort(tag::Predictor, tiff::predictor::Horizontal)) &&
         (plan.photometric != tiff::photometric::Palette ||
          ifd.addShorts(tag::ColorMap, colorMapValues(plan))) &&
         (!fax || ifd.addShort(tag::CleanFaxData, 0)) &&
         (!plan.writeAlpha || ifd.addShort(tag::ExtraSamples, params.TIFFAlphaKind == 2 ? 2 : 1));
    if (!ok) return false;
    if (plan.compression == c::OldJpeg) {
        // The subsampling is fixed at 2, 2 here and not taken from plan.jpeg, so the two have to
        // agree.
        const std::uint16_t subsampling[2] = {2, 2};
        ok = ifd.addShort(tag::JPEGProc, 1) && ifd.addLong(tag::JPEGInterchangeFormat, strips.jpegOffset) &&
             ifd.addLong(tag::JPEGInterchangeFormatLength, strips.jpegLength) &&
             ifd.addShorts(tag::YCbCrSubSampling, subsampling);
        if (!ok) return false;
    }
    return detail::AddMetadataTags(ifd, meta);
}

// Writes the page at the end of the stream (link set) or as a new file at the stream's
// position, and returns the position of its directory's next pointer; nothing when the
// page was not completed (abort flag set).
std::optional<std::uint64_t> writePage(Stream& stream, const ChainLink* link, const TIEBitmap& bitmap,
                                       TIOParamsVals& params, const ProgressRecord& progress) {
    const std::uint64_t start = stream.position();
    PageOutput out(stream, progress);
    auto plan = bitmap.Empty() ? std::nullopt : detail::PlanPage(bitmap, params);
    if (!plan) {
        out.fail();
        return std::nullopt;
    }
    // The directory's offset is not known yet, so a new file starts with eight zero bytes that the
    // header overwrites later. A linked page goes to the end of the stream, whatever its place in
    // the chain.
    static constexpr std::array<std::uint8_t, 8> kReserved{};
    if (link ? !out.seek(stream.size()) : !out.write(kReserved)) return std::nullopt;

    IfdBuilder ifd(out);
    if (!writeTags(ifd, out, *plan, params) || !out.alignEven()) return std::nullopt;
    const auto ifdOffset = out.offset();
    if (!ifdOffset) return std::nullopt;
    // A new file gets all eight bytes as its header: byte order, 42 and the directory offset. An
    // existing chain gets only the last four, over the old pointer.
    std::array<std::uint8_t, 8> patch{'I', 'I', 42, 0};
    StoreLe32(patch.data() + 4, *ifdOffset);
    const bool linked = link ? out.seek(link->pointerPosition) && out.write(std::span(patch).subspan(4))
                             : out.seek(start) && out.write(patch);
    // The new directory takes over the old pointer value, which keeps the pages behind it linked.
    // It is written last and ends with its next pointer, so the position minus 4 is the result: 20
    // entries at 1000 put it at 1000 + 2 + 240 = 1242.
    if (!linked || !out.seek(*ifdOffset) || !ifd.writeDirectory(link ? link->oldValue : 0)) {
        return std::nullopt;
    }
    return stream.position() - 4;
}

}  // namespace

// Returns the page count with the new page included, or 0 when the bitmap is empty or the chain
// unusable; nothing has been written then. The count does not depend on writePage's result, so a
// page broken off midway has to be recognised by the abort flag.
int WriteTiffPage(Stream& stream, bool insert, const TIEBitmap& bitmap, TIOParamsVals& params,
                  const ProgressRecord& progress) {
    if (!insert) {
        if (bitmap.Empty()) {
            progress.fail();
            return 0;
        }
        writePage(stream, nullptr, bitmap, params, progress);
        return 1;
    }
    const auto link = walkChain(stream, std::max(params.ImageIndex, 0));
    if (!link || bitmap.Empty()) {
        progress.fail();
        return 0;
    }
    writePage(stream, &*link, bitmap, params, progress);
    return link->pages;
}

TiffDocumentWriter::TiffDocumentWriter(Stream& stream) : m_stream(stream) {}

bool TiffDocumentWriter::AddPage(const TIEBitmap& bitmap, TIOParamsVals& params,
                                 const ProgressRecord& progress) {
    if (m_failed) {
        progress.fail();
        return false;
    }
    // oldValue stays 0, so the page becomes the last of the chain. The first page passes no link,
    // which makes writePage write the file header.
    ChainLink link;
    if (m_lastNextPointer) link.pointerPosition = *m_lastNextPointer;
    const auto next = writePage(m_stream, m_lastNextPointer ? &link : nullptr, bitmap, params, progress);
    m_failed = !next;
    if (next) {
        m_lastNextPointer = next;
        ++m_pages;
    }
    return next.has_value();
}

// Appends a page that already exists as a TIFF file in memory, rebased by MoveTiffPage to the
// offset where it will stand, so nothing is encoded again.
bool TiffDocumentWriter::AddWrittenPage(std::span<const std::uint8_t> file) {
    if (m_failed) return false;
    const std::uint64_t start = m_stream.position();
    const std::uint64_t end = m_stream.size();
    // A page starts on a word boundary (TIFF 6.0 keeps offsets even): after a file of odd
    // length, one byte of padding.
    const std::uint64_t base = m_lastNextPointer ? end + (end & 1u) : start + 8;
    const auto moved = MoveTiffPage(file, base);
    // Nothing has been written yet, so m_failed stays false and the document can still take other
    // pages.
    if (!moved) return false;
    std::array<std::uint8_t, 8> link{'I', 'I', 42, 0};
    StoreLe32(link.data() + 4, moved->directory);
    static constexpr std::array<std::uint8_t, 1> kPad{};
    // The page's bytes go in before the preceding pointer is patched to them. base - end is 0 or 1
    // here, so the padding is empty or one byte. The first page needs no patch, as its header is
    // written complete.
    const bool written = m_lastNextPointer
                             ? m_stream.seek(end) && m_stream.writeAll(std::span(kPad).first(base - end)) &&
                                   m_stream.writeAll(moved->bytes) && m_stream.seek(*m_lastNextPointer) &&
                                   m_stream.writeAll(std::span(link).subspan(4))
                             : m_stream.writeAll(link) && m_stream.writeAll(moved->bytes);
    // Patching leaves the position inside the file, so it is moved to the end of the new page.
    m_failed = !written || !m_stream.seek(base + moved->bytes.size());
    if (m_failed) return false;
    m_lastNextPointer = moved->nextPointer;
    ++m_pages;
    return true;
}

}  // namespace pagimo::formats
