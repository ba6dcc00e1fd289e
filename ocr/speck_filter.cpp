// Removal of small black pieces: each black pixel not yet judged starts a search of its
// piece (8-connected) that stops as soon as the piece has more than the limit's pixels
// or meets a pixel already known to belong to a large piece. Memory is two bit planes
// the page's size and one piece; time is a few steps per black pixel, since every pixel
// of a large piece is marked once and later searches stop at the first mark they meet.
#include "ocr/filters.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace pagimo::ocr {

using formats::TIEBitmap;
using formats::TIEPixelFormat;

namespace {

class BitPlane {
public:
    BitPlane(int width, int height)
        : m_width(static_cast<std::size_t>(width)),
          m_bits((m_width * static_cast<std::size_t>(height) + 63) / 64) {}

    bool get(int x, int y) const {
        const std::size_t i = index(x, y);
        return (m_bits[i >> 6] >> (i & 63)) & 1u;
    }
    void set(int x, int y) {
        const std::size_t i = index(x, y);
        m_bits[i >> 6] |= std::uint64_t{1} << (i & 63);
    }

private:
    std::size_t index(int x, int y) const {
        return static_cast<std::size_t>(y) * m_width + static_cast<std::size_t>(x);
    }
    std::size_t m_width;
    std::vector<std::uint64_t> m_bits;
};

struct Point {
    int x, y;
};

class SpeckSearch {
public:
    SpeckSearch(TIEBitmap& page, int maxPixels)
        : m_page(page), m_max(static_cast<std::size_t>(maxPixels)), m_seen(page.Width(), page.Height()),
          m_large(page.Width(), page.Height()) {
        m_piece.reserve(m_max + 1);
    }

    // Judges the piece of the black pixel (x, y), which no search has reached yet.
    void judge(int x, int y) {
        m_piece.clear();
        add(x, y);
        bool large = false;
        for (std::size_t i = 0; i < m_piece.size() && !large; ++i) large = spread(m_piece[i]);
        for (const Point p : m_piece) {
            if (large) m_large.set(p.x, p.y);
            else m_page.SetBit(p.x, p.y, true);
        }
    }

    bool reached(int x, int y) const { return m_seen.get(x, y); }

private:
    void add(int x, int y) {
        m_seen.set(x, y);
        m_piece.push_back({x, y});
    }

    // Adds the unseen black neighbours of p; true once the piece is known to be large.
    bool spread(Point p) {
        for (int dy = -1; dy <= 1; ++dy) {
            const int y = p.y + dy;
            if (y < 0 || y >= m_page.Height()) continue;
            for (int dx = -1; dx <= 1; ++dx) {
                const int x = p.x + dx;
                if (x < 0 || x >= m_page.Width() || m_page.GetBit(x, y)) continue;
                if (m_large.get(x, y)) return true;
                if (m_seen.get(x, y)) continue;
                add(x, y);
                if (m_piece.size() > m_max) return true;
            }
        }
        return false;
    }

    TIEBitmap& m_page;
    std::size_t m_max;
    BitPlane m_seen;   // reached by a search: in the current piece, removed, or large
    BitPlane m_large;  // belongs to a piece of more than m_max pixels
    std::vector<Point> m_piece;
};

}  // namespace

void removeSmallPieces(TIEBitmap& bilevel, int maxPixels) {
    if (maxPixels <= 0 || bilevel.PixelFormat() != TIEPixelFormat::ie1g || bilevel.Empty()) return;
    SpeckSearch search(bilevel, maxPixels);
    const int width = bilevel.Width();
    for (int y = 0; y < bilevel.Height(); ++y) {
        const std::uint8_t* row = bilevel.Row(y);
        for (int x = 0; x < width; ++x) {
            // Whole white bytes are passed over at once.
            if ((x & 7) == 0 && x + 8 <= width && row[x >> 3] == 0xFF) {
                x += 7;
                continue;
            }
            if (!bilevel.GetBit(x, y) && !search.reached(x, y)) search.judge(x, y);
        }
    }
}

}  // namespace pagimo::ocr
