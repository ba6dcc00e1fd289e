#include "app/core/settings.h"

#include <exception>
#include <string_view>
#include <variant>

#include "platform/settings_store.h"

namespace pagimo::app {
namespace {

std::string trimmed(std::string_view text) {
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= 32) text.remove_prefix(1);
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= 32) text.remove_suffix(1);
    return std::string(text);
}

}  // namespace

void SaveReg(const std::string& name, const std::string& value) {
    try {
        platform::SettingsStore store(platform::SettingsStore::defaultFolder());
        store.write(trimmed(name), trimmed(value));
    } catch (const std::exception&) {
        // Settings are a convenience: a failure to store one never interrupts the user.
    }
}

void ReadReg(const std::string& name, std::string& value) {
    try {
        const platform::SettingsStore store(platform::SettingsStore::defaultFolder());
        store.ensureFolder();
        const auto stored = store.read(name);
        if (!stored) {
            value.clear();
        } else if (const auto* text = std::get_if<std::string>(&*stored)) {
            value = *text;
        }
    } catch (const std::exception&) {
        // As for SaveReg: the caller keeps the text it had.
    }
}

}  // namespace pagimo::app
