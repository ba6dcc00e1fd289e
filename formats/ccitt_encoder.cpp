/*
 * Turns rows of packed pixels into fax codes, one strip at a time. encodeRow reduces a row to the
 * positions where its colour changes, codes them alone or against the previous row's, and swaps
 * the two lists so that this row becomes the next one's reference. Codes gather in a 64-bit
 * accumulator, move on to m_bytes, and leave through emitBytes as whole bytes; leftover bits wait
 * for the next row. finish has to close each strip, since it flushes those bits and resets the
 * reference to white.
 */
#include "formats/ccitt_encoder.h"

#include <algorithm>

#include "formats/ccitt_tables.h"
#include "formats/bit_order.h"
#include "formats/detail/ccitt_rows.h"

namespace pagimo::formats {
namespace {

using ccitt::FaxMode;

// Padding after the changing elements so that b1, b2 and a2 lookups past the last change
// read the row's width (T.4 4.2.1.3.1: an imaginary changing element after the last pixel).
constexpr std::size_t kSentinels = 4;

void addSentinels(std::vector<std::int32_t>& changes, std::size_t count, std::uint32_t width) {
    // The furthest lookup is b2: bi can stop at index count, move one on for the colour and read
    // one beyond, which is count + 2.
    for (std::size_t i = 0; i < kSentinels; ++i) changes[count + i] = static_cast<std::int32_t>(width);
}

}  // namespace

FaxEncoder::FaxEncoder(std::uint32_t width, const FaxEncodeOptions& options)
    : m_width(width), m_options(options) {
    if (width == 0 || width > kMaxFaxEncodeWidth) {
        m_status = Status::BadHeader;
        return;
    }
    // Alternating pixels that start black change at every pixel, so up to width changes must fit
    // before the sentinels.
    m_current.resize(std::size_t{width} + kSentinels);
    m_reference.resize(std::size_t{width} + kSentinels);
    addSentinels(m_reference, 0, width);
}

void FaxEncoder::putBits(std::uint32_t value, unsigned length) {
    // Fewer than 32 bits are pending here and the longest code has 13, so at most 44 are pending
    // afterwards; bits shifted out of the top were flushed before.
    m_accumulator = m_accumulator << length | value;
    m_pendingBits += length;
    if (m_pendingBits >= 32) flushWords();
}

void FaxEncoder::flushWords() {
    m_pendingBits -= 32;
    const auto word = static_cast<std::uint32_t>(m_accumulator >> m_pendingBits);
    const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(word >> 24), static_cast<std::uint8_t>(word >> 16),
                                   static_cast<std::uint8_t>(word >> 8), static_cast<std::uint8_t>(word)};
    m_bytes.insert(m_bytes.end(), bytes, bytes + 4);
}

// T.4 4.1.1: make-up codes for the multiples of 64 (at most 2560 each), then a
// terminating code for the rest.
void FaxEncoder::putRun(unsigned colour, std::uint32_t run) {
    while (run >= 64) {
        // A run of 3000 takes 2560, then 384, then the terminating code for 56. A run of 64 still
        // ends with the code for 0, since a make-up code never ends a run.
        const std::uint32_t part = std::min(run, ccitt::kMaxMakeUpRun) / 64 * 64;
        const ccitt::FaxCode code = ccitt::kMakeUpCodes[colour][part / 64 - 1];
        putBits(code.value, code.length);
        run -= part;
    }
    const ccitt::FaxCode code = ccitt::kTerminatingCodes[colour][run];
    putBits(code.value, code.length);
}

void FaxEncoder::putEol() { putBits(ccitt::kEol.value, ccitt::kEol.length); }

void FaxEncoder::codeOneDimensional() {
    std::int32_t position = 0;
    for (std::size_t i = 0; i <= m_currentCount; ++i) {
        const std::int32_t end = m_current[i];  // the sentinel ends the last run
        // Even indices end white runs, so a first change at 0 gives a white run of length 0 before
        // the black one.
        putRun(static_cast<unsigned>(i & 1), static_cast<std::uint32_t>(end - position));
        position = end;
    }
}

