// The engine's word boxes: the TSV file it writes beside its text when asked for "tsv",
// read into text lines in the engine's reading order (block, paragraph, line, word).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "formats/pdf_text_layer.h"

namespace pagimo::ocr {

// Bounds of the reader: a longer record or more records is damaged output.
inline constexpr std::size_t kMaxTsvRecordBytes = 4096;
inline constexpr std::size_t kMaxTsvRecords = 1'000'000;

// The lines of a TSV of a page of imageWidth x imageHeight pixels: every line record (level
// 4) with its word records (level 5) that carry text, each word's text as cleanEngineText
// leaves it; lines without words are left out. nullopt when the output is damaged: no
// header, a record without its 12 fields, a number that does not parse, a box outside the
// page, a word outside a line, or a record or record count beyond the bounds.
std::optional<std::vector<formats::TextLine>> parseWordBoxes(std::span<const std::uint8_t> tsv, int imageWidth,
                                                             int imageHeight);

}  // namespace pagimo::ocr
