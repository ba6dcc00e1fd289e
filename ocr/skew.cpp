#include "ocr/skew.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "formats/pixel_convert.h"
#include "ocr/angle_rotation.h"

namespace pagimo::ocr {

using formats::TIEBitmap;
using formats::TIEPixelFormat;

namespace {

constexpr double kPi = 3.14159265358979323846;
// Ink is counted in vertical strips of this width; each strip's counts move as one when
// the page is sheared. That blurs each strip's share of a line by its width times the
// slope, which pulls the best angle a little towards level: the finest sweep uses these
// strips, the earlier ones strips two and four times as wide, which are cheaper and
// exact enough to find the peak.
constexpr int kStripPixels = 16;
// A little beyond the range looked for, so that a skew at its end is still a peak.
constexpr double kSearchDegrees = kMaxSkewDegrees + 0.5;
constexpr double kCoarseStep = 0.25;
// Rows summed into one bin for the coarse sweep, on top of the fine bins.
constexpr int kCoarseBinRows = 4;
// Fine bins: at most this many, so that very tall pages keep a bounded profile.
constexpr int kMaxFineBins = 8000;
// Larger pages are not measured: this keeps every count within 16 bits and every
// profile bin within 32.
constexpr int kMaxSide = 65536;
// Below this confidence no angle stands out: lines of text, even a single one, give 0.9
// and more; noise, photos and a few drawn boxes stay well below.
constexpr double kMinConfidence = 0.8;
// Turns smaller than the precision of the measurement are not worth the resampling.
constexpr double kMinTurnDegrees = 0.05;

// Ink counts of a page by strip and by bin of rows, strip after strip.
struct StripCounts {
    int strips = 0;
    int bins = 0;
    int rowsPerBin = 1;
    std::vector<std::uint16_t> counts;  // counts[strip * bins + bin]
    std::vector<double> offsets;        // each strip's middle from the page's middle
    std::vector<int> inked;             // strips with any ink
    std::uint64_t ink = 0;

