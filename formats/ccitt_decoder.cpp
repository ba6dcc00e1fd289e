#include "formats/ccitt_decoder.h"

#include <algorithm>
#include <bit>
#include <optional>

#include "formats/ccitt_tables.h"
#include "formats/detail/ccitt_bit_reader.h"
#include "formats/detail/ccitt_rows.h"

namespace pagimo::formats {
namespace {

using ccitt::ModeKind;
using ccitt::RunKind;
using ccitt::detail::BitReader;

// The reference row's changing elements are followed by this many copies of the width, so
// b1 and b2 always exist (T.4 4.2.1.3.1).
constexpr std::size_t kSentinels = 4;

// Runs are added up in 32 bits; a make-up sequence longer than this is cut here.
constexpr std::uint32_t kMaxRunSum = 1u << 30;

class StripDecoder {
public:
    StripDecoder(std::span<const std::uint8_t> data, std::uint32_t width, const FaxDecodeOptions& options,
                 const FaxDecodeLimits& limits, FaxDecodeResult& result)
        : m_bits(data, options.fillOrder == FaxFillOrder::LsbFirst), m_width(width), m_options(options),
          m_limits(limits), m_result(result), m_current(std::size_t{width} + 1 + kSentinels),
          m_reference(std::size_t{width} + 1 + kSentinels, static_cast<std::int32_t>(width)),
          m_words((std::size_t{width} + 63) / 64),
          m_blackBit(options.sense == FaxPixelSense::BlackIsOne ? 1 : 0) {}

    // Decodes one row into m_current; false when the data ended before the row began.
    bool decodeRow(std::uint32_t row);
    // After the last row: consumes EOLs (RTC, EOFB) and zero fill; true when nothing else
    // is left.
    bool onlyEndCodesLeft();
    // Writes the row just decoded (white when `blank`) to out.
    void paint(std::uint8_t* out, bool blank) {
        ccitt::detail::paintRow(out, m_width, m_reference.data(), blank ? 0 : m_referenceCount, m_blackBit,
                                m_words.data());
    }

private:
    void damage(FaxDamage kind);
    void addChange(std::int32_t position);
    unsigned colour() const { return static_cast<unsigned>(m_count & 1); }
    bool takeEol();
    std::optional<std::uint32_t> decodeRun(unsigned runColour);
    bool takeRun(unsigned runColour, std::int32_t& position);
    void decodeOneDimensional();
    void decodeTwoDimensional();
    bool decodeEscape(const ccitt::ModeEntry& mode, std::int32_t& a0);
    bool decodeUncompressed(std::int32_t& a0);
    void finishRow();

