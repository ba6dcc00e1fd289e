// The editing commands beyond turning and cleaning, driven through the window offscreen:
// pages dragged to another place, several pages turned at once, pages inserted from
// files, copied and interleaved, Undo and Redo, Save As, the preview and the review of
// blank pages. Each written file is judged by tiffinfo (or qpdf and pdftoppm) and pixels.
#include <QAction>
#include <QCoreApplication>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>
#include <cstdlib>

#include "app/widgets/image_view.h"
#include "ocr/rotation.h"
#include "tests/ocr/bitmap_art.h"
#include "tests/support/tiff_test_files.h"
#include "tests/tools/pages.h"
#include "tests/tools/plix_fixture.h"
#include "tools/ui/blank_review_window.h"

namespace pagimo::plix::testing {
namespace {

using namespace tools::test;
using ocr::test::samePixels;

// Pages told apart by their widths, each with ink enough not to be blank.
TIEBitmap tagged(int tag) {
    // The tag is in the page width and in the ink width, so tag 3 is a page of 403 by 300 with ink
    // of 203 by 150. Either a mixed-up page or wrong pixels will show in a comparison.
    TIEBitmap p = whitePage(400 + tag, 300);
    blacken(p, 0, 0, 200 + tag, 150);
    return p;
}

// Tags start at 0 here and match the positions in the untouched document, while the labels in the
// window count pages from 1.
std::vector<TIEBitmap> taggedPages(int count) {
    std::vector<TIEBitmap> pages;
    for (int i = 0; i < count; ++i) pages.push_back(tagged(i));
    return pages;
}

// The tags of the pages of a file as written, by tiffinfo, and each page's pixels.
std::vector<int> writtenTags(const fs::path& path) {
    // Reads the file in two ways, by the program's own loader and by tiffinfo, and expects them to
    // agree on the number of pages. It suits only pages that were not turned: a quarter turn makes
    // the width 300, which would read as tag -100.
    std::vector<int> tags;
    app::PageList reread;
    app::LoadDocument(reread, path.string());
    const std::vector<TiffinfoPage> info = tiffinfoPages(path);
    EXPECT_EQ(info.size(), static_cast<std::size_t>(reread.ImageCount()));
    // Bounded by both counts, so a disagreement is reported above without reading past the end of
    // the shorter list.
    for (int i = 0; i < reread.ImageCount() && i < static_cast<int>(info.size()); ++i) {
        const int tag = info[static_cast<std::size_t>(i)].width - 400;
        tags.push_back(tag);
        EXPECT_TRUE(samePixels(reread.Bitmap(i), tagged(tag))) << i;
    }
    return tags;
}

// Delivers the event straight to the viewport and returns once it is handled, so the caller can
// check the effect on the next line. The buttons are those held after the event, hence none for a
// release.
void mouse(QWidget* viewport, QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
    QMouseEvent event(type, at, viewport->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &event);
}

TEST_F(PlixTest, SeveralPagesDraggedToAnotherPlace) {
    writeDocument(m_document.string(), taggedPages(6));
    start(m_document.string());
    // The gap is worked out below from the edges of the fifth and sixth thumbnails, which must lie
    // side by side in one row for that, so the window is made wide.
    m_form->resize(1200, m_form->height());
    app::TImageEnMView* strip = m_form->Mview();
    clickThumbnail(1);
    clickThumbnail(3, Qt::ControlModifier);
    EXPECT_EQ(label("Label1"), "Pages 2 and 4 Selected");
    // Pressed on a selected page and moved past the fifth: the marker stands in that gap.
    QWidget* viewport = strip->viewport();
    const QPoint from = strip->ThumbRect(1).center();
    // Five pixels inside the right edge of the fifth thumbnail, well past its middle, so the drop
    // belongs to the gap behind it, number 5.
    const QPoint to(strip->ThumbRect(4).right() - 5, from.y());
    mouse(viewport, QEvent::MouseButtonPress, from, Qt::LeftButton);
    // Moves in quarters of the way as a hand would, the fourth ending exactly on the target.
    for (int step = 1; step <= 4; ++step)
        mouse(viewport, QEvent::MouseMove, from + (to - from) * step / 4, Qt::LeftButton);
    EXPECT_EQ(strip->DropGap(), 5);
    const QImage drawn = viewport->grab().toImage();
    const int gapX = (strip->ThumbRect(4).right() + strip->ThumbRect(5).left()) / 2;
    EXPECT_EQ(drawn.pixelColor(gapX, from.y()), strip->palette().color(QPalette::Highlight));
    mouse(viewport, QEvent::MouseButtonRelease, to, Qt::NoButton);
    // Letting go ends the drag, and -1 means that no gap is marked.
    EXPECT_EQ(strip->DropGap(), -1);
    // The two pages go, in their order, between the fifth and the sixth; they stay selected.
    EXPECT_EQ(label("Label1"), "Pages 4 and 5 Selected");
    EXPECT_EQ(m_form->Document().UndoName(), "Move Pages");
    click("BitBtn1");
    // Taking tags 1 and 3 out leaves 0 2 4 5. Gap 5 was counted before they left, so they land
    // between 4 and 5.
    EXPECT_EQ(writtenTags(m_document), (std::vector<int>{0, 2, 4, 1, 3, 5}));
}

TEST_F(PlixTest, SeveralPagesTurnedTogether) {
    writeDocument(m_document.string(), taggedPages(5));
    start(m_document.string());
    clickThumbnail(1);
    clickThumbnail(3, Qt::ShiftModifier);
    trigger("RotateRight1");  // pages 2 to 4 a quarter clockwise
    // A plain click replaces the selection of three, so the next turn reaches page 3 alone.
    clickThumbnail(2);
    click("Button6");  // page 3 back, a quarter counter-clockwise
    clickThumbnail(4, Qt::ControlModifier);
    click("Button3");  // pages 3 and 5 upside down
    click("BitBtn1");
    // Quarter turns counter-clockwise, added up for each page. Pages 2 and 4 had one clockwise,
    // which is 3. Page 3 had 3, then 1 back, then 2, which leaves 2, and page 5 had only the half
    // turn.
    const int turns[] = {0, 3, 2, 3, 2};
    app::PageList reread;
    app::LoadDocument(reread, m_document.string());
    ASSERT_EQ(reread.ImageCount(), 5);
    const std::vector<TiffinfoPage> info = tiffinfoPages(m_document);
    for (int i = 0; i < 5; ++i) {
        // An odd number of quarters lays the page on its side, so its width is the former height
        // of 300.
        EXPECT_EQ(info[static_cast<std::size_t>(i)].width, turns[i] % 2 == 0 ? 400 + i : 300) << i;
        EXPECT_TRUE(samePixels(reread.Bitmap(i), ocr::rotateQuarterTurns(tagged(i), turns[i]))) << i;
    }
}

TEST_F(PlixTest, PagesInsertedFromFilesCopiedAndInterleaved) {
    writeDocument(m_document.string(), taggedPages(2));
    const fs::path more = m_folder / "more.tif";
    writeDocument(more.string(), {tagged(2), tagged(3)});
    const fs::path image = m_folder / "image.png";
    // Draws tagged(9) with another program: 409 by 300, with both corners of the rectangle inked,
    // so 0 to 208 gives 209 columns and 0 to 149 gives 150 rows.
    ASSERT_EQ(std::system(("/usr/bin/convert -size 409x300 xc:white -fill black -draw 'rectangle 0,0 208,149' "
                           "-type bilevel '" +
                           image.string() + "'")
                              .c_str()),
              0);
    start(m_document.string());
    clickThumbnail(0);
    // One entry for each time files are asked for, used in order: the first insert gets the TIFF
    // with two pages, the second the PNG.
    m_openFiles = {{QString::fromStdString(more.string())}, {QString::fromStdString(image.string())}};
    trigger("InsertAfter1");  // 0 2 3 1
    EXPECT_EQ(label("Label1"), "Pages 2 and 3 Selected");
    trigger("InsertBefore1");  // 0 9 2 3 1
    EXPECT_EQ(label("Label1"), "Page 2 Selected");
    clickThumbnail(4);
    trigger("Duplicate1");  // 0 9 2 3 1 1
    EXPECT_EQ(label("Label1"), "Page 6 Selected");
    EXPECT_EQ(label("Label2"), "6 Pages");
    trigger("Interleave1");  // fronts 0 9 2, backs 1 1 3 reversed: 0 1 9 1 2 3
    click("BitBtn1");
    EXPECT_EQ(writtenTags(m_document), (std::vector<int>{0, 1, 9, 1, 2, 3}));
    // The files the pages came from are as they were.
    EXPECT_EQ(tiffinfoPages(more).size(), 2u);
}

TEST_F(PlixTest, UndoAndRedoWalkEveryStep) {
    writeDocument(m_document.string(), taggedPages(4));
    start(m_document.string());
    auto* undo = m_form->findChild<QAction*>("Undo1");
    auto* redo = m_form->findChild<QAction*>("Redo1");
    ASSERT_TRUE(undo && redo);
    EXPECT_EQ(undo->shortcut(), QKeySequence("Ctrl+Z"));
    EXPECT_TRUE(redo->shortcuts().contains(QKeySequence("Ctrl+Shift+Z")));
    EXPECT_EQ(m_form->findChild<QAction*>("Delete1")->shortcut(), QKeySequence(QKeySequence::Delete));
    EXPECT_EQ(m_form->findChild<QAction*>("SelectAll1")->shortcut(), QKeySequence("Ctrl+A"));
    EXPECT_FALSE(undo->isEnabled());
    clickThumbnail(2);
    m_confirmAnswers = {true};
    trigger("Delete1");  // 0 1 3
    EXPECT_EQ(m_questions.back(), "Confirm|Delete page 3?");
    // After the deletion the page that moved up to third place is selected, so this turns tag 3
    // without another click.
    click("Button3");  // 0 1 3' (upside down)
    trigger("SelectAll1");
    trigger("Duplicate1");  // 0 0 1 1 3' 3'
    EXPECT_EQ(undo->text(), "&Undo Duplicate Pages");
    // Selecting all pages is no step, so the two Undos take back the copies and then the half
    // turn, which leaves the deletion standing.
    trigger("Undo1");
    trigger("Undo1");
    EXPECT_EQ(redo->text(), "&Redo Rotate");
    EXPECT_EQ(label("Label1"), "Page 3 Selected");
    trigger("Redo1");
    // Position 2 holds tag 3 after the deletion, and Redo has turned it again.
    EXPECT_FALSE(m_form->Document().Page(2).Untouched());
    click("BitBtn1");
    app::PageList reread;
    app::LoadDocument(reread, m_document.string());
    ASSERT_EQ(reread.ImageCount(), 3);
    EXPECT_TRUE(samePixels(reread.Bitmap(0), tagged(0)));
    EXPECT_TRUE(samePixels(reread.Bitmap(1), tagged(1)));
    EXPECT_TRUE(samePixels(reread.Bitmap(2), ocr::rotateQuarterTurns(tagged(3), 2)));
}

TEST_F(PlixTest, SaveAsWritesTiffOrPdfAndLeavesTheDocumentAlone) {
    writeDocument(m_document.string(), taggedPages(3));
    // Kept to show that no Save As touches the file being edited, the refused one included.
    const auto original = formats::test::ReadBytes(m_document.string());
    start(m_document.string());
    click("Button6");
    const fs::path tiff = m_folder / "copy.tif";
    const fs::path pdf = m_folder / "copy.pdf";
    // The answers to three Save As requests. The first two give the same name without an
    // extension, and the flag decides between copy.tif and copy.pdf. The third names the edited
    // document itself.
    m_saveNames = {{QString::fromStdString((m_folder / "copy").string()), false},
                   {QString::fromStdString((m_folder / "copy").string()), true},
                   {QString::fromStdString(m_document.string()), false}};
    trigger("SaveAs1");
    trigger("SaveAs1");
    EXPECT_EQ(label("Label1"), "Saved as copy.pdf");
    // The document itself is no name for a copy.
    trigger("SaveAs1");
    ASSERT_EQ(m_errors.size(), 1u);
    EXPECT_TRUE(m_errors[0].contains("It is the document being edited")) << m_errors[0].toStdString();
    EXPECT_EQ(formats::test::ReadBytes(m_document.string()), original);
    EXPECT_EQ(m_terminated, 0);
    // Writing a copy does not count as saving: the turn is still an unsaved change and the window
    // stays open.
    EXPECT_TRUE(m_form->Document().Modified());
    app::PageList copy;
    app::LoadDocument(copy, tiff.string());
    ASSERT_EQ(copy.ImageCount(), 3);
    // Nothing was clicked before Button6, so only the first page was turned, a quarter
    // counter-clockwise.
    EXPECT_TRUE(samePixels(copy.Bitmap(0), ocr::rotateQuarterTurns(tagged(0), 1)));
    EXPECT_TRUE(samePixels(copy.Bitmap(2), tagged(2)));
    EXPECT_EQ(std::system(("qpdf --check '" + pdf.string() + "' > /dev/null").c_str()), 0);
    const fs::path rendered = m_folder / "page";
    ASSERT_EQ(std::system(("pdftoppm -r 36 -png '" + pdf.string() + "' '" + rendered.string() + "'").c_str()),
              0);
    // Six entries: the document, the two copies and one rendered image for each of the three PDF
    // pages. A temporary file left behind by a save would make it more.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_folder), fs::directory_iterator()), 6);
}

TEST_F(PlixTest, ThePreviewShowsTheCurrentPage) {
    writeDocument(m_document.string(), taggedPages(3));
    start(m_document.string());
    app::TImageEnView* preview = m_form->Preview();
    EXPECT_FALSE(preview->isVisible());
    clickThumbnail(1);
    trigger("ShowPreview1");
    EXPECT_TRUE(preview->isVisible());
    EXPECT_GT(preview->height(), 200);
    EXPECT_TRUE(samePixels(preview->Bitmap(), tagged(1)));
    clickThumbnail(2);
    // The preview is already open here, so it must change with the selection alone, and below with
    // an edit of the page shown.
    EXPECT_TRUE(samePixels(preview->Bitmap(), tagged(2)));
    click("Button6");
    EXPECT_TRUE(samePixels(preview->Bitmap(), ocr::rotateQuarterTurns(tagged(2), 1)));
    // The thumbnails follow the strip, which keeps a legible height beside the preview.
    EXPECT_GE(m_form->Mview()->height(), 100);
    trigger("ShowPreview1");
    EXPECT_FALSE(preview->isVisible());
}

TEST_F(PlixTest, ReviewBlankPagesRemovesOnlyTheTickedPagesInOneStep) {
    // The blank pages are at positions 1, 3 and 4, the last one much smaller than A4.
    writeDocument(m_document.string(), {tagged(0), whitePage(), tagged(2), whitePage(), whitePage(1000, 100)});
    start(m_document.string());
    trigger("ReviewBlank1");
    BlankReviewWindow* review = m_form->Review();
    ASSERT_NE(review, nullptr);
    auto* list = review->findChild<QListWidget*>("ListPages");
    ASSERT_EQ(list->count(), 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(list->item(i)->checkState(), Qt::Checked) << i;
    EXPECT_TRUE(list->item(0)->text().startsWith("Page 2\nFigure 0, blank below 2000"))
        << list->item(0)->text().toStdString();
    EXPECT_FALSE(list->item(0)->icon().isNull());
    // The least sensitive setting lists nothing; back at the default, the page unticked
    // stays unticked.
    list->item(1)->setCheckState(Qt::Unchecked);
    auto* slider = review->findChild<QSlider*>("SliderSensitivity");
    EXPECT_EQ(slider->value(), 2000);
    // A page is listed when its figure is below the setting, and no figure is below 0, not even
    // the 0 of an all-white page.
    slider->setValue(0);
    // Measures at once, so the list can be checked on the next line.
    review->Measure();
    EXPECT_EQ(list->count(), 0);
    slider->setValue(2000);
    review->Measure();
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->item(1)->checkState(), Qt::Unchecked);
    // The list was emptied and filled again in between, so the unticked state is remembered for
    // the page and not only in the list entry. Positions 1 and 4 are left to remove.
    EXPECT_EQ(review->PagesToRemove(), (std::vector<int>{1, 4}));
    review->findChild<QPushButton*>("ButtonRemove")->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(m_form->Review(), nullptr);
    EXPECT_EQ(m_messages.back(), "Removed 2 Page(s)");
    EXPECT_EQ(label("Label2"), "3 Pages");
    // Positions 0, 2 and 3 remain, so the third page is the unticked blank one, told by its A4
    // width.
    EXPECT_EQ(m_form->Document().Page(2).Width(), kA4Width);
    // One Undo brings back both pages, so the removal was a single step.
    trigger("Undo1");
    EXPECT_EQ(label("Label2"), "5 Pages");
}

}  // namespace
}  // namespace pagimo::plix::testing
