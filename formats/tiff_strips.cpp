// Row data and strip coding of the TIFF page writer.
#include "formats/detail/tiff_strips.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <thread>

#include "formats/byte_order.h"
#include "formats/ccitt_encoder.h"
#include "formats/channel_order.h"
#include "formats/deflate.h"
#include "formats/lzw_encoder.h"
#include "formats/packbits.h"
#include "formats/predictor.h"
#include "formats/tiff_tags.h"

namespace pagimo::formats::detail {

namespace {

namespace c = tiff::compression;

// Bytes of uncompressed rows aimed at per strip. RowsPerStrip rounds the strip count down, so full
// strips usually come out somewhat larger.
constexpr std::size_t kStripTarget = 524288;
constexpr std::size_t kFlushBytes = 1 << 16;

// Packs one value per byte into `bits` bits each, most significant bit first.
void packBits(const std::uint8_t* values, std::size_t count, int bits, int shift, std::uint8_t* dst) {
    std::uint32_t acc = 0;
    int n = 0;
    for (std::size_t i = 0; i < count; ++i) {
        acc = (acc << bits) | static_cast<std::uint32_t>(values[i] >> shift);
        n += bits;
        while (n >= 8) {
            n -= 8;
            *dst++ = static_cast<std::uint8_t>(acc >> n);
        }
    }
    if (n > 0) *dst = static_cast<std::uint8_t>(acc << (8 - n));
}

void buildOneByte(const PagePlan& plan, const std::uint8_t* src, std::size_t width, std::uint8_t* dst) {
    if (plan.bits == 8) {
        std::memcpy(dst, src, width);
    } else if (plan.bits == 16) {
        for (std::size_t x = 0; x < width; ++x) {
            StoreLe16(dst + 2 * x, static_cast<std::uint16_t>(src[x] * 257));
        }
    } else {
        // Grey levels keep their top bits; palette indices are already below 2^bits.
        const int shift = plan.photometric == tiff::photometric::Palette ? 0 : 8 - plan.bits;
        packBits(src, width, plan.bits, shift, dst);
    }
}

void buildRgb8(const PagePlan& plan, const std::uint8_t* src, std::size_t width, std::uint8_t* dst) {
    const std::size_t step = plan.working()->PixelFormat() == TIEPixelFormat::ie32RGB ? 4 : 3;
    const std::size_t out = plan.writeAlpha ? 4 : 3;
    SwapRedBlue(src, step, dst, out, width);
    if (plan.writeAlpha) {
        for (std::size_t x = 0; x < width; ++x) dst[out * x + 3] = src[step * x + 3];
    }
}

}  // namespace

std::uint32_t RowsPerStrip(const PagePlan& plan) {
    const auto height = static_cast<std::uint32_t>(plan.working()->Height());
    if (plan.compression == c::Jpeg || plan.compression == c::OldJpeg || plan.compression == c::Deflate) {
        return height;
    }
    const std::size_t strips = std::max<std::size_t>(height * plan.working()->RowLength() / kStripTarget, 1);
    // A row longer than a whole strip still gets one row per strip.
    return std::max<std::uint32_t>(static_cast<std::uint32_t>(height / strips), 1);
}

void BuildRow(const PagePlan& plan, int y, std::vector<std::uint8_t>& row) {
    // Every layout below writes all rowBytes() bytes, so the row is not cleared first.
    row.resize(plan.rowBytes());
    const std::uint8_t* src = plan.working()->Row(y);
    const auto width = static_cast<std::size_t>(plan.working()->Width());
    std::uint8_t* dst = row.data();
    switch (plan.layout) {
    case RowLayout::Bilevel:
    case RowLayout::Cmyk8:
    case RowLayout::Lab8: std::memcpy(dst, src, row.size()); break;
    case RowLayout::OneByte: buildOneByte(plan, src, width, dst); break;
    case RowLayout::Grey16:
    case RowLayout::Rgb48:
        for (std::size_t i = 0; i < row.size() / 2; ++i) StoreLe16(dst + 2 * i, LoadNative16(src + 2 * i));
        break;
    case RowLayout::Rgb8: buildRgb8(plan, src, width, dst); break;
    case RowLayout::GreyAlpha8:
        for (std::size_t x = 0; x < width; ++x) {
            dst[2 * x] = src[4 * x];  // blue, as green and red: the page is grey
            dst[2 * x + 1] = src[4 * x + 3];
        }
        break;
    }
    if (plan.predictor) ApplyHorizontalPredictor(row, plan.samples, plan.bits);
}

namespace {

// Codes the rows of one strip with the plan's compression.
class StripCoder {
public:
    StripCoder(const PagePlan& plan, int zipLevel, int fillOrder) : m_plan(plan), m_zipLevel(zipLevel) {
        FaxEncodeOptions fax;
        fax.fillOrder = fillOrder == 2 ? FaxFillOrder::LsbFirst : FaxFillOrder::MsbFirst;
        // The page's rows go to the fax coder as they are (1 = white); the coder stores
        // them as WhiteIsZero data without an inverted copy of the page.
        fax.sense = FaxPixelSense::WhiteIsOne;
        if (faxCodingForTiff(plan.compression, plan.faxTwoD ? 1u : 0u, fax.coding)) {
            m_fax.emplace(static_cast<std::uint32_t>(plan.working()->Width()), fax);
        }
    }

