// PDF object model (ISO 32000-1, 7.3): the basic objects a document is built from, each
// able to append its serialised body to a byte buffer.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pagimo::formats {

// Appends a real number in the shortest general decimal form with at most 15
// significant digits, never in exponent form, with "." as the decimal point whatever
// the locale: 1700, -1, 0.5.
void AppendPdfNumber(std::vector<std::uint8_t>& out, double value);

// Appends "/" + name, every byte outside "!".."~" and every delimiter or "#" written as
// "#" + two upper-case hexadecimal digits (ISO 32000-1, 7.3.5).
void AppendPdfName(std::vector<std::uint8_t>& out, std::string_view name);

// Appends a literal string: "(" + text + ")" with backspace, tab, line feed, form feed,
// carriage return, "(", ")" and "\" escaped (ISO 32000-1, 7.3.4.2); other bytes as they are.
void AppendPdfString(std::vector<std::uint8_t>& out, std::string_view text);

// Appends the bytes of text as they are.
void AppendText(std::vector<std::uint8_t>& out, std::string_view text);

// Base of every object. Number is 0 until the document registers the object as an
// indirect object; position is the byte offset at which the document wrote it.
class TIEPDFObject {
public:
    virtual ~TIEPDFObject() = default;
    // Appends the object's body (without "n 0 obj" framing) to out.
    virtual void WriteBody(std::vector<std::uint8_t>& out) const = 0;

    int number = 0;
    std::uint64_t position = 0;
};

using PdfObjectPtr = std::unique_ptr<TIEPDFObject>;

class TIEPDFNumericObject final : public TIEPDFObject {
public:
    explicit TIEPDFNumericObject(double value) : m_value(value) {}
    void WriteBody(std::vector<std::uint8_t>& out) const override;
    double value() const { return m_value; }

private:
    double m_value;
};

class TIEPDFBooleanObject final : public TIEPDFObject {
public:
    explicit TIEPDFBooleanObject(bool value) : m_value(value) {}
    void WriteBody(std::vector<std::uint8_t>& out) const override;

private:
    bool m_value;
};

class TIEPDFNameObject final : public TIEPDFObject {
public:
    explicit TIEPDFNameObject(std::string name) : m_name(std::move(name)) {}
    void WriteBody(std::vector<std::uint8_t>& out) const override;

private:
    std::string m_name;
};

class TIEPDFStringObject final : public TIEPDFObject {
public:
    explicit TIEPDFStringObject(std::string text) : m_text(std::move(text)) {}
    void WriteBody(std::vector<std::uint8_t>& out) const override;

private:
    std::string m_text;
};

// Reference "n 0 R" to an indirect object; the generation is always 0.
class TIEPDFRefObject final : public TIEPDFObject {
public:
    explicit TIEPDFRefObject(int target) : m_target(target) {}
    void WriteBody(std::vector<std::uint8_t>& out) const override;
    int target() const { return m_target; }

private:
    int m_target;
};

// "[" then every item followed by " ", then "]". Owns its items.
class TIEPDFArrayObject final : public TIEPDFObject {
public:
    void WriteBody(std::vector<std::uint8_t>& out) const override;
    void Add(PdfObjectPtr item) { m_items.push_back(std::move(item)); }
    std::size_t size() const { return m_items.size(); }

private:
    std::vector<PdfObjectPtr> m_items;
};

// "<< " then "/key value" and a line feed per entry in insertion order, then ">>".
// Owns its values.
class TIEPDFDictionaryObject : public TIEPDFObject {
public:
    void WriteBody(std::vector<std::uint8_t>& out) const override;
    // Appends an entry.
    void Add(std::string key, PdfObjectPtr value);
    // Inserts an entry before position index (appends when index is past the end).
    void Insert(std::size_t index, std::string key, PdfObjectPtr value);
    // Replaces the value of key in place, or appends the entry when key is absent.
    void Set(const std::string& key, PdfObjectPtr value);
    std::size_t size() const { return m_entries.size(); }

private:
    std::vector<std::pair<std::string, PdfObjectPtr>> m_entries;
};

// A dictionary and a byte block: the dictionary (its "Length" entry, first from the
// start, kept equal to the block's size), line feed, "stream", line feed, the bytes,
// line feed, "endstream".
class TIEPDFStreamObject final : public TIEPDFObject {
public:
    TIEPDFStreamObject();
    void WriteBody(std::vector<std::uint8_t>& out) const override;
    TIEPDFDictionaryObject& dictionary() { return m_dictionary; }
    const TIEPDFDictionaryObject& dictionary() const { return m_dictionary; }
    const std::vector<std::uint8_t>& data() const { return m_data; }
    // Takes the block and sets "Length" to its size.
    void SetData(std::vector<std::uint8_t> data);

private:
    TIEPDFDictionaryObject m_dictionary;
    std::vector<std::uint8_t> m_data;
};

// Small builders for the common direct values.
inline PdfObjectPtr PdfNumber(double v) { return std::make_unique<TIEPDFNumericObject>(v); }
inline PdfObjectPtr PdfBoolean(bool v) { return std::make_unique<TIEPDFBooleanObject>(v); }
inline PdfObjectPtr PdfName(std::string n) { return std::make_unique<TIEPDFNameObject>(std::move(n)); }
inline PdfObjectPtr PdfString(std::string s) { return std::make_unique<TIEPDFStringObject>(std::move(s)); }
inline PdfObjectPtr PdfRef(int target) { return std::make_unique<TIEPDFRefObject>(target); }

}  // namespace pagimo::formats
