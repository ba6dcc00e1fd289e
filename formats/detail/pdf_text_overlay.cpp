#include "formats/detail/pdf_text_overlay.h"

#include <qpdf/Pipeline.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <set>
#include <string>

#include "formats/deflate.h"
#include "formats/detail/pdf_invisible_text.h"
#include "formats/detail/pdf_stream_data.h"
#include "formats/pdf_objects.h"
#include "formats/pdf_text_layer.h"

namespace pagimo::formats::detail {

namespace {

constexpr const char* kLayerName = "/PagimoText";
// Our few small streams a page take the smallest zlib coding; it costs microseconds.
constexpr int kDeflateLevel = 9;

std::string Text(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

// Gives the stream data, Flate-coded (or as it is when the coder fails).
void SetCodedData(QPDFObjectHandle stream, std::span<const std::uint8_t> data) {
    std::vector<std::uint8_t> coded;
    if (DeflateEncode(data, kDeflateLevel, coded) == Status::Ok) {
        stream.replaceStreamData(Text(coded), QPDFObjectHandle::newName("/FlateDecode"),
                                 QPDFObjectHandle::newNull());
    } else {
        stream.replaceStreamData(std::string(data.begin(), data.end()), QPDFObjectHandle::newNull(),
                                 QPDFObjectHandle::newNull());
    }
}

std::string Number(double value) {
    std::vector<std::uint8_t> text;
    AppendPdfNumber(text, value);
    return Text(text);
}

// A name in the dictionary's keys not taken yet: /PagimoText, /PagimoText1, ...
std::string FreeName(QPDFObjectHandle dict) {
    std::string name = kLayerName;
    for (int i = 1; dict.hasKey(name); ++i) name = kLayerName + std::to_string(i);
    return name;
}

// The page's own resources dictionary, copied from what it has or inherits so that adding
// to it changes no other page.
QPDFObjectHandle OwnResources(PdfPageEntry& page) {
    QPDFObjectHandle resources = page.resources;
    resources = resources.isDictionary() ? resources.shallowCopy() : QPDFObjectHandle::newDictionary();
    page.page.replaceKey("/Resources", resources);
    page.resources = resources;
    return resources;
}

// Removes the invisible text of a content stream; the stream keeps its bytes when it has
// none. Returns the names it draws.
std::vector<std::string> Filtered(QPDFObjectHandle stream, const PdfReadLimits& limits) {
    std::vector<std::uint8_t> data;
    if (ReadStreamData(stream, qpdf_dl_specialized, limits.maxContentBytes, data).result != StreamRead::Ok)
        return {};
    FilteredContent filtered = WithoutInvisibleText(data);
    if (filtered.changed) SetCodedData(stream, filtered.content);
    return filtered.drawn;
}

// Removes the invisible text of the content and of the forms it draws, each form once.
void RemoveInvisibleText(QPDFObjectHandle contents, QPDFObjectHandle resources, const PdfReadLimits& limits,
                         int depth, std::set<QPDFObjGen>& done) {
    std::vector<QPDFObjectHandle> streams;
    if (contents.isStream()) streams.push_back(contents);
    for (int i = 0; contents.isArray() && i < contents.getArrayNItems(); ++i)
        streams.push_back(contents.getArrayItem(i));
    for (QPDFObjectHandle& stream : streams) {
        if (!stream.isStream() || !done.insert(stream.getObjGen()).second) continue;
        for (const std::string& name : Filtered(stream, limits)) {
            if (depth >= limits.maxFormDepth || !resources.isDictionary()) continue;
            QPDFObjectHandle xobjects = resources.getKey("/XObject");
            QPDFObjectHandle form = xobjects.isDictionary() ? xobjects.getKey(name)
                                                            : QPDFObjectHandle::newNull();
            if (!form.isStream() || !form.getDict().getKey("/Subtype").isNameAndEquals("/Form")) continue;
            QPDFObjectHandle own = form.getDict().getKey("/Resources");
            RemoveInvisibleText(form, own.isDictionary() ? own : resources, limits, depth + 1, done);
        }
    }
}

// Writes the pipeline's bytes to a Stream.
class StreamPipeline final : public Pipeline {
public:
    explicit StreamPipeline(Stream& out) : Pipeline("output", nullptr), m_out(out) {}
    void write(unsigned char const* data, size_t length) override {
        if (!m_out.writeAll({data, length})) m_failed = true;
    }
    void finish() override {}
    bool failed() const { return m_failed; }

private:
    Stream& m_out;
    bool m_failed = false;
};

}  // namespace

QPDFObjectHandle TextOverlay::font(QPDF& pdf) {
    if (m_font.isInitialized()) return m_font;
    // The font's objects refer to each other by number, so they take consecutive numbers
    // from the first: dictionaries are reserved and filled in once all are numbered,
    // streams made at once with their coded bytes and their dictionary's other entries.
    const int first = pdf.makeIndirectObject(QPDFObjectHandle::newNull()).getObjectID();
    const std::vector<PdfObjectPtr> objects = PdfTextLayerFontObjects(first);
    std::vector<QPDFObjectHandle> handles = {pdf.getObjectByID(first, 0)};
    for (std::size_t i = 0; i < objects.size(); ++i) {
        const auto* stream = dynamic_cast<const TIEPDFStreamObject*>(objects[i].get());
        if (stream == nullptr) {
            if (i > 0) handles.push_back(pdf.makeIndirectObject(QPDFObjectHandle::newNull()));
            continue;
        }
        QPDFObjectHandle made = pdf.newStream();
        std::vector<std::uint8_t> body;
        stream->dictionary().WriteBody(body);
        QPDFObjectHandle dict = QPDFObjectHandle::parse(&pdf, Text(body), "text layer font");
        for (const std::string& key : dict.getKeys())
            if (key != "/Length" && key != "/Filter") made.getDict().replaceKey(key, dict.getKey(key));
        made.replaceStreamData(Text(stream->data()), dict.getKey("/Filter"), QPDFObjectHandle::newNull());
        if (i == 0) throw std::logic_error("the text layer font does not begin with a dictionary");
        handles.push_back(made);
    }
    for (std::size_t i = 0; i < objects.size(); ++i) {
        if (handles[i].getObjectID() != first + static_cast<int>(i))
            throw std::logic_error("the text layer font's objects are not numbered in order");
        if (handles[i].isStream()) continue;
        std::vector<std::uint8_t> body;
        objects[i]->WriteBody(body);
        pdf.replaceObject(handles[i].getObjGen(), QPDFObjectHandle::parse(&pdf, Text(body), "text layer font"));
    }
    m_font = pdf.getObjectByID(first, 0);
    return m_font;
}

PdfResult TextOverlay::add(QPDF& pdf, PdfPageEntry& page, const PageLayout& layout, const PdfTextLayer& layer,
                           bool replaceInvisibleText, const PdfReadLimits& limits) {
    if (replaceInvisibleText) {
        std::set<QPDFObjGen> done;
        RemoveInvisibleText(page.page.getKey("/Contents"), page.resources, limits, 0, done);
    }
    if (layer.content.empty() || layer.width <= 0 || layer.height <= 0) return {};
    QPDFObjectHandle form = pdf.newStream();
    SetCodedData(form, layer.content);
    QPDFObjectHandle dict = form.getDict();
    dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
    dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
    dict.replaceKey("/BBox",
                    QPDFObjectHandle::newArray(QPDFObjectHandle::Rectangle(0, 0, layer.width, layer.height)));
    QPDFObjectHandle fonts = QPDFObjectHandle::newDictionary();
    fonts.replaceKey(std::string("/") + kTextLayerFont, font(pdf));
    QPDFObjectHandle formResources = QPDFObjectHandle::newDictionary();
    formResources.replaceKey("/Font", fonts);
    dict.replaceKey("/Resources", formResources);

    QPDFObjectHandle resources = OwnResources(page);
    QPDFObjectHandle xobjects = resources.getKey("/XObject");
    xobjects = xobjects.isDictionary() ? xobjects.shallowCopy() : QPDFObjectHandle::newDictionary();
    const std::string name = FreeName(xobjects);
    xobjects.replaceKey(name, form);
    resources.replaceKey("/XObject", xobjects);

    // The page's content is wrapped in q ... Q, so that a matrix it leaves set does not
    // move the layer.
    const PdfMatrix m = LayerMatrix(layout, layer.width, layer.height);
    const std::string draw = "\nQ\nq " + Number(m.a) + " " + Number(m.b) + " " + Number(m.c) + " " +
                             Number(m.d) + " " + Number(m.e) + " " + Number(m.f) + " cm " + name + " Do Q\n";
    QPDFPageObjectHelper helper(page.page);
    helper.addPageContents(pdf.newStream("q\n"), true);
    helper.addPageContents(pdf.newStream(draw), false);
    return {};
}

PdfResult WritePdf(QPDF& pdf, Stream& out) {
    StreamPipeline pipeline(out);
    QPDFWriter writer(pdf);
    writer.setOutputPipeline(&pipeline);
    writer.setDecodeLevel(qpdf_dl_none);
    writer.setCompressStreams(false);
    writer.setPreserveEncryption(true);
    // The dictionaries go into compressed object streams (PDF 1.5), which takes back more
    // than the layers' own objects add; no stream's bytes change.
    writer.setObjectStreamMode(qpdf_o_generate);
    writer.write();
    if (pipeline.failed()) return {Status::WriteFailed, PdfProblem::None};
    return {};
}

}  // namespace pagimo::formats::detail
