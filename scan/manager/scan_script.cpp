/*
 * Turns the text of a scan script into a ScanScript, or into one error message with a line number.
 * ParseScanScript goes through the text line by line, remembers which section it is in and hands
 * each key to sourceKey or pageKey, which fill the source or page added last, so a section header
 * has to stand before its keys. Small converters check the single values and throw ScriptError on
 * a bad one. That exception does not leave the parser: it is caught there, given the line number,
 * and the script is emptied, so a caller gets a whole script or none.
 */
#include "scan/manager/scan_script.h"

#include <charconv>
#include <sstream>
#include <stdexcept>

namespace pagimo::scan::manager {

namespace {

// Carries only the reason; ParseScanScript adds the line number. A type of its own keeps other
// exceptions, such as a failed allocation, from being reported as script mistakes.
struct ScriptError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Blanks inside the text stay. The carriage return is in the set because getline cuts at the
// newline only, so values from a script with CRLF line ends would otherwise keep one.
std::string trim(std::string_view s) {
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    const auto last = s.find_last_not_of(" \t\r");
    return std::string(s.substr(first, last - first + 1));
}

std::vector<std::string> words(const std::string& value) {
    std::istringstream in(value);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// Independent of the locale: the decimal mark is a point. from_chars stops at the first character
// it cannot use, so comparing end with the end of the text is what rejects "300dpi" instead of
// reading 300.
double number(const std::string& text) {
    double v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc{} || end != text.data() + text.size())
        throw ScriptError("\"" + text + "\" is not a number");
    return v;
}

int integer(const std::string& text, int min, int max) {
    int v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc{} || end != text.data() + text.size() || v < min || v > max)
        throw ScriptError("\"" + text + "\" is not a whole number from " + std::to_string(min) + " to " +
                          std::to_string(max));
    return v;
}

bool yesNo(const std::string& text) {
    if (text == "yes") return true;
    if (text == "no") return false;
    throw ScriptError("\"" + text + "\" is neither yes nor no");
}

std::vector<std::string> exactly(const std::string& value, std::size_t n) {
    auto w = words(value);
    if (w.size() != n) throw ScriptError("needs " + std::to_string(n) + " values");
    return w;
}

// The numbers are those of TWSX_NATIVE, TWSX_FILE and TWSX_MEMORY, since the scripted source
// compares them directly with its current mechanism and with the value an application sets.
int mechanism(const std::string& w) {
    if (w == "native") return 0;
    if (w == "file") return 1;
    if (w == "memory") return 2;
    throw ScriptError("unknown mechanism \"" + w + "\"");
}

PageFault fault(const std::string& w) {
    static const std::pair<const char*, PageFault> kFaults[] = {{"none", PageFault::None},
                                                                {"cancel", PageFault::Cancel},
                                                                {"failure", PageFault::Failure},
                                                                {"close", PageFault::Close},
                                                                {"zero-width", PageFault::ZeroWidth},
                                                                {"huge", PageFault::Huge},
                                                                {"bad-dib", PageFault::BadDib},
                                                                {"lie-bytes", PageFault::LieBytes},
                                                                {"short-row", PageFault::ShortRow},
                                                                {"beyond-buffer", PageFault::BeyondBuffer},
                                                                {"missing-file", PageFault::MissingFile},
                                                                {"damaged-file", PageFault::DamagedFile},
                                                                {"jam", PageFault::Jam},
                                                                {"nomedia", PageFault::NoMedia}};
    for (const auto& [name, f] : kFaults)
        if (w == name) return f;
    throw ScriptError("unknown fault \"" + w + "\"");
}

// Some fields are written before their check has passed. That relies on ParseScanScript throwing
// the whole script away after a ScriptError.
void pageKey(ScriptPage& p, const std::string& key, const std::string& value) {
    if (key == "size") {
        const auto w = exactly(value, 2);
        p.widthInches = number(w[0]);
        p.heightInches = number(w[1]);
        if (p.widthInches <= 0 || p.heightInches <= 0 || p.widthInches > 1000 || p.heightInches > 1000)
            throw ScriptError("size out of range");
    } else if (key == "pixels") {
        // A fixed size wins over the size in inches and does not follow the resolution. The lower
        // limit has to be 1, because 0 in these fields means that no fixed size is set.
        const auto w = exactly(value, 2);
        p.pixelWidth = integer(w[0], 1, 200000);
        p.pixelHeight = integer(w[1], 1, 200000);
    } else if (key == "bits") {
        p.bits = integer(value, 1, 24);
        if (p.bits != 1 && p.bits != 8 && p.bits != 24) throw ScriptError("bits must be 1, 8 or 24");
    } else if (key == "content") {
        const auto w = words(value);
        if (w.empty()) throw ScriptError("content needs a kind");
        const std::string& kind = w[0];
        if (kind == "white" || kind == "black" || kind == "colour") {
            p.content = kind == "white"   ? PageContent::White
                        : kind == "black" ? PageContent::Black
                                          : PageContent::Colour;
        } else if (kind == "grey" && w.size() == 2) {
            p.content = PageContent::Grey;
            p.contentValue = integer(w[1], 0, 255);
        } else if (kind == "checker" && w.size() == 2) {
            p.content = PageContent::Checker;
            p.contentValue = integer(w[1], 1, 100000);
        } else if (kind == "image" && w.size() >= 2) {
            p.content = PageContent::Image;
            // Cut from the value instead of taken from w[1], so that a path may hold blanks:
            // "image my page.png" gives "my page.png". The first "image" found is the keyword
            // itself, as w[0] was just compared with it.
            p.imagePath = trim(value.substr(value.find("image") + 5));
        } else {
            throw ScriptError("unknown content \"" + value + "\"");
        }
    } else if (key == "fault") {
        p.fault = fault(trim(value));
    } else {
        throw ScriptError("unknown page key \"" + key + "\"");
    }
}

// The first word and the count choose the shape: "300" gives OneValue, "100 200 300" an
// Enumeration of three, "range 50 1200 1" a Range stored as 50, 1200, 1. The scripted source reads
// a range by position, so exactly three numbers must follow the word.
void resolution(ScriptSource& s, const std::string& value) {
    auto w = words(value);
    if (w.empty()) throw ScriptError("resolution needs a value");
    s.resolutions.clear();
    if (w[0] == "range") {
        if (w.size() != 4) throw ScriptError("range needs min, max and step");
        s.resolutionKind = ResolutionKind::Range;
        for (std::size_t i = 1; i < 4; ++i) s.resolutions.push_back(number(w[i]));
        return;
    }
    s.resolutionKind = w.size() == 1 ? ResolutionKind::OneValue : ResolutionKind::Enumeration;
    for (const auto& v : w) s.resolutions.push_back(number(v));
}

void sourceKey(ScriptSource& s, const std::string& key, const std::string& value) {
    if (key == "name") {
        // A longer name is refused, not cut like the manufacturer and family:
        // ScriptedProvider::Open finds a source by comparing this name with the ProductName of an
        // identity, and a cut one would no longer match.
        if (value.empty() || value.size() > 33) throw ScriptError("a name has 1 to 33 characters");
        s.name = value;
    } else if (key == "manufacturer") {
        s.manufacturer = value.substr(0, 33);
    } else if (key == "family") {
        s.family = value.substr(0, 33);
    } else if (key == "pixeltypes") {
        s.pixelTypes.clear();
        for (const auto& w : words(value)) s.pixelTypes.push_back(integer(w, 0, 16));
        // The scripted source takes the first entry as its current pixel type, so the list must
        // not stay empty.
        if (s.pixelTypes.empty()) throw ScriptError("pixeltypes needs a value");
    } else if (key == "units") {
        if (value != "inches" && value != "centimeters") throw ScriptError("unknown units");
        s.units = value == "inches" ? 0 : 1;
    } else if (key == "flavor") {
        if (value != "chocolate" && value != "vanilla") throw ScriptError("unknown flavor");
        s.vanilla = value == "vanilla";
    } else if (key == "mechanisms") {
        s.mechanisms.clear();
        for (const auto& w : words(value)) s.mechanisms.push_back(mechanism(w));
    } else if (key == "resolution") {
        resolution(s, value);
    } else if (key == "round") {
        s.round = number(value);
    } else if (key == "feeder") {
        s.feeder = yesNo(value);
    } else if (key == "dialog") {
        if (value != "scan" && value != "close") throw ScriptError("dialog is scan or close");
        s.closeFromDialog = value == "close";
    } else if (key == "ready-after") {
        s.readyAfter = integer(value, 0, 1000000);
    } else if (key == "strip-rows") {
        // At least 1, because the strip count of a page is found by dividing by this number.
        s.stripRows = integer(value, 1, 1 << 20);
    } else if (key == "first-yoffset") {
        s.firstYOffset = integer(value, 0, 1 << 20);
    } else if (key == "strip-overrun") {
        s.stripOverrun = integer(value, 0, 1 << 20);
    } else if (key == "pending") {
        if (value != "unknown" && value != "known") throw ScriptError("pending is known or unknown");
        s.pendingUnknown = value == "unknown";
    } else if (key == "unknown-size") {
        s.unknownSize = yesNo(value);
    } else if (key == "caption") {
        s.caption = value.substr(0, 255);
    } else if (key == "repeat") {
        s.repeat = integer(value, 1, 100000);
    } else {
        throw ScriptError("unknown source key \"" + key + "\"");
    }
}

}  // namespace

