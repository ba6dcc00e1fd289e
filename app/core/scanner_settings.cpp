/*
 * Turns a scanner's choice into one line of nine blank-separated fields and back, and keeps that
 * line in the settings store under a key holding the scanner's name. The last chosen scanner and
 * the grey page setting are plain texts under fixed keys. Reading checks the whole line, so a
 * damaged entry yields no choice rather than a partial one.
 */
#include "app/core/scanner_settings.h"

#include <sstream>

#include "app/core/settings.h"

namespace pagimo::app {
namespace {

// The name sits between two fixed ends, so blanks at its ends survive the store's
// trimming of names.
std::string choiceKey(const std::string& scanner) { return "scanner[" + scanner + "]"; }
constexpr const char* kSelectedKey = "selectedScanner";

}  // namespace

std::string FormatScannerChoice(const scan::ScannerChoice& choice) {
    std::ostringstream text;
    // 17 significant digits bring a double back exactly.
    text.precision(17);
    text << choice.pixelType << ' ' << choice.resolution << ' ' << choice.feeder << ' ' << choice.duplex << ' '
         << (choice.hasFrame ? 1 : 0) << ' ' << choice.left << ' ' << choice.top << ' ' << choice.right << ' '
         << choice.bottom;
    return text.str();
}

std::optional<scan::ScannerChoice> ParseScannerChoice(const std::string& text) {
    std::istringstream in(text);
    scan::ScannerChoice choice;
    int frame = 0;
    in >> choice.pixelType >> choice.resolution >> choice.feeder >> choice.duplex >> frame >> choice.left >>
        choice.top >> choice.right >> choice.bottom;
    // A missing or malformed field fails, as does an empty text; trailing blanks pass, but
    // anything after the ninth field is refused.
    if (in.fail() || !(in >> std::ws).eof()) return std::nullopt;
    // Read as an int, so a 2 is rejected instead of counting as true.
    if (frame != 0 && frame != 1) return std::nullopt;
    choice.hasFrame = frame == 1;
    return choice;
}

void SaveScannerChoice(const std::string& scanner, const scan::ScannerChoice& choice) {
    SaveReg(choiceKey(scanner), FormatScannerChoice(choice));
}

std::optional<scan::ScannerChoice> ReadScannerChoice(const std::string& scanner) {
    std::string text;
    ReadReg(choiceKey(scanner), text);
    return ParseScannerChoice(text);
}

void SaveSelectedScanner(const std::string& scanner) { SaveReg(kSelectedKey, scanner); }

std::string ReadSelectedScanner() {
    std::string name;
    ReadReg(kSelectedKey, name);
    return name;
}

GreyPages ReadGreyPages() {
    std::string text;
    ReadReg(kKeepGreyKey, text);
    // The match is exact: "True" or an empty text gives Bilevel.
    return text == "true" ? GreyPages::Keep : GreyPages::Bilevel;
}

}  // namespace pagimo::app
