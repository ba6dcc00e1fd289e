// CCITT fax encoder (ITU-T T.4 and T.6) for the TIFF fax compressions 2, 3 and 4. It codes
// one strip: rows are given one at a time or all at once, and finishing the strip writes
// its end codes and pads the last byte with zero bits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "formats/ccitt_options.h"
#include "formats/status.h"

namespace pagimo::formats {

struct FaxEncodeOptions {
    FaxCoding coding = FaxCoding::Group4;
    FaxFillOrder fillOrder = FaxFillOrder::MsbFirst;
    // Input rows hold 1 for black by default (what TIFF WhiteIsZero stores).
    FaxPixelSense sense = FaxPixelSense::BlackIsOne;
    // Group3TwoD: every k-th row of the strip (rows 0, k, 2k, ...) is coded
    // one-dimensionally, the others two-dimensionally; 0 codes only the strip's first row
    // one-dimensionally.
    std::uint32_t k = 0;
};

// Widest row the encoder accepts.
inline constexpr std::uint32_t kMaxFaxEncodeWidth = 1u << 24;

// Codes the rows of one strip, appending the coded bytes to an output vector.
//  - ModifiedHuffman: each row one-dimensionally, padded with zero bits to a whole byte;
//    no EOL codes.
//  - Group3OneD: EOL, then the row one-dimensionally; rows follow bit to bit.
//  - Group3TwoD: EOL and tag bit (1 for a 1-D row, 0 for a 2-D row), then the row; the
//    strip's first row is always 1-D (see k). Finishing writes one EOL.
//  - Group4: each row two-dimensionally against the row before (all white before the
//    first); finishing writes EOFB (two EOLs).
// A strip always ends on a byte boundary.
class FaxEncoder {
public:
    // width must be 1..kMaxFaxEncodeWidth; see status().
    FaxEncoder(std::uint32_t width, const FaxEncodeOptions& options);

    // Ok, or BadHeader when the width is out of range (the encoder then writes nothing).
    Status status() const { return m_status; }

    // Codes one row of (width + 7) / 8 bytes, packed most significant bit first, and
    // appends the whole bytes produced; bits of a byte not yet complete are kept for the
    // next row. Returns Truncated (writing nothing) when the row is shorter than that.
    Status encodeRow(std::span<const std::uint8_t> row, std::vector<std::uint8_t>& out);

    // Writes the strip's end codes and the last partial byte, and starts a new strip: the
    // next row is coded as the first of a strip.
    Status finish(std::vector<std::uint8_t>& out);

private:
    void putBits(std::uint32_t value, unsigned length);
    void putRun(unsigned colour, std::uint32_t run);
    void putEol();
    void codeOneDimensional();
    void codeTwoDimensional();
    void flushWords();
    void emitBytes(std::vector<std::uint8_t>& out, bool padLastByte);

    std::uint32_t m_width;
    FaxEncodeOptions m_options;
    Status m_status = Status::Ok;
    std::uint32_t m_rowInStrip = 0;
    std::vector<std::int32_t> m_current;    // changing elements of the row being coded
    std::vector<std::int32_t> m_reference;  // changing elements of the row before
    std::size_t m_currentCount = 0;
    std::vector<std::uint8_t> m_bytes;  // coded bytes not yet appended to the output
    std::uint64_t m_accumulator = 0;
    unsigned m_pendingBits = 0;  // bits in the accumulator not yet in m_bytes
};

// Codes `rows` rows as one strip: row i is the (width + 7) / 8 bytes at pixels[i * stride].
// Appends the coded strip to out. Returns BadHeader for a width outside
// 1..kMaxFaxEncodeWidth or a stride shorter than a row, Truncated when pixels is too
// short for the rows, else Ok.
Status encodeFaxStrip(std::span<const std::uint8_t> pixels, std::size_t stride, std::uint32_t width,
                      std::uint32_t rows, const FaxEncodeOptions& options, std::vector<std::uint8_t>& out);

}  // namespace pagimo::formats
