// Writes a one-page PDF of a page made from the input with a coding chosen by it, then
// checks the file's cross-reference table against the objects and decodes the lossless
// image streams back to the page's rows.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formats/ccitt_decoder.h"
#include "formats/deflate.h"
#include "formats/fax_source.h"
#include "formats/lzw_decoder.h"
#include "formats/packbits.h"
#include "formats/pdf_writer.h"

namespace {

using namespace pagimo::formats;

// Works in builds with NDEBUG too, where assert would vanish.
void Check(bool condition) {
    if (!condition) std::abort();
}

// Every cross-reference entry points at "n 0 obj"; returns the offsets of the objects
// from number 1.
std::vector<std::size_t> CheckCrossReference(std::string_view pdf, int objects) {
    const std::size_t tail = pdf.rfind("startxref\n");
    Check(tail != std::string_view::npos);
    const std::size_t xref = std::stoul(std::string(pdf.substr(tail + 10)));
    const std::string head = "xref\n0 " + std::to_string(objects + 1) + "\n0000000000 65535 f \n";
    Check(pdf.substr(xref, head.size()) == head);
    std::vector<std::size_t> offsets;
    for (int n = 1; n <= objects; ++n) {
        const std::string_view entry = pdf.substr(xref + head.size() + 20 * static_cast<std::size_t>(n - 1),
                                                  20);
        Check(entry.size() == 20 && entry.substr(10) == " 00000 n \n");
        const std::size_t offset = std::stoul(std::string(entry.substr(0, 10)));
        const std::string label = std::to_string(n) + " 0 obj\n";
        Check(pdf.substr(offset, label.size()) == label);
        offsets.push_back(offset);
    }
    return offsets;
}

// The bytes of the stream object at offset, by its Length entry.
std::string_view StreamData(std::string_view pdf, std::size_t offset) {
    const std::size_t length = pdf.find("/Length ", offset);
    Check(length != std::string_view::npos);
    // The 20 characters may run past the number; stoul stops at the first non-digit.
    const std::size_t size = std::stoul(std::string(pdf.substr(length + 8, 20)));
    const std::size_t start = pdf.find(">>\nstream\n", length) + 10;
    // Finding the end keyword exactly size bytes after the start proves that Length is neither
    // short nor long.
    Check(pdf.substr(start + size, 10) == "\nendstream");
    return pdf.substr(start, size);
}

std::vector<std::uint8_t> PageRows(const TIEBitmap& page) {
    const bool bilevel = page.PixelFormat() == TIEPixelFormat::ie1g;
    const bool grey = page.PixelFormat() == TIEPixelFormat::ie8g;
    const auto width = static_cast<std::size_t>(page.Width());
    const std::size_t rowBytes = bilevel ? (width + 7) / 8 : grey ? width : width * 3;
    std::vector<std::uint8_t> rows;
    for (int y = 0; y < page.Height(); ++y) {
        const std::uint8_t* row = page.Row(y);
        if (grey) {
            rows.insert(rows.end(), row, row + rowBytes);
        } else if (bilevel) {
            rows.insert(rows.end(), row, row + rowBytes);
            // Bits past the width carry no pixel.
            if (width % 8 != 0) rows.back() &= static_cast<std::uint8_t>(0xFF00u >> (width % 8));
        } else {
            for (std::size_t x = 0; x < width; ++x) {
                rows.insert(rows.end(), {row[3 * x + 2], row[3 * x + 1], row[3 * x]});
            }
        }
    }
    return rows;
}

// Clears the same bits in decoded rows as PageRows clears in the expected ones, so that padding
// cannot make equal pages differ. With a width of 10 it visits bytes 1, 3, 5 and so on.
void MaskPadding(std::vector<std::uint8_t>& rows, const TIEBitmap& page) {
    const auto width = static_cast<std::size_t>(page.Width());
    if (width % 8 == 0) return;
    const std::size_t rowBytes = (width + 7) / 8;
    for (std::size_t i = rowBytes - 1; i < rows.size(); i += rowBytes) {
        rows[i] &= static_cast<std::uint8_t>(0xFF00u >> (width % 8));
    }
}

// Decodes the stream as the writer coded it; false when the coding is lossy.
bool DecodeStream(std::string_view data, const TIEBitmap& page, std::uint8_t compression,
                  std::vector<std::uint8_t>& rows) {
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(data.data()), data.size());
    const bool bilevel = page.PixelFormat() == TIEPixelFormat::ie1g;
    const std::size_t expected = PageRows(page).size();
    if (compression == 5) return LzwDecode(bytes, expected, rows) == Status::Ok;
    if (!bilevel) {
        if (compression == 4) return false;
        if (compression == 6) {
            Check(DeflateDecode(bytes, expected, rows) == Status::Ok);
            return true;
        }
        rows.assign(bytes.begin(), bytes.end());
        return true;
    }
    if (compression == 1) {
        Check(!bytes.empty() && bytes.back() == 128);
        return PackBitsDecode(bytes.first(bytes.size() - 1), expected, rows) == Status::Ok;
    }
    if (compression == 2 || compression == 3 || compression == 4) {
        FaxDecodeOptions options;
        options.coding = compression == 2 ? FaxCoding::Group4 : FaxCoding::Group3TwoD;
        options.sense = FaxPixelSense::BlackIsOne;
        rows.assign(expected, 0);
        const std::size_t rowBytes = (static_cast<std::size_t>(page.Width()) + 7) / 8;
        const auto result = decodeFaxStrip(bytes, static_cast<std::uint32_t>(page.Width()),
                                           static_cast<std::uint32_t>(page.Height()), options, {}, rows,
                                           rowBytes);
        Check(result.status == Status::Ok && result.damagedRows == 0);
        return true;
    }
    rows.assign(bytes.begin(), bytes.end());
    return true;
}

