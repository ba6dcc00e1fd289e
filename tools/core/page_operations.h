// The page tools' commands on the document being edited, each one step that Undo takes
// back: turning, straightening and cleaning pages, deleting, moving, inserting,
// duplicating and interleaving them, and finding and removing blank pages. The commands
// that go through pages one by one call a step before each page, through which the
// window shows progress and may stop the command; what was done before it stops stays
// done, as one step.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "tools/core/coverage.h"
#include "tools/core/page_document.h"

namespace pagimo::tools {

// Called with the page number (counted from 0) before each page of a command; returning
// false stops the command before that page. An empty step goes on.
using PageStep = std::function<bool(int page)>;

// Every page number of the document, in order.
std::vector<int> allPages(const PageDocument& document);

// Turns the pages counter-clockwise by quarterTurns x 90 degrees (1 left, 3 right, 2
// upside down). The selection stays. Returns the number of pages turned.
int turnPages(PageDocument& document, const std::vector<int>& pages, int quarterTurns,
              const PageStep& step = {});

// Turns each page level when its text lines are turned. Returns, for each page looked at
// (in order), the angle it was turned by (counter-clockwise, degrees) or nothing when it
// was left as it is (level already, or without enough text to tell).
std::vector<std::optional<double>> straightenPages(PageDocument& document, const std::vector<int>& pages,
                                                   const PageStep& step = {});

struct CleanOutcome {
    int cleaned = 0;
    // Pages that are not black and white, left as they are: the noise removal is for
    // bilevel pages, and would turn a photograph into blocks.
    std::vector<int> notBilevel;
};

// Noise removal (kCleanPasses passes, not inverted) on the bilevel ones of the pages.
CleanOutcome cleanPages(PageDocument& document, const std::vector<int>& pages, const PageStep& step = {});

// Removes the pages as one step named `name`. The page that followed the first one
// removed becomes the selection (the last page when none followed).
void removePages(PageDocument& document, const std::vector<int>& pages,
                 const std::string& name = "Delete Pages");

// Moves the pages, in their order, to the gap before page `before` (the page count for
// the end). They stay selected. Returns false, changing nothing, when the order would
// stay as it is.
bool movePages(PageDocument& document, const std::vector<int>& pages, int before);

// Inserts the pages before page `at` (the page count appends them); they become the selection.
void insertPages(PageDocument& document, std::vector<DocumentPage> pages, int at);

// Puts a copy of each of the pages right after it; the copies become the selection.
void duplicatePages(PageDocument& document, const std::vector<int>& pages);

// A duplex stack scanned as all fronts, then all backs in reverse order: the second half
// reversed and woven into the first (front 1, back 1, front 2, ...). Returns false,
// changing nothing, when the page count is odd or below 2.
bool interleavePages(PageDocument& document);

struct BlankPage {
    int page = 0;
    BlankReading reading;
};

// The pages the blank-page measure judges blank at `threshold` (the user's setting on
// the A4 300 dpi scale), each with its reading.
std::vector<BlankPage> findBlankPages(PageDocument& document, int threshold, const PageStep& step = {});

// findBlankPages, then removePages of those found as one step. Returns the number removed.
int removeBlankPages(PageDocument& document, int threshold, const PageStep& step = {});

}  // namespace pagimo::tools
