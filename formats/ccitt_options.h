// Choices shared by the CCITT fax encoder and decoder: the coding, the bit order of the
// coded bytes and which pixel value means black in the caller's rows.
#pragma once

#include <cstdint>

namespace pagimo::formats {

enum class FaxCoding : std::uint8_t {
    ModifiedHuffman,  // TIFF Compression 2: one-dimensional rows, each starting on a byte
    Group3OneD,       // TIFF Compression 3, T4Options bit 0 clear: EOL, 1-D row (T.4 4.1)
    Group3TwoD,       // TIFF Compression 3, T4Options bit 0 set: EOL, tag bit, row (T.4 4.2)
    Group4,           // TIFF Compression 4: two-dimensional rows without EOL (T.6)
};

// TIFF FillOrder: 1 puts the first code bit in the most significant bit of each byte,
// 2 in the least significant bit.
enum class FaxFillOrder : std::uint8_t { MsbFirst = 1, LsbFirst = 2 };

// Which bit value is black in the packed rows the caller gives or receives. Rows are
// always packed most significant bit first, pixel 0 leftmost.
enum class FaxPixelSense : std::uint8_t {
    BlackIsOne,  // TIFF WhiteIsZero data: what the TIFF writer stores
    WhiteIsOne,  // the page bitmap's own 1-bit convention
};

// The coding TIFF Compression and T4Options name: 2 -> ModifiedHuffman, 3 -> Group 3 (2-D
// when bit 0 of t4Options is set), 4 -> Group4. False for any other compression.
constexpr bool faxCodingForTiff(std::uint32_t compression, std::uint32_t t4Options, FaxCoding& coding) {
    switch (compression) {
    case 2: coding = FaxCoding::ModifiedHuffman; return true;
    case 3: coding = (t4Options & 1u) ? FaxCoding::Group3TwoD : FaxCoding::Group3OneD; return true;
    case 4: coding = FaxCoding::Group4; return true;
    default: return false;
    }
}

}  // namespace pagimo::formats
