/*
 * Reads a page's drawing operators without rendering them and records the images with their
 * matrices, the rectangular clips, and flags for text, other painting and effects. The streams are
 * joined into one buffer and split into tokens; operands pile up until an operator word arrives,
 * which acts on them and empties the pile. Drawing a form scans its stream the same way, one level
 * deeper. Each level has its own graphics state, while the byte budget and the results are shared.
 * The flags are only ever raised during a scan, and anything the scan cannot describe exactly
 * raises effects.
 */
#include "formats/detail/pdf_content_scan.h"

#include <qpdf/Buffer.hh>
#include <qpdf/BufferInputSource.hh>
#include <qpdf/QPDFTokenizer.hh>

#include <charconv>
#include <memory>
#include <string>

#include "formats/detail/pdf_stream_data.h"

namespace pagimo::formats::detail {

namespace {

// The graphics state parts the scan follows (ISO 32000-1, 8.4 and 9.3).
struct GraphicsState {
    PdfMatrix ctm;
    // Kept beside the matrix so that Q brings back both together.
    int textMode = 0;
};

// q nesting deeper than this is counted but not saved: no real content gets near it.
constexpr std::size_t kMaxSavedStates = 1024;

// True when an upright rectangle stays upright: scaling and mirroring leave b and c at zero,
// quarter turns leave a and d at zero. The tolerance follows the matrix's size, so for 612 0 0 792
// entries up to about 0.0014 count as zero.
bool AxisAligned(const PdfMatrix& m) {
    const double scale = std::abs(m.a) + std::abs(m.b) + std::abs(m.c) + std::abs(m.d);
    const double tolerance = 1e-6 * scale;
    return (std::abs(m.b) <= tolerance && std::abs(m.c) <= tolerance) ||
           (std::abs(m.a) <= tolerance && std::abs(m.d) <= tolerance);
}

// Mode 3 neither fills nor strokes, and mode 7 only adds the text to the clip.
bool InvisibleTextMode(int mode) { return mode == 3 || mode == 7; }

// Whether an extended graphics state changes how things are painted: soft masks, blend
// modes other than Normal, constant alpha below 1 (ISO 32000-1, 11.6.4).
bool HasEffects(QPDFObjectHandle state) {
    if (!state.isDictionary()) return false;
    QPDFObjectHandle mask = state.getKey("/SMask");
    // /None switches a soft mask off, so it is no effect.
    if (!mask.isNull() && !(mask.isName() && mask.getName() == "/None")) return true;
    QPDFObjectHandle blend = state.getKey("/BM");
    // A list of blend modes counts as an effect without a look at its entries.
    if (blend.isArray()) return true;
    if (blend.isName() && blend.getName() != "/Normal" && blend.getName() != "/Compatible") return true;
    for (const char* key : {"/CA", "/ca"}) {
        QPDFObjectHandle alpha = state.getKey(key);
        if (alpha.isNumber() && alpha.getNumericValue() < 1.0) return true;
    }
    return false;
}

// Gives null when any step of the lookup is missing, so callers need only test the type of what
// they get.
QPDFObjectHandle Resource(QPDFObjectHandle resources, const char* category, const std::string& name) {
    if (!resources.isDictionary()) return QPDFObjectHandle::newNull();
    QPDFObjectHandle dict = resources.getKey(category);
    return dict.isDictionary() ? dict.getKey(name) : QPDFObjectHandle::newNull();
}

// Falls back to the default matrix unless the array holds exactly six numbers; a partly numeric
// array is not used in part.
PdfMatrix MatrixOf(QPDFObjectHandle array) {
    PdfMatrix m;
    if (!array.isArray() || array.getArrayNItems() != 6) return m;
    double v[6];
    for (int i = 0; i < 6; ++i) {
        QPDFObjectHandle item = array.getArrayItem(i);
        if (!item.isNumber()) return {};
        v[i] = item.getNumericValue();
    }
    return {v[0], v[1], v[2], v[3], v[4], v[5]};
}

// Serves one page together with the forms it draws. It keeps references to the limits and the
// results, so both must outlive it.
class Scanner {
public:
    Scanner(const PdfReadLimits& limits, ContentScan& scan) : m_limits(limits), m_scan(scan) {}

