/*
 * Copies a content stream while leaving out text shown in render mode 3 or 7. run() pulls tokens
 * from the qpdf tokenizer and gathers operands until a word arrives, then operate() decides the
 * fate of that operator. Bytes move in segments: m_segment marks the end of what has been dealt
 * with, keep() copies from there and replace() skips from there. The render mode carries over from
 * operator to operator, so tokens must be handled strictly in stream order.
 */
#include "formats/detail/pdf_invisible_text.h"

#include <qpdf/Buffer.hh>
#include <qpdf/BufferInputSource.hh>
#include <qpdf/QPDFTokenizer.hh>

#include <charconv>
#include <memory>

namespace pagimo::formats::detail {

namespace {

constexpr std::size_t kMaxSavedModes = 1024;

class Filter {
public:
    explicit Filter(std::span<const std::uint8_t> content)
        : m_content(content), m_buffer(const_cast<unsigned char*>(content.data()), content.size()),
          m_input(std::make_shared<BufferInputSource>("content", &m_buffer)) {
        // Without this the tokenizer reports the end of input as a bad token, and the loops
        // waiting for tt_eof would not end.
        m_tokenizer.allowEOF();
    }

    FilteredContent run() {
        for (;;) {
            const QPDFTokenizer::Token token = next();
            const auto type = token.getType();
            if (type == QPDFTokenizer::tt_eof) break;
            if (type == QPDFTokenizer::tt_word) {
                operate(token.getValue());
                // Cleared only after operate(), which reads both; operands belong to one operator.
                m_operands.clear();
                m_lastName.clear();
            } else if (type == QPDFTokenizer::tt_array_open || type == QPDFTokenizer::tt_dict_open) {
                skipNested();
                // An empty entry stands in for the array or dictionary, so the operand count and
                // the positions counted from the end stay right.
                m_operands.push_back({});
            } else {
                if (type == QPDFTokenizer::tt_name) m_lastName = token.getValue();
                m_operands.push_back(token.getRawValue());
            }
        }
        // Bytes after the last operator, such as white space or a comment, have not been copied
        // yet.
        keep(m_content.size());
        return std::move(m_out);
    }

private:
    // Bad tokens are returned rather than thrown, so a malformed stream is still read to its end;
    // 0 sets no length limit.
    QPDFTokenizer::Token next() { return m_tokenizer.readToken(m_input, "content", true, 0); }

    std::size_t position() const { return static_cast<std::size_t>(m_input->tell()); }

    // Copies the bytes from the end of the last operator to `end`.
    void keep(std::size_t end) {
        m_out.content.insert(m_out.content.end(), m_content.begin() + static_cast<std::ptrdiff_t>(m_segment),
                             m_content.begin() + static_cast<std::ptrdiff_t>(end));
        m_segment = end;
    }

    // Drops the bytes of the operator just read and its operands, writing `instead`.
    void replace(const std::string& instead) {
        m_out.content.insert(m_out.content.end(), instead.begin(), instead.end());
        m_segment = position();
        m_out.changed = true;
    }

    // Called with the opening token already read. Arrays and dictionaries share one counter, so [
    // << >> ] goes 1, 2, 1, 0.
    void skipNested() {
        int nesting = 1;
        while (nesting > 0) {
            const auto type = next().getType();
            if (type == QPDFTokenizer::tt_eof) return;
            if (type == QPDFTokenizer::tt_array_open || type == QPDFTokenizer::tt_dict_open) ++nesting;
            if (type == QPDFTokenizer::tt_array_close || type == QPDFTokenizer::tt_dict_close) --nesting;
        }
    }

    void operate(const std::string& op) {
        const bool invisible = m_mode == 3 || m_mode == 7;
        if (op == "q") {
            // The cap bounds the memory that a long run of q can take.
            if (m_saved.size() < kMaxSavedModes) m_saved.push_back(m_mode);
        } else if (op == "Q") {
            if (!m_saved.empty()) {
                m_mode = m_saved.back();
                m_saved.pop_back();
            }
        } else if (op == "Tr") {
            int mode = 0;
            const std::string& v = m_operands.empty() ? std::string() : m_operands.back();
            // An operand that does not parse as an integer leaves the mode as it was.
            if (std::from_chars(v.data(), v.data() + v.size(), mode).ec == std::errc{}) m_mode = mode;
        } else if (op == "Do" && !m_lastName.empty()) {
            m_out.drawn.push_back(m_lastName);
        } else if (op == "BI") {
            // The image's bytes are kept as they are, up to its EI.
            for (QPDFTokenizer::Token t = next(); t.getType() != QPDFTokenizer::tt_eof; t = next())
                if (t.getType() == QPDFTokenizer::tt_word && t.getValue() == "ID") break;
            // The image data is read as one token; otherwise bytes in it that look like Tj or Q
            // would be acted on.
            m_tokenizer.expectInlineImage(m_input);
            next();
        } else if (invisible && (op == "Tj" || op == "TJ")) {
            // The space separates the neighbours, since the dropped segment includes the white
            // space before the operands: "3 Tr (Hi) Tj" becomes "3 Tr ".
            replace(" ");
            return;
        } else if (invisible && op == "'") {
            replace(" T*");
            return;
        } else if (invisible && op == "\"" && m_operands.size() >= 3) {
            const std::size_t n = m_operands.size();
            // The operands are word spacing, character spacing and string, so 2 1 (Hi) " becomes "
            // 2 Tw 1 Tc T*". Both spacings stay in force for later text.
            replace(" " + m_operands[n - 3] + " Tw " + m_operands[n - 2] + " Tc T*");
            return;
        }
        keep(position());
    }

    std::span<const std::uint8_t> m_content;
    // Wraps the caller's bytes without copying or owning them. Declared before m_input, which
    // holds its address.
    Buffer m_buffer;
    std::shared_ptr<InputSource> m_input;
    QPDFTokenizer m_tokenizer;
    std::vector<std::string> m_operands;  // raw text of the operands since the last operator
    std::string m_lastName;               // the last name operand, as a dictionary key
    std::vector<int> m_saved;
    int m_mode = 0;
    std::size_t m_segment = 0;
    FilteredContent m_out;
};

}  // namespace

FilteredContent WithoutInvisibleText(std::span<const std::uint8_t> content) { return Filter(content).run(); }

}  // namespace pagimo::formats::detail
