// The page tools' commands on a page list: turning, straightening and cleaning the selected
// page, and the loops over every page (turning or straightening all pages, removing blank
// pages). The loops call a step
// before each page, through which the window shows progress and may stop the loop.
#pragma once

#include <functional>
#include <optional>

#include "app/core/page_list.h"

namespace pagimo::tools {

// Pass budget of the noise removal that "Clean Image" runs.
inline constexpr int kCleanPasses = 3;

// Called with the page number (counted from 0) before each page of a loop; returning
// false stops the loop before that page.
using PageStep = std::function<bool(int page)>;

// Turns the selected page (page 0 when none is selected) counter-clockwise by `angle`
// degrees; nothing on an empty list.
void rotateSelectedPage(app::PageList& pages, double angle);

// Turns the selected page level when its text lines are turned. Returns the angle turned
// (counter-clockwise, degrees), or nullopt when no page is selected or the page was left
// as it is (level already, or without enough text to tell).
std::optional<double> straightenSelectedPage(app::PageList& pages);

// Noise removal (kCleanPasses passes, not inverted) on the selected page, which becomes
// bilevel; nothing on an empty list.
void cleanSelectedPage(app::PageList& pages);

// Selects and turns every page by `angle` in turn, then selects page 0.
void rotateAllPages(app::PageList& pages, double angle, const PageStep& step);

// Selects and straightens every page in turn, then selects page 0. Returns the number of
// pages turned.
int straightenAllPages(app::PageList& pages, const PageStep& step);

// Measures the pages in order and removes every page whose ink coverage is below
// `threshold`; then selects page 0 when a page remains. Returns the number removed.
int removeBlankPages(app::PageList& pages, int threshold, const PageStep& step);

}  // namespace pagimo::tools
