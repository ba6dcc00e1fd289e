// CCITT fax decoder (ITU-T T.4 and T.6) for the TIFF fax compressions 2, 3 and 4. It
// decodes one strip's bytes into caller-owned rows. Damaged data is repaired the way fax
// receivers do and reported as warnings: invalid codes are skipped, runs past the row's
// end are cut, a row cut short by an EOL or by the end of the data keeps the colour it
// had to its end, and rows after the data ends are white.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "formats/ccitt_options.h"
#include "formats/status.h"

namespace pagimo::formats {

struct FaxDecodeOptions {
    FaxCoding coding = FaxCoding::Group4;
    FaxFillOrder fillOrder = FaxFillOrder::MsbFirst;
    // Output rows hold 1 for white by default (the page bitmap's convention).
    FaxPixelSense sense = FaxPixelSense::WhiteIsOne;
};

struct FaxDecodeLimits {
    std::uint32_t maxWidth = 1u << 20;
    std::uint32_t maxRows = 1u << 20;
    std::size_t maxWarnings = 64;  // warnings kept; damaged rows are counted beyond it
};

enum class FaxDamage : std::uint8_t {
    BadCode,       // bits that are no code of the expected kind were skipped
    RunPastWidth,  // a run or changing element beyond the row's end was cut
    ShortRow,      // an EOL or the end of the data came before the row was complete
    DataEnded,     // the data (or an EOFB or RTC) ended before the rows expected
};

struct FaxWarning {
    std::uint32_t row;
    FaxDamage damage;
};

struct FaxDecodeResult {
    Status status = Status::Ok;
    std::uint32_t rowsDecoded = 0;  // rows decoded from the data, damaged ones included
    std::uint32_t damagedRows = 0;
    // Group 3 rows that began without their EOL (decoded all the same; a 2-D one without
    // its tag bit).
    std::uint32_t rowsWithoutEol = 0;
    // Rows that used the uncompressed mode of T.4 4.2.2.2 (an extension many readers lack).
    std::uint32_t rowsUncompressed = 0;
    // After the rows asked for, bits other than EOLs (RTC, EOFB) and zero fill follow.
    bool trailingData = false;
    std::vector<FaxWarning> warnings;  // the first limits.maxWarnings, in row order
};

// Decodes `rows` rows of `width` pixels from one strip into out: row i is the
// (width + 7) / 8 bytes at out[i * stride], packed most significant bit first, bits past
// the width white; the bytes between rows are left alone. Reads only the bytes of data
// and works in memory proportional to the width.
// Statuses: BadHeader for a width or row count of 0 or above the limits, or a stride
// shorter than a row, and Overflow when out is too small for the rows: nothing is
// written. Otherwise every one of the rows is written and the status is Ok, or BadCode or
// Truncated as the leniencies of FaxDecodeOptions say.
FaxDecodeResult decodeFaxStrip(std::span<const std::uint8_t> data, std::uint32_t width, std::uint32_t rows,
                               const FaxDecodeOptions& options, const FaxDecodeLimits& limits,
                               std::span<std::uint8_t> out, std::size_t stride);

// Decodes like decodeFaxStrip but keeps no pixels, working in memory proportional to the
// width, and stops after the first damaged row: the check that a strip is sound before it
// is passed on as it stands. BadHeader as decodeFaxStrip, otherwise Ok with the damage
// found in the result.
FaxDecodeResult scanFaxStrip(std::span<const std::uint8_t> data, std::uint32_t width, std::uint32_t rows,
                             const FaxDecodeOptions& options, const FaxDecodeLimits& limits = {});

// Whether a decode of `rows` rows found exactly a clean coding of them: no damage, every
// row present, each Group 3 row after its EOL, no uncompressed mode, and nothing after
// the last row but end-of-page codes and fill bits. Such data, declared with its size,
// decodes to the same rows in any conforming reader.
bool isCleanFaxDecode(const FaxDecodeResult& result, std::uint32_t rows, FaxCoding coding);

}  // namespace pagimo::formats
