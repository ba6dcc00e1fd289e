/*
 * Checks the removal of specks and holes from bilevel pages, by hand-drawn shapes and by
 * comparison with a slow reference. The reference copies the inner pixels into a grid of numbers,
 * records the white runs of the rows, then makes fill and removal passes that leave marks in the
 * grid, and finally turns the marks back into pixels. The runs must be recorded before the first
 * pass changes the grid. Further tests cover the inverted mode and the bits that must keep their
 * values.
 */
#include <gtest/gtest.h>

#include <vector>

#include "ocr/filters.h"
#include "ocr/image_proc.h"
#include "tests/ocr/bitmap_art.h"

namespace pagimo::ocr {
namespace {

using formats::TIEBitmap;
using test::artFromBilevel;
using test::bilevelFromArt;
using test::randomBilevel;
using test::samePixels;

// The k-fill passes written out cell by cell: each pass decides from a copy of the grid
// taken at its start, the recorded runs are kept as a list, and the ring measures are
// computed directly rather than from a table.
class ReferenceNoise {
public:
    // The outermost cells stay 0, so the passes see the page's frame as black whatever its pixels
    // are.
    explicit ReferenceNoise(const TIEBitmap& page) : m_w(page.Width()), m_h(page.Height()) {
        m_grid.assign(static_cast<std::size_t>(m_w * m_h), 0);
        for (int y = 1; y + 1 < m_h; ++y)
            for (int x = 1; x + 1 < m_w; ++x) at(x, y) = page.GetBit(x, y) ? 255 : 0;
    }

    // Cells up to f are black and cells from e upwards are white. The first pass fills over the
    // whole page; later ones visit only the surroundings of the recorded runs. The budget counts
    // the first pass too, so a budget of 1 never removes black specks.
    TIEBitmap run(TIEBitmap page, int budget) {
        int f = 1, e = 254;
        recordRuns();
        bool last = pass(true, f, true);
        // Starts true so that a second pass, the first removal, runs even when the first fill
        // changed nothing.
        bool before = true;
        --e;
        bool fillKind = false;
        // Ends early once two passes in a row have changed nothing.
        for (int done = 1; done < budget && (last || before); ++done) {
            const bool changed = pass(fillKind, fillKind ? f : e, false);
            // The marks close in on each other by one a pass, so the budget must run out before
            // they meet.
            if (!fillKind) ++f;
            else --e;
            // Here "last" still tells of the pass before this one. The kind switches only if that
            // pass changed something. For a lone black pixel pass 1 changes nothing, pass 2
            // removes the pixel, and pass 3 is a removal again.
            if (last) fillKind = !fillKind;
            before = last;
            last = changed;
        }
        // f only rises and e only falls, so marks of earlier passes still lie on their side of the
        // limits. The frame and the padding are not written and keep the values of the page passed
        // in.
        for (int y = 1; y + 1 < m_h; ++y)
            for (int x = 1; x + 1 < m_w; ++x) {
                if (at(x, y) <= f) page.SetBit(x, y, false);
                if (at(x, y) >= e) page.SetBit(x, y, true);
            }
        return page;
    }

private:
    int& at(int x, int y) { return m_grid[static_cast<std::size_t>(y * m_w + x)]; }

    // Runs are inclusive pairs of first and last white column, taken once from the untouched grid.
    // A row without white gets no run and is visited only by the first pass.
    void recordRuns() {
        m_runs.assign(static_cast<std::size_t>(m_h), {});
        for (int y = 1; y + 1 < m_h; ++y) {
            auto& runs = m_runs[static_cast<std::size_t>(y)];
            const auto white = [&](int x) { return at(x, y) == 255; };
            for (int x = 1; x + 1 < m_w;) {
                // Reading x - 1 is valid at x = 1, since column 0 is the black frame; a run can
                // therefore start at the first inner column.
                if (white(x) && !white(x - 1)) {
                    int end = x;
                    while (end + 2 < m_w && white(end + 1)) ++end;
                    // Runs with at most three black cells between them are joined: one ending at 5
                    // and one starting at 9 differ by 4 and become one.
                    if (!runs.empty() && x - runs.back().second <= 4) runs.back().second = end;
                    else runs.push_back({x, end});
                    x = end + 1;
                } else {
                    ++x;
                }
            }
            // The last run is stretched to the last inner column, so black cells to the right of
            // the last white one are visited too.
            if (!runs.empty()) runs.back().second = m_w - 2;
        }
    }

