/*
 * Reduces a 24-bit page to 8-bit indices into a palette of at most 256 colours. A first pass gives
 * each distinct colour its own entry, which keeps the page exact, and gives up at the 257th. The
 * second way then starts over: it counts pixels in a histogram with 5 bits per channel, splits the
 * occupied bins into up to 256 boxes, makes each box's mean a palette entry and maps pixels
 * through a table from histogram key to nearest entry. Both fill a temporary bitmap that replaces
 * the target at the end.
 */
#include "formats/color_quantizer.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <vector>

namespace pagimo::formats {
namespace {

// A packed colour uses only 24 bits, so this value can never be one.
constexpr std::uint32_t kEmptySlot = std::numeric_limits<std::uint32_t>::max();

std::uint32_t packColor(const std::uint8_t* bgr) {
    return std::uint32_t{bgr[0]} | std::uint32_t{bgr[1]} << 8 | std::uint32_t{bgr[2]} << 16;
}

// Small open-addressing map from a packed colour to its palette index; holds at most
// 256 colours in 1024 slots, so probes stay short.
class ExactColors {
public:
    ExactColors() { m_keys.fill(kEmptySlot); }

    // Index of the colour, adding it when new; -1 once more than 256 colours are seen.
    int indexOf(std::uint32_t color, Palette256& palette) {
        // The product wraps to 32 bits and its top 10 bits pick one of the 1024 slots. At most 256
        // slots are taken, so the probe meets an empty one and the loop ends.
        std::size_t slot = (color * 2654435761u) >> 22;
        while (m_keys[slot] != kEmptySlot) {
            if (m_keys[slot] == color) return m_values[slot];
            slot = (slot + 1) & (m_keys.size() - 1);
        }
        // Tested only after the search, so a colour already stored is still found when the map is
        // full.
        if (m_count == 256) return -1;
        m_keys[slot] = color;
        m_values[slot] = static_cast<std::uint8_t>(m_count);
        palette[static_cast<std::size_t>(m_count)] = {static_cast<std::uint8_t>(color),
                                                      static_cast<std::uint8_t>(color >> 8),
                                                      static_cast<std::uint8_t>(color >> 16)};
        return m_count++;
    }

private:
    std::array<std::uint32_t, 1024> m_keys{};
    std::array<std::uint8_t, 1024> m_values{};
    int m_count = 0;
};

// Maps every pixel to an exact palette index; false when the page has over 256 colours.
bool mapExactly(const TIEBitmap& source, TIEBitmap& target) {
    ExactColors colors;
    Palette256& palette = target.Palette();
    const auto width = static_cast<std::size_t>(source.Width());
    for (int y = 0; y < source.Height(); ++y) {
        const std::uint8_t* in = source.Row(y);
        std::uint8_t* out = target.Row(y);
        // Equal neighbours skip the map; this reset makes each row's first pixel look up its
        // index.
        std::uint32_t last = kEmptySlot;
        std::uint8_t lastIndex = 0;
        for (std::size_t x = 0; x < width; ++x, in += 3) {
            const std::uint32_t color = packColor(in);
            if (color != last) {
                const int index = colors.indexOf(color, palette);
                // Palette and rows are left partly filled here; mapByMedianCut resets the one and
                // rewrites the other.
                if (index < 0) return false;
                last = color;
                lastIndex = static_cast<std::uint8_t>(index);
            }
            out[x] = lastIndex;
        }
    }
    return true;
}

// Histogram key of a colour: 5 bits each of red, green and blue.
std::uint32_t histogramKey(const std::uint8_t* bgr) {
    // Red 200, green 100 and blue 50 become 25, 12 and 6, so the key is 25 * 1024 + 12 * 32 + 6 =
    // 25990.
    return std::uint32_t{bgr[2]} >> 3 << 10 | std::uint32_t{bgr[1]} >> 3 << 5 | std::uint32_t{bgr[0]} >> 3;
}

struct Bin {
    std::uint32_t key = 0;
    std::uint64_t count = 0;
    // The sums take the full 8-bit values, so means are finer than the 5-bit key.
    std::array<std::uint64_t, 3> sum{};  // red, green, blue

    // Axes run red, green, blue: for key 25990, axis 1 shifts by 5 to 812, whose low five bits are
    // 12, the green part.
    int component(std::size_t axis) const { return static_cast<int>(key >> (10 - 5 * axis)) & 31; }
};

struct Box {
    std::size_t begin = 0;
    std::size_t end = 0;
    std::uint64_t count = 0;
    std::array<int, 3> low{};
    std::array<int, 3> high{};

