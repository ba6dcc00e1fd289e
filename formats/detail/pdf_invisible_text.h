// Removing invisible text (render modes 3 and 7: a text layer over a scan) from a content
// stream, keeping every other byte of it as it was.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace pagimo::formats::detail {

struct FilteredContent {
    std::vector<std::uint8_t> content;
    bool changed = false;            // some text was removed
    std::vector<std::string> drawn;  // the names of the XObjects drawn (Do), in order
};

// The content without its invisible text-showing operators and their operands: Tj and TJ
// go, ' becomes T* and " becomes its Tw, Tc and T*, so the lines after them stay where
// they were. Render modes are followed through q and Q.
FilteredContent WithoutInvisibleText(std::span<const std::uint8_t> content);

}  // namespace pagimo::formats::detail
