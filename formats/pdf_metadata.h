// The document's metadata, written twice with the same values: as the information
// dictionary (ISO 32000-1, 14.3.3) and as an XMP packet (ISO 16684-1) in the catalog's
// "Metadata" stream, which newer readers and archive checks read instead.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "formats/io_params.h"
#include "formats/pdf_objects.h"

namespace pagimo::formats {

struct PdfDateTime;

// A text string: ASCII as it is, other text (UTF-8, each malformed byte as U+FFFD) as
// UTF-16BE after its byte order mark.
PdfObjectPtr PdfTextString(const std::string& utf8);

// The information dictionary: the document texts of first that are not empty (Title,
// Author, Subject, Keywords, Creator, Producer, in this order), then "CreationDate".
std::unique_ptr<TIEPDFDictionaryObject> PdfInformation(const TIOParamsVals& first, const PdfDateTime& creation);

// The catalog's metadata stream for the same texts and date: dc:title, dc:creator,
// dc:description, pdf:Keywords, xmp:CreatorTool, pdf:Producer and xmp:CreateDate.
std::unique_ptr<TIEPDFStreamObject> PdfXmpMetadata(const TIOParamsVals& first, const PdfDateTime& creation);

}  // namespace pagimo::formats
