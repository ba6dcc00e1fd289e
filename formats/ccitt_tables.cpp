/*
 * Builds the fax code tables at compile time from codes written as bit strings. The encoder reads
 * the code arrays by run length or mode; the lookup tables invert them. For that, each code is
 * aligned to the left of a fixed number of bits and its entry copied to every index that begins
 * with it, so one read of the coming bits gives both the meaning and the length. Run codes and run
 * lookups share the same strings, but the mode lookup repeats its own, which must be kept in step
 * with kModeCodes.
 */
#include "formats/ccitt_tables.h"

#include <cstddef>
#include <string_view>

namespace pagimo::formats::ccitt {
namespace {

// A code written as its bit string, as the standard prints it.
constexpr FaxCode bits(std::string_view text) {
    // Leading zeros survive only in the length: 000111 becomes value 7 with length 6. The longest
    // string has 13 bits, which fits the 16-bit value.
    std::uint16_t value = 0;
    for (const char c : text) value = static_cast<std::uint16_t>(value << 1 | (c == '1' ? 1 : 0));
    return {value, static_cast<std::uint8_t>(text.size())};
}

// T.4 Table 2: terminating codes, runs 0-63.
constexpr std::array<FaxCode, 64> kWhiteTerminating{
    bits("00110101"), bits("000111"),   bits("0111"),     bits("1000"),     bits("1011"),     bits("1100"),
    bits("1110"),     bits("1111"),     bits("10011"),    bits("10100"),    bits("00111"),    bits("01000"),
    bits("001000"),   bits("000011"),   bits("110100"),   bits("110101"),   bits("101010"),   bits("101011"),
    bits("0100111"),  bits("0001100"),  bits("0001000"),  bits("0010111"),  bits("0000011"),  bits("0000100"),
    bits("0101000"),  bits("0101011"),  bits("0010011"),  bits("0100100"),  bits("0011000"),  bits("00000010"),
    bits("00000011"), bits("00011010"), bits("00011011"), bits("00010010"), bits("00010011"), bits("00010100"),
    bits("00010101"), bits("00010110"), bits("00010111"), bits("00101000"), bits("00101001"), bits("00101010"),
    bits("00101011"), bits("00101100"), bits("00101101"), bits("00000100"), bits("00000101"), bits("00001010"),
    bits("00001011"), bits("01010010"), bits("01010011"), bits("01010100"), bits("01010101"), bits("00100100"),
    bits("00100101"), bits("01011000"), bits("01011001"), bits("01011010"), bits("01011011"), bits("01001010"),
    bits("01001011"), bits("00110010"), bits("00110011"), bits("00110100"),
};

// A string's position is its run, so the third one, 11, codes 2 black pixels. Leaving one out
// would still compile: later codes would move down a run and the last entry would be an empty
// code.
constexpr std::array<FaxCode, 64> kBlackTerminating{
    bits("0000110111"),   bits("010"),          bits("11"),           bits("10"),
    bits("011"),          bits("0011"),         bits("0010"),         bits("00011"),
    bits("000101"),       bits("000100"),       bits("0000100"),      bits("0000101"),
    bits("0000111"),      bits("00000100"),     bits("00000111"),     bits("000011000"),
    bits("0000010111"),   bits("0000011000"),   bits("0000001000"),   bits("00001100111"),
    bits("00001101000"),  bits("00001101100"),  bits("00000110111"),  bits("00000101000"),
    bits("00000010111"),  bits("00000011000"),  bits("000011001010"), bits("000011001011"),
    bits("000011001100"), bits("000011001101"), bits("000001101000"), bits("000001101001"),
    bits("000001101010"), bits("000001101011"), bits("000011010010"), bits("000011010011"),
    bits("000011010100"), bits("000011010101"), bits("000011010110"), bits("000011010111"),
    bits("000001101100"), bits("000001101101"), bits("000011011010"), bits("000011011011"),
    bits("000001010100"), bits("000001010101"), bits("000001010110"), bits("000001010111"),
    bits("000001100100"), bits("000001100101"), bits("000001010010"), bits("000001010011"),
    bits("000000100100"), bits("000000110111"), bits("000000111000"), bits("000000100111"),
    bits("000000101000"), bits("000001011000"), bits("000001011001"), bits("000000101011"),
    bits("000000101100"), bits("000001011010"), bits("000001100110"), bits("000001100111"),
};

// T.4 Table 3: make-up codes 64-1728, then the extended make-up codes 1792-2560 that
// both colours share (T.4 Table 3, T.6 Table 1).
constexpr std::array<FaxCode, 40> kWhiteMakeUp{
    bits("11011"),        bits("10010"),        bits("010111"),       bits("0110111"),
    bits("00110110"),     bits("00110111"),     bits("01100100"),     bits("01100101"),
    bits("01101000"),     bits("01100111"),     bits("011001100"),    bits("011001101"),
    bits("011010010"),    bits("011010011"),    bits("011010100"),    bits("011010101"),
    bits("011010110"),    bits("011010111"),    bits("011011000"),    bits("011011001"),
    bits("011011010"),    bits("011011011"),    bits("010011000"),    bits("010011001"),
    bits("010011010"),    bits("011000"),       bits("010011011"),    bits("00000001000"),
    bits("00000001100"),  bits("00000001101"),  bits("000000010010"), bits("000000010011"),
    bits("000000010100"), bits("000000010101"), bits("000000010110"), bits("000000010111"),
    bits("000000011100"), bits("000000011101"), bits("000000011110"), bits("000000011111"),
};

// The 13-bit codes here are why the black lookup takes 13 bits and the white one 12. The last 13
// entries must equal those of kWhiteMakeUp.
constexpr std::array<FaxCode, 40> kBlackMakeUp{
    bits("0000001111"),    bits("000011001000"),  bits("000011001001"),  bits("000001011011"),
    bits("000000110011"),  bits("000000110100"),  bits("000000110101"),  bits("0000001101100"),
    bits("0000001101101"), bits("0000001001010"), bits("0000001001011"), bits("0000001001100"),
    bits("0000001001101"), bits("0000001110010"), bits("0000001110011"), bits("0000001110100"),
    bits("0000001110101"), bits("0000001110110"), bits("0000001110111"), bits("0000001010010"),
    bits("0000001010011"), bits("0000001010100"), bits("0000001010101"), bits("0000001011010"),
    bits("0000001011011"), bits("0000001100100"), bits("0000001100101"), bits("00000001000"),
    bits("00000001100"),   bits("00000001101"),   bits("000000010010"),  bits("000000010011"),
    bits("000000010100"),  bits("000000010101"),  bits("000000010110"),  bits("000000010111"),
    bits("000000011100"),  bits("000000011101"),  bits("000000011110"),  bits("000000011111"),
};

// Fills every lookup slot whose leading bits are the code.
template <std::size_t N>
constexpr void place(std::array<RunEntry, N>& table, int lookupBits, FaxCode code, RunEntry entry) {
    // lookupBits must be at least the code's length. For black run 2, code 11 in 13 bits, spare is
    // 11 and first is 3 << 11 = 6144, so slots 6144 to 8191 are filled. No code of a colour begins
    // another, so their slots do not overlap.
    const int spare = lookupBits - code.length;
    const std::size_t first = static_cast<std::size_t>(code.value) << spare;
    for (std::size_t i = 0; i < (std::size_t{1} << spare); ++i) table[first + i] = entry;
}

// N has to be 1 << lookupBits, since the slots are worked out from lookupBits alone. Entries of
// kind Zeros have length 0, so a reader cannot get past them by advancing by the length.
template <std::size_t N>
constexpr std::array<RunEntry, N> buildRunTable(int lookupBits, const std::array<FaxCode, 64>& terminating,
                                                const std::array<FaxCode, 40>& makeUp) {
    std::array<RunEntry, N> table{};
    // Value-initialised entries would read as Terminating with run 0, so the slots are marked
    // Invalid before codes are placed over them. Their length of 1 moves a reader that advances by
    // it past one bit.
    for (auto& e : table) e = {0, 1, RunKind::Invalid};
    for (std::uint16_t run = 0; run < 64; ++run)
        place(table, lookupBits, terminating[run], {run, terminating[run].length, RunKind::Terminating});
    for (std::uint16_t i = 0; i < 40; ++i) {
        const auto run = static_cast<std::uint16_t>((i + 1) * 64);
        place(table, lookupBits, makeUp[i], {run, makeUp[i].length, RunKind::MakeUp});
    }
    // Zero prefixes: 8-10 zeros and a one are skipped whole; 11 zeros and a one is EOL.
    for (std::uint8_t zeros = 8; zeros <= 11 && zeros < lookupBits; ++zeros) {
        // The prefix is the number 1 written in zeros + 1 bits. With 12 lookup bits, 8 zeros take
        // slots 8 to 15 and the EOL takes slot 1 alone; with 13 bits the EOL takes slots 2 and 3.
        const FaxCode prefix{1, static_cast<std::uint8_t>(zeros + 1)};
        const auto length = static_cast<std::uint8_t>(zeros + 1);
        place(table, lookupBits, prefix, {0, length, zeros == 11 ? RunKind::Eol : RunKind::Ignored});
    }
    // Twelve or more zeros: EOL after fill bits, or garbage; the decoder counts them.
    for (std::size_t i = 0; i < (std::size_t{1} << (lookupBits - 12)); ++i) table[i] = {0, 0, RunKind::Zeros};
    return table;
}

// The rows cover all 128 slots: 64 for code 1, 16 each for the three-bit codes, 8 for 0001, 2 each
// for the six-bit codes and 1 each for the four of seven bits. So no slot keeps its zero value,
// which would read as Pass with length 0.
constexpr std::array<ModeEntry, 1u << kModeLookupBits> buildModeTable() {
    std::array<ModeEntry, 1u << kModeLookupBits> table{};
    struct Row {
        FaxCode code;
        ModeEntry entry;
    };
    // A positive offset puts a1 right of b1, so 011 with offset 1 has to match VerticalR1 in
    // kModeCodes. The two Prefix rows are only the beginnings of longer codes.
    constexpr Row rows[] = {
        {bits("1"), {ModeKind::Vertical, 0, 1}},        {bits("011"), {ModeKind::Vertical, 1, 3}},
        {bits("010"), {ModeKind::Vertical, -1, 3}},     {bits("001"), {ModeKind::Horizontal, 0, 3}},
        {bits("0001"), {ModeKind::Pass, 0, 4}},         {bits("000011"), {ModeKind::Vertical, 2, 6}},
        {bits("000010"), {ModeKind::Vertical, -2, 6}},  {bits("0000011"), {ModeKind::Vertical, 3, 7}},
        {bits("0000010"), {ModeKind::Vertical, -3, 7}}, {bits("0000001"), {ModeKind::Prefix1, 0, 7}},
        {bits("0000000"), {ModeKind::Prefix0, 0, 7}},
    };
    for (const auto& row : rows) {
        const int spare = kModeLookupBits - row.code.length;
        const std::size_t first = static_cast<std::size_t>(row.code.value) << spare;
        for (std::size_t i = 0; i < (std::size_t{1} << spare); ++i) table[first + i] = row.entry;
    }
    return table;
}

}  // namespace

// A constexpr object at namespace scope has internal linkage by default; the extern declarations
// in the included header are what let the encoder link to these tables.
constexpr std::array<std::array<FaxCode, 64>, 2> kTerminatingCodes{kWhiteTerminating, kBlackTerminating};
constexpr std::array<std::array<FaxCode, 40>, 2> kMakeUpCodes{kWhiteMakeUp, kBlackMakeUp};

// The order must follow FaxMode. verticalMode also needs the vertical codes side by side from L3
// to R3: offset -3 from Vertical0 at index 5 gives index 2, the code 0000010.
constexpr std::array<FaxCode, 12> kModeCodes{
    bits("0001"), bits("001"),    bits("0000010"), bits("000010"),     bits("010"),          bits("1"),
    bits("011"),  bits("000011"), bits("0000011"), bits("0000001111"), bits("000000001111"), kEol,
};

// As a constexpr, the table is ready before any code runs, and a write outside the array while
// building it would stop the compilation.
constexpr std::array<RunEntry, 1u << kWhiteLookupBits> kWhiteRunTable = buildRunTable<1u << kWhiteLookupBits>(
    kWhiteLookupBits, kWhiteTerminating, kWhiteMakeUp);
constexpr std::array<RunEntry, 1u << kBlackLookupBits> kBlackRunTable = buildRunTable<1u << kBlackLookupBits>(
    kBlackLookupBits, kBlackTerminating, kBlackMakeUp);
constexpr std::array<ModeEntry, 1u << kModeLookupBits> kModeTable = buildModeTable();

}  // namespace pagimo::formats::ccitt