    // Starts a strip: begin, then row for each row, then finish. The same coder may then begin
    // another strip, as writeStripsInTurn does.
    Status begin(std::vector<std::uint8_t>& out) {
        m_pending.clear();
        if (m_plan.compression == c::Lzw && !m_plan.lzw) m_lzw.begin(out);
        if (m_plan.compression == c::Deflate) return m_deflate.begin(m_zipLevel);
        return m_fax ? m_fax->status() : Status::Ok;
    }

    Status row(std::span<const std::uint8_t> bytes, std::vector<std::uint8_t>& out) {
        switch (m_plan.compression) {
        case c::Lzw:
            // The caller's routine takes a whole strip in one call, so the rows are gathered here
            // and coded in finish().
            if (m_plan.lzw) {
                m_pending.insert(m_pending.end(), bytes.begin(), bytes.end());
            } else {
                m_lzw.encode(bytes, out);
            }
            return Status::Ok;
        case c::PackBits: PackBitsEncode(bytes, out); return Status::Ok;
        case c::Deflate: return m_deflate.encode(bytes, out);
        case c::None: out.insert(out.end(), bytes.begin(), bytes.end()); return Status::Ok;
        default: return m_fax ? m_fax->encodeRow(bytes, out) : Status::Internal;
        }
    }