    BitReader m_bits;
    std::uint32_t m_width;
    const FaxDecodeOptions& m_options;
    const FaxDecodeLimits& m_limits;
    FaxDecodeResult& m_result;
    std::vector<std::int32_t> m_current;
    std::vector<std::int32_t> m_reference;
    std::vector<std::uint64_t> m_words;  // scratch for painting a row
    unsigned m_blackBit;
    std::size_t m_count = 0;           // changing elements in m_current
    std::size_t m_referenceCount = 0;  // changing elements in m_reference
    std::uint32_t m_row = 0;
    bool m_rowDamaged = false;
    bool m_rowUncompressed = false;
};

void StripDecoder::damage(FaxDamage kind) {
    if (!m_rowDamaged) {
        m_rowDamaged = true;
        ++m_result.damagedRows;
    }
    auto& warnings = m_result.warnings;
    if (!warnings.empty() && warnings.back().row == m_row && warnings.back().damage == kind) return;
    if (warnings.size() < m_limits.maxWarnings) warnings.push_back({m_row, kind});
}

// Records a colour change at `position` (never left of the last one). A change at the same
// place as the last cancels it, so the list stays strictly increasing and its length's
// parity is the current colour.
void StripDecoder::addChange(std::int32_t position) {
    if (position >= static_cast<std::int32_t>(m_width)) return;
    if (m_count > 0 && m_current[m_count - 1] == position) {
        --m_count;
    } else {
        m_current[m_count++] = position;
    }
}

// Consumes an EOL (any number of fill zeros, then eleven zeros and a one) when one comes
// next. Zeros that run to the end of the data are consumed too; that is no EOL.
bool StripDecoder::takeEol() {
    const std::uint32_t next = m_bits.peek(12);
    if (next == 1) {
        m_bits.consume(12);
        return true;
    }
    if (next != 0) return false;
    while (!m_bits.atEnd()) {
        const std::uint32_t w = m_bits.peek(32);
        if (w == 0) {
            m_bits.consume(32);
            continue;
        }
        m_bits.consume(static_cast<unsigned>(std::countl_zero(w)) + 1);
        return true;
    }
    return false;
}

// One run: make-up codes and a terminating code of the colour. Nothing when an EOL or the
// end of the data comes first; the EOL is left unread.
std::optional<std::uint32_t> StripDecoder::decodeRun(unsigned runColour) {
    std::uint32_t total = 0;
    while (!m_bits.atEnd()) {
        const ccitt::RunEntry e = runColour == 0 ? ccitt::kWhiteRunTable[m_bits.peek(ccitt::kWhiteLookupBits)]
                                                 : ccitt::kBlackRunTable[m_bits.peek(ccitt::kBlackLookupBits)];
        switch (e.kind) {
        case RunKind::Terminating: m_bits.consume(e.length); return std::min(total + e.run, kMaxRunSum);
        case RunKind::MakeUp:
            m_bits.consume(e.length);
            total = std::min(total + e.run, kMaxRunSum);
            break;
        case RunKind::Eol:
        case RunKind::Zeros: return std::nullopt;
        case RunKind::Ignored:
        case RunKind::Invalid:
            // T.4 gives no way back into a row after an error: skip and look again.
            damage(FaxDamage::BadCode);
            m_bits.consume(e.length);
            break;
        }
    }
    return std::nullopt;
}

// Decodes a run and moves position past it, cut at the width, recording the change. False,
// with the row marked short, when an EOL or the end of the data comes first: the row keeps
// its colour to the end.
bool StripDecoder::takeRun(unsigned runColour, std::int32_t& position) {
    const std::optional<std::uint32_t> run = decodeRun(runColour);
    if (!run) {
        damage(FaxDamage::ShortRow);
        return false;
    }
    const auto width = static_cast<std::int32_t>(m_width);
    if (*run > static_cast<std::uint32_t>(width - position)) {
        damage(FaxDamage::RunPastWidth);
        position = width;
    } else {
        position += static_cast<std::int32_t>(*run);
    }
    addChange(position);
    return true;
}

void StripDecoder::decodeOneDimensional() {
    std::int32_t position = 0;
    while (position < static_cast<std::int32_t>(m_width))
        if (!takeRun(colour(), position)) return;
}

// b1 for a0 and the colour at a0: the first reference change right of a0 whose colour is
// opposite to a0's, that is an even index while a0 is white and an odd one while black.
// `bi` carries the search over from the last call; a0 never moves left by more than the
// three pixels of a vertical mode, so the step back is short.
inline std::size_t findB1(const std::int32_t* b, std::size_t bi, std::int32_t a0, unsigned colour) {
    while (bi > 0 && b[bi - 1] > a0) --bi;
    while (b[bi] <= a0) ++bi;
    // Added, not branched on: which way it goes follows the image and predicts poorly.
    return bi + ((bi ^ colour) & 1);
}

void StripDecoder::decodeTwoDimensional() {
    const auto width = static_cast<std::int32_t>(m_width);
    const std::int32_t* b = m_reference.data();
    std::int32_t a0 = -1;
    std::size_t bi = 0;
    while (a0 < width) {
        if (m_bits.atEnd()) {
            damage(FaxDamage::ShortRow);
            return;
        }
        const ccitt::ModeEntry mode = ccitt::kModeTable[m_bits.peek(ccitt::kModeLookupBits)];
        switch (mode.kind) {
        case ModeKind::Pass: {
            m_bits.consume(mode.length);
            bi = findB1(b, bi, a0, colour());
            a0 = b[bi + 1];
            break;
        }
        case ModeKind::Vertical: {
            m_bits.consume(mode.length);
            bi = findB1(b, bi, a0, colour());
            std::int32_t a1 = b[bi] + mode.offset;
            if (a1 > width) {
                damage(FaxDamage::RunPastWidth);
                a1 = width;
            } else if (a1 < std::max(a0, 0)) {
                damage(FaxDamage::BadCode);
                a1 = std::max(a0, 0);
            }
            addChange(a1);
            a0 = a1;
            break;
        }
        case ModeKind::Horizontal: {
            m_bits.consume(mode.length);
            const unsigned first = colour();
            std::int32_t position = std::max(a0, 0);
            if (!takeRun(first, position) || !takeRun(first ^ 1, position)) return;
            a0 = position;
            break;
        }
        case ModeKind::Prefix1:
        case ModeKind::Prefix0:
            if (!decodeEscape(mode, a0)) return;
            break;
        }
    }
}

// The codes that start with six or seven zeros: the extension codes into uncompressed
// mode, an EOL (which ends the row with the colour it has and is left for the next row),
// or invalid bits, which are skipped. False when the row ends.
bool StripDecoder::decodeEscape(const ccitt::ModeEntry& mode, std::int32_t& a0) {
    const std::uint32_t next = m_bits.peek(12);
    const bool sixZeros = mode.kind == ModeKind::Prefix1;
    if (!sixZeros && next <= 1) {
        damage(FaxDamage::ShortRow);
        return false;
    }
    if (sixZeros ? (next >> 2) != 0b0000001111 : next != 0b000000001111) {
        damage(FaxDamage::BadCode);
        m_bits.consume(mode.length);
        return true;
    }
    m_bits.consume(sixZeros ? 10 : 12);
    if (!m_rowUncompressed) {
        m_rowUncompressed = true;
        ++m_result.rowsUncompressed;
    }
    return decodeUncompressed(a0);
}

// Uncompressed mode (T.4 4.2.2.2, Table 5): a code word of n bits (n - 1 zeros and a one)
// stands for n - 1 white pixels and one black one (n <= 5) or five white ones (n = 6); n
// from 7 to 11 gives n - 7 white pixels and leaves the mode, the next bit telling the
// colour that follows. False when the data ends inside the mode.
bool StripDecoder::decodeUncompressed(std::int32_t& a0) {
    const auto width = static_cast<std::int32_t>(m_width);
    auto paint = [&](unsigned pixelColour, std::int32_t n) {
        if (n <= 0) return;
        a0 = std::max(a0, 0);
        if (colour() != pixelColour) addChange(a0);
        a0 = std::min(a0 + n, width);
    };
    while (!m_bits.atEnd()) {
        const std::uint32_t next = m_bits.peek(12);
        const int length = std::countl_zero(next << 20) + 1;
        if (length > 11) {
            damage(FaxDamage::BadCode);
            return true;
        }
        m_bits.consume(static_cast<unsigned>(length));
        if (length <= 5) {
            paint(0, length - 1);
            paint(1, 1);
        } else if (length == 6) {
            paint(0, 5);
        } else {
            paint(0, length - 7);
            const unsigned tag = m_bits.peek(1);
            m_bits.consume(1);
            if (colour() != tag) addChange(std::max(a0, 0));
            return true;
        }
        if (a0 >= width) return true;
    }
    damage(FaxDamage::ShortRow);
    return false;
}

bool StripDecoder::decodeRow(std::uint32_t row) {
    m_row = row;
    m_rowDamaged = false;
    m_rowUncompressed = false;
    m_count = 0;
    const FaxCoding coding = m_options.coding;
    if (coding == FaxCoding::ModifiedHuffman) m_bits.alignToByte();
    // EOLs before a row: one is the row's own (T.4 4.1.2); two in a row are the end of the
    // page (RTC in Group 3, EOFB in Group 4).
    int eols = 0;
    bool oneDimensional = coding != FaxCoding::Group4;
    while (takeEol()) {
        if (++eols == 2) return false;
        if (coding == FaxCoding::Group3TwoD) {
            oneDimensional = m_bits.peek(1) == 1;
            m_bits.consume(1);
        }
    }
    if (m_bits.atEnd()) return false;
    if (eols == 0 && (coding == FaxCoding::Group3OneD || coding == FaxCoding::Group3TwoD)) {
        ++m_result.rowsWithoutEol;
    }
    if (coding == FaxCoding::Group3TwoD && eols == 0) oneDimensional = row == 0;
    if (oneDimensional) {
        decodeOneDimensional();
    } else {
        decodeTwoDimensional();
    }
    finishRow();
    return true;
}

bool StripDecoder::onlyEndCodesLeft() {
    while (takeEol()) {
        if (m_options.coding == FaxCoding::Group3TwoD && m_bits.peek(1) == 1) m_bits.consume(1);
    }
    return m_bits.atEnd();
}

// The decoded row becomes the reference for the next one.
void StripDecoder::finishRow() {
    std::swap(m_current, m_reference);
    m_referenceCount = m_count;
    std::fill_n(m_reference.begin() + static_cast<std::ptrdiff_t>(m_count), kSentinels,
                static_cast<std::int32_t>(m_width));
}

// The checks decodeFaxStrip and scanFaxStrip share; false with the status set when they fail.
bool validStrip(std::uint32_t width, std::uint32_t rows, const FaxDecodeLimits& limits,
                FaxDecodeResult& result) {
    if (width == 0 || rows == 0 || width > limits.maxWidth || rows > limits.maxRows) {
        result.status = Status::BadHeader;
        return false;
    }
    return true;
}

// Notes the rows the data did not reach, and what follows the rows it did.
void finishStrip(StripDecoder& decoder, std::uint32_t rows, const FaxDecodeLimits& limits,
                 FaxDecodeResult& result) {
    if (result.rowsDecoded < rows) {
        if (result.warnings.size() < limits.maxWarnings)
            result.warnings.push_back({result.rowsDecoded, FaxDamage::DataEnded});
        return;
    }
    result.trailingData = !decoder.onlyEndCodesLeft();
}

}  // namespace

FaxDecodeResult decodeFaxStrip(std::span<const std::uint8_t> data, std::uint32_t width, std::uint32_t rows,
                               const FaxDecodeOptions& options, const FaxDecodeLimits& limits,
                               std::span<std::uint8_t> out, std::size_t stride) {
    FaxDecodeResult result;
    const std::size_t rowBytes = (std::size_t{width} + 7) / 8;
    if (!validStrip(width, rows, limits, result)) return result;
    if (stride < rowBytes) {
        result.status = Status::BadHeader;
        return result;
    }
    if (out.size() < rowBytes || (out.size() - rowBytes) / stride < rows - 1) {
        result.status = Status::Overflow;
        return result;
    }
    StripDecoder decoder(data, width, options, limits, result);
    std::uint32_t y = 0;
    for (; y < rows; ++y) {
        if (!decoder.decodeRow(y)) break;
        decoder.paint(out.data() + y * stride, false);
        ++result.rowsDecoded;
    }
    for (std::uint32_t rest = y; rest < rows; ++rest) decoder.paint(out.data() + rest * stride, true);
    finishStrip(decoder, rows, limits, result);
    return result;
}

FaxDecodeResult scanFaxStrip(std::span<const std::uint8_t> data, std::uint32_t width, std::uint32_t rows,
                             const FaxDecodeOptions& options, const FaxDecodeLimits& limits) {
    FaxDecodeResult result;
    if (!validStrip(width, rows, limits, result)) return result;
    StripDecoder decoder(data, width, options, limits, result);
    while (result.rowsDecoded < rows && result.damagedRows == 0 && decoder.decodeRow(result.rowsDecoded)) {
        ++result.rowsDecoded;
    }
    if (result.damagedRows == 0) finishStrip(decoder, rows, limits, result);
    return result;
}

bool isCleanFaxDecode(const FaxDecodeResult& r, std::uint32_t rows, FaxCoding coding) {
    return r.status == Status::Ok && r.damagedRows == 0 && r.warnings.empty() && r.rowsDecoded == rows &&
           r.rowsUncompressed == 0 && !r.trailingData &&
           (coding == FaxCoding::Group4 || coding == FaxCoding::ModifiedHuffman || r.rowsWithoutEol == 0);
}

}  // namespace pagimo::formats
