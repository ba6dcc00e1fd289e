/*
 * Checks the removal of small black pieces from one-bit pages in two ways. Small pages drawn as
 * text pin down the rules by hand: the limit is inclusive, and pixels touching across a corner
 * belong together. Random pages are then filtered both by the real function and by a simple flood
 * fill written here, and the results must agree pixel for pixel. The flood fill must stay
 * independent of the filter, or a shared mistake would go unseen.
 */
#include <gtest/gtest.h>

#include <vector>

#include "ocr/filters.h"
#include "tests/ocr/bitmap_art.h"

namespace pagimo::ocr {
namespace {

using formats::TIEBitmap;
using test::artFromBilevel;
using test::bilevelFromArt;

TEST(RemoveSmallPieces, PiecesUpToTheLimitGo) {
    struct Case {
        const char* name;
        int limit;
        std::vector<std::string> in, out;
    };
    // Sizes count pixels, not width: 3 x 3 is 9 and goes at 12, 4 x 4 is 16 and stays. The
    // diagonal of five survives a limit of 4 only because corners join; joined by sides alone it
    // would be five single pixels and vanish.
    const Case cases[] = {
        {"3 x 3 goes at 12, 4 x 4 stays",
         12,
         {"..........", ".###......", ".###.####.", ".###.####.", ".....####.", ".....####."},
         {"..........", "..........", ".....####.", ".....####.", ".....####.", ".....####."}},
        {"12 pixels go, 13 stay",
         12,
         {"############.", ".............", "#############"},
         {".............", ".............", "#############"}},
        {"corners join a piece",
         4,
         {"#....", ".#...", "..#..", "...#.", "....#"},
         {"#....", ".#...", "..#..", "...#.", "....#"}},
        {"a small piece touching a large one by a corner is part of it",
         3,
         {"##...", "##...", "..#..", "....."},
         {"##...", "##...", "..#..", "....."}},
        {"pieces at the page's edges",
         2,
         {"#...#", ".....", "##..#", ".....", "#...."},
         {".....", ".....", ".....", ".....", "....."}},
        {"a ring with a speck inside",
         1,
         {"#####", "#...#", "#.#.#", "#...#", "#####"},
         {"#####", "#...#", "#...#", "#...#", "#####"}},
        {"a limit of 0 changes nothing", 0, {"#.", ".."}, {"#.", ".."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TIEBitmap page = bilevelFromArt(c.in);
        removeSmallPieces(page, c.limit);
        EXPECT_EQ(artFromBilevel(page), c.out);
    }
}

// The pieces of a page by a plain flood fill: the pixels of every piece of at most
// `limit` pixels become white.
TIEBitmap withoutSmallPieces(TIEBitmap page, int limit) {
    const int w = page.Width(), h = page.Height();
    std::vector<int> label(static_cast<std::size_t>(w * h), -1);
    const auto at = [&](int x, int y) -> int& { return label[static_cast<std::size_t>(y * w + x)]; };
    // Serves as both the queue of the fill and the list of the piece's pixels, so its final size
    // is the piece's size.
    std::vector<std::pair<int, int>> piece;
    for (int y0 = 0; y0 < h; ++y0)
        for (int x0 = 0; x0 < w; ++x0) {
            if (page.GetBit(x0, y0) || at(x0, y0) >= 0) continue;
            piece = {{x0, y0}};
            at(x0, y0) = 1;
            // The loop goes by index because the list grows while it is walked, which would
            // invalidate iterators. Pixels are marked when added, not when visited, so none is
            // counted twice.
            for (std::size_t i = 0; i < piece.size(); ++i)
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int x = piece[i].first + dx, y = piece[i].second + dy;
                        if (x < 0 || y < 0 || x >= w || y >= h || page.GetBit(x, y) || at(x, y) >= 0) continue;
                        at(x, y) = 1;
                        piece.emplace_back(x, y);
                    }
            if (static_cast<int>(piece.size()) <= limit)
                for (const auto& [x, y] : piece) page.SetBit(x, y, true);
        }
    return page;
}

TEST(RemoveSmallPieces, MatchesAFloodFillOnRandomPages) {
    for (const int density : {5, 20, 45, 60})
        for (const int limit : {1, 3, 12, 40}) {
            SCOPED_TRACE(testing::Message() << density << "% black, limit " << limit);
            // The width of 131 leaves three pixels in each row's last byte, which exercises partly
            // used bytes.
            const TIEBitmap page = test::randomBilevel(131, 77, density,
                                                       static_cast<unsigned>(density * 100 + limit));
            TIEBitmap filtered = page;
            removeSmallPieces(filtered, limit);
            EXPECT_TRUE(test::samePixels(filtered, withoutSmallPieces(page, limit)));
        }
}

}  // namespace
}  // namespace pagimo::ocr
