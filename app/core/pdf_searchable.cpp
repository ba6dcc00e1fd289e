/*
 * Sorts a PDF file's pages into those left alone and those to recognise, adds a text layer to the
 * open document for the pages recognised, and writes that document out once at the end.
 * KeptPagesText words the list of pages left alone for the user.
 */
#include "app/core/pdf_searchable.h"

#include "app/core/page_feed.h"
#include "app/core/pdf_load.h"
#include "platform/error.h"
#include "platform/file_stream.h"

namespace pagimo::app {

PdfRecognitionSummary SaveSearchablePdfKeepingPages(const std::string& input, const std::string& output,
                                                    const RecogniseOptions& options, bool force) {
    PdfDocument document(input);
    PdfRecognitionSummary summary;
    summary.pages = document.PageCount();
    std::vector<int> recognised;
    for (int i = 0; i < summary.pages; ++i) {
        if (!force && document.Describe(i).hasText) {
            summary.keptWithText.push_back(i + 1);
        } else {
            recognised.push_back(i);
        }
    }
    DocumentPages pages(document, recognised);
    platform::AtomicFile file(output);
    summary.recognised = RecogniseTextLayers(pages, options, [&](int i, PageTextLayer& layer) {
        // i counts within recognised, not within the file: with page 2 of 4 left alone, recognised
        // is {0, 2, 3}, so i = 1 gives index 2, reported as page 3.
        const int index = recognised[static_cast<std::size_t>(i)];
        const formats::PdfResult added = document.File().addTextLayer(
            index, {std::move(layer.content), layer.width, layer.height}, force);
        if (!added.ok())
            throw Error(cannotCreateText(output, "Page " + std::to_string(index + 1) + ": " +
                                                     std::string(formats::PdfProblemText(added.problem))));
    });
    // The pages recognised are named by their place in the file.
    const auto filePage = [&](int page) { return recognised[static_cast<std::size_t>(page - 1)] + 1; };
    for (PageFailure& failure : summary.recognised.failures) failure.page = filePage(failure.page);
    // Returning before commit leaves the output unreplaced, even when layers have already been
    // added to the document in memory.
    if (summary.recognised.cancelled) return summary;
    const formats::PdfResult written = document.File().write(file.stream());
    if (!written.ok()) throw Error(cannotCreateText(output, file.failureReason()));
    file.commit();
    return summary;
}

std::string KeptPagesText(const std::vector<int>& pages) {
    if (pages.empty()) return {};
    if (pages.size() == 1)
        return "Page " + std::to_string(pages[0]) + " already has text and is left as it is.";
    std::string list;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        // For {1, 3, 4} the second number is preceded by ", " and the last by " and ", giving "1,
        // 3 and 4".
        if (i > 0) list += i + 1 == pages.size() ? " and " : ", ";
        list += std::to_string(pages[i]);
    }
    return "Pages " + list + " already have text and are left as they are.";
}

}  // namespace pagimo::app
