/*
 * Turns colour pages into bilevel ones and clears specks from bilevel pages. Thresholding packs
 * one comparison per pixel into bytes, eight pixels at a time. Speck removal works on 64 pixels at
 * once: each row is loaded as words of "has the colour" bits, the eight neighbour directions are
 * shifted into line with the pixel, and their number is added up in bit planes, so that one
 * comparison decides for the whole word. Three row buffers move down the page with the loop.
 */
#include "ocr/filters.h"

#include <algorithm>
#include <vector>

#include "ocr/detail/bit_words.h"

namespace pagimo::ocr {

using formats::TIEBitmap;
using formats::TIEPixelFormat;

// Returns an empty bitmap when the source is not ie24RGB or the allocation fails. A bit of 1
// (white) means at or above the threshold: 0 makes every pixel white, and 256 makes every pixel
// black, as the largest sum, 25500, stays below 25600.
TIEBitmap thresholdToBilevel(const TIEBitmap& rgb, int threshold) {
    TIEBitmap out;
    if (rgb.PixelFormat() != TIEPixelFormat::ie24RGB ||
        !out.Allocate(rgb.Width(), rgb.Height(), TIEPixelFormat::ie1g))
        return out;
    // (21 R + 71 G + 8 B) div 100 >= T exactly when 21 R + 71 G + 8 B >= 100 T; thresholds
    // outside 0..256 act like those ends.
    const int limit = std::clamp(threshold, 0, 256) * 100;
    const int width = rgb.Width();
    for (int y = 0; y < rgb.Height(); ++y) {
        const std::uint8_t* p = rgb.Row(y);
        std::uint8_t* q = out.Row(y);
        int x = 0;
        for (; x + 8 <= width; x += 8, p += 24) {
            unsigned byte = 0;
            for (int i = 0; i < 8; ++i) {
                const int sum = 8 * p[3 * i] + 71 * p[3 * i + 1] + 21 * p[3 * i + 2];
                byte = (byte << 1) | (sum >= limit ? 1u : 0u);
            }
            *q++ = static_cast<std::uint8_t>(byte);
        }
        // The last width mod 8 pixels are moved up to the leftmost bits: at width 10 two bits are
        // shifted by 6, and the unused low bits stay 0.
        if (x < width) {
            unsigned byte = 0;
            const int rest = width - x;
            for (int i = 0; i < rest; ++i) {
                const int sum = 8 * p[3 * i] + 71 * p[3 * i + 1] + 21 * p[3 * i + 2];
                byte = (byte << 1) | (sum >= limit ? 1u : 0u);
            }
            *q = static_cast<std::uint8_t>(byte << (8 - rest));
        }
    }
    return out;
}

namespace {

using Word = std::uint64_t;

// Bit-sliced count of eight one-bit inputs per bit position, as four bit planes.
struct Count4 {
    Word b0, b1, b2, b3;
};

// Adds three one-bit numbers in each of the 64 positions; `carry` has twice the weight of `sum`.
inline void fullAdd(Word a, Word b, Word c, Word& sum, Word& carry) {
    const Word u = a ^ b;
    sum = u ^ c;
    carry = (a & b) | (u & c);
}

// Sums the ones first, then the carries of weight 2, then those of weight 4. With all eight inputs
// set, b0, b1 and b2 come out 0 and b3 comes out 1, which is 8.
Count4 countEight(const Word (&in)[8]) {
    Word s1, c1, s2, c2, b0, c4, t, c5;
    fullAdd(in[0], in[1], in[2], s1, c1);
    fullAdd(in[3], in[4], in[5], s2, c2);
    const Word s3 = in[6] ^ in[7];
    const Word c3 = in[6] & in[7];
    fullAdd(s1, s2, s3, b0, c4);
    fullAdd(c1, c2, c3, t, c5);
    const Word b1 = t ^ c4;
    const Word c6 = t & c4;
    return {b0, b1, c5 ^ c6, c5 & c6};
}

// Positions whose count is at most k (0 <= k <= 15).
Word atMost(const Count4& c, int k) {
    const Word planes[4] = {c.b0, c.b1, c.b2, c.b3};
    Word greater = 0;
    Word equal = ~Word{0};
    // Compares from the highest plane down; `equal` marks the positions that still match k. For k
    // = 2 and a count of 3 the planes agree until b0, where the count has a 1 and k a 0, so it is
    // greater.
    for (int b = 3; b >= 0; --b) {
        if ((k >> b) & 1) {
            equal &= planes[b];
        } else {
            greater |= equal & planes[b];
            equal &= ~planes[b];
        }
    }
    return ~greater;
}

// Loads one row as words of "pixel has the colour" bits; pixels past the width are 0.
void loadColourRow(const TIEBitmap& image, int y, int colour, std::vector<Word>& out) {
    const int words = static_cast<int>(out.size());
    // Rows beyond the page count as not having the colour, whichever colour is asked for.
    if (y < 0 || y >= image.Height()) {
        std::fill(out.begin(), out.end(), Word{0});
        return;
    }
    const std::uint8_t* row = image.Row(y);
    const std::size_t rowLength = image.RowLength();
    for (int j = 0; j < words; ++j) {
        const Word w = detail::loadWord(row, rowLength, static_cast<std::size_t>(j) * 8);
        out[static_cast<std::size_t>(j)] = colour == 0 ? ~w : w;
    }
    // For colour 0 the inversion has turned unused bits into ones, which would count as neighbours
    // at the right edge. At width 70 the second word keeps 6 pixels.
    out.back() &= detail::leadingPixels(image.Width() - 64 * (words - 1));
}

}  // namespace

void removeIsolatedPixels(TIEBitmap& bilevel, int colour, int limit) {
    if (limit <= 0 || bilevel.PixelFormat() != TIEPixelFormat::ie1g || bilevel.Empty()) return;
    const int words = (bilevel.Width() + 63) / 64;
    const auto n = static_cast<std::size_t>(words);
    std::vector<Word> above(n), here(n), below(n);
    // The pixel itself is one of the nine counters, so it changes with at most
    // limit - 1 neighbours of its colour; a count never exceeds 8.
    const int maxNeighbours = std::min(limit - 1, 8);
    loadColourRow(bilevel, -1, colour, above);
    loadColourRow(bilevel, 0, colour, here);
    const std::size_t rowLength = bilevel.RowLength();
    for (int y = 0; y < bilevel.Height(); ++y) {
        // The row below is loaded before row y is changed, and `above` and `here` hold earlier
        // copies, so every decision rests on the original pixels even though the page is edited in
        // place.
        loadColourRow(bilevel, y + 1, colour, below);
        std::uint8_t* row = bilevel.Row(y);
        for (std::size_t j = 0; j < n; ++j) {
            if (here[j] == 0) continue;
            // The leftmost pixel is the top bit, so a right shift brings each left neighbour into
            // the pixel's own position; the top bit comes from the last pixel of the word before.
            const auto left = [&](const std::vector<Word>& r) {
                return (r[j] >> 1) | (j > 0 ? r[j - 1] << 63 : 0);
            };
            const auto right = [&](const std::vector<Word>& r) {
                return (r[j] << 1) | (j + 1 < n ? r[j + 1] >> 63 : 0);
            };
            const Word in[8] = {left(above), above[j],    right(above), left(here),
                                right(here), left(below), below[j],     right(below)};
            const Word flip = here[j] & atMost(countEight(in), maxNeighbours);
            if (flip == 0) continue;
            const std::size_t offset = j * 8;
            const Word w = detail::loadWord(row, rowLength, offset);
            detail::storeWord(row, rowLength, offset, colour == 0 ? (w | flip) : (w & ~flip));
        }
        // The order matters: `here` must reach `above` before it takes `below`. The buffer left in
        // `below` is overwritten in the next round.
        std::swap(above, here);
        std::swap(here, below);
    }
}

}  // namespace pagimo::ocr