    // Scans one content (a stream or an array of streams) drawn with ctm and resources.
    PdfResult scan(QPDFObjectHandle contents, QPDFObjectHandle resources, const PdfMatrix& ctm, int depth) {
        // Must live until tokens returns, which reads these bytes in place.
        std::vector<std::uint8_t> data;
        if (const PdfResult read = readContent(contents, data); !read.ok()) return read;
        return tokens(data, resources, ctm, depth);
    }

private:
    PdfResult readContent(QPDFObjectHandle contents, std::vector<std::uint8_t>& data) {
        std::vector<QPDFObjectHandle> streams;
        if (contents.isStream()) {
            streams.push_back(contents);
        } else if (contents.isArray()) {
            for (int i = 0; i < contents.getArrayNItems(); ++i) streams.push_back(contents.getArrayItem(i));
        }
        std::vector<std::uint8_t> part;
        for (QPDFObjectHandle& stream : streams) {
            if (!stream.isStream()) continue;
            // Cannot wrap: the scan stops with TooLarge as soon as m_used passes the limit.
            const std::uint64_t left = m_limits.maxContentBytes - m_used;
            const StreamReadResult read = ReadStreamData(stream, qpdf_dl_specialized, left, part);
            if (read.result == StreamRead::TooLarge) return {Status::TooLarge, PdfProblem::StreamTooLarge};
            // Damaged content is scanned as far as it decoded, and the page is then rendered;
            // content in a coding qpdf cannot decode is not scanned at all.
            const bool filtered = !stream.getDict().getKey("/Filter").isNull();
            if (read.result == StreamRead::Damaged || (filtered && !read.decoded)) m_scan.effects = true;
            if (filtered && !read.decoded) continue;
            // The extra byte is the line break added below. With a limit of 100, streams of 60 and
            // 39 bytes come to 61 + 40 = 101 and are refused.
            m_used += part.size() + 1;
            if (m_used > m_limits.maxContentBytes) return {Status::TooLarge, PdfProblem::StreamTooLarge};
            data.insert(data.end(), part.begin(), part.end());
            // Keeps the last token of one stream apart from the first of the next; "1" followed by
            // "0 m" would otherwise read as "10 m".
            data.push_back('\n');
        }
        return {};
    }

    PdfResult tokens(std::vector<std::uint8_t>& data, QPDFObjectHandle resources, const PdfMatrix& ctm,
                     int depth) {
        // Borrows the bytes without copying or owning them, so data must not change while tokens
        // are read.
        Buffer buffer(data.data(), data.size());
        auto input = std::make_shared<BufferInputSource>("content", &buffer);
        QPDFTokenizer tokenizer;
        // Makes the end of the data an ordinary token, which the loops here use to stop.
        tokenizer.allowEOF();
        std::vector<GraphicsState> saved;
        std::size_t unsaved = 0;
        GraphicsState state{ctm, 0};
        // A form starts without operands; draw has moved the caller's aside before coming here.
        m_operands.clear();
        for (;;) {
            // Malformed tokens are returned and not thrown (true), and a token's length is not
            // limited (0).
            const QPDFTokenizer::Token token = tokenizer.readToken(input, "content", true, 0);
            const auto type = token.getType();
            if (type == QPDFTokenizer::tt_eof) break;
            if (type == QPDFTokenizer::tt_array_open || type == QPDFTokenizer::tt_dict_open) {
                // The opening token stands for the whole operand, so [(A) -20 (B)] TJ leaves one
                // entry on the stack, and words inside the brackets are not taken for operators.
                skipNested(tokenizer, input);
                m_operands.push_back(token);
                continue;
            }
            if (type != QPDFTokenizer::tt_word) {
                m_operands.push_back(token);
                continue;
            }
            const std::string& op = token.getValue();
            if (op == "q") {
                // After 1025 q operators the first Q only lowers the count and the second restores
                // a state, which keeps the pairs matched. A Q without a q is ignored.
                if (saved.size() < kMaxSavedStates) saved.push_back(state);
                else ++unsaved;
            } else if (op == "Q") {
                if (unsaved > 0) {
                    --unsaved;
                } else if (!saved.empty()) {
                    state = saved.back();
                    saved.pop_back();
                }
            } else if (op == "BI") {
                inlineImage(tokenizer, input);
            } else {
                const PdfResult done = operate(op, state, resources, depth);
                if (!done.ok()) return done;
            }
            // Operands belong to one operator, so they go even when the operator is unknown or did
            // not use them.
            m_operands.clear();
        }
        return {};
    }

