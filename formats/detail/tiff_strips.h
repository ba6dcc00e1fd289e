// Strip data of one TIFF page: row bytes from the working bitmap, the compression, and
// the strip tables that describe what was written.
#pragma once

#include <cstdint>
#include <vector>

#include "formats/detail/tiff_output.h"
#include "formats/detail/tiff_page_plan.h"

namespace pagimo::formats::detail {

struct StripTable {
    std::vector<std::uint32_t> offsets;
    std::vector<std::uint32_t> byteCounts;
    std::uint32_t rowsPerStrip = 0;
    // Old-style JPEG: the whole interchange stream (tags 513 and 514).
    std::uint32_t jpegOffset = 0;
    std::uint32_t jpegLength = 0;
};

// Rows per strip for the plan: one strip for JPEG and Deflate, otherwise
// max(Height x RowLength div 524288, 1) strips planned over the working bitmap.
std::uint32_t RowsPerStrip(const PagePlan& plan);

// The written bytes of row y (plan.rowBytes() of them), before the predictor.
void BuildRow(const PagePlan& plan, int y, std::vector<std::uint8_t>& row);

// Writes the strips at the current position and fills the table. Reports progress before
// each row and stops after a row once the abort flag is set. zipLevel is the zlib level for
// Deflate, fillOrder the TIFF FillOrder for the fax codings. False when writing or coding
// failed (abort flag set).
bool WriteStrips(PageOutput& out, const PagePlan& plan, int zipLevel, int fillOrder, StripTable& table);

}  // namespace pagimo::formats::detail