    // Even indexes are corners and odd ones sides. Here w counts the white neighbours, r the white
    // corners and g the separate white groups in the ring. A cell changes only if g is at most 1,
    // so a black line one pixel wide, with white above and below, has g = 2 and is kept.
    static bool decide(const bool n[8], bool fill) {
        // n: top-left, top, top-right, right, bottom-right, bottom, bottom-left, left.
        int w = 0;
        for (int i = 0; i < 8; ++i) w += n[i];
        const int r = n[0] + n[2] + n[4] + n[6];
        const bool sides[4] = {n[1], n[3], n[5], n[7]};
        int g = 0;
        // A group is counted where a black side is followed clockwise by a white one. Four white
        // sides therefore give 0.
        for (int i = 0; i < 4; ++i) g += !sides[i] && sides[(i + 1) % 4];
        // A white corner between two black sides touches no white side, so it is a group of its
        // own.
        g += n[0] && !n[7] && !n[1];
        g += n[2] && !n[1] && !n[3];
        g += n[4] && !n[3] && !n[5];
        g += n[6] && !n[5] && !n[7];
        // Fills a hole with no white neighbour, or a notch in a straight edge: its three white
        // neighbours are one side and the two corners next to it.
        if (fill) return g <= 1 && (w == 0 || (w == 3 && r == 2));
        // Six or more white neighbours remove a black cell; with five, the three black ones must
        // include two corners, as for a bump on a straight edge.
        return g <= 1 && (w > 5 || (w == 5 && r == 2));
    }

    bool pass(bool fill, int mark, bool everyCell) {
        const std::vector<int> start = m_grid;
        const auto old = [&](int x, int y) { return start[static_cast<std::size_t>(y * m_w + x)]; };
        // The two kinds mirror each other at the mark. In a removal, cells that already equal the
        // mark count as black, so repeating it with the same mark cannot eat further into a shape.
        const auto isWhite = [&](int v) { return fill ? v >= mark : v > mark; };
        const auto isCandidate = [&](int v) { return fill ? v > mark : v < mark; };
        bool changed = false;
        const auto visit = [&](int x, int y) {
            if (!isCandidate(old(x, y))) return;
            const bool n[8] = {isWhite(old(x - 1, y - 1)), isWhite(old(x, y - 1)),
                               isWhite(old(x + 1, y - 1)), isWhite(old(x + 1, y)),
                               isWhite(old(x + 1, y + 1)), isWhite(old(x, y + 1)),
                               isWhite(old(x - 1, y + 1)), isWhite(old(x - 1, y))};
            if (decide(n, fill)) {
                at(x, y) = mark;
                changed = true;
            }
        };
        for (int y = 1; y + 1 < m_h; ++y) {
            if (everyCell) {
                for (int x = 1; x + 1 < m_w; ++x) visit(x, y);
                continue;
            }
            // One cell is added on both sides of a run, since the black cells touching white are
            // the ones a removal can change. Runs that were not joined are at least five columns
            // apart, so no cell is visited twice.
            for (const auto& [s, e] : m_runs[static_cast<std::size_t>(y)])
                for (int x = std::max(1, s - 1); x <= std::min(m_w - 2, e + 1); ++x) visit(x, y);
        }
        return changed;
    }

