/*
 * Runs the page commands on the list's selected page, and the loops over all pages by selecting
 * each page in turn and applying the same commands. The step runs before a page is touched, so
 * stopping leaves that page and the later ones unchanged while earlier changes stay.
 */
#include "tools/core/page_operations.h"

#include "ocr/image_proc.h"
#include "ocr/skew.h"
#include "tools/core/coverage.h"

namespace pagimo::tools {

namespace {

// A processing component on the selected page. Nothing restores its snapshots, so none
// are taken.
ocr::TImageEnProc selectedPageProc(app::PageList& pages) {
    // The component gets the address of the list's own bitmap, so its changes need no copying
    // back.
    ocr::TImageEnProc proc(&pages.SelectedBitmap());
    proc.SetAutoUndo(false);
    return proc;
}

}  // namespace

void rotateSelectedPage(app::PageList& pages, double angle) {
    if (pages.ImageCount() == 0) return;
    selectedPageProc(pages).Rotate(angle, true, false, -1);
}

std::optional<double> straightenSelectedPage(app::PageList& pages) {
    // Unlike turning and cleaning, this does not fall back to page 0 when nothing is selected.
    if (pages.SelectedIndex() < 0) return std::nullopt;
    return ocr::straightenPage(pages.SelectedBitmap());
}

void cleanSelectedPage(app::PageList& pages) {
    if (pages.ImageCount() == 0) return;
    selectedPageProc(pages).RemoveNoise(kCleanPasses, false);
}

void rotateAllPages(app::PageList& pages, double angle, const PageStep& step) {
    const int count = pages.ImageCount();
    // The count is read again because a step may let events through that shorten the list.
    for (int i = 0; i < count && i < pages.ImageCount(); ++i) {
        if (!step(i)) break;
        pages.SelectImage(i);
        rotateSelectedPage(pages, angle);
    }
    pages.SelectImage(0);
}

int straightenAllPages(app::PageList& pages, const PageStep& step) {
    const int count = pages.ImageCount();
    int turned = 0;
    for (int i = 0; i < count && i < pages.ImageCount(); ++i) {
        if (!step(i)) break;
        pages.SelectImage(i);
        // Tests whether an angle was returned, not its value.
        if (straightenSelectedPage(pages)) ++turned;
    }
    pages.SelectImage(0);
    return turned;
}

int removeBlankPages(app::PageList& pages, int threshold, const PageStep& step) {
    const int count = pages.ImageCount();
    int removed = 0;
    int current = 0;
    // i numbers the pages for the step, current is the position in the shrinking list. With pages
    // 1 and 2 of four blank, current stays 1 while i runs from 1 to 3.
    for (int i = 0; i < count && current < pages.ImageCount(); ++i) {
        if (!step(i)) break;
        pages.SelectImage(current);
        if (inkCoverage(pages.SelectedBitmap()) < threshold) {
            pages.DeleteImage(pages.SelectedIndex());
            ++removed;
        } else {
            ++current;
        }
    }
    pages.SelectImage(0);
    return removed;
}

}  // namespace pagimo::tools