    std::uint64_t volume() const {
        std::uint64_t v = 1;
        for (std::size_t a = 0; a < 3; ++a) v *= static_cast<std::uint64_t>(high[a] - low[a] + 1);
        return v;
    }
    std::size_t longestAxis() const {
        std::size_t best = 0;
        for (std::size_t a = 1; a < 3; ++a)
            if (high[a] - low[a] > high[best] - low[best]) best = a;
        return best;
    }
};

Box makeBox(const std::vector<Bin>& bins, std::size_t begin, std::size_t end) {
    // low starts above high so that the first bin sets both; the range must therefore not be
    // empty.
    Box box{begin, end, 0, {31, 31, 31}, {0, 0, 0}};
    for (std::size_t i = begin; i < end; ++i) {
        box.count += bins[i].count;
        for (std::size_t a = 0; a < 3; ++a) {
            box.low[a] = std::min(box.low[a], bins[i].component(a));
            box.high[a] = std::max(box.high[a], bins[i].component(a));
        }
    }
    return box;
}

std::vector<Bin> collectBins(const TIEBitmap& source) {
    std::vector<Bin> table(1u << 15);
    const auto width = static_cast<std::size_t>(source.Width());
    for (int y = 0; y < source.Height(); ++y) {
        const std::uint8_t* in = source.Row(y);
        for (std::size_t x = 0; x < width; ++x, in += 3) {
            Bin& bin = table[histogramKey(in)];
            ++bin.count;
            bin.sum[0] += in[2];
            bin.sum[1] += in[1];
            bin.sum[2] += in[0];
        }
    }
    std::vector<Bin> bins;
    for (std::uint32_t key = 0; key < table.size(); ++key) {
        if (table[key].count == 0) continue;
        table[key].key = key;
        bins.push_back(table[key]);
    }
    return bins;
}

// Splits a box at the population median of its longest axis into [begin, mid), [mid, end).
std::size_t splitPoint(std::vector<Bin>& bins, const Box& box) {
    const std::size_t axis = box.longestAxis();
    const auto first = bins.begin() + static_cast<std::ptrdiff_t>(box.begin);
    const auto last = bins.begin() + static_cast<std::ptrdiff_t>(box.end);
    // Sorting moves bins only inside this box, so the ranges of the other boxes stay valid.
    std::sort(first, last,
              [axis](const Bin& a, const Bin& b) { return a.component(axis) < b.component(axis); });
    std::uint64_t seen = 0;
    std::size_t mid = box.begin;
    while (mid + 1 < box.end && seen + bins[mid].count <= box.count / 2) seen += bins[mid++].count;
    // Counts 2, 3, 4, 1 have a half of 5, so the first two bins go left. With 9, 1 the first bin
    // alone exceeds the half and mid stays at begin; max moves it on. Given a box of at least two
    // bins, neither part is empty.
    return std::max(mid, box.begin + 1);
}

// Median cut: repeatedly split the box with the largest population times volume.
std::vector<Box> medianCut(std::vector<Bin>& bins) {
    std::vector<Box> boxes{makeBox(bins, 0, bins.size())};
    while (boxes.size() < 256) {
        std::size_t best = boxes.size();
        std::uint64_t bestScore = 0;
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            if (boxes[i].end - boxes[i].begin < 2) continue;
            const std::uint64_t score = boxes[i].count * boxes[i].volume();
            if (best == boxes.size() || score > bestScore) {
                best = i;
                bestScore = score;
            }
        }
        // Every box is down to one bin, so the palette stays shorter than 256 entries.
        if (best == boxes.size()) break;
        // A copy is needed because boxes[best] is overwritten before box.end is read again.
        const Box box = boxes[best];
        const std::size_t mid = splitPoint(bins, box);
        boxes[best] = makeBox(bins, box.begin, mid);
        boxes.push_back(makeBox(bins, mid, box.end));
    }
    return boxes;
}

PaletteEntry meanColor(const std::vector<Bin>& bins, const Box& box) {
    std::array<std::uint64_t, 3> sum{};
    for (std::size_t i = box.begin; i < box.end; ++i)
        for (std::size_t a = 0; a < 3; ++a) sum[a] += bins[i].sum[a];
    const auto mean = [&](std::size_t a) {
        // Adding half the count rounds to nearest: a sum of 11 over 4 pixels gives 13 / 4 = 3.
        return static_cast<std::uint8_t>((sum[a] + box.count / 2) / box.count);
    };
    // Palette entries are filled blue first, while the sums are kept red first.
    return {mean(2), mean(1), mean(0)};
}

std::uint8_t nearestEntry(const Palette256& palette, std::size_t entries, int red, int green, int blue) {
    std::size_t best = 0;
    int bestDistance = std::numeric_limits<int>::max();
    // Only entries in use compete, so the unused rest of the palette is never picked; on a tie the
    // lower index wins.
    for (std::size_t i = 0; i < entries; ++i) {
        const int dr = palette[i].red - red;
        const int dg = palette[i].green - green;
        const int db = palette[i].blue - blue;
        const int distance = dr * dr + dg * dg + db * db;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    return static_cast<std::uint8_t>(best);
}

void mapByMedianCut(const TIEBitmap& source, TIEBitmap& target) {
    std::vector<Bin> bins = collectBins(source);
    const std::vector<Box> boxes = medianCut(bins);
    Palette256& palette = target.Palette();
    palette = {};
    for (std::size_t i = 0; i < boxes.size(); ++i) palette[i] = meanColor(bins, boxes[i]);

    std::vector<std::uint8_t> lookup(1u << 15, 0);
    for (const Bin& bin : bins) {
        const auto mean = [&](std::size_t a) {
            return static_cast<int>((bin.sum[a] + bin.count / 2) / bin.count);
        };
        // A bin takes the entry closest to its own mean, which may belong to another box than its
        // own.
        lookup[bin.key] = nearestEntry(palette, boxes.size(), mean(0), mean(1), mean(2));
    }
    const auto width = static_cast<std::size_t>(source.Width());
    for (int y = 0; y < source.Height(); ++y) {
        const std::uint8_t* in = source.Row(y);
        std::uint8_t* out = target.Row(y);
        for (std::size_t x = 0; x < width; ++x, in += 3) out[x] = lookup[histogramKey(in)];
    }
}

}  // namespace

bool QuantizeToPalette(const TIEBitmap& source, TIEBitmap& target) {
    if (source.PixelFormat() != TIEPixelFormat::ie24RGB) return false;
    // Working in a separate bitmap leaves target unchanged when allocation fails and lets source
    // and target be the same object.
    TIEBitmap result;
    if (!result.Allocate(source.Width(), source.Height(), TIEPixelFormat::ie8p)) return false;
    if (!mapExactly(source, result)) mapByMedianCut(source, result);
    target = std::move(result);
    return true;
}

}  // namespace pagimo::formats