    std::uint16_t* strip(int s) {
        return counts.data() + static_cast<std::size_t>(s) * static_cast<std::size_t>(bins);
    }
    const std::uint16_t* strip(int s) const {
        return counts.data() + static_cast<std::size_t>(s) * static_cast<std::size_t>(bins);
    }
};

StripCounts emptyCounts(int strips, int bins, int rowsPerBin) {
    StripCounts c;
    c.strips = strips;
    c.bins = bins;
    c.rowsPerBin = rowsPerBin;
    c.counts.assign(static_cast<std::size_t>(strips) * static_cast<std::size_t>(bins), 0);
    return c;
}

void noteInkedStrips(StripCounts& c) {
    for (int s = 0; s < c.strips; ++s) {
        const std::uint16_t* counts = c.strip(s);
        if (std::any_of(counts, counts + c.bins, [](std::uint16_t n) { return n != 0; })) c.inked.push_back(s);
    }
}

// Set bits of each 16-bit lane of a word, without relying on a popcount instruction.
std::uint64_t laneCounts(std::uint64_t v) {
    v = v - ((v >> 1) & 0x5555555555555555u);
    v = (v & 0x3333333333333333u) + ((v >> 2) & 0x3333333333333333u);
    v = (v + (v >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
    return (v + (v >> 8)) & 0x00FF00FF00FF00FFu;
}

// Ink per 16-pixel strip and bin, read 64 pixels at a time: lane k of a word loaded in
// memory order holds bytes 2k and 2k + 1, that is strip k of the four. Counts are summed
// bin by bin across the row, then laid out strip by strip.
StripCounts countInk(const TIEBitmap& page) {
    const int width = page.Width();
    const int rowsPerBin = (page.Height() + kMaxFineBins - 1) / kMaxFineBins;
    StripCounts c = emptyCounts((width + kStripPixels - 1) / kStripPixels,
                                (page.Height() + rowsPerBin - 1) / rowsPerBin, rowsPerBin);
    const std::size_t rowBytes = static_cast<std::size_t>(width + 7) / 8;
    const std::size_t groups = (rowBytes + 7) / 8;
    // Pixels of each group inside the width, in memory order.
    std::vector<std::uint64_t> inside(groups);
    for (std::size_t g = 0; g < groups; ++g) {
        std::uint8_t bytes[8] = {};
        for (std::size_t i = 0; i < 8; ++i) {
            const auto first = static_cast<int>(8 * (8 * g + i));
            const int bits = std::clamp(width - first, 0, 8);  // pixels of this byte inside
            bytes[i] = static_cast<std::uint8_t>(0xFF00u >> bits);
        }
        std::memcpy(&inside[g], bytes, 8);
    }
    const auto strips = static_cast<std::size_t>(c.strips);
    std::vector<std::uint16_t> byBin(strips * static_cast<std::size_t>(c.bins), 0);
    for (int y = 0; y < page.Height(); ++y) {
        const std::uint8_t* row = page.Row(y);
        std::uint16_t* counts = byBin.data() + static_cast<std::size_t>(y / rowsPerBin) * strips;
        for (std::size_t g = 0; g < groups; ++g) {
            std::uint64_t white = ~std::uint64_t{0};
            std::memcpy(&white, row + 8 * g, std::min<std::size_t>(8, page.RowLength() - 8 * g));
            const std::uint64_t ink = ~white & inside[g];
            if (ink == 0) continue;
            const std::uint64_t lanes = laneCounts(ink);
            for (std::size_t k = 0; k < 4 && 4 * g + k < strips; ++k) {
                const auto n = static_cast<std::uint16_t>((lanes >> (16 * k)) & 0xFFFF);
                counts[4 * g + k] = static_cast<std::uint16_t>(counts[4 * g + k] + n);
                c.ink += n;
            }
        }
    }
    // Transposed in blocks of bins, so that reads and writes both stay in cache.
    constexpr int kBlock = 64;
    for (int b0 = 0; b0 < c.bins; b0 += kBlock) {
        const int b1 = std::min(c.bins, b0 + kBlock);
        for (std::size_t s = 0; s < strips; ++s) {
            std::uint16_t* to = c.strip(static_cast<int>(s));
            for (int b = b0; b < b1; ++b) to[b] = byBin[static_cast<std::size_t>(b) * strips + s];
        }
    }
    for (int s = 0; s < c.strips; ++s) c.offsets.push_back((s + 0.5) * kStripPixels - width / 2.0);
    noteInkedStrips(c);
    return c;
}

// Neighbouring strips added in pairs.
StripCounts widerStrips(const StripCounts& narrow) {
    StripCounts c = emptyCounts((narrow.strips + 1) / 2, narrow.bins, narrow.rowsPerBin);
    for (int s = 0; s < narrow.strips; ++s) {
        const std::uint16_t* from = narrow.strip(s);
        std::uint16_t* to = c.strip(s / 2);
        for (int b = 0; b < narrow.bins; ++b) to[b] = static_cast<std::uint16_t>(to[b] + from[b]);
    }
    for (int s = 0; s < c.strips; ++s) {
        const auto first = static_cast<std::size_t>(2 * s);
        c.offsets.push_back(first + 1 < narrow.offsets.size()
                                ? (narrow.offsets[first] + narrow.offsets[first + 1]) / 2
                                : narrow.offsets[first]);
    }
    c.ink = narrow.ink;
    noteInkedStrips(c);
    return c;
}

StripCounts coarser(const StripCounts& fine, int factor) {
    StripCounts c = emptyCounts(fine.strips, (fine.bins + factor - 1) / factor, fine.rowsPerBin * factor);
    for (int s = 0; s < fine.strips; ++s) {
        const std::uint16_t* from = fine.strip(s);
        std::uint16_t* to = c.strip(s);
        for (int b = 0; b < c.bins; ++b) {
            const int end = std::min(fine.bins, (b + 1) * factor);
            int sum = 0;
            for (int f = b * factor; f < end; ++f) sum += from[f];
            to[b] = static_cast<std::uint16_t>(sum);
        }
    }
    c.offsets = fine.offsets;
    c.inked = fine.inked;
    c.ink = fine.ink;
    return c;
}

// Sharpness of the row profile of the page sheared so that lines at `degrees` become
// level: the sum of squared differences between neighbouring bins. Above and below the
// page each strip is taken to go on as its first and last bin, so the page's own top and
// bottom edges are no line at any angle.
class ProfileScorer {
public:
    // Fractional: each strip's counts are shared between the two bins nearest its exact
    // shift, in 64ths, which makes the score smooth in the angle for the finest sweep;
    // otherwise each strip moves by whole bins.
    ProfileScorer(const StripCounts& counts, bool fractional) : m_counts(counts), m_unit(fractional ? 64 : 1) {
        const double widest = counts.offsets.empty() ? 0 : std::abs(counts.offsets.front());
        // The fine sweeps may look a little past the coarse one's range.
        m_margin = static_cast<int>(
                       std::ceil(widest * std::tan((kSearchDegrees + 1) * kPi / 180.0) / counts.rowsPerBin)) +
                   2;
        m_profile.resize(static_cast<std::size_t>(counts.bins + 2 * m_margin));
        m_ends.resize(m_profile.size() + 1);
    }

    double operator()(double degrees) {
        std::fill(m_profile.begin(), m_profile.end(), 0);
        std::fill(m_ends.begin(), m_ends.end(), 0);
        const double slope = std::tan(degrees * kPi / 180.0) / m_counts.rowsPerBin;
        for (const int s : m_counts.inked) addStrip(s, m_counts.offsets[static_cast<std::size_t>(s)] * slope);
        std::int32_t extended = 0;
        for (std::size_t i = 0; i < m_profile.size(); ++i) {
            extended += m_ends[i];
            m_profile[i] += extended;
        }
        double sums[4] = {};  // four running sums, so the additions need not wait on each other
        for (std::size_t i = 1; i < m_profile.size(); ++i) {
            const auto d = static_cast<double>(m_profile[i] - m_profile[i - 1]);
            sums[i % 4] += d * d;
        }
        return sums[0] + sums[1] + sums[2] + sums[3];
    }

private:
    void addStrip(int s, double exactShift) {
        int shift = static_cast<int>(std::lround(exactShift));
        int w1 = 0;  // share of the next bin
        if (m_unit > 1) {
            shift = static_cast<int>(std::floor(exactShift));
            w1 = static_cast<int>(std::lround((exactShift - shift) * m_unit));
        }
        const int w0 = m_unit - w1;
        const auto start = static_cast<std::size_t>(m_margin + shift);
        const auto bins = static_cast<std::size_t>(m_counts.bins);
        const std::uint16_t* from = m_counts.strip(s);
        std::int32_t* to = m_profile.data() + start;
        if (m_unit == 1) {
            for (std::size_t b = 0; b < bins; ++b) to[b] += from[b];
        } else {
            // Fine counts stay below 2^10 and shares at most 64: the products fit 16 bits.
            const auto s0 = static_cast<std::uint16_t>(w0);
            const auto s1 = static_cast<std::uint16_t>(w1);
            for (std::size_t b = 0; b < bins; ++b) to[b] += static_cast<std::uint16_t>(s0 * from[b]);
            for (std::size_t b = 0; b < bins; ++b) to[b + 1] += static_cast<std::uint16_t>(s1 * from[b]);
        }
        const int first = from[0];
        const int last = from[bins - 1];
        m_ends[0] += m_unit * first;
        m_ends[start] -= m_unit * first;
        m_profile[start] += w1 * first;
        m_profile[start + bins] += w0 * last;
        m_ends[start + bins + 1] += m_unit * last;
    }

    const StripCounts& m_counts;
    int m_unit;
    int m_margin = 0;
    std::vector<std::int32_t> m_profile;
    std::vector<std::int32_t> m_ends;  // differences of the strips' continuations
};

// The best of the angles centre - reach .. centre + reach in steps, with its scores.
struct Sweep {
    std::vector<double> scores;
    std::size_t best = 0;
    double first = 0;
    double step = 0;
    double angle(std::size_t i) const { return first + step * static_cast<double>(i); }
};

Sweep sweep(ProfileScorer& score, double centre, double reach, double step) {
    Sweep s;
    s.step = step;
    const int n = static_cast<int>(std::lround(reach / step));
    s.first = centre - n * step;
    for (int i = 0; i <= 2 * n; ++i) {
        s.scores.push_back(score(s.angle(static_cast<std::size_t>(i))));
        if (s.scores.back() > s.scores[s.best]) s.best = s.scores.size() - 1;
    }
    return s;
}

// The peak of the parabola fitted by least squares to all scores of a fine sweep around
// its best, which evens out what single scores owe to the pixel grid.
double peakOf(const Sweep& s) {
    double m[3][4] = {};  // normal equations of a + b t + c t^2, t in steps from the best
    for (std::size_t i = 0; i < s.scores.size(); ++i) {
        const double t = static_cast<double>(i) - static_cast<double>(s.best);
        const double powers[3] = {1, t, t * t};
        const double y = s.scores[i] / s.scores[s.best];
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c) m[r][c] += powers[r] * powers[c];
            m[r][3] += powers[r] * y;
        }
    }
    const auto det = [&m](int replaced) {
        double a[3][3];
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) a[r][c] = m[r][c == replaced ? 3 : c];
        return a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) -
               a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
               a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
    };
    const double d = det(-1);
    const double b = det(1) / d;
    const double c = det(2) / d;
    const double reach = static_cast<double>(s.scores.size() / 2);
    const double offset = c < 0 ? std::clamp(-b / (2 * c), -reach, reach) : 0.0;
    return s.angle(s.best) + offset * s.step;
}