// T.4 4.2.1.3: pass, vertical or horizontal mode from the changing elements a1, a2 of the
// coding row and b1, b2 of the reference row.
void FaxEncoder::codeTwoDimensional() {
    const std::int32_t width = static_cast<std::int32_t>(m_width);
    const std::int32_t* a = m_current.data();
    const std::int32_t* b = m_reference.data();
    // a0 starts on an imaginary white pixel before the row, so that a reference change at pixel 0
    // still lies right of it.
    std::int32_t a0 = -1;
    std::size_t ai = 0, bi = 0;
    unsigned colour = 0;
    while (a0 < width) {
        // b1: the first reference change right of a0 whose colour is opposite to a0's,
        // that is an even index while a0 is white and an odd one while it is black.
        while (bi > 0 && b[bi - 1] > a0) --bi;
        while (b[bi] <= a0) ++bi;
        // This step may pass a change that matters once the colour flips, and a vertical code can
        // put a0 left of changes already passed, which is why the search first walks back.
        if ((bi & 1) != colour) ++bi;
        const std::int32_t b1 = b[bi], b2 = b[bi + 1];
        const std::int32_t a1 = a[ai];
        // Pass mode: with b1 = 10, b2 = 13 and a1 = 20, a0 moves to 13 while the colour and a1
        // stay as they are.
        if (b2 < a1) {
            const ccitt::FaxCode code = ccitt::kModeCodes[static_cast<std::size_t>(FaxMode::Pass)];
            putBits(code.value, code.length);
            a0 = b2;
        } else if (const std::int32_t d = a1 - b1; d >= -3 && d <= 3) {
            const ccitt::FaxCode code = ccitt::kModeCodes[static_cast<std::size_t>(ccitt::verticalMode(d))];
            putBits(code.value, code.length);
            a0 = a1;
            colour ^= 1;
            ++ai;
        } else {
            const ccitt::FaxCode code = ccitt::kModeCodes[static_cast<std::size_t>(FaxMode::Horizontal)];
            putBits(code.value, code.length);
            const std::int32_t a2 = a[ai + 1];
            // a0 is -1 at the row's start; without max the first run would be one pixel too long.
            putRun(colour, static_cast<std::uint32_t>(a1 - std::max(a0, 0)));
            putRun(colour ^ 1, static_cast<std::uint32_t>(a2 - a1));
            a0 = a2;
            ai += 2;
        }
    }
}

void FaxEncoder::emitBytes(std::vector<std::uint8_t>& out, bool padLastByte) {
    while (m_pendingBits >= 8) {
        m_pendingBits -= 8;
        m_bytes.push_back(static_cast<std::uint8_t>(m_accumulator >> m_pendingBits));
    }
    if (padLastByte && m_pendingBits > 0) {
        const unsigned fill = 8 - m_pendingBits;
        m_bytes.push_back(static_cast<std::uint8_t>(m_accumulator << fill));
        m_pendingBits = 0;
    }
    // m_bytes is emptied below, so no byte is reversed twice.
    if (m_options.fillOrder == FaxFillOrder::LsbFirst)
        for (auto& byte : m_bytes) byte = kReversedBits[byte];
    out.insert(out.end(), m_bytes.begin(), m_bytes.end());
    m_bytes.clear();
}

Status FaxEncoder::encodeRow(std::span<const std::uint8_t> row, std::vector<std::uint8_t>& out) {
    if (m_status != Status::Ok) return m_status;
    if (row.size() < (std::size_t{m_width} + 7) / 8) return Status::Truncated;
    const unsigned blackBit = m_options.sense == FaxPixelSense::BlackIsOne ? 1 : 0;
    m_currentCount = ccitt::detail::findChanges(row.data(), m_width, blackBit, m_current.data());
    addSentinels(m_current, m_currentCount, m_width);

    const FaxCoding coding = m_options.coding;
    bool twoDimensional = coding == FaxCoding::Group4;
    if (coding == FaxCoding::Group3OneD) putEol();
    if (coding == FaxCoding::Group3TwoD) {
        // k == 0 is tested first because a remainder by 0 is undefined. With k = 4, row 8 is
        // one-dimensional and row 9 is not.
        twoDimensional = m_rowInStrip > 0 && (m_options.k == 0 || m_rowInStrip % m_options.k != 0);
        putEol();
        putBits(twoDimensional ? 0 : 1, 1);
    }
    if (twoDimensional) {
        codeTwoDimensional();
    } else {
        codeOneDimensional();
    }
    std::swap(m_current, m_reference);
    ++m_rowInStrip;
    emitBytes(out, coding == FaxCoding::ModifiedHuffman);
    return Status::Ok;
}

Status FaxEncoder::finish(std::vector<std::uint8_t>& out) {
    if (m_status != Status::Ok) return m_status;
    if (m_options.coding == FaxCoding::Group3TwoD) putEol();
    if (m_options.coding == FaxCoding::Group4) {
        putBits(ccitt::kEol.value, ccitt::kEol.length);
        putBits(ccitt::kEol.value, ccitt::kEol.length);
    }
    emitBytes(out, true);
    m_rowInStrip = 0;
    // Sentinels from index 0 on stand for a row without changes, all white; older entries behind
    // them are not reached.
    addSentinels(m_reference, 0, m_width);
    return Status::Ok;
}

Status encodeFaxStrip(std::span<const std::uint8_t> pixels, std::size_t stride, std::uint32_t width,
                      std::uint32_t rows, const FaxEncodeOptions& options, std::vector<std::uint8_t>& out) {
    FaxEncoder encoder(width, options);
    if (encoder.status() != Status::Ok) return encoder.status();
    const std::size_t rowBytes = (std::size_t{width} + 7) / 8;
    if (stride < rowBytes) return Status::BadHeader;
    // Dividing avoids an overflow of rows * stride, and the last row needs only rowBytes: with
    // stride 4, rowBytes 3 and 3 rows, 11 bytes pass and 10 do not. Zero rows skip the test, as
    // rows - 1 would wrap.
    if (rows > 0 && (pixels.size() < rowBytes || (pixels.size() - rowBytes) / stride < rows - 1))
        return Status::Truncated;
    for (std::uint32_t y = 0; y < rows; ++y) {
        const Status s = encoder.encodeRow(pixels.subspan(y * stride, rowBytes), out);
        if (s != Status::Ok) return s;
    }
    return encoder.finish(out);
}

}  // namespace pagimo::formats