// A page held as a stored strip only, the strip being the input's bytes: the writer
// takes it as it stands exactly when it is a clean coding of the page's rows, and refuses
// it as BadCode otherwise.
void CheckStripOnlyPage(std::span<const std::uint8_t> strip, int width, int height, bool group4) {
    auto source = std::make_shared<FaxSource>();
    source->coding = group4 ? FaxCoding::Group4 : FaxCoding::Group3TwoD;
    source->blackIs1 = true;
    source->width = width;
    source->height = height;
    source->data.assign(strip.begin(), strip.end());
    TIEBitmap page;
    page.SetSource(source);
    FaxDecodeOptions options;
    options.coding = source->coding;
    const auto rows = static_cast<std::uint32_t>(height);
    const auto columns = static_cast<std::uint32_t>(width);
    const bool clean = isCleanFaxDecode(scanFaxStrip(strip, columns, rows, options), rows, source->coding);
    TIOParamsVals params;
    PdfPageImage image;
    const Status status = EncodePdfPage(page, params, image);
    Check(status == (clean ? Status::Ok : Status::BadCode));
    if (clean) Check(image.image->data() == source->data);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 8) return 0;
    // Bytes 0..5 choose the page: format (bit 0 colour, else bit 3 grey kept grey, else
    // bilevel), a page box a hundred times larger (bit 1), a page held as its stored strip
    // (bit 2), coding, JPEG colour space, width,
    // height (each 1..256 pixels, keeping pages small); the rest fills the pixels,
    // repeated, or is the stored strip.
    if ((data[0] & 4) != 0) {
        CheckStripOnlyPage(std::span(data + 6, size - 6), 1 + data[3], 1 + data[4], (data[1] & 1) != 0);
        return 0;
    }
    const bool grey = (data[0] & 1) == 0 && (data[0] & 8) != 0;
    const TIEPixelFormat format = (data[0] & 1) ? TIEPixelFormat::ie24RGB
                                  : grey        ? TIEPixelFormat::ie8g
                                                : TIEPixelFormat::ie1g;
    const auto compression = static_cast<std::uint8_t>(data[1] % 7);
    const int width = 1 + data[3];
    const int height = 1 + data[4];
    TIEBitmap page;
    if (!page.Allocate(width, height, format)) return 0;
    const std::span<const std::uint8_t> fill(data + 6, size - 6);
    auto pixels = page.Pixels();
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = fill[i % fill.size()];

    TIOParamsVals params;
    if (grey) {
        params.SamplesPerPixel = 1;
        params.BitsPerSample = 8;
    }
    params.PDFCompression = compression;
    params.JPEGColorSpace = static_cast<std::uint8_t>(data[2] % 5);
    const int boxScale = (data[0] & 2) != 0 ? 100 : 1;
    params.PDFPaperWidth = (1 + data[5]) * boxScale;
    params.PDFPaperHeight = (1 + (data[5] ^ data[4])) * boxScale;
    params.PDFTitle = std::string(reinterpret_cast<const char*>(fill.data()),
                                  std::min<std::size_t>(fill.size(), 16));

    auto doc = BeginPdfDocument();
    Check(AddPdfPage(*doc, page, params) == Status::Ok);
    MemoryStream out;
    Check(EndPdfDocument(std::move(doc), out, params, {}) == Status::Ok);
    const std::string_view pdf(reinterpret_cast<const char*>(out.bytes().data()), out.bytes().size());

    const std::vector<std::size_t> objects = CheckCrossReference(pdf, 8);
    // A box over 14400 units a side is given in whole larger units (in the page object,
    // number 5, which holds no bytes of the input).
    const bool large = std::max(params.PDFPaperWidth, params.PDFPaperHeight) > 14400;
    const std::string_view page5 = pdf.substr(objects[4], objects[5] - objects[4]);
    Check((page5.find("/UserUnit ") != std::string_view::npos) == large);
    const std::string_view stream = StreamData(pdf, objects[2]);
    std::vector<std::uint8_t> rows;
    if (DecodeStream(stream, page, compression, rows)) {
        if (format == TIEPixelFormat::ie1g) MaskPadding(rows, page);
        Check(rows == PageRows(page));
    }
    return 0;
}