// 1 - median / best: near 0 when every angle scores alike, near 1 for a clear peak.
double confidenceOf(const Sweep& s) {
    std::vector<double> sorted = s.scores;
    std::nth_element(sorted.begin(), sorted.begin() + static_cast<long>(sorted.size() / 2), sorted.end());
    const double best = s.scores[s.best];
    return best > 0 ? 1.0 - sorted[sorted.size() / 2] / best : 0.0;
}

SkewEstimate measure(const TIEBitmap& bilevel) {
    if (bilevel.Width() > kMaxSide || bilevel.Height() > kMaxSide) return {};
    const StripCounts narrow = countInk(bilevel);
    if (narrow.ink == 0) return {};
    const StripCounts fine = widerStrips(narrow);
    const StripCounts coarse = coarser(widerStrips(fine), kCoarseBinRows);
    ProfileScorer coarseScore(coarse, false);
    const Sweep wide = sweep(coarseScore, 0.0, kSearchDegrees, kCoarseStep);
    SkewEstimate estimate;
    estimate.confidence = confidenceOf(wide);
    // A best angle at the end of the sweep may lie beyond it.
    if (estimate.confidence < kMinConfidence || wide.best == 0 || wide.best + 1 == wide.scores.size())
        return estimate;
    ProfileScorer fineScore(fine, false);
    const Sweep near = sweep(fineScore, wide.angle(wide.best), kCoarseStep, 0.05);
    ProfileScorer smoothScore(narrow, true);
    // Whole-bin shifts make the near sweep's best a little uncertain: the finest sweep
    // follows its peak when it lies at an end.
    Sweep nearest = sweep(smoothScore, near.angle(near.best), 0.03, 0.01);
    for (int moves = 0; moves < 8 && (nearest.best == 0 || nearest.best + 1 == nearest.scores.size()); ++moves)
        nearest = sweep(smoothScore, nearest.angle(nearest.best), 0.03, 0.01);
    const double angle = peakOf(nearest);
    if (std::abs(angle) > kMaxSkewDegrees + 0.25) return estimate;
    estimate.found = true;
    estimate.angle = angle;
    return estimate;
}

}  // namespace

SkewEstimate findSkew(const TIEBitmap& page) {
    if (page.Empty()) return {};
    try {
        if (page.PixelFormat() == TIEPixelFormat::ie1g) return measure(page);
        const TIEBitmap bilevel = formats::ConvertedCopy(page, TIEPixelFormat::ie1g);
        return bilevel.Empty() ? SkewEstimate{} : measure(bilevel);
    } catch (const std::bad_alloc&) {
        return {};
    }
}

std::optional<double> straighteningAngle(const TIEBitmap& page) {
    const SkewEstimate skew = findSkew(page);
    if (!skew.found || std::abs(skew.angle) < kMinTurnDegrees) return std::nullopt;
    return -skew.angle;
}

std::optional<double> straightenPage(TIEBitmap& page) {
    const std::optional<double> angle = straighteningAngle(page);
    if (!angle) return std::nullopt;
    TIEBitmap level = rotateByAngle(page, *angle);
    if (level.Empty()) return std::nullopt;
    page = std::move(level);
    return angle;
}

}  // namespace pagimo::ocr
