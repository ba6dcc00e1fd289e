#include "formats/pdf_writer.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <ctime>
#include <string_view>

#include "formats/detail/pdf_page_image.h"

namespace pagimo::formats {

namespace {

void AppendUnsigned(std::vector<std::uint8_t>& out, std::uint64_t value) {
    std::array<char, 24> buf{};
    const auto result = std::to_chars(buf.data(), buf.data() + buf.size(), value);
    out.insert(out.end(), buf.data(), result.ptr);
}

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

Placement FitImage(std::int64_t width, std::int64_t height, std::int64_t paperWidth,
                   std::int64_t paperHeight) {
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

std::vector<std::uint8_t> ContentBytes(const Placement& p, int paperHeight, std::size_t imageKey) {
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
    return c;
}

std::unique_ptr<TIEPDFArrayObject> MediaBox(int width, int height) {
    auto box = std::make_unique<TIEPDFArrayObject>();
    box->Add(PdfNumber(0));
    box->Add(PdfNumber(0));
    box->Add(PdfNumber(width));
    box->Add(PdfNumber(height));
    return box;
}

void AddPageTree(PDFDocument& doc) {
    auto tree = std::make_unique<TIEPDFDictionaryObject>();
    tree->Add("Type", PdfName("Pages"));
    auto kids = std::make_unique<TIEPDFArrayObject>();
    for (const auto* page : doc.pages) kids->Add(PdfRef(page->number));
    tree->Add("Kids", std::move(kids));
    tree->Add("Count", PdfNumber(static_cast<double>(doc.pages.size())));
    const int treeNumber = doc.Register(std::move(tree))->number;
    for (auto* page : doc.pages) page->Add("Parent", PdfRef(treeNumber));
    doc.catalog->Add("Pages", PdfRef(treeNumber));
}

int AddInformation(PDFDocument& doc, const TIOParamsVals& first, const PdfDateTime& creation) {
    auto info = std::make_unique<TIEPDFDictionaryObject>();
    const std::pair<const char*, const std::string*> texts[] = {
        {"Title", &first.PDFTitle},       {"Author", &first.PDFAuthor},
        {"Subject", &first.PDFSubject},   {"Keywords", &first.PDFKeywords},
        {"Creator", &first.PDFCreator},   {"Producer", &first.PDFProducer},
    };
    for (const auto& [key, text] : texts) {
        if (!text->empty()) info->Add(key, PdfString(*text));
    }
    info->Add("CreationDate", PdfString(PdfDateText(creation)));
    return doc.Register(std::move(info))->number;
}

// Writes the objects, one block per object (a stream's bytes as their own block), and
// records each object's offset for the cross-reference table.
bool WriteObjects(PDFDocument& doc, Stream& out, std::uint64_t start) {
    std::uint64_t pos = start;
    std::vector<std::uint8_t> buf;
    auto flush = [&]() {
        const bool ok = out.writeAll(buf);
        pos += buf.size();
        buf.clear();
        return ok;
    };
    for (const auto& object : doc.objects) {
        object->position = pos;
        AppendUnsigned(buf, static_cast<std::uint64_t>(object->number));
        AppendText(buf, " 0 obj\n");
        if (const auto* stream = dynamic_cast<const TIEPDFStreamObject*>(object.get())) {
            stream->dictionary().WriteBody(buf);
            AppendText(buf, "\nstream\n");
            if (!flush()) return false;
            if (!out.writeAll(stream->data())) return false;
            pos += stream->data().size();
            AppendText(buf, "\nendstream");
        } else {
            object->WriteBody(buf);
        }
        AppendText(buf, "\nendobj\n");
        if (!flush()) return false;
    }
    return true;
}

std::vector<std::uint8_t> CrossReference(const PDFDocument& doc, int infoNumber,
                                         std::uint64_t xrefPos) {
    const std::uint64_t size = doc.objects.size() + 1;
    std::vector<std::uint8_t> t;
    t.reserve(64 + 20 * size);
    AppendText(t, "xref\n0 ");
    AppendUnsigned(t, size);
    AppendText(t, "\n0000000000 65535 f \n");
    for (const auto& object : doc.objects) {
        AppendPadded(t, object->position, 10);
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
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
            local.tm_hour,        local.tm_min,     local.tm_sec};
}

std::string PdfDateText(const PdfDateTime& time) {
    std::vector<std::uint8_t> t;
    AppendText(t, "D:");
    AppendPadded(t, static_cast<std::uint64_t>(std::clamp(time.year, 0, 9999)), 4);
    for (const int field : {time.month, time.day, time.hour, time.minute, time.second}) {
        AppendPadded(t, static_cast<std::uint64_t>(std::clamp(field, 0, 99)), 2);
    }
    return {t.begin(), t.end()};
}

std::unique_ptr<PDFDocument> BeginPdfDocument() {
    auto doc = std::make_unique<PDFDocument>();
    auto catalog = std::make_unique<TIEPDFDictionaryObject>();
    catalog->Add("Type", PdfName("Catalog"));
    doc->catalog = doc->Register(std::move(catalog));

    auto resources = std::make_unique<TIEPDFDictionaryObject>();
    auto procSet = std::make_unique<TIEPDFArrayObject>();
    procSet->Add(PdfName("PDF"));
    procSet->Add(PdfName("ImageB"));
    resources->Add("ProcSet", std::move(procSet));
    auto xobjects = std::make_unique<TIEPDFDictionaryObject>();
    doc->xobjects = xobjects.get();
    resources->Add("XObject", std::move(xobjects));
    doc->resources = doc->Register(std::move(resources));
    return doc;
}

Status EncodePdfPage(const TIEBitmap& bitmap, TIOParamsVals& params, PdfPageImage& out) {
    auto image = std::make_unique<TIEPDFStreamObject>();
    if (const Status s = detail::EncodePdfPageImage(bitmap, params, *image); s != Status::Ok) {
        return s;
    }
    auto& dict = image->dictionary();
    dict.Insert(0, "Type", PdfName("XObject"));
    dict.Insert(1, "Subtype", PdfName("Image"));
    dict.Add("Width", PdfNumber(bitmap.Width()));
    dict.Add("Height", PdfNumber(bitmap.Height()));
    out = {std::move(image), bitmap.Width(), bitmap.Height()};
    return Status::Ok;
}

void AddEncodedPdfPage(PDFDocument& document, PdfPageImage page, const TIOParamsVals& params) {
    document.images.push_back(document.Register(std::move(page.image)));
    const std::size_t key = document.images.size();

    const Placement placement =
        FitImage(page.width, page.height, params.PDFPaperWidth, params.PDFPaperHeight);
    auto content = std::make_unique<TIEPDFStreamObject>();
    content->SetData(ContentBytes(placement, params.PDFPaperHeight, key));
    document.contents.push_back(document.Register(std::move(content)));

    document.xobjects->Add("lm" + std::to_string(key), PdfRef(document.images.back()->number));

    auto pageDict = std::make_unique<TIEPDFDictionaryObject>();
    pageDict->Add("Type", PdfName("Page"));
    pageDict->Add("Resources", PdfRef(document.resources->number));
    pageDict->Add("MediaBox", MediaBox(params.PDFPaperWidth, params.PDFPaperHeight));
    pageDict->Add("Contents", PdfRef(document.contents.back()->number));
    document.pages.push_back(document.Register(std::move(pageDict)));
}

Status AddPdfPage(PDFDocument& document, const TIEBitmap& bitmap, TIOParamsVals& params) {
    PdfPageImage page;
    if (const Status s = EncodePdfPage(bitmap, params, page); s != Status::Ok) return s;
    AddEncodedPdfPage(document, std::move(page), params);
    return Status::Ok;
}

Status EndPdfDocument(std::unique_ptr<PDFDocument> document, Stream& out,
                      const TIOParamsVals& first, const PdfDateTime& creation) {
    if (!document) return Status::Internal;
    PDFDocument& doc = *document;
    AddPageTree(doc);
    const int infoNumber = AddInformation(doc, first, creation);

    std::vector<std::uint8_t> header;
    AppendText(header, "%PDF-1.4\n%");
    header.insert(header.end(), {0xC8, 0xD2, 0xF0, 0xFE, '\n'});
    const std::uint64_t start = out.position();
    if (!out.writeAll(header)) return Status::WriteFailed;
    if (!WriteObjects(doc, out, header.size())) return Status::WriteFailed;
    const std::uint64_t xrefPos = out.position() - start;
    if (!out.writeAll(CrossReference(doc, infoNumber, xrefPos))) return Status::WriteFailed;
    return Status::Ok;
}

}  // namespace pagimo::formats