    int m_w, m_h;
    // Holds 0 for black and 255 for white at first, and the marks of the passes later.
    std::vector<int> m_grid;
    std::vector<std::vector<std::pair<int, int>>> m_runs;
};

TIEBitmap referenceNoise(const TIEBitmap& page, int budget) {
    // Pages this small have no inner pixels and come back unchanged.
    if (page.Width() < 3 || page.Height() < 3) return page;
    return ReferenceNoise(page).run(page, budget);
}

TEST(RemoveNoise, SmallShapes) {
    struct Case {
        const char* name;
        int passes;
        std::vector<std::string> before, after;
    } cases[] = {
        {"P 1 fills a one-pixel hole",
         1,
         {"#####", "#####", "##.##", "#####", "#####"},
         {"#####", "#####", "#####", "#####", "#####"}},
        {"P 1 keeps a lone black pixel",
         1,
         {".....", ".....", "..#..", ".....", "....."},
         {".....", ".....", "..#..", ".....", "....."}},
        {"P 3 removes a lone black pixel in pass 2",
         3,
         {".....", ".....", "..#..", ".....", "....."},
         {".....", ".....", ".....", ".....", "....."}},
        {"P 1 fills a one-pixel notch",
         1,
         {"......", "......", "......", "##.###", "######", "######"},
         {"......", "......", "......", "######", "######", "######"}},
        {"the frame never changes",
         3,
         {"#....#", "......", "......", "#....#"},
         {"#....#", "......", "......", "#....#"}},
        {"a white frame around black stays white",
         1,
         {"....", ".##.", ".##.", "...."},
         {"....", ".##.", ".##.", "...."}},
        {"too small for inner pixels", 5, {"#.", ".#"}, {"#.", ".#"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TIEBitmap page = bilevelFromArt(c.before);
        TImageEnProc proc(&page);
        proc.RemoveNoise(c.passes, false);
        EXPECT_EQ(artFromBilevel(page), c.after);
        EXPECT_EQ(proc.UndoCaption(), "RemoveNoise");
        // The art is converted again because the filter has already changed the page in place.
        EXPECT_TRUE(samePixels(page, referenceNoise(bilevelFromArt(c.before), c.passes)));
    }
}

TEST(RemoveNoise, MatchesCellByCellPassesOnRandomPages) {
    // Widths around the 16-cell chunks and 64-cell visit words; sparse specks, half-toned
    // noise and mostly black pages exercise fills and removals in later passes.
    const int widths[] = {3, 4, 17, 18, 19, 33, 65, 66, 67, 130, 200};
    // Raised for each case, so the pages differ but stay the same from run to run.
    unsigned seed = 100;
    for (int width : widths)
        for (int density : {3, 20, 50, 85})
            for (int passes : {1, 2, 3, 4, 7, 300}) {
                SCOPED_TRACE(testing::Message() << width << " px, " << density << "% black, P " << passes);
                TIEBitmap page = randomBilevel(width, 29, density, ++seed);
                // The reference has no limit of its own, so 300 is capped here, while the filter
                // gets the uncapped number.
                const TIEBitmap expected = referenceNoise(page, std::min(passes, kMaxNoisePasses));
                removeNoise(page, passes, false);
                ASSERT_TRUE(samePixels(page, expected));
            }
}

TEST(RemoveNoise, InvertExchangesTheRolesOfBlackAndWhite) {
    TIEBitmap page = randomBilevel(70, 40, 60, 5);
    TIEBitmap negative = page;
    for (auto& b : negative.Pixels()) b = static_cast<std::uint8_t>(~b);
    // Inverting, filtering and inverting back is what the invert option must equal. The frame is
    // flipped twice and so ends as it began.
    TIEBitmap expected = referenceNoise(negative, 3);
    for (auto& b : expected.Pixels()) b = static_cast<std::uint8_t>(~b);
    removeNoise(page, 3, true);
    EXPECT_TRUE(samePixels(page, expected));
}

TEST(RemoveNoise, PaddingBitsAndFrameKeepTheirValues) {
    // With 21 pixels, the third byte of a row holds pixels 16 to 20 and three padding bits, which
    // the mask 0x07 selects.
    TIEBitmap page = randomBilevel(21, 9, 50, 77);
    const TIEBitmap before = page;
    removeNoise(page, 3, false);
    for (int y = 0; y < page.Height(); ++y) {
        // Bits 21..31 of each row are padding.
        EXPECT_EQ(page.Row(y)[2] & 0x07, before.Row(y)[2] & 0x07);
        EXPECT_EQ(page.Row(y)[3], before.Row(y)[3]);
        EXPECT_EQ(page.GetBit(0, y), before.GetBit(0, y));
        EXPECT_EQ(page.GetBit(20, y), before.GetBit(20, y));
    }
    for (int x = 0; x < 21; ++x) {
        EXPECT_EQ(page.GetBit(x, 0), before.GetBit(x, 0));
        EXPECT_EQ(page.GetBit(x, 8), before.GetBit(x, 8));
    }
}

}  // namespace
}  // namespace pagimo::ocr