    // Skips the rest of an array or dictionary operand, however deeply nested.
    static void skipNested(QPDFTokenizer& tokenizer, std::shared_ptr<InputSource> input) {
        // Starts at 1 because the caller has already read the opening token. Arrays and
        // dictionaries share the count.
        int nesting = 1;
        while (nesting > 0) {
            const auto type = tokenizer.readToken(input, "content", true, 0).getType();
            if (type == QPDFTokenizer::tt_eof) return;
            if (type == QPDFTokenizer::tt_array_open || type == QPDFTokenizer::tt_dict_open) ++nesting;
            if (type == QPDFTokenizer::tt_array_close || type == QPDFTokenizer::tt_dict_close) --nesting;
        }
    }

    // BI ... ID data EI: an inline image paints.
    void inlineImage(QPDFTokenizer& tokenizer, std::shared_ptr<InputSource> input) {
        m_scan.otherPainting = true;
        for (;;) {
            const QPDFTokenizer::Token token = tokenizer.readToken(input, "content", true, 0);
            if (token.getType() == QPDFTokenizer::tt_eof) return;
            if (token.getType() == QPDFTokenizer::tt_word && token.getValue() == "ID") break;
        }
        // Image data can contain bytes that look like operators, so the tokenizer is told to take
        // it as a single token, which the next call discards.
        tokenizer.expectInlineImage(input);
        tokenizer.readToken(input, "content", true, 0);
    }

    // Takes the last count operands and ignores any before them. It returns false when there are
    // too few or one is not a number; out may then be partly filled, so use it only on true.
    bool numbers(std::size_t count, double* out) const {
        if (m_operands.size() < count) return false;
        const std::size_t first = m_operands.size() - count;
        for (std::size_t i = 0; i < count; ++i) {
            const QPDFTokenizer::Token& t = m_operands[first + i];
            if (t.getType() != QPDFTokenizer::tt_integer && t.getType() != QPDFTokenizer::tt_real) return false;
            // Read without the locale, whose decimal point may not be ".".
            const std::string& text = t.getValue();
            const auto parsed = std::from_chars(text.data(), text.data() + text.size(), out[i]);
            if (parsed.ec != std::errc{}) return false;
        }
        return true;
    }

    // The name keeps its leading slash, as the dictionary lookups in Resource expect.
    std::string lastName() const {
        if (m_operands.empty() || m_operands.back().getType() != QPDFTokenizer::tt_name) return {};
        return m_operands.back().getValue();
    }

    // An operator whose operands are missing or of the wrong type leaves the state unchanged, and
    // one that is not listed does nothing.
    PdfResult operate(const std::string& op, GraphicsState& state, QPDFObjectHandle resources, int depth) {
        double v[6];
        if (op == "cm") {
            // The new matrix applies before the one in force: after a scaling by 2, a shift by 10
            // moves things by 20.
            if (numbers(6, v)) state.ctm = PdfMatrix{v[0], v[1], v[2], v[3], v[4], v[5]}.then(state.ctm);
        } else if (op == "Tr") {
            if (numbers(1, v)) state.textMode = static_cast<int>(v[0]);
        } else if (op == "Tj" || op == "TJ" || op == "'" || op == "\"") {
            // Invisible text sets only this flag, so a hidden text layer over a scanned image does
            // not count as painting.
            m_scan.text = true;
            if (!InvisibleTextMode(state.textMode)) {
                m_scan.visibleText = true;
                m_scan.otherPainting = true;
            }
        } else if (op == "Do") {
            return draw(lastName(), state, resources, depth);
        } else if (op == "gs") {
            if (HasEffects(Resource(resources, "/ExtGState", lastName()))) m_scan.effects = true;
        } else if (op == "re") {
            if (numbers(4, v) && AxisAligned(state.ctm)) {
                // Mapped at once, because a later cm must not move a rectangle already in the
                // path.
                m_pathRects.push_back(MappedBounds(state.ctm, v[0], v[1], v[2], v[3]));
            } else {
                m_pathOther = true;
            }
        } else if (op == "m" || op == "l" || op == "c" || op == "v" || op == "y" || op == "h") {
            m_pathOther = true;
        } else if (op == "W" || op == "W*") {
            // The clip waits for the operator that ends the path, since W comes before it.
            m_pendingClip = true;
        } else if (op == "S" || op == "s" || op == "f" || op == "F" || op == "f*" || op == "B" || op == "B*" ||
                   op == "b" || op == "b*" || op == "n") {
            endPath(op != "n");
        } else if (op == "sh") {
            m_scan.otherPainting = true;
        }
        return {};
    }

