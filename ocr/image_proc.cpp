/*
 * Runs each page edit through the same steps: check the page, convert it if needed, save the old
 * page once, then change it. The in-place filters go through prepare(), then snapshotBeforeEdit(),
 * then the filter, while operations that build a new bitmap hand it to replacePage().
 * m_snapshotTaken links these steps within one operation, so a conversion followed by an edit
 * leaves one snapshot, that of the page before conversion.
 */
#include "ocr/image_proc.h"

#include <cstdio>
#include <utility>

#include "formats/pixel_convert.h"
#include "ocr/angle_rotation.h"
#include "ocr/filters.h"
#include "ocr/rotation.h"
#include "ocr/skew.h"

namespace pagimo::ocr {

using formats::TIEBitmap;
using formats::TIEPixelFormat;

void TImageEnProc::AttachBitmap(TIEBitmap* bitmap) {
    m_bitmap = bitmap;
    // The snapshot came from the previous bitmap; if it were kept, Undo() would move that page
    // into the new one.
    m_undo.reset();
}

bool TImageEnProc::prepare(TIEPixelFormat format, const std::string& caption) {
    // Cleared first, since the flag may still be set from the last operation and would suppress
    // this one's snapshot.
    m_snapshotTaken = false;
    if (!m_bitmap || m_bitmap->Empty()) return false;
    if (m_bitmap->PixelFormat() == format) return true;
    if (!m_autoConvert) return false;
    TIEBitmap converted = formats::ConvertedCopy(*m_bitmap, format);
    if (converted.Empty()) return false;
    replacePage(std::move(converted), caption);
    m_snapshotTaken = m_autoUndo;
    return true;
}

void TImageEnProc::snapshotBeforeEdit(const std::string& caption) {
    // For a page already in the wanted format prepare() saves nothing, so the copy is made here,
    // before the filter writes into the bitmap.
    if (m_autoUndo && !m_snapshotTaken) m_undo = Snapshot{*m_bitmap, caption};
}

void TImageEnProc::replacePage(TIEBitmap&& result, const std::string& caption) {
    if (m_autoUndo && !m_snapshotTaken) {
        // The moved-from bitmap is refilled by the assignment below, so nothing may read the page
        // in between.
        m_undo = Snapshot{std::move(*m_bitmap), caption};
        m_snapshotTaken = true;
    }
    *m_bitmap = std::move(result);
}

void TImageEnProc::ConvertToBWThreshold(int threshold) {
    const std::string caption = "ConvertToBWThreshold " + std::to_string(threshold);
    if (!prepare(TIEPixelFormat::ie24RGB, caption)) return;
    TIEBitmap result = thresholdToBilevel(*m_bitmap, threshold);
    if (!result.Empty()) replacePage(std::move(result), caption);
}

void TImageEnProc::RemoveIsolatedPixels(int colour, int limit) {
    const std::string caption = "RemoveIsolatedPixels";
    if (limit <= 0 || !prepare(TIEPixelFormat::ie1g, caption)) return;
    snapshotBeforeEdit(caption);
    removeIsolatedPixels(*m_bitmap, colour, limit);
}

void TImageEnProc::RemoveNoise(int passes, bool invert) {
    const std::string caption = "RemoveNoise";
    if (passes <= 0 || !prepare(TIEPixelFormat::ie1g, caption)) return;
    snapshotBeforeEdit(caption);
    removeNoise(*m_bitmap, passes, invert);
}

void TImageEnProc::RemoveSpecks(int maxPixels) {
    const std::string caption = "RemoveSpecks";
    if (maxPixels <= 0 || !prepare(TIEPixelFormat::ie1g, caption)) return;
    snapshotBeforeEdit(caption);
    removeSmallPieces(*m_bitmap, maxPixels);
}

void TImageEnProc::Rotate(double angle, bool, bool, int) {
    if (angle == 0 || !m_bitmap || m_bitmap->Empty()) return;
    char text[40];
    std::snprintf(text, sizeof text, "%.15g", angle);
    const std::string caption = std::string("Rotate ") + text;
    // Every pixel format is 1 bit or whole bytes, so each is turned as it is.
    m_snapshotTaken = false;
    const int turns = quarterTurnsFor(angle);
    if (turns == 0) {
        // An angle that gives no quarter turn leaves the pixels alone but, with undo on, still
        // replaces the snapshot.
        snapshotBeforeEdit(caption);
        return;
    }
    TIEBitmap result = rotateQuarterTurns(*m_bitmap, turns);
    if (!result.Empty()) replacePage(std::move(result), caption);
}

std::optional<double> TImageEnProc::Straighten() {
    if (!m_bitmap || m_bitmap->Empty()) return std::nullopt;
    const std::optional<double> angle = straighteningAngle(*m_bitmap);
    if (!angle) return std::nullopt;
    TIEBitmap level = rotateByAngle(*m_bitmap, *angle);
    if (level.Empty()) return std::nullopt;
    // Reached only once a result exists, so a failed attempt keeps the earlier snapshot.
    m_snapshotTaken = false;
    replacePage(std::move(level), "Straighten");
    return angle;
}

bool TImageEnProc::Undo() {
    if (!m_bitmap || !m_undo) return false;
    *m_bitmap = std::move(m_undo->image);
    m_undo.reset();
    return true;
}

}  // namespace pagimo::ocr
