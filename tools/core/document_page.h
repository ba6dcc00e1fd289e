// One page of the document being edited, held as it was read plus the edits made to it:
// a page read from a TIFF file keeps its stored bytes, so that a page the user did not
// change is written back exactly as it was, and a changed page is decoded and coded
// again only once, when the document is written. Pages are values: an edit gives a new
// page, and the undo history keeps the old ones at the cost of a pointer.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "formats/bitmap.h"
#include "formats/io_params.h"
#include "tools/core/stored_bytes.h"

namespace pagimo::tools {

// Pass budget of the noise removal that cleans a page.
inline constexpr int kCleanPasses = 3;

// A page as read, never changed afterwards.
struct PageOrigin {
    // The page as a TIFF file of its own (formats::CopyTiffPage); null when the page has
    // no stored form that can be kept (a TIFF page whose structure cannot be copied).
    std::shared_ptr<const StoredBytes> storedFile;
    // The page's pixels when storedFile is null; otherwise empty (decoded on demand).
    formats::TIEBitmap pixels;
    // The parameters read with the page; the coding a changed page is written with.
    formats::TIOParamsVals params;
    int width = 0;
    int height = 0;
    formats::TIEPixelFormat format = formats::TIEPixelFormat::None;
};

// One change made to a page.
struct PageEdit {
    enum class Kind { Turn, Straighten, Clean };
    Kind kind = Kind::Turn;
    int quarterTurns = 0;  // Turn: counter-clockwise quarter turns, 1 to 3
    double degrees = 0;    // Straighten: the counter-clockwise angle turned
};

class DocumentPage {
public:
    // The page as read: stored bytes (with pixels empty), or pixels alone.
    explicit DocumentPage(std::shared_ptr<const PageOrigin> origin);

    // Differs for every page value made (reading, each edit, each copy made by Duplicate),
    // so views key what they draw of a page by it; edits that cancel out give the page
    // its Id before them back.
    std::uint64_t Id() const { return m_id; }
    const PageOrigin& Origin() const { return *m_origin; }
    bool SameOrigin(const DocumentPage& other) const { return m_origin == other.m_origin; }
    const std::vector<PageEdit>& Edits() const { return m_edits; }
    // No edit is in effect (quarter turns that add up to a whole turn cancel out).
    bool Untouched() const { return m_edits.empty(); }

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    formats::TIEPixelFormat PixelFormat() const { return m_format; }
    // The parameters to write the page with: as read, with the page's size, and the
    // horizontal and vertical resolution exchanged by an odd number of quarter turns.
    formats::TIOParamsVals Params() const;

    // The page with one edit more, whose outcome is `result` (the page's size and format
    // are taken from it). A turn following a turn is folded into it.
    DocumentPage Edited(const PageEdit& edit, const formats::TIEBitmap& result) const;
    // The same page under a new Id, for a copy of it in the document.
    DocumentPage Copy() const;

    // The page's pixels as read with every edit applied. Throws pagimo::Error when the
    // stored page cannot be decoded or memory runs out.
    formats::TIEBitmap Decode() const;

private:
    static std::uint64_t nextId();

    std::shared_ptr<const PageOrigin> m_origin;
    std::vector<PageEdit> m_edits;
    std::uint64_t m_id = 0;
    std::uint64_t m_untouchedId = 0;  // the Id without edits
    int m_width = 0;
    int m_height = 0;
    formats::TIEPixelFormat m_format = formats::TIEPixelFormat::None;
};

// Applies one edit to pixels, as DocumentPage::Decode does: a turn exactly, a
// straightening by that angle keeping the page's size, a clean-up on a bilevel page.
// Returns an empty bitmap when memory runs out.
formats::TIEBitmap ApplyEdit(const formats::TIEBitmap& pixels, const PageEdit& edit);

// Reads a one-page TIFF file (a PageOrigin's stored file) into bitmap and params; false
// when it cannot be decoded.
bool DecodeStoredPage(const std::vector<std::uint8_t>& file, formats::TIEBitmap& bitmap,
                      formats::TIOParamsVals& params);

}  // namespace pagimo::tools
