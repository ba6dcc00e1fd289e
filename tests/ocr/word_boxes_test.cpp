// Reading the engine's TSV word boxes: the engine's own layout, and damaged files.
#include "ocr/word_boxes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pagimo::ocr {
namespace {

// Column names as the first record. The good input and most damaged cases below are built on it,
// so that a case fails for its own reason and not for a missing header. The text is the last of
// the twelve columns.
const std::string kHeader =
    "level\tpage_num\tblock_num\tpar_num\tline_num\tword_num\tleft\ttop\twidth\theight\tconf\ttext\n";

// As the engine writes it for two lines in two blocks (page, block, paragraph records too).
const std::string kTwoLines = kHeader + "1\t1\t0\t0\t0\t0\t0\t0\t1200\t300\t-1\t\n"
                                        "2\t1\t1\t0\t0\t0\t54\t69\t305\t32\t-1\t\n"
                                        "3\t1\t1\t1\t0\t0\t54\t69\t305\t32\t-1\t\n"
                                        "4\t1\t1\t1\t1\t0\t54\t69\t305\t32\t-1\t\n"
                                        "5\t1\t1\t1\t1\t1\t54\t69\t95\t32\t96.48\tHello\n"
                                        "5\t1\t1\t1\t1\t2\t166\t69\t104\t32\t55.65\twörld\n"
                                        "5\t1\t1\t1\t1\t3\t287\t69\t72\t32\t96.47\t \n"
                                        "2\t1\t2\t0\t0\t0\t52\t169\t227\t32\t-1\t\n"
                                        "3\t1\t2\t1\t0\t0\t52\t169\t227\t32\t-1\t\n"
                                        "4\t1\t2\t1\t1\t0\t52\t169\t227\t32\t-1\t\n"
                                        "5\t1\t2\t1\t1\t1\t52\t169\t141\t32\t96.58\tΠρώτη\r\n"
                                        "4\t1\t2\t1\t2\t0\t52\t220\t100\t30\t-1\t\n";

// kTwoLines holds three level 4 records, but only two of them are followed by a word with visible
// text, so two lines come back, in the order of the file.
TEST(WordBoxesTest, ReadsLinesAndWordsInReadingOrder) {
    // The size passed, 1200 by 300, is the one in the level 1 record. Boxes are checked against
    // it, so a smaller size could turn this input into a damaged one.
    const auto lines = parseWordBoxes(
        {reinterpret_cast<const std::uint8_t*>(kTwoLines.data()), kTwoLines.size()}, 1200, 300);
    ASSERT_TRUE(lines);
    // The blank word is dropped, and so is the last line, which has no words.
    ASSERT_EQ(lines->size(), 2u);
    // The line's box comes from its own level 4 record (54, 69, 305, 32).
    EXPECT_EQ((*lines)[0].box.left, 54);
    EXPECT_EQ((*lines)[0].box.height, 32);
    // Three level 5 records follow the first line. The third holds a single space and is dropped,
    // which leaves two words.
    ASSERT_EQ((*lines)[0].words.size(), 2u);
    EXPECT_EQ((*lines)[0].words[1].text, "wörld");
    EXPECT_EQ((*lines)[0].words[1].box.left, 166);
    EXPECT_EQ((*lines)[0].words[1].box.width, 104);
    ASSERT_EQ((*lines)[1].words.size(), 1u);
    // This record ends in a carriage return and a newline; neither may reach the word's text.
    EXPECT_EQ((*lines)[1].words[0].text, "Πρώτη");
    // 169 is the top of block 2's first line. The line after it, at 220, has no words and must not
    // show up here.
    EXPECT_EQ((*lines)[1].box.top, 169);
}

// Success with an empty list differs from no value at all: a page record alone is sound output of
// a page without text, while damaged output gives no value.
TEST(WordBoxesTest, AnEmptyPageHasNoLines) {
    const std::string tsv = kHeader + "1\t1\t0\t0\t0\t0\t0\t0\t1200\t300\t-1\t\n";
    const auto lines = parseWordBoxes({reinterpret_cast<const std::uint8_t*>(tsv.data()), tsv.size()}, 1200,
                                      300);
    ASSERT_TRUE(lines);
    EXPECT_TRUE(lines->empty());
}

// A line whose words are all blank is left out however it ends: at the next line, a new
// paragraph, block or page, or the end of the file.
TEST(WordBoxesTest, LinesWithoutWordsAreLeftOut) {
    // One line record and its only word, whose text is a single space. Both boxes lie inside the
    // 200 by 100 page used below.
    const std::string blankLine = "4\t1\t1\t1\t1\t0\t10\t10\t100\t20\t-1\t\n"
                                  "5\t1\t1\t1\t1\t1\t10\t10\t20\t20\t90\t \n";
    // What follows the blank line, by the level in the first column: 4 a new line, 3 a paragraph,
    // 2 a block, 1 a page. The empty string makes the blank line the last thing in the file, where
    // no later record can close it.
    for (const char* next :
         {"4\t1\t1\t1\t2\t0\t10\t40\t100\t20\t-1\t\n", "3\t1\t1\t2\t0\t0\t10\t40\t100\t20\t-1\t\n",
          "2\t1\t2\t0\t0\t0\t10\t40\t100\t20\t-1\t\n", "1\t2\t0\t0\t0\t0\t0\t0\t200\t100\t-1\t\n", ""}) {
        SCOPED_TRACE(next);
        const std::string tsv = kHeader + blankLine + next;
        const auto lines = parseWordBoxes({reinterpret_cast<const std::uint8_t*>(tsv.data()), tsv.size()}, 200,
                                          100);
        ASSERT_TRUE(lines);
        EXPECT_TRUE(lines->empty());
    }
}

// One bad record spoils the whole result: the sound line before it is not returned on its own.
TEST(WordBoxesTest, DamagedOutputGivesNoLines) {
    // A sound line for a 200 by 100 page, from column 10 to 110, so in the cases that start with
    // it only the record after it can be at fault.
    const std::string line = "4\t1\t1\t1\t1\t0\t10\t10\t100\t20\t-1\t\n";
    const struct {
        const char* what;
        std::string tsv;
    } cases[] = {
        {"empty file", ""},
        {"no header", line},
        {"truncated record", kHeader + line + "5\t1\t1\t1\t1\t1\t10\t10\n"},
        {"letters for a number", kHeader + line + "5\t1\t1\t1\t1\t1\tx\t10\t20\t20\t90\tword\n"},
        {"number too large", kHeader + line + "5\t1\t1\t1\t1\t1\t99999999999\t10\t20\t20\t90\tw\n"},
        {"box past the right edge", kHeader + line + "5\t1\t1\t1\t1\t1\t190\t10\t20\t20\t90\tw\n"},
        {"negative box", kHeader + line + "5\t1\t1\t1\t1\t1\t-1\t10\t20\t20\t90\tw\n"},
        {"zero-height line", kHeader + "4\t1\t1\t1\t1\t0\t10\t10\t100\t0\t-1\t\n"},
        {"word outside any line", kHeader + "5\t1\t1\t1\t1\t1\t10\t10\t20\t20\t90\tw\n"},
        {"word of another line", kHeader + line + "5\t1\t1\t1\t2\t1\t10\t10\t20\t20\t90\tw\n"},
        {"word after a new block", kHeader + line + "2\t1\t2\t0\t0\t0\t10\t10\t20\t20\t-1\t\n" +
                                       "5\t1\t1\t1\t1\t1\t10\t10\t20\t20\t90\tw\n"},
        {"record too long", kHeader + line + "5\t1\t1\t1\t1\t1\t10\t10\t20\t20\t90\t" +
                                std::string(kMaxTsvRecordBytes, 'a') + "\n"},
    };
    for (const auto& c : cases) {
        // The page is 200 by 100, so the word at left 190 with width 20 would end at 210, past the
        // right edge.
        EXPECT_FALSE(
            parseWordBoxes({reinterpret_cast<const std::uint8_t*>(c.tsv.data()), c.tsv.size()}, 200, 100))
            << c.what;
    }
}

// A word's text as it goes into the text layer: invalid UTF-8 replaced, control
// characters, the byte order mark and bidirectional overrides dropped; a word left
// blank by that is no word.
TEST(WordBoxesTest, WordTextIsCleaned) {
    // Wide enough, from 10 to 190, to hold the five word records below, which share one box; only
    // their text matters.
    const std::string line = "4\t1\t1\t1\t1\t0\t10\t10\t180\t20\t-1\t\n";
    const std::string word = "5\t1\t1\t1\t1\t1\t10\t10\t20\t20\t90\t";
    // The second word gives its length, 6, because the zero byte inside would otherwise end the
    // literal. The bytes C2 85 are one control character, U+0085, so only "ab" stays.
    const std::string tsv = kHeader + line + word + "w\xFF\xC0x\n" + word + std::string("a\0b\x7F\xC2\x85", 6) +
                            "\n" + word + "\xEF\xBB\xBF\xE2\x80\xAEgnp.exe\xE2\x81\xA6\n" + word +
                            "\xE2\x80\xAE\r\x01\x1B\n" + word + "Gr\xC3\xBC\xC3\x9F\te\n";
    const auto lines = parseWordBoxes({reinterpret_cast<const std::uint8_t*>(tsv.data()), tsv.size()}, 200,
                                      100);
    ASSERT_TRUE(lines);
    ASSERT_EQ(lines->size(), 1u);
    std::vector<std::string> words;
    for (const auto& w : (*lines)[0].words) words.push_back(w.text);
    // Five records give four words, the fourth being blank once its override and control
    // characters are gone. Each of the two invalid bytes becomes its own U+FFFD. The tab in the
    // last word stays, as it stands in the text column and separates nothing.
    EXPECT_EQ(words, (std::vector<std::string>{"w\uFFFD\uFFFDx", "ab", "gnp.exe", "Grüß\te"}));
}

TEST(WordBoxesTest, TooManyRecordsIsDamaged) {
    std::string tsv = kHeader;
    // The <= adds one newline more than kMaxTsvRecords, so the input is over the limit whether or
    // not the header counts as a record.
    for (std::size_t i = 0; i <= kMaxTsvRecords; ++i) tsv += "\n";
    EXPECT_FALSE(parseWordBoxes({reinterpret_cast<const std::uint8_t*>(tsv.data()), tsv.size()}, 200, 100));
}

}  // namespace
}  // namespace pagimo::ocr
