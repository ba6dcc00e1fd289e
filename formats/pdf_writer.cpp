/*
 * Writes a PDF of one image per page to a stream, each object numbered by its place in the write
 * order. Object 1 is the catalog and 2 the shared resources; page k takes 3k for its image, 3k + 1
 * for its content and 3k + 2 for its dictionary, then come the page tree, information, metadata
 * and trailing objects. References go out ahead of their targets, so the page count is fixed at
 * construction and that many AddPage calls must succeed before Finish. The PDFDocument functions
 * gather encoded pages in memory and run the same writer at the end.
 */
#include "formats/pdf_writer.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <ctime>
#include <string_view>

#include "formats/detail/pdf_page_image.h"
#include "formats/fax_source.h"
#include "formats/pdf_metadata.h"
#include "formats/pdf_text_layer.h"

namespace pagimo::formats {

namespace {

void AppendUnsigned(std::vector<std::uint8_t>& out, std::uint64_t value) {
    // The largest 64-bit value has 20 digits, so to_chars cannot run out of room here.
    std::array<char, 24> buf{};
    const auto result = std::to_chars(buf.data(), buf.data() + buf.size(), value);
    out.insert(out.end(), buf.data(), result.ptr);
}

// Pads on the left with zeros, 7 in 2 digits giving 07; a value with more digits is written whole,
// not cut.
void AppendPadded(std::vector<std::uint8_t>& out, std::uint64_t value, std::size_t digits) {
    std::vector<std::uint8_t> text;
    AppendUnsigned(text, value);
    if (text.size() < digits) out.insert(out.end(), digits - text.size(), '0');
    out.insert(out.end(), text.begin(), text.end());
}

// Page placement: the image scaled by the smaller of the two page-to-image ratios,
// each drawn side truncated and at least 1. Computed on integers so that a side that
// fits exactly is not lost to rounding (566 / 1700 x 1700 is 566, not 565.99...).
struct Placement {
    std::int64_t width = 1;
    std::int64_t height = 1;
};

// Compares the ratios by cross-multiplying: for 1000 x 500 on 612 x 792, 306000 <= 792000, so the
// width is the tight side and the result is 612 x 306. The image's sides are divisors and must be
// positive; 64-bit operands hold the products of int sides.
Placement FitImage(std::int64_t width, std::int64_t height, std::int64_t paperWidth, std::int64_t paperHeight) {
    Placement p;
    if (paperWidth * height <= paperHeight * width) {
        p.width = paperWidth;
        p.height = height * paperWidth / width;
    } else {
        p.height = paperHeight;
        p.width = width * paperHeight / height;
    }
    p.width = std::max<std::int64_t>(p.width, 1);
    p.height = std::max<std::int64_t>(p.height, 1);
    return p;
}

// PDF's y axis runs up from the page's bottom, so paperHeight - height sets the image against the
// top left corner: 612 x 306 on a page 792 high is drawn at y = 486. The overlay follows the Q, so
// it is in page points, free of the image's scaling.
std::vector<std::uint8_t> ContentBytes(const Placement& p, int paperHeight, std::size_t imageKey,
                                       std::span<const std::uint8_t> overlay) {
    std::vector<std::uint8_t> c;
    AppendText(c, "q\n");
    AppendPdfNumber(c, static_cast<double>(p.width));
    AppendText(c, " 0 0 ");
    AppendPdfNumber(c, static_cast<double>(p.height));
    AppendText(c, " 0 ");
    AppendPdfNumber(c, static_cast<double>(paperHeight - p.height));
    AppendText(c, " cm\n/lm");
    AppendUnsigned(c, imageKey);
    AppendText(c, " Do\nQ");
    if (!overlay.empty()) {
        c.push_back('\n');
        c.insert(c.end(), overlay.begin(), overlay.end());
    }
    return c;
}

std::unique_ptr<TIEPDFArrayObject> MediaBox(double width, double height) {
    auto box = std::make_unique<TIEPDFArrayObject>();
    box->Add(PdfNumber(0));
    box->Add(PdfNumber(0));
    box->Add(PdfNumber(width));
    box->Add(PdfNumber(height));
    return box;
}

// A page box may measure at most 14400 units a side (ISO 32000-1, annex C.2). A larger
// page is given in units of `unit` points (UserUnit, ISO 32000-1, 14.11.2.1): its box and
// its content scaled down by that whole factor, so that it keeps its size in readers
// that honour UserUnit and is still a valid, smaller page in those that do not.
constexpr int kMaxPageUnits = 14400;

// Rounds the division up so that the longer side stays within the limit: 14400 gives 1, 14401
// gives 2 and 30000 gives 3.
int PageUnit(int paperWidth, int paperHeight) {
    const int side = std::max(paperWidth, paperHeight);
    return side > kMaxPageUnits ? (side + kMaxPageUnits - 1) / kMaxPageUnits : 1;
}

// The content drawn in units of `unit` points: the page's own content inside a matrix
// that scales it down.
std::vector<std::uint8_t> InUnits(std::vector<std::uint8_t> content, int unit) {
    if (unit == 1) return content;
    std::vector<std::uint8_t> scaled;
    AppendText(scaled, "q\n");
    AppendPdfNumber(scaled, 1.0 / unit);
    AppendText(scaled, " 0 0 ");
    AppendPdfNumber(scaled, 1.0 / unit);
    AppendText(scaled, " 0 0 cm\n");
    scaled.insert(scaled.end(), content.begin(), content.end());
    AppendText(scaled, "\nQ");
    return scaled;
}

// positions[i] is the byte offset of object i + 1, counted from the start of the file; xrefPos is
// the offset of this table itself. The size is one more than the positions because object 0, the
// free entry, is counted too.
std::vector<std::uint8_t> CrossReference(const std::vector<std::uint64_t>& positions, int infoNumber,
                                         std::uint64_t xrefPos) {
    const std::uint64_t size = positions.size() + 1;
    std::vector<std::uint8_t> t;
    t.reserve(64 + 20 * size);
    AppendText(t, "xref\n0 ");
    AppendUnsigned(t, size);
    AppendText(t, "\n0000000000 65535 f \n");
    for (const std::uint64_t position : positions) {
        // The format fixes an entry at 20 bytes, 10 digits and the 10 characters after them, so
        // readers can seek to one by number. The space before the newline is needed for that
        // length.
        AppendPadded(t, position, 10);
        AppendText(t, " 00000 n \n");
    }
    AppendText(t, "trailer\n<< /Size ");
    AppendUnsigned(t, size);
    AppendText(t, "\n/Root 1 0 R\n/Info ");
    AppendUnsigned(t, static_cast<std::uint64_t>(infoNumber));
    AppendText(t, " 0 R\n>>\nstartxref\n");
    AppendUnsigned(t, xrefPos);
    AppendText(t, "\n%%EOF\n");
    return t;
}

}  // namespace

PdfDateTime PdfLocalDateTime(std::chrono::system_clock::time_point time) {
    const std::time_t t = std::chrono::system_clock::to_time_t(time);
    std::tm local{};
    if (localtime_r(&t, &local) == nullptr) return {};
    // tm counts years from 1900 and months from 0, and tm_gmtoff is in seconds east of UTC.
    return {local.tm_year + 1900,
            local.tm_mon + 1,
            local.tm_mday,
            local.tm_hour,
            local.tm_min,
            local.tm_sec,
            static_cast<int>(local.tm_gmtoff / 60)};
}

// Clamping keeps each field to its fixed number of digits and stops a negative one from turning
// into a huge unsigned value. Without a known offset the text ends after the seconds.
std::string PdfDateText(const PdfDateTime& time) {
    std::vector<std::uint8_t> t;
    AppendText(t, "D:");
    AppendPadded(t, static_cast<std::uint64_t>(std::clamp(time.year, 0, 9999)), 4);
    for (const int field : {time.month, time.day, time.hour, time.minute, time.second}) {
        AppendPadded(t, static_cast<std::uint64_t>(std::clamp(field, 0, 99)), 2);
    }
    if (time.utcOffsetMinutes) {
        const int offset = *time.utcOffsetMinutes;
        // The cap of 5999 minutes keeps the hours to two digits. An offset of -330 is split by
        // magnitude, 330 / 60 and 330 % 60, into -05'30'.
        const auto magnitude =
            static_cast<std::uint64_t>(std::min(offset < 0 ? -offset : offset, 99 * 60 + 59));
        if (offset == 0) {
            AppendText(t, "Z");
        } else {
            t.push_back(offset < 0 ? '-' : '+');
            AppendPadded(t, magnitude / 60, 2);
            t.push_back('\'');
            AppendPadded(t, magnitude % 60, 2);
            t.push_back('\'');
        }
    }
    return {t.begin(), t.end()};
}

// The encoder fills the stream and may update params; out is assigned only on success, so a
// failure leaves the caller's page as it was.
Status EncodePdfPage(const TIEBitmap& bitmap, TIOParamsVals& params, PdfPageImage& out) {
    auto image = std::make_unique<TIEPDFStreamObject>();
    if (const Status s = detail::EncodePdfPageImage(bitmap, params, *image); s != Status::Ok) {
        return s;
    }
    auto& dict = image->dictionary();
    // Inserted by index to stand ahead of the entries the encoder has already added.
    dict.Insert(0, "Type", PdfName("XObject"));
    dict.Insert(1, "Subtype", PdfName("Image"));
    const int width = PageWidth(bitmap);
    const int height = PageHeight(bitmap);
    dict.Add("Width", PdfNumber(width));
    dict.Add("Height", PdfNumber(height));
    out = {std::move(image), width, height};
    return Status::Ok;
}

PdfImageSize PdfFitImage(std::int64_t width, std::int64_t height, std::int64_t paperWidth,
                         std::int64_t paperHeight) {
    const Placement p = FitImage(width, height, paperWidth, paperHeight);
    return {p.width, p.height};
}

// Both resolutions must be stated and plausible, or neither is used, so the page keeps the image's
// proportions. 1700 pixels at 200 dpi make 612 points; without a resolution, a third of the
// pixels, 566.
void SetPdfPageBox(TIOParamsVals& params, int width, int height) {
    const auto plausible = [](int dpi) { return dpi >= 10 && dpi <= 10000; };
    const bool real = params.DpiStated && plausible(params.DpiX) && plausible(params.DpiY);
    const auto points = [real](int pixels, int dpi) {
        const double size = real ? std::round(pixels * 72.0 / dpi) : pixels / 3;
        // Clamped while still a double, since converting one beyond int's range is undefined; a
        // side of 2 pixels without a resolution gives 0 and is raised to 1.
        return static_cast<int>(std::clamp(size, 1.0, 2147483647.0));
    };
    params.PDFPaperWidth = points(width, params.DpiX);
    params.PDFPaperHeight = points(height, params.DpiY);
}

PdfStreamWriter::PdfStreamWriter(Stream& out, int pageCount, PdfObjectPtr fonts)
    : m_out(out), m_pageCount(std::max(pageCount, 0)) {
    std::vector<std::uint8_t> header;
    AppendText(header, "%PDF-1.4\n%");
    // Bytes above 127 in a comment near the top mark the file as binary, by PDF convention.
    header.insert(header.end(), {0xC8, 0xD2, 0xF0, 0xFE, '\n'});
    Put(header);
    // Put does not advance m_position; whoever calls it does, so the header is counted here.
    m_position = header.size();

    TIEPDFDictionaryObject catalog;
    catalog.Add("Type", PdfName("Catalog"));
    catalog.Add("Pages", PdfRef(PageTreeNumber()));
    // Finish writes the metadata two objects after the page tree and must keep that order for this
    // reference to hold.
    catalog.Add("Metadata", PdfRef(PageTreeNumber() + 2));
    Write(catalog);

    TIEPDFDictionaryObject resources;
    auto procSet = std::make_unique<TIEPDFArrayObject>();
    procSet->Add(PdfName("PDF"));
    procSet->Add(PdfName("ImageB"));
    if (fonts) procSet->Add(PdfName("Text"));
    resources.Add("ProcSet", std::move(procSet));
    if (fonts) resources.Add("Font", std::move(fonts));
    auto xobjects = std::make_unique<TIEPDFDictionaryObject>();
    // One resources object serves all pages, so it names every image before any exists;
    // ContentBytes draws page k's image by the same name, lm followed by k.
    for (int page = 1; page <= m_pageCount; ++page) {
        xobjects->Add("lm" + std::to_string(page), PdfRef(3 * page));
    }
    resources.Add("XObject", std::move(xobjects));
    Write(resources);
}

// Gathers small pieces into blocks. Pending bytes are flushed before a large piece goes straight
// out, which keeps the file in order.
void PdfStreamWriter::Put(std::span<const std::uint8_t> bytes) {
    if (m_pending.size() + bytes.size() > kWriteBlock) Flush();
    if (bytes.size() >= kWriteBlock) {
        m_failed = m_failed || !m_out.writeAll(bytes);
    } else {
        m_pending.insert(m_pending.end(), bytes.begin(), bytes.end());
    }
}

void PdfStreamWriter::Flush() {
    if (m_pending.empty()) return;
    // Once a write has failed, no more are tried; the flag stays set and a later AddPage or Finish
    // reports it.
    m_failed = m_failed || !m_out.writeAll(m_pending);
    m_pending.clear();
}

void PdfStreamWriter::Write(const TIEPDFObject& object) {
    // The position is recorded before any byte of the object, and the new count is its number, so
    // the order of Write calls alone must match the numbers used in references.
    m_positions.push_back(m_position);
    std::vector<std::uint8_t> buf;
    AppendUnsigned(buf, m_positions.size());
    AppendText(buf, " 0 obj\n");
    const auto* stream = dynamic_cast<const TIEPDFStreamObject*>(&object);
    if (stream) {
        // The stream's bytes go out as their own block, not copied into the buffer.
        stream->dictionary().WriteBody(buf);
        AppendText(buf, "\nstream\n");
        Put(buf);
        Put(stream->data());
        m_position += buf.size() + stream->data().size();
        buf.clear();
        AppendText(buf, "\nendstream");
    } else {
        object.WriteBody(buf);
    }
    AppendText(buf, "\nendobj\n");
    Put(buf);
    m_position += buf.size();
}

Status PdfStreamWriter::AddPage(PdfPageImage page, int paperWidth, int paperHeight,
                                std::span<const std::uint8_t> overlay, int rotate) {
    if (m_pagesAdded == m_pageCount || !page.image) return Status::Internal;
    const int key = ++m_pagesAdded;
    const int imageNumber = 3 * key;
    Write(*page.image);
    // Frees the image's bytes as soon as they are written, before the page's other objects are
    // built.
    page.image.reset();

    const Placement placement = FitImage(page.width, page.height, paperWidth, paperHeight);
    const int unit = PageUnit(paperWidth, paperHeight);
    TIEPDFStreamObject content;
    // A page with an overlay (a text layer) is coded: its text is most of its bytes.
    std::vector<std::uint8_t> bytes = InUnits(
        ContentBytes(placement, paperHeight, static_cast<std::size_t>(key), overlay), unit);
    if (overlay.empty()) content.SetData(std::move(bytes));
    else SetFlateData(content, std::move(bytes));
    Write(content);

    TIEPDFDictionaryObject pageDict;
    pageDict.Add("Type", PdfName("Page"));
    pageDict.Add("Resources", PdfRef(2));
    pageDict.Add("MediaBox",
                 MediaBox(static_cast<double>(paperWidth) / unit, static_cast<double>(paperHeight) / unit));
    if (unit > 1) pageDict.Add("UserUnit", PdfNumber(unit));
    pageDict.Add("Contents", PdfRef(imageNumber + 1));
    pageDict.Add("Parent", PdfRef(PageTreeNumber()));
    // Only whole quarter turns are written, brought into 90 to 270: -90 becomes 270 and 450
    // becomes 90. Other angles are dropped.
    if (rotate % 90 == 0 && rotate % 360 != 0) pageDict.Add("Rotate", PdfNumber((rotate % 360 + 360) % 360));
    Write(pageDict);
    return m_failed ? Status::WriteFailed : Status::Ok;
}

Status PdfStreamWriter::Finish(const TIOParamsVals& first, const PdfDateTime& creation,
                               const std::vector<PdfObjectPtr>& trailing) {
    if (m_pagesAdded != m_pageCount) return Status::Internal;
    TIEPDFDictionaryObject tree;
    tree.Add("Type", PdfName("Pages"));
    auto kids = std::make_unique<TIEPDFArrayObject>();
    for (int page = 1; page <= m_pageCount; ++page) kids->Add(PdfRef(3 * page + 2));
    tree.Add("Kids", std::move(kids));
    tree.Add("Count", PdfNumber(m_pageCount));
    Write(tree);
    Write(*PdfInformation(first, creation));
    // Taken right after the information object is written, while the count of positions is still
    // its number.
    const auto infoNumber = static_cast<int>(m_positions.size());
    Write(*PdfXmpMetadata(first, creation));
    // With 2 pages the tree is 9, the information 10 and the metadata 11, so trailing objects
    // start at 12; the font references given to the constructor must count from there.
    for (const PdfObjectPtr& object : trailing) Write(*object);
    Put(CrossReference(m_positions, infoNumber, m_position));
    // Bytes may still be pending after AddPage has returned Ok, so the result is known only after
    // this last flush.
    Flush();
    return m_failed ? Status::WriteFailed : Status::Ok;
}

std::unique_ptr<PDFDocument> BeginPdfDocument() { return std::make_unique<PDFDocument>(); }

// The paper size is copied from params now, so it must be set before the call.
void AddEncodedPdfPage(PDFDocument& document, PdfPageImage page, const TIOParamsVals& params) {
    document.pages.push_back({std::move(page), params.PDFPaperWidth, params.PDFPaperHeight});
}

Status AddPdfPage(PDFDocument& document, const TIEBitmap& bitmap, TIOParamsVals& params) {
    PdfPageImage page;
    if (const Status s = EncodePdfPage(bitmap, params, page); s != Status::Ok) return s;
    AddEncodedPdfPage(document, std::move(page), params);
    return Status::Ok;
}

Status EndPdfDocument(std::unique_ptr<PDFDocument> document, Stream& out, const TIOParamsVals& first,
                      const PdfDateTime& creation) {
    if (!document) return Status::Internal;
    PdfStreamWriter writer(out, static_cast<int>(document->pages.size()));
    for (auto& page : document->pages) {
        // The status can go unread: a failed write stays flagged, and a refused page leaves the
        // count short, so Finish returns the error in either case.
        writer.AddPage(std::move(page.image), page.paperWidth, page.paperHeight);
    }
    return writer.Finish(first, creation);
}

}  // namespace pagimo::formats
