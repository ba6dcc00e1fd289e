/*
 * Turns a settings text into typed entries, line by line, and entries back into text. A read loads
 * and parses the file and picks one entry; a write loads it too, sets one entry, formats the whole
 * list and replaces the file. A line that fails to parse travels up as nullopt to parseSettings,
 * which drops it and raises a damaged flag; that flag makes a write set the old file aside before
 * overwriting it. The store holds just its folder path, so a later read sees what is on disk.
 */
#include "platform/settings_store.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>

#include "platform/error.h"
#include "platform/file_stream.h"

namespace pagimo::platform {
namespace {

// 1048576 bytes; a file of exactly this size is still read, one byte more counts as oversized.
constexpr std::uint64_t kMaxFileBytes = std::uint64_t{1} << 20;
constexpr char kHexDigits[] = "0123456789abcdef";

// Returns -1 for a non-digit, so callers must test both digits before combining them: 'f' gives
// 15, 'g' gives -1.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Takes an unsigned char because a negative char would index outside kHexDigits; 0x3D splits into
// 3 and 13 and appends "3d".
void appendHexByte(std::string& out, unsigned char c) {
    out += kHexDigits[c >> 4];
    out += kHexDigits[c & 15];
}

// Keeps the text on one line and, for a name, free of the characters parseLine splits or skips on.
// The name "#a=b" becomes "\x23a\x3db", while as string data it stays as it is. A CR at the end
// must be escaped, since withoutCr would strip a raw one.
std::string escaped(std::string_view text, bool isName) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Compared as unsigned: with a signed char the bytes of UTF-8 text would be negative, fall
        // below 0x20 and be escaped.
        const auto c = static_cast<unsigned char>(text[i]);
        const bool atEdge = i == 0 || i + 1 == text.size();
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20 || c == 0x7F || (c == ' ' && atEdge) ||
                   (isName && (c == '=' || (c == '#' && i == 0)))) {
            out += "\\x";
            appendHexByte(out, c);
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// Reverses escaped, and gives nullopt for an unknown escape or one cut short, so that the line is
// dropped as a whole instead of yielding half a value.
std::optional<std::string> unescaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        // A lone backslash at the end has nothing to escape.
        if (++i == text.size()) return std::nullopt;
        switch (text[i]) {
        case '\\': out += '\\'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'x': {
            // i stands on the 'x', so three characters must remain: the 'x' and two digits. For
            // "\x4" the size is 3 and i is 1, which leaves 2, and the escape is refused.
            if (text.size() - i < 3) return std::nullopt;
            const int high = hexValue(text[i + 1]), low = hexValue(text[i + 2]);
            if (high < 0 || low < 0) return std::nullopt;
            out += static_cast<char>(high * 16 + low);
            // Skips the two digits; the loop's own step then moves past the last of them.
            i += 2;
            break;
        }
        default: return std::nullopt;
        }
    }
    return out;
}

bool isKindName(std::string_view kind) {
    return !kind.empty() && std::all_of(kind.begin(), kind.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    });
}

// Picks the type by the kind's exact spelling. nullopt means the data does not fit a known kind,
// whereas an unknown kind is a success and comes back as an OtherSetting.
std::optional<SettingValue> parseValue(std::string_view kind, std::string_view data) {
    if (kind == "string") {
        auto text = unescaped(data);
        if (!text) return std::nullopt;
        return SettingValue{std::move(*text)};
    }
    if (kind == "int") {
        std::int64_t number = 0;
        const auto [end, error] = std::from_chars(data.data(), data.data() + data.size(), number);
        // from_chars stops at the first character it cannot use, so the end must be checked as
        // well: "12x" parses 12 and is refused here. Empty data, a leading "+" or space, and
        // numbers beyond 64 bits fail too.
        if (error != std::errc{} || end != data.data() + data.size()) return std::nullopt;
        return SettingValue{number};
    }
    if (kind == "binary") {
        // Guarantees that data[i + 1] exists in the loop. "00ff10" gives the three bytes 0x00,
        // 0xFF and 0x10, and empty data gives an empty vector.
        if (data.size() % 2 != 0) return std::nullopt;
        std::vector<std::uint8_t> bytes;
        for (std::size_t i = 0; i < data.size(); i += 2) {
            const int high = hexValue(data[i]), low = hexValue(data[i + 1]);
            if (high < 0 || low < 0) return std::nullopt;
            bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
        }
        return SettingValue{std::move(bytes)};
    }
    // Kept verbatim, so it must survive being written back as one line.
    if (data.find('\r') != std::string_view::npos) return std::nullopt;
    return SettingValue{OtherSetting{std::string(kind), std::string(data)}};
}

