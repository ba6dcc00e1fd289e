/*
 * Turns the engine's tab-separated output into text lines holding boxed words, in one pass over
 * the bytes. Each record is cut off, checked against the size limits, split into fields and then
 * handled by its level: a line record opens a line, word records fill it, and higher-level records
 * close it. Malformed input rejects the whole result rather than giving a partial one.
 */
#include "ocr/word_boxes.h"

#include <array>
#include <charconv>
#include <string_view>
#include <utility>

#include "ocr/engine_text.h"

namespace pagimo::ocr {

namespace {

// Compared as a whole with the first record, because parseRecord finds its columns by position.
constexpr std::string_view kHeader =
    "level\tpage_num\tblock_num\tpar_num\tline_num\tword_num\tleft\ttop\twidth\theight\tconf\ttext";
constexpr std::size_t kFields = 12;
constexpr int kLineLevel = 4;
constexpr int kWordLevel = 5;

struct Record {
    std::array<int, 10> numbers{};  // level, page, block, paragraph, line, word, left, top, w, h
    std::string_view text;
};

// The whole field must be a number that fits an int: "12a", an empty field and an overflowing
// value all give nullopt. Negative values pass here.
std::optional<int> parseNumber(std::string_view field) {
    int value = 0;
    const auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), value);
    if (ec != std::errc{} || end != field.data() + field.size()) return std::nullopt;
    return value;
}

std::optional<Record> parseRecord(std::string_view line) {
    std::array<std::string_view, kFields> fields;
    for (std::size_t i = 0; i < kFields; ++i) {
        // The first eleven fields must end at a tab; the twelfth takes the rest, so further tabs
        // stay in the text.
        const std::size_t tab = i + 1 < kFields ? line.find('\t') : line.size();
        if (tab == std::string_view::npos) return std::nullopt;
        fields[i] = line.substr(0, tab);
        // The last field has no tab to skip, so the step is capped at what is left.
        line.remove_prefix(std::min(line.size(), tab + 1));
    }
    Record r;
    for (std::size_t i = 0; i < r.numbers.size(); ++i) {
        const std::optional<int> n = parseNumber(fields[i]);
        if (!n) return std::nullopt;
        r.numbers[i] = *n;
    }
    // Field 10, the confidence, is passed over without being parsed.
    r.text = fields[11];
    return r;
}

// Subtracting from the page size avoids the overflow that left + width could cause. On a page 1000
// wide, left 900 with width 100 fits and 101 does not.
bool insidePage(const formats::TextBox& b, int imageWidth, int imageHeight) {
    return b.left >= 0 && b.top >= 0 && b.width > 0 && b.height > 0 && b.width <= imageWidth - b.left &&
           b.height <= imageHeight - b.top;
}

bool blank(std::string_view text) { return text.find_first_not_of(" \t\r") == std::string_view::npos; }

}  // namespace

std::optional<std::vector<formats::TextLine>> parseWordBoxes(std::span<const std::uint8_t> tsv, int imageWidth,
                                                             int imageHeight) {
    std::string_view rest(reinterpret_cast<const char*>(tsv.data()), tsv.size());
    // Empty input is a failure, whereas a header alone gives an empty list.
    if (rest.empty()) return std::nullopt;
    std::vector<formats::TextLine> lines;
    std::array<int, 3> lineKey{-1, -1, -1};  // block, paragraph, line of the open line
    bool lineOpen = false;
    // A line ends at the next line, paragraph, block or page, or at the end; one that got
    // no words is left out.
    const auto closeLine = [&] {
        if (lineOpen && lines.back().words.empty()) lines.pop_back();
        lineOpen = false;
    };
    for (std::size_t count = 0; !rest.empty(); ++count) {
        const std::size_t end = rest.find('\n');
        std::string_view record = rest.substr(0, end);
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        if (!record.empty() && record.back() == '\r') record.remove_suffix(1);
        // The header is record 0, so exactly kMaxTsvRecords records may follow it; empty ones
        // count too.
        if (count > kMaxTsvRecords || record.size() > kMaxTsvRecordBytes) return std::nullopt;
        if (count == 0) {
            if (record != kHeader) return std::nullopt;
            continue;
        }
        if (record.empty()) continue;
        const std::optional<Record> r = parseRecord(record);
        if (!r) return std::nullopt;
        const auto& n = r->numbers;
        const formats::TextBox box{n[6], n[7], n[8], n[9]};
        const std::array<int, 3> key{n[2], n[3], n[4]};
        if (n[0] == kLineLevel) {
            if (!insidePage(box, imageWidth, imageHeight)) return std::nullopt;
            closeLine();
            lines.push_back({box, {}});
            lineKey = key;
            lineOpen = true;
        } else if (n[0] == kWordLevel) {
            // A word must belong to the open line by block, paragraph and line number; a stray one
            // rejects the input.
            if (!lineOpen || key != lineKey || !insidePage(box, imageWidth, imageHeight)) return std::nullopt;
            std::string text = cleanEngineText(r->text);
            // Tested after cleaning, so a line whose words all come out blank is dropped by
            // closeLine.
            if (!blank(text)) lines.back().words.push_back({std::move(text), box});
        } else if (n[0] < kLineLevel) {
            closeLine();
        }
    }
    closeLine();
    return lines;
}

}  // namespace pagimo::ocr
