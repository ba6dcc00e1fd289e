// Feeds arbitrary bytes to the settings file parser, and checks that what it reads is
// written and read back to the same entries.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/settings_store.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pagimo::platform;
    const SettingEntries entries = parseSettings(std::string_view(reinterpret_cast<const char*>(data), size));
    if (parseSettings(formatSettings(entries)) != entries) std::abort();
    return 0;
}
