/*
 * Collects the entries of one TIFF directory and writes them as a little-endian IFD. The typed add
 * methods turn their values into bytes and hand them to add(), which keeps up to four bytes inside
 * the entry and writes longer values to m_out at once, storing their offset. The first entry added
 * for a tag wins. writeDirectory() comes last, since it writes just the entries gathered so far.
 */
#include "formats/detail/tiff_ifd.h"

#include <algorithm>
#include <cstring>

namespace pagimo::formats::detail {

bool IfdBuilder::has(std::uint16_t tag) const {
    return std::any_of(m_entries.begin(), m_entries.end(), [tag](const IfdEntry& e) { return e.tag == tag; });
}

// Takes the four value bytes as given, so an entry holding an offset must already point at its
// data in the output.
void IfdBuilder::addEntry(const IfdEntry& entry) {
    if (!has(entry.tag)) m_entries.push_back(entry);
}

bool IfdBuilder::add(std::uint16_t tag, tiff::FieldType type, std::uint32_t count,
                     std::span<const std::uint8_t> bytes) {
    // A repeated tag writes nothing; the result then tells just whether the output has failed.
    if (has(tag)) return !m_out.failed();
    IfdEntry e{tag, static_cast<std::uint16_t>(type), count, {}};
    if (bytes.size() <= 4) {
        std::copy(bytes.begin(), bytes.end(), e.value.begin());
    } else {
        // Padding comes before the offset is taken, or the entry would point at the pad byte
        // instead of the value.
        if (!m_out.alignEven()) return false;
        const auto offset = m_out.offset();
        if (!offset || !m_out.write(bytes)) return false;
        StoreLe32(e.value.data(), *offset);
    }
    m_entries.push_back(e);
    return !m_out.failed();
}

bool IfdBuilder::addShort(std::uint16_t tag, std::uint16_t value) {
    return addShorts(tag, std::span(&value, 1));
}

bool IfdBuilder::addShorts(std::uint16_t tag, std::span<const std::uint16_t> values) {
    std::vector<std::uint8_t> bytes(values.size() * 2);
    for (std::size_t i = 0; i < values.size(); ++i) StoreLe16(bytes.data() + 2 * i, values[i]);
    // The count is in values, not bytes: three SHORTs give count 3 and six bytes, which go outside
    // the entry.
    return add(tag, tiff::FieldType::Short, static_cast<std::uint32_t>(values.size()), bytes);
}

bool IfdBuilder::addLong(std::uint16_t tag, std::uint32_t value) { return addLongs(tag, std::span(&value, 1)); }

bool IfdBuilder::addLongs(std::uint16_t tag, std::span<const std::uint32_t> values) {
    std::vector<std::uint8_t> bytes(values.size() * 4);
    for (std::size_t i = 0; i < values.size(); ++i) StoreLe32(bytes.data() + 4 * i, values[i]);
    return add(tag, tiff::FieldType::Long, static_cast<std::uint32_t>(values.size()), bytes);
}

bool IfdBuilder::addRational(std::uint16_t tag, std::uint32_t numerator, std::uint32_t denominator) {
    // Eight bytes never fit in the entry, so a RATIONAL is stored by offset.
    std::uint8_t bytes[8];
    StoreLe32(bytes, numerator);
    StoreLe32(bytes + 4, denominator);
    return add(tag, tiff::FieldType::Rational, 1, bytes);
}

bool IfdBuilder::addAscii(std::uint16_t tag, const std::string& text) {
    if (text.empty()) return !m_out.failed();
    std::vector<std::uint8_t> bytes(text.begin(), text.end());
    if (bytes.size() > 4) bytes.push_back(0);
    return add(tag, tiff::FieldType::Ascii, static_cast<std::uint32_t>(bytes.size()), bytes);
}

bool IfdBuilder::writeDirectory(std::uint32_t next) {
    // TIFF wants entries in ascending tag order, whatever order they were added in.
    std::stable_sort(m_entries.begin(), m_entries.end(),
                     [](const IfdEntry& a, const IfdEntry& b) { return a.tag < b.tag; });
    // Entry count, entries and next-directory offset: ten entries take 2 + 120 + 4 = 126 bytes.
    std::vector<std::uint8_t> bytes(2 + tiff::kIfdEntrySize * m_entries.size() + 4);
    StoreLe16(bytes.data(), static_cast<std::uint16_t>(m_entries.size()));
    std::uint8_t* p = bytes.data() + 2;
    for (const IfdEntry& e : m_entries) {
        StoreLe16(p, e.tag);
        StoreLe16(p + 2, e.type);
        StoreLe32(p + 4, e.count);
        std::memcpy(p + 8, e.value.data(), 4);
        p += tiff::kIfdEntrySize;
    }
    StoreLe32(p, next);
    return m_out.write(bytes);
}

}  // namespace pagimo::formats::detail
