// The settings store's memory of scanning: the scanner the user chose last, and for each
// scanner (by its name) the settings it last scanned with, offered again the next time.
#pragma once

#include <optional>
#include <string>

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

}  // namespace pagimo::app
