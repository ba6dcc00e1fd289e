// Fuzz target for the PDF reader: the first byte chooses what is done, the rest is the
// file. Every page is described and read under small limits (rendering at low resolution,
// so runs stay fast); with bit 0 a text layer is added to the first page and the file
// written again and opened again.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>

#include "formats/pdf_reader.h"
#include "formats/pdf_text_layer.h"
#include "formats/stream.h"

namespace {

using namespace pagimo::formats;

PdfReadLimits SmallLimits() {
    PdfReadLimits limits;
    limits.maxPages = 64;
    limits.maxTreeNodes = 4096;
    limits.maxPixels = std::uint64_t{1} << 22;
    limits.maxDimension = 1 << 13;
    limits.maxStreamBytes = std::uint64_t{16} << 20;
    limits.maxContentBytes = std::uint64_t{4} << 20;
    limits.renderDpi = 18;
    limits.maxRenderDpi = 36;
    return limits;
}

unsigned ReadEveryPage(PdfFile& file) {
    unsigned sum = 0;
    for (int i = 0; i < file.pageCount(); ++i) {
        PdfPageInfo info;
        const PdfResult described = file.describePage(i, info);
        TIEBitmap bitmap;
        TIOParamsVals params;
        const PdfResult read = file.readPage(i, bitmap, params, info);
        if (described.status == Status::Internal || read.status == Status::Internal) std::abort();
        // A page read has pixels of the size described; a failed one has none.
        if (read.ok() == bitmap.Empty()) std::abort();
        if (read.ok() && (bitmap.Width() != info.width || bitmap.Height() != info.height)) std::abort();
        for (std::uint8_t b : bitmap.Pixels()) sum += b;
    }
    return sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::uint8_t flags = data[0];
    const std::span<const std::uint8_t> file(data + 1, size - 1);
    std::unique_ptr<PdfFile> pdf;
    if (!OpenPdf(file, SmallLimits(), pdf).ok()) return 0;
    unsigned sum = ReadEveryPage(*pdf);
    if ((flags & 1) != 0 && pdf->pageCount() > 0) {
        TextLine line;
        line.box = {1, 1, 10, 5};
        line.words.push_back({"word", line.box});
        PdfTextLayer layer{PdfTextLayerContent({line}, 20, 20, 20, 20), 20, 20};
        if (pdf->addTextLayer(0, layer, (flags & 2) != 0).ok()) {
            MemoryStream out;
            if (pdf->write(out).ok()) {
                std::unique_ptr<PdfFile> again;
                if (OpenPdf(out.bytes(), SmallLimits(), again).ok()) sum += ReadEveryPage(*again);
            }
        }
    }
    return static_cast<int>(sum & 0);
}
