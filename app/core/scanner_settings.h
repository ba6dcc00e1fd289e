// The settings store's memory of scanning: the scanner the user chose last, and for each
// scanner (by its name) the settings it last scanned with, offered again the next time.
#pragma once

#include <optional>
#include <string>

#include "app/core/save_scan.h"
#include "scan/acquire_result.h"

namespace pagimo::app {

// A choice as one stored text, and back; nullopt for a text that is not one.
std::string FormatScannerChoice(const scan::ScannerChoice& choice);
std::optional<scan::ScannerChoice> ParseScannerChoice(const std::string& text);

void SaveScannerChoice(const std::string& scanner, const scan::ScannerChoice& choice);
std::optional<scan::ScannerChoice> ReadScannerChoice(const std::string& scanner);

void SaveSelectedScanner(const std::string& scanner);
// Empty when none was chosen yet.
std::string ReadSelectedScanner();

// "Keep Grey Pages Grey" of the scan settings window, stored as "true" or "false".
inline constexpr const char* kKeepGreyKey = "keepgrey";
// Keep when the stored value is "true"; Bilevel otherwise (the default).
GreyPages ReadGreyPages();

}  // namespace pagimo::app
