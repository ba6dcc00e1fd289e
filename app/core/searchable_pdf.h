// Recognising every page of a document and saving it as a searchable PDF (each page's
// image as "Save Scan" stores it, with the recognised words as invisible text over it) or
// as the plain text of all pages. Pages are recognised by several engines side by side,
// each in a private work folder of its own, a few pages ahead of the one being written,
// so memory stays a few pages whatever the document's length.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "app/core/page_feed.h"
#include "app/core/save_scan.h"
#include "ocr/tesseract_ocr.h"

namespace pagimo::app {

struct RecogniseOptions {
    int cleanupLevel = 1;
    std::string engineFolder;                  // the installation's "ocr": "tesseract" and "tessdata"
    std::vector<std::string> languages;        // recognition languages; empty: English
    std::vector<std::string> languageFolders;  // where their data may come from (ocr::languageFolders)
    // The engine's copy of each page is turned level (ocr::straighteningAngle) before it is
    // recognised; the page is stored as it is, its words laid along its turned lines.
    bool straighten = false;
    // With straighten, the page is stored turned level as the engine read it.
    bool keepStraightened = false;
    // Each page's orientation is found by the engine (ocr/orientation.h); a page lying on
    // its side or upside down is recognised turned upright and stored as it is, with the
    // PDF page's rotation set to show it upright and its words placed to match.
    bool detectOrientation = false;
    // How a page of grey only is stored in the PDF: bilevel (the rule) or kept 8-bit grey.
    GreyPages grey = GreyPages::Bilevel;
    int jobs = 0;  // engines side by side, each single-threaded; 0: one per core
    std::chrono::milliseconds engineWait = ocr::kEngineWait;  // each page's engine at most
    // Called on the calling thread before page index (0-based) of count is waited for and
    // about ten times a second while it is; returning false cancels the save.
    std::function<bool(int index, int count)> progress;
    // Applied to each page as it is read, before it is straightened, recognised and stored.
    std::function<void(Page& page)> preparePage;
    // Set by RecogniseTextLayers: the pages are kept as they are, so no image is encoded.
    bool layersOnly = false;
};

// A page that got no text, and why.
struct PageFailure {
    int page = 0;  // 1-based
    // Why, as a clause: "the engine crashed (signal 11, Segmentation fault)"; empty when the
    // engine ran well and found no text.
    std::string reason;
};

struct RecognitionSummary {
    int pages = 0;
    int pagesWithText = 0;   // pages for which the engine gave words (PDF) or text lines
    bool cancelled = false;  // the target was left untouched
    // Pages that failed, and pages with ink on which the engine found no text, in page order.
    std::vector<PageFailure> failures;
    // Whether a page failed for a reason other than having no text: the engine could not
    // start, crashed, failed, ran too long, wrote damaged or oversized output, or its
    // input could not be written.
    bool engineFailed() const;
    // Pages (from 1) with ink on which the engine ran but found no text: the failures
    // without a reason.
    std::vector<int> pagesWithoutText() const;
};

// One line for each page of the failures, or for each run of consecutive pages there for
// the same reason: "page 3: the engine crashed (signal 11, Segmentation fault)",
// "page 4: No text was recognised on this page.", "pages 5-9: No text was recognised on
// these pages.".
std::vector<std::string> FailureLines(const RecognitionSummary& summary);

// Recognises every page of document at the options' clean-up level and writes the PDF
// to path atomically: the page images as PreparePdfPage prepares them (boxed by their
// resolution), each with the engine's words as an invisible text layer. A page the
// engine fails on or finds nothing on is stored without text and named in the summary's
// failures; whatever an engine that failed wrote is not used. No pages give an
// empty file. A cancel (progress) also kills the engines at work. Throws pagimo::Error
// when the document cannot be read, no private work folder can be made, a page cannot be
// encoded or the file cannot be written.
RecognitionSummary SaveSearchablePdf(DocumentPages& document, const std::string& path,
                                     const RecogniseOptions& options);

// A page's invisible text for a document whose pages are kept as they are: content
// operators (PdfTextLayerContent) over a space of width x height units, the page's pixels
// as read; empty when the engine found no words.
struct PageTextLayer {
    std::vector<std::uint8_t> content;
    int width = 0;
    int height = 0;
};

// Recognises every page of document as SaveSearchablePdf does, no page image encoded and
// every page kept as it is (a page read turned level or upright has its words laid back
// onto it as it is), and hands each page's text layer to add in page order on the calling
// thread.
RecognitionSummary RecogniseTextLayers(DocumentPages& document, const RecogniseOptions& options,
                                       const std::function<void(int index, PageTextLayer& layer)>& add);

// The same recognition, writing the engine's text of every page to path atomically: each
// line followed by "\n", pages separated by a form feed.
RecognitionSummary SaveRecognisedText(DocumentPages& document, const std::string& path,
                                      const RecogniseOptions& options);

}  // namespace pagimo::app
