// The image-processing component: runs the clean-up filters and rotation on a page
// bitmap it is attached to, converting the page to the format each operation works on
// and keeping one undo snapshot.
#pragma once

#include <optional>
#include <string>

#include "formats/bitmap.h"

namespace pagimo::ocr {

class TImageEnProc {
public:
    // Attaches to `bitmap`, which the caller owns and keeps alive while attached; null
    // leaves the component detached (every operation then does nothing).
    explicit TImageEnProc(formats::TIEBitmap* bitmap = nullptr) : m_bitmap(bitmap) {}

    // Attaches to another bitmap and drops the undo snapshot of the previous one.
    void AttachBitmap(formats::TIEBitmap* bitmap);
    formats::TIEBitmap* AttachedBitmap() const { return m_bitmap; }

    // Whether operations convert the page to the format they work on first (on by
    // default); when off, a page in another format is left unchanged.
    void SetAutoConvert(bool on) { m_autoConvert = on; }
    // Whether operations save an undo snapshot (on by default); off saves the copy that
    // in-place filters would make.
    void SetAutoUndo(bool on) { m_autoUndo = on; }

    // Replaces the page, taken as ie24RGB, by an ie1g page: white where the luminance
    // (21 red + 71 green + 8 blue) div 100 is at least `threshold`. Undo caption
    // "ConvertToBWThreshold <threshold>".
    void ConvertToBWThreshold(int threshold);

    // On the page taken as ie1g, turns every pixel of `colour` (0 black, 1 white) with at
    // most limit - 1 neighbours of that colour into the other colour. A limit of 0 or less
    // does nothing. Undo caption "RemoveIsolatedPixels".
    void RemoveIsolatedPixels(int colour, int limit);

    // k-fill noise removal on the page taken as ie1g with a budget of `passes` passes
    // (see ocr/filters.h). A budget of 0 or less does nothing. Undo caption "RemoveNoise".
    void RemoveNoise(int passes, bool invert);

    // On the page taken as ie1g, whitens every black piece (8-connected) of at most
    // `maxPixels` pixels. A limit of 0 or less does nothing. Undo caption "RemoveSpecks".
    void RemoveSpecks(int maxPixels);

    // Turns the page counter-clockwise by `angle` degrees in quarter turns (see
    // quarterTurnsFor); every pixel format is turned as it is, without conversion. An angle
    // of exactly 0 does nothing. The flags and the
    // background do not change a quarter turn. Undo caption "Rotate <angle>" with up to 15
    // significant digits.
    void Rotate(double angle, bool antialias = true, bool quality = false, int background = -1);

    // Measures the skew of the page's text lines and turns the page level, keeping its
    // size, with white corners (see ocr/skew.h). A page without a clear skew is left
    // unchanged and no snapshot is taken. Returns the counter-clockwise angle turned.
    // Undo caption "Straighten".
    std::optional<double> Straighten();

    bool CanUndo() const { return m_undo.has_value(); }
    // Caption of the snapshot; empty when there is none.
    std::string UndoCaption() const { return m_undo ? m_undo->caption : std::string{}; }
    // Puts the snapshot back as the page and drops it; false (nothing changed) when there
    // is no snapshot or no attached bitmap.
    bool Undo();
    void ClearUndo() { m_undo.reset(); }

private:
    struct Snapshot {
        formats::TIEBitmap image;
        std::string caption;
    };

    // Converts the page to `format` when needed, saving the unconverted page as the
    // snapshot; false when the operation must do nothing.
    bool prepare(formats::TIEPixelFormat format, const std::string& caption);
    // Saves a copy of the page as the snapshot unless prepare() already saved one.
    void snapshotBeforeEdit(const std::string& caption);
    // Replaces the page by `result`, moving the old page into the snapshot.
    void replacePage(formats::TIEBitmap&& result, const std::string& caption);

    formats::TIEBitmap* m_bitmap = nullptr;
    bool m_autoConvert = true;
    bool m_autoUndo = true;
    bool m_snapshotTaken = false;
    std::optional<Snapshot> m_undo;
};

}  // namespace pagimo::ocr
