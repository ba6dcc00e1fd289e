// Collects the entries of one image file directory while their out-of-line values are
// written as they are produced, then writes the directory in ascending tag order.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "formats/byte_order.h"
#include "formats/detail/tiff_output.h"
#include "formats/tiff_tags.h"

namespace pagimo::formats::detail {

struct IfdEntry {
    std::uint16_t tag = 0;
    std::uint16_t type = 0;
    std::uint32_t count = 0;
    std::array<std::uint8_t, 4> value{};  // the value left-aligned, or its offset
};

class IfdBuilder {
public:
    explicit IfdBuilder(PageOutput& out) : m_out(out) {}

    // Adds an entry whose values are `bytes` (little-endian, count values of the type): up
    // to 4 bytes inside the entry (zero-padded), otherwise written now at the next even
    // offset. A tag already present is ignored. False when writing failed.
    bool add(std::uint16_t tag, tiff::FieldType type, std::uint32_t count, std::span<const std::uint8_t> bytes);
    bool addShort(std::uint16_t tag, std::uint16_t value);
    bool addShorts(std::uint16_t tag, std::span<const std::uint16_t> values);
    bool addLong(std::uint16_t tag, std::uint32_t value);
    bool addLongs(std::uint16_t tag, std::span<const std::uint32_t> values);
    bool addRational(std::uint16_t tag, std::uint32_t numerator, std::uint32_t denominator);
    // ASCII: nothing for an empty text; 1 to 4 characters inside the entry with count =
    // length; longer texts out of line with a terminating zero, count = length + 1.
    bool addAscii(std::uint16_t tag, const std::string& text);
    // An entry copied as it is (value already in place, no out-of-line data).
    void addEntry(const IfdEntry& entry);

    bool has(std::uint16_t tag) const;
    bool empty() const { return m_entries.empty(); }

    // Writes count, the entries sorted by tag and the next pointer at the current position,
    // which must be even. False when writing failed.
    bool writeDirectory(std::uint32_t next);

private:
    PageOutput& m_out;
    std::vector<IfdEntry> m_entries;
};

}  // namespace pagimo::formats::detail
