// How much memory a document takes once every page is decoded, read from its page
// headers alone, so that a document too large for the machine is refused before loading
// instead of exhausting memory.
#pragma once

#include <cstdint>
#include <string>

namespace pagimo::tools {

// Bytes the decoded pages of a TIFF family document take: 1 bit per pixel for bilevel
// pages, at least 3 bytes per pixel for the others; of a PDF document, as its pages are
// read (PdfDocument::Describe). 0 for other files, which hold one image. Throws pagimo::Error ("Cannot open file ...") when the file cannot be read.
std::uint64_t decodedDocumentBytes(const std::string& path);

// Memory a document may take: half of the machine's physical memory.
std::uint64_t documentMemoryBudget();

// Throws pagimo::Error "Cannot open file "<path>". The document needs N MB of memory, more
// than the M MB it may take." when the decoded pages exceed `budget` bytes.
void checkDocumentFits(const std::string& path, std::uint64_t budget);

}  // namespace pagimo::tools