// Strips one CR at most, so a second one stays part of the data.
std::string_view withoutCr(std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

// A blank or comment line, which holds no entry by design.
bool isBlankOrComment(std::string_view line) {
    line = withoutCr(line);
    return line.empty() || line.front() == '#';
}

// nullopt covers blank lines and comments as well as broken lines; parseSettings tells them apart
// with isBlankOrComment. An empty name is accepted.
std::optional<std::pair<std::string, SettingValue>> parseLine(std::string_view line) {
    if (isBlankOrComment(line)) return std::nullopt;
    line = withoutCr(line);
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) return std::nullopt;
    // The split at "=" comes before unescaping, so a name may hold an escaped one: "a\x3db=int:1"
    // has the name "a=b".
    auto name = unescaped(line.substr(0, equals));
    const std::string_view rest = line.substr(equals + 1);
    const std::size_t colon = rest.find(':');
    if (!name || colon == std::string_view::npos || !isKindName(rest.substr(0, colon))) return std::nullopt;
    auto value = parseValue(rest.substr(0, colon), rest.substr(colon + 1));
    if (!value) return std::nullopt;
    return std::pair{std::move(*name), std::move(*value)};
}

// Replaces in place or appends, which keeps names unique and the order of the file stable across
// rewrites. The search is linear.
void store(SettingEntries& entries, std::string name, SettingValue value) {
    const auto same = [&name](const auto& entry) { return entry.first == name; };
    const auto it = std::find_if(entries.begin(), entries.end(), same);
    if (it != entries.end()) {
        it->second = std::move(value);
    } else {
        entries.emplace_back(std::move(name), std::move(value));
    }
}

// The kind and data of a value as written; false for an OtherSetting that could not be
// read back (a bad kind, or a line break in its data).
bool formatValue(const SettingValue& value, std::string& out) {
    if (const auto* text = std::get_if<std::string>(&value)) {
        out += "string:" + escaped(*text, false);
    } else if (const auto* number = std::get_if<std::int64_t>(&value)) {
        out += "int:" + std::to_string(*number);
    } else if (const auto* bytes = std::get_if<std::vector<std::uint8_t>>(&value)) {
        out += "binary:";
        for (const std::uint8_t b : *bytes) appendHexByte(out, b);
    } else {
        const auto& other = std::get<OtherSetting>(value);
        if (!isKindName(other.kind) || other.data.find_first_of("\r\n") != std::string::npos) return false;
        out += other.kind + ":" + other.data;
    }
    return true;
}

// An empty HOME counts as unset; the fallback is the home folder in the password database for the
// real user id.
std::string homeFolder() {
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0') return home;
    const passwd* entry = ::getpwuid(::getuid());
    if (entry != nullptr && entry->pw_dir != nullptr && entry->pw_dir[0] != '\0') return entry->pw_dir;
    throw Error(cannotOpenText("~/.config", "The home folder is unknown."));
}

}  // namespace

SettingEntries parseSettings(std::string_view text, bool* damaged) {
    SettingEntries entries;
    while (!text.empty()) {
        // The last line may lack its LF: find then gives npos and the minimum is the text's size.
        // For "a=int:1" end is 7, and the prefix removed below is limited to 7, not 8, so the loop
        // ends.
        const std::size_t end = std::min(text.find('\n'), text.size());
        const std::string_view line = text.substr(0, end);
        auto entry = parseLine(line);
        // The flag is raised but never cleared here, so the caller has to start it at false.
        if (!entry && !isBlankOrComment(line) && damaged != nullptr) *damaged = true;
        if (entry) store(entries, std::move(entry->first), std::move(entry->second));
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    return entries;
}

std::string formatSettings(const SettingEntries& entries) {
    std::string out = "# Pagimo settings: name=kind:value, one per line\n";
    for (const auto& [name, value] : entries) {
        std::string line = escaped(name, true) + "=";
        // An entry that formatValue refuses is left out, since a line break in its data would be
        // read back as further lines.
        if (formatValue(value, line)) out += line + "\n";
    }
    return out;
}

SettingsStore::SettingsStore(std::string folder) : m_folder(std::move(folder)) {}

// Trailing slashes of the base are dropped, so "/cfg//" and "/cfg" lead to the same folder. The
// result ends in "/", which filePath and ensureFolder rely on.
std::string SettingsStore::defaultFolder() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // The XDG base directory rules ignore a relative path.
    std::string base = config != nullptr && config[0] == '/' ? config : homeFolder() + "/.config";
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    return base + "/Tarnvik/pagimo/";
}