    // Settles a pending clip, then resets the path for the next one. With no matrix set, 0 0 100
    // 50 re W n records one clip and no painting; a clip from several rectangles, other segments
    // or an empty path raises effects.
    void endPath(bool paints) {
        if (m_pendingClip) {
            if (!m_pathOther && m_pathRects.size() == 1) {
                m_scan.clips.push_back(m_pathRects.front());
            } else {
                m_scan.effects = true;
            }
        }
        if (paints) m_scan.otherPainting = true;
        m_pendingClip = false;
        m_pathOther = false;
        m_pathRects.clear();
    }

    PdfResult draw(const std::string& name, const GraphicsState& state, QPDFObjectHandle resources, int depth) {
        QPDFObjectHandle object = Resource(resources, "/XObject", name);
        if (!object.isStream()) return {};
        QPDFObjectHandle dict = object.getDict();
        QPDFObjectHandle subtype = dict.getKey("/Subtype");
        if (!subtype.isName()) return {};
        if (subtype.getName() == "/Image") {
            QPDFObjectHandle mask = dict.getKey("/ImageMask");
            // A stencil mask paints the current colour through its shape, so it counts as painting
            // and not as an image.
            if (mask.isBool() && mask.getBoolValue()) {
                m_scan.otherPainting = true;
                return {};
            }
            if (!dict.getKey("/SMask").isNull() || !dict.getKey("/Mask").isNull()) m_scan.effects = true;
            // The resources go along because the image's colour space may be a name that only they
            // can resolve; inside a form they are the form's.
            m_scan.images.push_back({object, state.ctm, resources});
            return {};
        }
        if (subtype.getName() != "/Form") return {};
        // Also ends forms that draw themselves. With a limit of 1, forms on the page are scanned
        // but forms inside those are not.
        if (depth >= m_limits.maxFormDepth) {
            m_scan.effects = true;
            return {};
        }
        QPDFObjectHandle formResources = dict.getKey("/Resources");
        // A form without resources of its own uses those of the content that draws it.
        if (!formResources.isDictionary()) formResources = resources;
        const PdfMatrix matrix = MatrixOf(dict.getKey("/Matrix")).then(state.ctm);
        // The form's own operand stack and path, then the caller's again.
        std::vector<QPDFTokenizer::Token> operands = std::move(m_operands);
        // Only the matrix is handed down; the form starts with text mode 0 and an empty q stack,
        // so nothing it changes in its state reaches the caller.
        const PdfResult result = scan(object, formResources, matrix, depth + 1);
        m_operands = std::move(operands);
        return result;
    }

    const PdfReadLimits& m_limits;
    ContentScan& m_scan;
    // Bytes taken so far by the page and its forms, line breaks included. A form drawn twice
    // counts twice, which bounds the total work.
    std::uint64_t m_used = 0;
    std::vector<QPDFTokenizer::Token> m_operands;
    // Bounds of the current path's rectangles, already mapped by the matrix in force at each re.
    std::vector<PdfRect> m_pathRects;
    // The current path has something other than upright rectangles, so it cannot become a recorded
    // clip.
    bool m_pathOther = false;
    bool m_pendingClip = false;
};

}  // namespace

PdfResult ScanPageContent(QPDFObjectHandle contents, QPDFObjectHandle resources, const PdfReadLimits& limits,
                          ContentScan& scan) {
    // Drops the results of an earlier scan. After a failure, scan holds what was found up to that
    // point.
    scan = {};
    return Scanner(limits, scan).scan(contents, resources, PdfMatrix{}, 0);
}

}  // namespace pagimo::formats::detail
