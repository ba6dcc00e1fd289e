// Reading the pages of a PDF file (ISO 32000-1) held in memory: the structure through
// qpdf, pages that are not one image rendered through poppler. A page whose content draws
// one image covering the page box, and nothing else visible (what scanners, copiers and
// image-to-PDF converters write), is read as that image without loss: CCITT data through
// our fax decoder, DCT data as a JPEG page that keeps its stream (StoredImage), Flate,
// LZW, run-length or plain samples as pixels. Any other page is rendered. Every size the
// file declares is checked against the limits before anything is allocated for it, and
// every decoded stream is held to a byte limit while it is decoded.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formats/bitmap.h"
#include "formats/io_params.h"
#include "formats/status.h"
#include "formats/stream.h"

namespace pagimo::formats {

struct PdfReadLimits {
    int maxPages = 65536;
    // Page tree nodes visited while the pages are counted: a tree that names its nodes
    // again and again stays bounded.
    int maxTreeNodes = 1 << 18;
    int maxTreeDepth = 64;
    std::uint64_t maxPixels = std::uint64_t{1} << 28;  // a page's image or rendering
    int maxDimension = 1 << 17;                        // its width or height
    // Bytes one stream may decode to (an image's samples, a content stream), and the
    // content bytes one page may take with the forms it draws (a form drawn many times
    // counts each time).
    std::uint64_t maxStreamBytes = std::uint64_t{512} << 20;
    std::uint64_t maxContentBytes = std::uint64_t{32} << 20;
    int maxFormDepth = 12;
    int renderDpi = 300;      // pages without images
    int maxRenderDpi = 1200;  // the resolution of a page's largest image, at most this
};

// Why a file or page was refused, beyond the status.
enum class PdfProblem : std::uint8_t {
    None,
    NotPdf,          // no PDF header or structure qpdf can recover
    Damaged,         // an object or stream qpdf cannot read
    NeedsPassword,   // encrypted with a user password
    PageTreeLoop,    // a page tree node is its own ancestor
    TooManyPages,    // more pages or page tree nodes than the limits allow
    NoPages,         // the page tree names no page
    PageTooLarge,    // the page box at the rendering resolution exceeds the limits
    ImageTooLarge,   // the page's image declares more pixels than the limits allow
    ImageDataShort,  // the image's data holds fewer samples than it declares
    StreamTooLarge,  // a stream decodes to more bytes than the limits allow
    RenderFailed,    // poppler could not render the page
};

// The sentence the user sees for a problem.
constexpr std::string_view PdfProblemText(PdfProblem problem) {
    switch (problem) {
    case PdfProblem::None: return "";
    case PdfProblem::NotPdf: return "Not a PDF file, or too damaged to be read.";
    case PdfProblem::Damaged: return "The PDF file is damaged.";
    case PdfProblem::NeedsPassword:
        return "The PDF file is encrypted with a password; it opens only without one.";
    case PdfProblem::PageTreeLoop: return "The PDF file's page tree is damaged: it loops.";
    case PdfProblem::TooManyPages: return "The PDF file has more pages than can be read.";
    case PdfProblem::NoPages: return "The PDF file has no pages.";
    case PdfProblem::PageTooLarge: return "The page is too large to be shown.";
    case PdfProblem::ImageTooLarge: return "The page's image is too large.";
    case PdfProblem::ImageDataShort: return "The page's image has less data than its size needs.";
    case PdfProblem::StreamTooLarge: return "The page's data expands to more than can be read.";
    case PdfProblem::RenderFailed: return "The page could not be rendered.";
    }
    return "The PDF file could not be read.";
}


struct PdfResult {
    Status status = Status::Ok;
    PdfProblem problem = PdfProblem::None;
    bool ok() const { return status == Status::Ok; }
};

// How a page's pixels are read.
enum class PdfPageCoding : std::uint8_t {
    Fax,       // the page is one CCITT image (faxCoding tells which)
    Jpeg,      // one DCT image
    Pixels,    // one image of samples, plain or coded with Flate, LZW or run-length
    Rendered,  // anything else: rendered by poppler
};

struct PdfPageInfo {
    // The page box (crop box within the media box) in points as shown, turned by the page's
    // rotation.
    double widthPoints = 0;
    double heightPoints = 0;
    int rotate = 0;  // 0, 90, 180 or 270: the page's clockwise turn when shown
    // The pixels reading the page gives, upright as shown, and their resolution: the image's
    // size over the page box, or the rendering resolution.
    int width = 0;
    int height = 0;
    int dpiX = 300;
    int dpiY = 300;
    TIEPixelFormat pixelFormat = TIEPixelFormat::None;
    PdfPageCoding coding = PdfPageCoding::Rendered;
    // The image's filter as named in the file ("CCITTFaxDecode", "DCTDecode", "FlateDecode",
    // ...; empty for plain samples or a rendered page) and, for CCITT data, its K.
    std::string filter;
    int faxK = 0;
    // The page's content shows text (any text-showing operator, visible or invisible, in
    // the page or in a form it draws).
    bool hasText = false;
    // Only invisible text (render mode 3 or 7) besides the image: a text layer.
    bool textIsInvisible = false;
};

// Where a page's added text layer lies: its content is in a space of width x height units
// (y up, origin bottom left) that covers what reading the page gave, upright as shown.
struct PdfTextLayer {
    std::vector<std::uint8_t> content;  // content stream operators (PdfTextLayerContent)
    int width = 0;
    int height = 0;
};

// An open document. Not safe for use from several threads at once.
class PdfFile {
public:
    virtual ~PdfFile() = default;

