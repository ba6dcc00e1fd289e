/*
 * Keeps a page as its origin plus a list of edits, and makes pixels on demand by replaying that
 * list in order. Edited and Copy change a copy of the page, so the value they are called on stays
 * as it was and both share one origin. Size and format are taken from each edit's result, so they
 * can be asked for without decoding.
 */
#include "tools/core/document_page.h"

#include <atomic>
#include <utility>

#include "formats/tiff_reader.h"
#include "ocr/angle_rotation.h"
#include "ocr/image_proc.h"
#include "ocr/rotation.h"
#include "platform/error.h"

namespace pagimo::tools {

DocumentPage::DocumentPage(std::shared_ptr<const PageOrigin> origin)
    : m_origin(std::move(origin)), m_id(nextId()), m_untouchedId(m_id), m_width(m_origin->width),
      m_height(m_origin->height), m_format(m_origin->format) {}

// The count is raised before it is returned, so Ids start at 1; being atomic, it gives distinct
// Ids to pages made on different threads at once.
std::uint64_t DocumentPage::nextId() {
    static std::atomic<std::uint64_t> last{0};
    return ++last;
}

formats::TIOParamsVals DocumentPage::Params() const {
    formats::TIOParamsVals params = m_origin->params;
    int turns = 0;
    for (const PageEdit& edit : m_edits)
        if (edit.kind == PageEdit::Kind::Turn) turns += edit.quarterTurns;
    // Other edits may lie between turns, so all turns are summed: turn 1, clean, turn 2 gives 3,
    // which is odd, and a 200 x 100 dpi page is reported as 100 x 200.
    if (turns % 2 != 0) std::swap(params.DpiX, params.DpiY);
    params.Width = m_width;
    params.Height = m_height;
    return params;
}

DocumentPage DocumentPage::Edited(const PageEdit& edit, const formats::TIEBitmap& result) const {
    DocumentPage page = *this;
    page.m_id = nextId();
    page.m_width = result.Width();
    page.m_height = result.Height();
    page.m_format = result.PixelFormat();
    if (edit.kind == PageEdit::Kind::Turn && !page.m_edits.empty() &&
        page.m_edits.back().kind == PageEdit::Kind::Turn) {
        PageEdit& last = page.m_edits.back();
        // Turns of 1 and 2 become one of 3, 3 and 2 become 1, and 3 and 1 give 0, where the edit
        // is dropped so that the page can count as untouched.
        last.quarterTurns = (last.quarterTurns + edit.quarterTurns) % 4;
        if (last.quarterTurns == 0) page.m_edits.pop_back();
    } else {
        page.m_edits.push_back(edit);
    }
    if (page.m_edits.empty()) page.m_id = m_untouchedId;
    return page;
}

DocumentPage DocumentPage::Copy() const {
    DocumentPage page = *this;
    page.m_id = nextId();
    // The copy's own edits cancelling out give it back its own Id, not its original's.
    if (m_edits.empty()) page.m_untouchedId = page.m_id;
    else page.m_untouchedId = nextId();
    return page;
}

formats::TIEBitmap DocumentPage::Decode() const {
    formats::TIEBitmap pixels;
    if (!m_origin->storedFile) {
        pixels = m_origin->pixels;
    } else {
        formats::TIOParamsVals params;
        if (!DecodeStoredPage(*m_origin->storedFile->Bytes(), pixels, params))
            throw Error("The page could not be read again.");
    }
    for (const PageEdit& edit : m_edits) {
        pixels = ApplyEdit(pixels, edit);
        if (pixels.Empty()) throw Error("There is not enough memory for the page.");
    }
    return pixels;
}

formats::TIEBitmap ApplyEdit(const formats::TIEBitmap& pixels, const PageEdit& edit) {
    switch (edit.kind) {
    case PageEdit::Kind::Turn: return ocr::rotateQuarterTurns(pixels, edit.quarterTurns);
    case PageEdit::Kind::Straighten: return ocr::rotateByAngle(pixels, edit.degrees);
    case PageEdit::Kind::Clean: {
        formats::TIEBitmap cleaned = pixels;
        // A grey or colour page comes back unchanged, not empty, because Decode takes an empty
        // result for lack of memory.
        if (cleaned.PixelFormat() != formats::TIEPixelFormat::ie1g) return cleaned;
        ocr::TImageEnProc proc(&cleaned);
        proc.SetAutoUndo(false);
        proc.RemoveNoise(kCleanPasses, false);
        return cleaned;
    }
    }
    return {};
}

bool DecodeStoredPage(const std::vector<std::uint8_t>& file, formats::TIEBitmap& bitmap,
                      formats::TIOParamsVals& params) {
    bool aborted = false;
    formats::ProgressRecord progress;
    progress.abort = &aborted;
    params.ImageIndex = 0;
    formats::TIEBitmap decoded;
    formats::ReadTiffPage(decoded, file, &params, progress);
    // bitmap is assigned after this test, so a failed read leaves the caller's pixels alone;
    // params may already have been written.
    if (aborted || decoded.Empty()) return false;
    bitmap = std::move(decoded);
    return true;
}

}  // namespace pagimo::tools
