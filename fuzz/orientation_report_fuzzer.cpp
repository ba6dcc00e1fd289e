// Reads arbitrary bytes as the engine's orientation report and checks what it gives: a
// quarter-turn count of 0 to 3 and a finite confidence, or nothing.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "ocr/orientation.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto found = pagimo::ocr::parseOrientationReport({reinterpret_cast<const char*>(data), size});
    if (found && (found->quarterTurns < 0 || found->quarterTurns > 3 || !std::isfinite(found->confidence)))
        std::abort();
    const int turns = pagimo::ocr::uprightTurns(found);
    if (turns < 0 || turns > 3) std::abort();
    return 0;
}
