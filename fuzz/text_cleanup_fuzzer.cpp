// Runs the character rejection on arbitrary text (lines split at LF, level from the
// first byte) and checks the shape of the result: one line more than the input, and
// no line longer than its input line plus one space per word.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "ocr/text_cleanup.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const int level = 1 + data[0] % 3;
    std::vector<std::string> lines(1);
    for (std::size_t i = 1; i < size; ++i) {
        if (data[i] == '\n') {
            lines.emplace_back();
        } else {
            lines.back() += static_cast<char>(data[i]);
        }
    }
    const std::vector<std::string> out = pagimo::ocr::CleanupText(lines, level);
    if (out.size() != lines.size() + 1 || !out[0].empty()) std::abort();
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (out[i + 1].size() > 2 * lines[i].size() + 1) std::abort();
    return 0;
}
