// Small PDF files written object by object for the reader's tests: the shapes no PDF
// producer writes on purpose (page tree loops, huge boxes, images that lie about their
// size, decompression bombs) and simple pages of known content.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace pagimo::testing {

class MiniPdf {
public:
    // Adds an object (its body, without "n 0 obj" framing) and returns its number.
    int add(const std::string& body) {
        m_objects.push_back(body);
        return static_cast<int>(m_objects.size());
    }
    // Sets the body of an object added before (for objects that refer to later ones).
    void set(int number, const std::string& body) { m_objects.at(static_cast<std::size_t>(number - 1)) = body; }
    // A stream object: the dictionary's entries (without << >> and /Length) and its data.
    int addStream(const std::string& entries, const std::string& data) {
        return add("<< " + entries + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data +
                   "\nendstream");
    }

    // The file with catalog object `root` (its /Pages set by the caller).
    std::vector<std::uint8_t> bytes(int root) const {
        std::string out = "%PDF-1.7\n%\xC8\xD2\xF0\xFE\n";
        std::vector<std::size_t> offsets;
        for (std::size_t i = 0; i < m_objects.size(); ++i) {
            offsets.push_back(out.size());
            out += std::to_string(i + 1) + " 0 obj\n" + m_objects[i] + "\nendobj\n";
        }
        const std::size_t xref = out.size();
        out += "xref\n0 " + std::to_string(m_objects.size() + 1) + "\n0000000000 65535 f \n";
        for (std::size_t offset : offsets) {
            std::string digits = std::to_string(offset);
            out += std::string(10 - digits.size(), '0') + digits + " 00000 n \n";
        }
        out += "trailer\n<< /Size " + std::to_string(m_objects.size() + 1) + " /Root " + std::to_string(root) +
               " 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
        return {out.begin(), out.end()};
    }

    // A document of one page: media box, content stream and resources given as text.
    static std::vector<std::uint8_t> OnePage(const std::string& mediaBox, const std::string& content,
                                             const std::string& resources = "<< >>") {
        MiniPdf pdf;
        return pdf.finishOnePage(mediaBox, content, resources);
    }

    // A document of one page drawing the image XObject /I (its dictionary entries after
    // /Type and /Subtype, and its data) with the content given.
    static std::vector<std::uint8_t> OneImagePage(const std::string& mediaBox, const std::string& content,
                                                  const std::string& imageEntries, const std::string& data) {
        MiniPdf pdf;
        const int image = pdf.addStream("/Type /XObject /Subtype /Image " + imageEntries, data);
        return pdf.finishOnePage(mediaBox, content,
                                 "<< /XObject << /I " + std::to_string(image) + " 0 R >> >>");
    }

private:
    std::vector<std::uint8_t> finishOnePage(const std::string& mediaBox, const std::string& content,
                                            const std::string& resources) {
        MiniPdf& pdf = *this;
        const int contents = pdf.addStream("", content);
        const int pages = pdf.add("");
        const int page = pdf.add("<< /Type /Page /Parent " + std::to_string(pages) + " 0 R /MediaBox " +
                                 mediaBox + " /Resources " + resources + " /Contents " +
                                 std::to_string(contents) + " 0 R >>");
        pdf.set(pages, "<< /Type /Pages /Kids [" + std::to_string(page) + " 0 R] /Count 1 >>");
        return pdf.bytes(pdf.add("<< /Type /Catalog /Pages " + std::to_string(pages) + " 0 R >>"));
    }

    std::vector<std::string> m_objects;
};

// data zlib-coded (FlateDecode).
inline std::string Deflated(const std::string& data) {
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::string out(size, '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
              static_cast<uLong>(data.size()), 9);
    out.resize(size);
    return out;
}

// count zero bytes zlib-coded, coded a block at a time so that a gigabyte needs no gigabyte.
inline std::string DeflatedZeros(std::uint64_t count) {
    z_stream z{};
    deflateInit(&z, 9);
    const std::string block(1 << 20, '\0');
    std::string out;
    std::vector<unsigned char> buffer(1 << 16);
    for (std::uint64_t done = 0; done < count;) {
        const std::uint64_t n = std::min<std::uint64_t>(block.size(), count - done);
        done += n;
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(block.data()));
        z.avail_in = static_cast<uInt>(n);
        const int flush = done == count ? Z_FINISH : Z_NO_FLUSH;
        do {
            z.next_out = buffer.data();
            z.avail_out = static_cast<uInt>(buffer.size());
            deflate(&z, flush);
            out.append(reinterpret_cast<char*>(buffer.data()), buffer.size() - z.avail_out);
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    return out;
}

}  // namespace pagimo::testing
