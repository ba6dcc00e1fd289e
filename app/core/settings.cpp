/*
 * Reads and writes named string settings, opening a new store on the default folder at every call,
 * so nothing is cached between calls. Store errors derived from std::exception stop here: a save
 * then returns as usual, a read leaves its text alone or gives nullopt. Lists use the same string
 * values, packed on saving and split on reading.
 */
#include "app/core/settings.h"

#include <algorithm>
#include <exception>
#include <string_view>
#include <variant>

#include "platform/settings_store.h"

namespace pagimo::app {
namespace {

// The casts to unsigned char keep UTF-8 text whole: where char is signed, bytes from 128 up would
// be negative and pass as blanks.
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

void SaveRegList(const std::string& name, const std::vector<std::string>& items) {
    std::string joined;
    // The items "a" and "b" become the four bytes a, NUL, b, NUL. An empty item still adds its NUL
    // and so survives the round trip.
    for (const std::string& item : items) joined += item + '\0';
    try {
        platform::SettingsStore store(platform::SettingsStore::defaultFolder());
        store.write(name, joined);
    } catch (const std::exception&) {
        // As for SaveReg.
    }
}

std::optional<std::vector<std::string>> ReadRegList(const std::string& name) {
    std::optional<platform::SettingValue> stored;
    try {
        const platform::SettingsStore store(platform::SettingsStore::defaultFolder());
        stored = store.read(name);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    const auto* joined = stored ? std::get_if<std::string>(&*stored) : nullptr;
    if (joined == nullptr) return std::nullopt;
    std::vector<std::string> items;
    for (std::size_t start = 0; start < joined->size();) {
        // When no NUL follows, min turns npos into the size, so an unterminated last item is kept
        // and the loop then ends.
        const std::size_t end = std::min(joined->find('\0', start), joined->size());
        items.push_back(joined->substr(start, end - start));
        start = end + 1;
    }
    return items;
}

}  // namespace pagimo::app
