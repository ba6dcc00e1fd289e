/*
 * Reduces the colours of a bitmap in two ways. TwoColourOrBilevel makes a 1-bit image, mapping
 * pixels exactly when the source has at most two colours and handing it to BilevelConversion
 * otherwise. ReducePalette works on an indexed bitmap in place, merging the closest palette
 * entries until few enough are left and then renumbering the pixels. Its caller has to pair the
 * changed pixels with the returned palette, as the old one no longer fits them.
 */
#include "formats/detail/tiff_palette.h"

#include <array>
#include <cstdint>
#include <limits>

#include "formats/pixel_convert.h"

namespace pagimo::formats::detail {

namespace {

using F = TIEPixelFormat;

// Palette pixels are compared by colour and not by index, so two indices of the same colour count
// as one. The default case reads three bytes per pixel.
PaletteEntry colourAt(const TIEBitmap& b, int x, int y) {
    const std::uint8_t* row = b.Row(y);
    const auto ux = static_cast<std::size_t>(x);
    switch (b.PixelFormat()) {
    case F::ie8g: return {row[ux], row[ux], row[ux]};
    case F::ie8p: return b.Palette()[row[ux]];
    default: return {row[3 * ux], row[3 * ux + 1], row[3 * ux + 2]};
    }
}

// The weights add up to 100 and the 50 rounds to nearest, so the result stays within 0 to 255:
// pure green gives (71 * 255 + 50) / 100 = 181.
int roundedLuminance(const PaletteEntry& c) { return (21 * c.red + 71 * c.green + 8 * c.blue + 50) / 100; }

int distance(const PaletteEntry& a, const PaletteEntry& b) {
    const int dr = a.red - b.red, dg = a.green - b.green, db = a.blue - b.blue;
    return dr * dr + dg * dg + db * db;
}

}  // namespace

// Scans for distinct colours and stops at the third, so a many-coloured image is usually given up
// after a few pixels. Only then is BilevelConversion used; one or two colours need no threshold
// between pixels.
TIEBitmap TwoColourOrBilevel(const TIEBitmap& source) {
    PaletteEntry first{}, second{};
    int found = 0;
    for (int y = 0; y < source.Height() && found < 3; ++y) {
        for (int x = 0; x < source.Width(); ++x) {
            const PaletteEntry c = colourAt(source, x, y);
            if (found == 0) {
                first = c;
                found = 1;
            } else if (!(c == first) && (found == 1 || !(c == second))) {
                if (found == 2) {
                    found = 3;
                    // Leaves the inner loop only; the outer one ends through its found < 3
                    // condition.
                    break;
                }
                second = c;
                found = 2;
            }
        }
    }
    if (found == 3) return BilevelConversion(source);
    TIEBitmap result;
    if (!result.Allocate(source.Width(), source.Height(), F::ie1g)) return result;
    // Which colour is white: a lone colour by its own lightness, of two the lighter.
    PaletteEntry white = second;
    bool anyWhite = true;
    if (found == 1) {
        anyWhite = roundedLuminance(first) >= 128;
        // A lone light colour sets the bit of every pixel; a lone dark one returns below with the
        // bitmap as allocated.
        white = first;
    } else if (roundedLuminance(second) < roundedLuminance(first)) {
        white = first;
    }
    if (!anyWhite) return result;
    for (int y = 0; y < source.Height(); ++y) {
        for (int x = 0; x < source.Width(); ++x) {
            if (colourAt(source, x, y) == white) result.SetBit(x, y, true);
        }
    }
    return result;
}

// Changes the pixels of indexed but not its palette. The result has exactly colours entries, with
// those past the ones in use left at their default. Needs colours to be at least 1, since a merge
// takes two live entries.
std::vector<PaletteEntry> ReducePalette(TIEBitmap& indexed, std::size_t colours) {
    std::array<std::uint64_t, 256> uses{};
    for (int y = 0; y < indexed.Height(); ++y) {
        const std::uint8_t* row = indexed.Row(y);
        for (int x = 0; x < indexed.Width(); ++x) ++uses[row[x]];
    }
    Palette256 palette = indexed.Palette();
    // Entry k is represented by entry target[k]; merging keeps the weighted mean colour.
    std::array<std::uint8_t, 256> target{};
    // Indices that occur in the image, in ascending order; unused entries take no part in the
    // merging.
    std::vector<int> live;
    for (int k = 0; k < 256; ++k) {
        target[static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(k);
        if (uses[static_cast<std::size_t>(k)] > 0) live.push_back(k);
    }
    while (live.size() > colours) {
        std::size_t bestA = 0, bestB = 1;
        int best = std::numeric_limits<int>::max();
        for (std::size_t a = 0; a < live.size(); ++a) {
            for (std::size_t b = a + 1; b < live.size(); ++b) {
                const int d = distance(palette[static_cast<std::size_t>(live[a])],
                                       palette[static_cast<std::size_t>(live[b])]);
                // The strict comparison keeps the first pair found on a tie, so the result is
                // repeatable.
                if (d < best) best = d, bestA = a, bestB = b;
            }
        }
        const auto ka = static_cast<std::size_t>(live[bestA]);
        const auto kb = static_cast<std::size_t>(live[bestB]);
        const std::uint64_t wa = uses[ka], wb = uses[kb], w = wa + wb;
        auto mix = [&](std::uint8_t ca, std::uint8_t cb) {
            // Mean weighted by pixel counts, with w / 2 for rounding: value 10 used 3 times and 20
            // used once give (30 + 20 + 2) / 4 = 13.
            return static_cast<std::uint8_t>((ca * wa + cb * wb + w / 2) / w);
        };
        palette[ka] = {mix(palette[ka].blue, palette[kb].blue), mix(palette[ka].green, palette[kb].green),
                       mix(palette[ka].red, palette[kb].red)};
        uses[ka] = w;
        // Entries merged into kb earlier are redirected too, so one lookup in target is enough at
        // the end.
        for (auto& t : target) {
            if (t == kb) t = static_cast<std::uint8_t>(ka);
        }
        // bestB is greater than bestA, so erasing it leaves the surviving entry in place.
        live.erase(live.begin() + static_cast<std::ptrdiff_t>(bestB));
    }
    // Renumber the entries in use to 0..live-1.
    std::array<std::uint8_t, 256> newIndex{};
    std::vector<PaletteEntry> result(colours);
    for (std::size_t i = 0; i < live.size(); ++i) {
        newIndex[static_cast<std::size_t>(live[i])] = static_cast<std::uint8_t>(i);
        result[i] = palette[static_cast<std::size_t>(live[i])];
    }
    for (int y = 0; y < indexed.Height(); ++y) {
        std::uint8_t* row = indexed.Row(y);
        for (int x = 0; x < indexed.Width(); ++x) row[x] = newIndex[target[row[x]]];
    }
    return result;
}

}  // namespace pagimo::formats::detail