bool ParseScanScript(std::string_view text, ScanScript& script, std::string& error) {
    script = ScanScript{};
    enum class Section { None, Manager, Source, Page } section = Section::None;
    std::istringstream in{std::string(text)};
    int lineNumber = 0;
    try {
        for (std::string raw; std::getline(in, raw);) {
            ++lineNumber;
            // Comments go before anything else looks at the line, so a # also ends a value.
            // Without one, find gives npos and substr keeps the whole line.
            const std::string line = trim(raw.substr(0, raw.find('#')));
            if (line.empty()) continue;
            if (line == "[manager]") {
                section = Section::Manager;
            } else if (line == "[source]") {
                script.sources.emplace_back();
                section = Section::Source;
            } else if (line == "[page]") {
                if (script.sources.empty()) throw ScriptError("a page needs a source before it");
                script.sources.back().pages.emplace_back();
                section = Section::Page;
            } else {
                // Only the first = separates, so a value such as a path may hold more of them.
                const auto eq = line.find('=');
                if (eq == std::string::npos) throw ScriptError("expected key = value");
                const std::string key = trim(line.substr(0, eq));
                const std::string value = trim(line.substr(eq + 1));
                if (section == Section::Manager && key == "select") {
                    script.hasSelect = true;
                    // hasSelect keeps a scripted cancel apart from a script with no select line,
                    // as select is empty in both cases.
                    script.select = value == "cancel" ? std::string{} : value;
                } else if (section == Section::Manager && key == "trace") {
                    script.trace = value;
                } else if (section == Section::Source) {
                    sourceKey(script.sources.back(), key, value);
                } else if (section == Section::Page) {
                    pageKey(script.sources.back().pages.back(), key, value);
                } else {
                    throw ScriptError("\"" + key + "\" does not belong here");
                }
            }
        }
        // This has to wait for the end, because a name may stand anywhere in its section.
        // lineNumber is then that of the last line read, and a missing name is reported there.
        for (ScriptSource& s : script.sources) {
            if (s.name.empty()) throw ScriptError("every source needs a name");
            // A source without a [page] sends one default page, white and 2 x 3 inches. The
            // scripted source takes its page index modulo the size of this list, which therefore
            // must not be 0.
            if (s.pages.empty()) s.pages.emplace_back();
        }
    } catch (const ScriptError& e) {
        error = "line " + std::to_string(lineNumber) + ": " + e.what();
        script = ScanScript{};
        return false;
    }
    return true;
}

}  // namespace pagimo::scan::manager
