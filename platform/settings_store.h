// Per-user store of typed settings values in one human-readable text file.
//
// Location: $XDG_CONFIG_HOME (when set and absolute, else $HOME/.config) followed by
// "/Tarnvik/pagimo/settings.conf".
//
// File format (UTF-8 text, one entry per line, lines end in LF; a CR before the LF is
// ignored when reading):
//
//     # comment
//     <name>=<kind>:<data>
//
// Kinds:
//   string  the data is the text, escaped as below;
//   int     a signed 64-bit decimal number, e.g. "count=int:-5";
//   binary  bytes as pairs of hex digits (either case), e.g. "blob=binary:00ff10".
// Escapes, in names and string data: "\\" backslash, "\n" line feed, "\r" carriage
// return, "\t" tab, "\xHH" any byte. The writer escapes the backslash, every byte below
// 0x20 and 0x7F, a space at either end, and in names also "=" and a leading "#"; other
// bytes (UTF-8 text included) are written as they are. The name ends at the first "="
// and the kind at the first ":" after it.
//
// Reading is lenient: blank lines and "#" lines are skipped, a line that does not parse
// (no "=", no kind, a bad escape, number or hex) is ignored, and when a name appears
// more than once the last entry holds. An entry of any other kind (a lower-case word
// of letters, digits, "_" or "-") is kept as written and rewritten unchanged (unless
// its data holds a CR, which could not be written back: that line is ignored); it is
// not a string. Every write replaces the whole file atomically (AtomicFile); before a
// write drops lines that did not parse, or replaces a file above the 1 MiB limit, the
// old file is kept beside itself as "settings.conf.bad".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace pagimo::platform {

// A value of a kind this program does not use, kept as it was written.
struct OtherSetting {
    std::string kind;
    std::string data;
    friend bool operator==(const OtherSetting&, const OtherSetting&) = default;
};

using SettingValue = std::variant<std::string, std::int64_t, std::vector<std::uint8_t>, OtherSetting>;
using SettingEntries = std::vector<std::pair<std::string, SettingValue>>;

// Parses the text of a settings file into its entries, in file order, one per name
// (the last entry of a name holds, at the place of its first). Never fails; sets
// *damaged (when given) to true when a line that is neither blank nor a comment was
// ignored.
SettingEntries parseSettings(std::string_view text, bool* damaged = nullptr);

// Writes entries in the file format above, after a comment line.
std::string formatSettings(const SettingEntries& entries);

class SettingsStore {
public:
    // A store whose file is folder + "settings.conf"; folder ends with "/".
    explicit SettingsStore(std::string folder);

    // The per-user folder from the environment: $XDG_CONFIG_HOME or $HOME/.config, then
    // "/Tarnvik/pagimo/". Throws pagimo::Error when neither variable gives a folder.
    static std::string defaultFolder();

    const std::string& folder() const { return m_folder; }
    std::string filePath() const { return m_folder + "settings.conf"; }

    // Creates the folder and missing parents (mode 0700). Throws pagimo::Error
    // "Cannot create file ..." when that fails.
    void ensureFolder() const;

    // The value stored under name (exact, case-sensitive), or nullopt when there is none
    // or the file does not exist. Throws pagimo::Error when the file exists but cannot
    // be read or is larger than 1 MiB.
    std::optional<SettingValue> read(const std::string& name) const;

    // Stores value under name, replacing an earlier value and keeping every other entry,
    // creating the folder when missing; the file is replaced atomically. A damaged or
    // oversized file is set aside first (see above) and its readable entries kept.
    // Throws pagimo::Error when the existing file cannot be read (no access, not a
    // regular file) or the new one not written.
    void write(const std::string& name, const SettingValue& value);

private:
    struct Loaded {
        SettingEntries entries;
        bool damaged = false;    // lines were ignored, or the file was not read at all
        bool oversized = false;  // above the size limit, so not read
    };
    Loaded load() const;
    void setAside() const;
    std::string m_folder;
};

}  // namespace pagimo::platform