    Status finish(std::vector<std::uint8_t>& out) {
        switch (m_plan.compression) {
        case c::Lzw:
            if (m_plan.lzw) return m_plan.lzw(m_pending, out);
            m_lzw.finish(out);
            return Status::Ok;
        case c::Deflate: return m_deflate.finish(out);
        case c::PackBits:
        case c::None: return Status::Ok;
        default: return m_fax ? m_fax->finish(out) : Status::Internal;
        }
    }

private:
    const PagePlan& m_plan;
    int m_zipLevel;
    LzwEncoder m_lzw;
    DeflateEncoder m_deflate;
    std::optional<FaxEncoder> m_fax;
    std::vector<std::uint8_t> m_pending;  // a strip for the caller's LZW routine
};

// The buffer is emptied even when the write fails, so a caller has to stop on false.
bool drain(PageOutput& out, std::vector<std::uint8_t>& buffer) {
    const bool ok = out.write(buffer);
    buffer.clear();
    return ok;
}

int percentBefore(int row, int height) { return static_cast<int>(std::trunc(row * (100.0 / height))); }

}  // namespace

namespace {

// Codes the rows [y, end) as one strip into out.
Status codeStrip(const PagePlan& plan, int zipLevel, int fillOrder, int y, int end,
                 std::vector<std::uint8_t>& out) {
    StripCoder coder(plan, zipLevel, fillOrder);
    std::vector<std::uint8_t> row;
    Status status = coder.begin(out);
    for (; y < end && status == Status::Ok; ++y) {
        BuildRow(plan, y, row);
        status = coder.row(row, out);
    }
    return status == Status::Ok ? coder.finish(out) : status;
}

// How many strips are coded at once: the strips are independent, so a page of several
// codes them on worker threads and writes them in order. A caller's own LZW routine is
// called from one thread only.
std::size_t stripsAtOnce(const PagePlan& plan, std::size_t strips) {
    if (plan.lzw || strips < 2) return 1;
    // hardware_concurrency() may return 0, which the clamp raises to 1. The upper bound is at
    // least 2 here, so the bounds are in order. With 12 hardware threads, 5 strips give 5 and 20
    // strips give 8.
    return std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, std::min<std::size_t>(strips, 8));
}

// One strip's place, its rows reported as done, then its bytes written.
bool writeStrip(PageOutput& out, int y, int end, int height, const std::vector<std::uint8_t>& coded,
                StripTable& table) {
    for (; y < end; ++y) {
        // The strip is already coded at this point. Reporting here, on the writing thread, keeps
        // the progress callback off the workers.
        out.progress().report(percentBefore(y, height));
        if (out.failed()) return false;
    }
    const auto start = out.offset();
    if (!start || !out.write(coded)) return out.fail();
    table.offsets.push_back(*start);
    table.byteCounts.push_back(static_cast<std::uint32_t>(coded.size()));
    return true;
}

// Codes and writes the strips one after the other, flushing long strips as they grow.
bool writeStripsInTurn(PageOutput& out, const PagePlan& plan, int zipLevel, int fillOrder, StripTable& table) {
    const int height = plan.working()->Height();
    StripCoder coder(plan, zipLevel, fillOrder);
    std::vector<std::uint8_t> coded;
    std::vector<std::uint8_t> row;
    int y = 0;
    while (y < height) {
        const auto start = out.offset();
        if (!start || coder.begin(coded) != Status::Ok) return out.fail();
        const int end = static_cast<int>(std::min<std::int64_t>(height, std::int64_t{y} + table.rowsPerStrip));
        for (; y < end; ++y) {
            out.progress().report(percentBefore(y, height));
            BuildRow(plan, y, row);
            if (coder.row(row, coded) != Status::Ok) return out.fail();
            if (coded.size() >= kFlushBytes && !drain(out, coded)) return false;
            if (out.failed()) break;
        }
        if (coder.finish(coded) != Status::Ok) return out.fail();
        if (!drain(out, coded)) return false;
        const auto stop = out.offset();
        if (!stop) return false;
        table.offsets.push_back(*start);
        table.byteCounts.push_back(*stop - *start);
        if (out.failed()) return false;
    }
    return true;
}

}  // namespace

bool WriteStrips(PageOutput& out, const PagePlan& plan, int zipLevel, int fillOrder, StripTable& table) {
    const int height = plan.working()->Height();
    table.rowsPerStrip = RowsPerStrip(plan);
    const auto rows = static_cast<int>(table.rowsPerStrip);
    const std::size_t strips = (static_cast<std::size_t>(height) + table.rowsPerStrip - 1) / table.rowsPerStrip;
    const std::size_t batch = stripsAtOnce(plan, strips);
    if (batch == 1) return writeStripsInTurn(out, plan, zipLevel, fillOrder, table);
    std::vector<std::vector<std::uint8_t>> coded(batch);
    std::vector<Status> status(batch);
    const auto rowOf = [&](std::size_t strip) {
        return static_cast<int>(std::min<std::int64_t>(height, static_cast<std::int64_t>(strip) * rows));
    };
    for (std::size_t first = 0; first < strips; first += batch) {
        const std::size_t count = std::min(batch, strips - first);
        {
            std::vector<std::jthread> workers;
            for (std::size_t i = 0; i < count; ++i) {
                coded[i].clear();
                workers.emplace_back([&, i] {
                    status[i] = codeStrip(plan, zipLevel, fillOrder, rowOf(first + i), rowOf(first + i + 1),
                                          coded[i]);
                });
            }
        }
        for (std::size_t i = 0; i < count; ++i) {
            if (status[i] != Status::Ok) return out.fail();
            if (!writeStrip(out, rowOf(first + i), rowOf(first + i + 1), height, coded[i], table)) return false;
        }
    }
    return true;
}

}  // namespace pagimo::formats::detail