    virtual int pageCount() const = 0;

    // Describes page index (0-based, below pageCount()) without decoding its image.
    virtual PdfResult describePage(int index, PdfPageInfo& info) = 0;

    // Reads page index into bitmap (upright as shown) and params (size, resolution, bits
    // and samples as SetReadParams gives them; TIFFCompression the coding the page came
    // with: 4, 3 or 2 for CCITT data, 7 for DCT, 9 otherwise). A page read as one image
    // keeps its coded data as the bitmap's Stored() (and a Group 4 or EOL-framed Group 3
    // page its Source()) when the image is not turned to be shown.
    virtual PdfResult readPage(int index, TIEBitmap& bitmap, TIOParamsVals& params, PdfPageInfo& info) = 0;

    // Adds a text layer over page index, drawn after the page's content (which is
    // wrapped in q ... Q so that its state does not reach the layer) from its own form
    // XObject with the text layer's font. With replaceInvisibleText the page's own
    // invisible text (render modes 3 and 7, in the page and in the forms it draws) is
    // removed first. The page's other objects are kept as they are.
    virtual PdfResult addTextLayer(int index, const PdfTextLayer& layer, bool replaceInvisibleText) = 0;

    // Writes the document with the layers added, every other object as it was read
    // (streams as stored, the document's outline, metadata and encryption kept), the
    // objects that are no streams gathered into compressed object streams (PDF 1.5).
    virtual PdfResult write(Stream& out) = 0;
};

// Opens the PDF file in data, which must outlive the returned file. An encrypted file
// opens when its user password is empty. Statuses: BadHeader (NotPdf, NeedsPassword),
// TooLarge (TooManyPages), BadCode (PageTreeLoop, Damaged), Truncated (NoPages).
PdfResult OpenPdf(std::span<const std::uint8_t> data, const PdfReadLimits& limits,
                  std::unique_ptr<PdfFile>& out);

// True when data starts like a PDF file: "%PDF-" within its first 1024 bytes.
inline bool LooksLikePdf(std::span<const std::uint8_t> data) {
    static constexpr char kHeader[] = "%PDF-";
    const std::size_t searched = std::min<std::size_t>(data.size(), 1024);
    const auto begin = data.begin();
    return std::search(begin, begin + static_cast<std::ptrdiff_t>(searched), kHeader, kHeader + 5) !=
           begin + static_cast<std::ptrdiff_t>(searched);
}


}  // namespace pagimo::formats
