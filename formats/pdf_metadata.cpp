/*
 * Builds both copies of the metadata from one set of parameters and one creation date. The two
 * leave out empty texts alike but encode the rest differently: the dictionary uses PdfTextString,
 * which chooses between ASCII and UTF-16BE, while the packet uses XmlText, which repairs the UTF-8
 * and escapes markup. Each function lists its fields by itself, so a field added to one needs its
 * counterpart in the other to keep the copies equal.
 */
#include "formats/pdf_metadata.h"

#include <cstdio>
#include <string_view>

#include "formats/pdf_writer.h"
#include "formats/utf8.h"

namespace pagimo::formats {

namespace {

// The text as well-formed UTF-8, each malformed byte as U+FFFD.
std::string WellFormed(const std::string& text) {
    std::string out;
    for (const char32_t cp : DecodeUtf8(text)) {
        const auto put = [&out](unsigned v) { out.push_back(static_cast<char>(v)); };
        if (cp < 0x80) {
            put(cp);
        } else if (cp < 0x800) {
            // The shifts bind tighter than the bitwise or: U+00E9 gives 0xC0 | 3 and 0x80 | 0x29,
            // the bytes C3 A9.
            put(0xC0 | cp >> 6), put(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            // U+20AC becomes E2 82 AC. The replacement character U+FFFD also takes this branch, as
            // EF BF BD.
            put(0xE0 | cp >> 12), put(0x80 | (cp >> 6 & 0x3F)), put(0x80 | (cp & 0x3F));
        } else {
            put(0xF0 | cp >> 18), put(0x80 | (cp >> 12 & 0x3F)), put(0x80 | (cp >> 6 & 0x3F)),
                put(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

// Text for XML character data: well-formed, the markup characters as references and the
// control characters XML 1.0 does not allow left out.
std::string XmlText(const std::string& text) {
    // Quotes stay as they are, so the result suits element content but not an attribute value.
    std::string out;
    for (const char ch : WellFormed(text)) {
        // Where char is signed, bytes of 0x80 and above would compare as negative and be dropped
        // as controls. Going byte by byte is sound because no byte of a multi-byte sequence equals
        // an ASCII character.
        const auto byte = static_cast<unsigned char>(ch);
        if (ch == '&') out += "&amp;";
        else if (ch == '<') out += "&lt;";
        else if (ch == '>') out += "&gt;";
        else if (byte >= 0x20 || ch == '\t' || ch == '\n' || ch == '\r') out.push_back(ch);
    }
    return out;
}

// yyyy-mm-ddThh:mm:ss with the offset from UTC where known.
std::string XmpDate(const PdfDateTime& t) {
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                  t.second);
    std::string out = text;
    // An unknown offset leaves the time without a zone; a known offset of 0 is written as +00:00.
    if (t.utcOffsetMinutes) {
        const int offset = *t.utcOffsetMinutes;
        // The sign is taken off first so that hours and minutes both come out positive: -90 gives
        // 90, then -01:30.
        const int magnitude = offset < 0 ? -offset : offset;
        std::snprintf(text, sizeof text, "%c%02d:%02d", offset < 0 ? '-' : '+', magnitude / 60 % 100,
                      magnitude % 60);
        out += text;
    }
    return out;
}

// One property, the language alternative or ordered list the schema gives it, or plain.
void AppendProperty(std::string& x, std::string_view name, const std::string& value,
                    std::string_view container = {}) {
    // No element at all for an empty text, as in PdfInformation.
    if (value.empty()) return;
    x += "   <";
    x += name;
    x += ">";
    if (container == "Alt") {
        // The whole value becomes one item, here and in the list below, even if it names several
        // authors.
        x += "<rdf:Alt><rdf:li xml:lang=\"x-default\">" + XmlText(value) + "</rdf:li></rdf:Alt>";
    } else if (container == "Seq") {
        x += "<rdf:Seq><rdf:li>" + XmlText(value) + "</rdf:li></rdf:Seq>";
    } else {
        x += XmlText(value);
    }
    x += "</";
    x += name;
    x += ">\n";
}

}  // namespace

// One non-ASCII byte switches the whole string to UTF-16BE. An empty text counts as ASCII and
// gives an empty string object.
PdfObjectPtr PdfTextString(const std::string& utf8) {
    bool ascii = true;
    for (const char ch : utf8) ascii = ascii && static_cast<unsigned char>(ch) < 0x80;
    if (ascii) return PdfString(utf8);
    std::string units = "\xFE\xFF";
    const auto put = [&units](unsigned unit) {
        units.push_back(static_cast<char>(unit >> 8));
        units.push_back(static_cast<char>(unit & 0xFF));
    };
    for (const char32_t cp : DecodeUtf8(utf8)) {
        if (cp < 0x10000) {
            put(cp);
        } else {
            // Beyond 16 bits a surrogate pair is needed: U+1F600 less 0x10000 is 0xF600, whose top
            // part 0x3D gives D83D and whose low ten bits 0x200 give DE00.
            put(0xD800 + ((cp - 0x10000) >> 10));
            put(0xDC00 + ((cp - 0x10000) & 0x3FF));
        }
    }
    // The units may contain zero bytes, parentheses or backslashes; AppendPdfString goes by length
    // and escapes the latter two on writing.
    return PdfString(units);
}

std::unique_ptr<TIEPDFDictionaryObject> PdfInformation(const TIOParamsVals& first,
                                                       const PdfDateTime& creation) {
    auto info = std::make_unique<TIEPDFDictionaryObject>();
    // Holds pointers to the texts in first, not copies. The table's order is the order of the
    // dictionary's entries.
    const std::pair<const char*, const std::string*> texts[] = {
        {"Title", &first.PDFTitle},       {"Author", &first.PDFAuthor},   {"Subject", &first.PDFSubject},
        {"Keywords", &first.PDFKeywords}, {"Creator", &first.PDFCreator}, {"Producer", &first.PDFProducer},
    };
    for (const auto& [key, text] : texts) {
        if (!text->empty()) info->Add(key, PdfTextString(*text));
    }
    info->Add("CreationDate", PdfString(PdfDateText(creation)));
    return info;
}

std::unique_ptr<TIEPDFStreamObject> PdfXmpMetadata(const TIOParamsVals& first, const PdfDateTime& creation) {
    // The packet's header names its byte order mark (U+FEFF in UTF-8).
    std::string x = "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
                    "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
                    " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
                    "  <rdf:Description rdf:about=\"\"\n"
                    "    xmlns:dc=\"http://purl.org/dc/elements/1.1/\"\n"
                    "    xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\"\n"
                    "    xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\">\n";
    // Names are written unescaped, and their prefixes must be among those declared above: dc, xmp
    // and pdf.
    AppendProperty(x, "dc:title", first.PDFTitle, "Alt");
    AppendProperty(x, "dc:creator", first.PDFAuthor, "Seq");
    AppendProperty(x, "dc:description", first.PDFSubject, "Alt");
    AppendProperty(x, "pdf:Keywords", first.PDFKeywords);
    AppendProperty(x, "xmp:CreatorTool", first.PDFCreator);
    AppendProperty(x, "pdf:Producer", first.PDFProducer);
    AppendProperty(x, "xmp:CreateDate", XmpDate(creation));
    x += "  </rdf:Description>\n </rdf:RDF>\n</x:xmpmeta>\n<?xpacket end=\"w\"?>";
    auto stream = std::make_unique<TIEPDFStreamObject>();
    stream->dictionary().Add("Type", PdfName("Metadata"));
    stream->dictionary().Add("Subtype", PdfName("XML"));
    // Replaces the "Length" the constructor put first, so the entries run Length, Type, Subtype.
    // No filter is named because the bytes are the plain XML.
    stream->SetData({x.begin(), x.end()});
    return stream;
}

}  // namespace pagimo::formats
