// The text pane's two file formats: a plain text file and a rich-text (RTF) document.
#pragma once

#include <string>
#include <vector>

namespace pagimo::app {

// Bytes of a saved text file: the lines as they are (UTF-8) with CR LF between them
// and no line break after the last line. No lines give an empty file.
std::string PlainTextFile(const std::vector<std::string>& lines);

// An RTF 1.x document (ANSI header, one-font table naming Arial, the given size in
// points) holding one paragraph per line, each ended by \par. Backslash and braces are
// escaped, a tab becomes \tab, other control characters \'hh, and every character
// above 127 a \uN escape (N the signed 16-bit UTF-16 unit, two for a code point above
// U+FFFF) followed by the one-character fallback \'3f ("?"). Invalid UTF-8 bytes are
// written as U+FFFD.
std::string RtfDocument(const std::vector<std::string>& lines, int pointSize = 10);

// Write PlainTextFile(lines) or RtfDocument(lines) to path, replacing the file
// atomically. Throw pagimo::Error "Cannot create file "<path>". <reason>" on failure.
void SaveTextFile(const std::string& path, const std::vector<std::string>& lines);
void ExportRtfFile(const std::string& path, const std::vector<std::string>& lines, int pointSize = 10);

}  // namespace pagimo::app
