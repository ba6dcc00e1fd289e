// Code tables of the CCITT fax codings (ITU-T T.4 Tables 1-4, T.6 Table 1): run-length
// codes for white and black, the extended make-up codes shared by both colours, and the
// two-dimensional mode codes; plus lookup tables that decode a code from the next 12
// (white), 13 (black) or 7 (mode) bits of coded data. All of it is constant data.
#pragma once

#include <array>
#include <cstdint>

namespace pagimo::formats::ccitt {

// One code word: its value in the low `length` bits, first bit most significant.
struct FaxCode {
    std::uint16_t value;
    std::uint8_t length;
};

// End-of-line code 000000000001 (T.4 4.1.2).
inline constexpr FaxCode kEol{1, 12};

// Longest run one make-up code can carry (the last extended make-up code).
inline constexpr std::uint32_t kMaxMakeUpRun = 2560;

// Terminating codes for runs 0-63, indexed by run: [0] white, [1] black.
extern const std::array<std::array<FaxCode, 64>, 2> kTerminatingCodes;

// Make-up codes for runs 64, 128, ... 2560, indexed by run / 64 - 1: entries 0-26 are the
// colour's own codes (64-1728), entries 27-39 the extended codes (1792-2560).
extern const std::array<std::array<FaxCode, 40>, 2> kMakeUpCodes;

// Two-dimensional coding modes (T.4 Table 4).
enum class FaxMode : std::uint8_t {
    Pass,
    Horizontal,
    VerticalL3,
    VerticalL2,
    VerticalL1,
    Vertical0,
    VerticalR1,
    VerticalR2,
    VerticalR3,
    Extension2D,  // 0000001111: enter uncompressed mode from two-dimensional coding
    Extension1D,  // 000000001111: enter uncompressed mode from one-dimensional coding
    Eol,
};

// The code of a mode, indexed by FaxMode.
extern const std::array<FaxCode, 12> kModeCodes;

// The vertical mode for a1 - b1 in -3..3.
constexpr FaxMode verticalMode(int offset) {
    return static_cast<FaxMode>(static_cast<int>(FaxMode::Vertical0) + offset);
}

// What a run lookup found at the current bit position.
enum class RunKind : std::uint8_t {
    Terminating,  // run 0-63: the colour changes after it
    MakeUp,       // run 64-2560: a further code of the same colour follows
    Eol,          // eleven zeros and a one
    Ignored,      // 8, 9 or 10 zeros and a one: no code, skipped whole
    Invalid,      // no code starts with these bits
    Zeros,        // all lookup bits are zero: count the zeros to tell EOL from garbage
};

struct RunEntry {
    std::uint16_t run;
    std::uint8_t length;  // bits the code takes
    RunKind kind;
};

inline constexpr int kWhiteLookupBits = 12;
inline constexpr int kBlackLookupBits = 13;

// Run lookups: index = the next 12 (white) or 13 (black) bits, first bit most significant.
extern const std::array<RunEntry, 1u << kWhiteLookupBits> kWhiteRunTable;
extern const std::array<RunEntry, 1u << kBlackLookupBits> kBlackRunTable;

// What a mode lookup found.
enum class ModeKind : std::uint8_t {
    Pass,
    Horizontal,
    Vertical,  // offset a1 - b1 in the entry
    Prefix1,   // 0000001: 2-D extension when 111 follows, else invalid
    Prefix0,   // 0000000: EOL, 1-D extension or invalid, told by the zero count
};

struct ModeEntry {
    ModeKind kind;
    std::int8_t offset;
    std::uint8_t length;
};

inline constexpr int kModeLookupBits = 7;

// Mode lookup: index = the next 7 bits.
extern const std::array<ModeEntry, 1u << kModeLookupBits> kModeTable;

}  // namespace pagimo::formats::ccitt