// Makes the path from the top down, one prefix per slash: "/a/b/" makes "/a", then "/a/b". The
// search starts at 1 to pass over the root, and without the final "/" the last folder would not be
// made. Folders that exist keep their mode.
void SettingsStore::ensureFolder() const {
    for (std::size_t slash = m_folder.find('/', 1); slash != std::string::npos;
         slash = m_folder.find('/', slash + 1)) {
        const std::string prefix = m_folder.substr(0, slash);
        if (::mkdir(prefix.c_str(), 0700) == 0) continue;
        // Saved at once, because the stat below may overwrite errno.
        const int err = errno;
        struct stat st {};
        if (err == EEXIST && ::stat(prefix.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
        // EEXIST that gets this far means something other than a folder holds the name, so the
        // message says "not a directory" instead of "file exists".
        throw Error(cannotCreateText(filePath(), std::strerror(err == EEXIST ? ENOTDIR : err)));
    }
}

SettingsStore::Loaded SettingsStore::load() const {
    const std::string path = filePath();
    struct stat st {};
    // A missing file, or a missing folder above it, is an empty store and not damage. Other stat
    // failures leave st zeroed and go on to readFileBytes.
    if (::stat(path.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR)) return {};
    // Marked damaged as well as oversized: read refuses such a file, while write sets it aside and
    // starts from an empty list.
    if (S_ISREG(st.st_mode) && static_cast<std::uint64_t>(st.st_size) > kMaxFileBytes) return {{}, true, true};
    const std::vector<std::uint8_t> bytes = readFileBytes(path, kMaxFileBytes);
    Loaded file;
    file.entries = parseSettings({reinterpret_cast<const char*>(bytes.data()), bytes.size()}, &file.damaged);
    return file;
}

// Keeps the damaged file as "settings.conf.bad" beside the file it is (through any
// link), replacing an earlier one. A hard link leaves the file itself in place, so the
// rewrite that follows keeps its mode; where linking is impossible it is renamed.
void SettingsStore::setAside() const {
    const std::string real = resolvedPath(filePath());
    const std::string aside = real + ".bad";
    // An earlier ".bad" file must go first, because link fails when its target exists. That none
    // was there is fine.
    if (::unlink(aside.c_str()) != 0 && errno != ENOENT)
        throw Error(cannotCreateText(aside, std::strerror(errno)));
    if (::link(real.c_str(), aside.c_str()) != 0 && ::rename(real.c_str(), aside.c_str()) != 0)
        throw Error(cannotCreateText(aside, std::strerror(errno)));
}

std::optional<SettingValue> SettingsStore::read(const std::string& name) const {
    Loaded file = load();
    if (file.oversized) throw Error(cannotOpenText(filePath(), "The file is too large."));
    // The entries belong to this call, so the value can be moved out instead of copied.
    for (auto& [entryName, value] : file.entries)
        if (entryName == name) return std::move(value);
    return std::nullopt;
}

void SettingsStore::write(const std::string& name, const SettingValue& value) {
    Loaded file = load();
    // Must come before the file is replaced, as the new text no longer holds the lines that were
    // dropped. If setting aside throws, nothing has been written.
    if (file.damaged) setAside();
    SettingEntries& entries = file.entries;
    store(entries, name, value);
    ensureFolder();
    const std::string text = formatSettings(entries);
    writeFileAtomically(filePath(), {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

}  // namespace pagimo::platform
