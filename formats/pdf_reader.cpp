/*
 * Opens a PDF held in memory with qpdf and gives its pages out as upright bitmaps, takes text
 * layers for them and writes the document back. OpenPdf checks the header, then builds a QpdfFile
 * whose open() parses the file and fills the page list that later calls index. Describing, reading
 * and adding text first get the page's layout from laidOut(), which keeps one layout at a time. A
 * layout that names an image is decoded directly and any other page is rendered, as is one whose
 * image proves damaged. What qpdf throws is turned into a PdfResult on the way out.
 */
#include "formats/pdf_reader.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFLogger.hh>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <optional>

#include "formats/detail/pdf_content_scan.h"
#include "formats/detail/pdf_image.h"
#include "formats/detail/pdf_page_layout.h"
#include "formats/detail/pdf_page_tree.h"
#include "formats/detail/pdf_render.h"
#include "formats/detail/pdf_text_overlay.h"
#include "formats/image_reader.h"
#include "formats/tiff_orientation.h"

namespace pagimo::formats {

namespace {

using detail::PageLayout;

// The TIFFCompression a page read from a PDF is written back with, by how it came.
std::uint8_t TiffCompressionFor(const PdfPageInfo& info) {
    if (info.coding == PdfPageCoding::Jpeg) return 7;
    // The sign of K picks the CCITT kind: -1 gives 4 (Group 4), a positive K gives 3 (mixed Group
    // 3 rows) and 0 gives 2 (1-D rows).
    if (info.coding == PdfPageCoding::Fax) return info.faxK < 0 ? 4 : info.faxK > 0 ? 3 : 2;
    if (info.coding == PdfPageCoding::Pixels) {
        if (info.filter == "LZWDecode" || info.filter == "LZW") return 5;
        if (info.filter == "RunLengthDecode" || info.filter == "RL") return 8;
    }
    // Flate and plain samples end here, and so do rendered pages.
    return 9;
}

// Runs work, turning what qpdf and the allocator throw into results.
template <typename Work>
PdfResult Guarded(Work&& work) {
    // The order of the handlers matters: bad_alloc and length_error derive from std::exception, so
    // the last handler would otherwise report a size problem as damage. QPDFExc has no handler of
    // its own and comes out as Damaged.
    try {
        return work();
    } catch (const std::bad_alloc&) {
        return {Status::TooLarge, PdfProblem::ImageTooLarge};
    } catch (const std::length_error&) {
        return {Status::TooLarge, PdfProblem::ImageTooLarge};
    } catch (const std::exception&) {
        return {Status::BadCode, PdfProblem::Damaged};
    }
}

// Until open() succeeds the page list is empty, so laidOut() refuses every index.
class QpdfFile final : public PdfFile {
public:
    QpdfFile(std::span<const std::uint8_t> data, const PdfReadLimits& limits)
        : m_data(data), m_limits(limits), m_renderer(data) {
        // A logger of its own keeps the discarding to this document; qpdf's default logger is
        // shared by the whole process.
        auto logger = QPDFLogger::create();
        logger->setWarn(logger->discard());
        logger->setError(logger->discard());
        logger->setInfo(logger->discard());
        m_pdf.setLogger(logger);
        m_pdf.setSuppressWarnings(true);
    }

    PdfResult open() {
        try {
            // No password is given, so an encrypted file gets past this only when its user
            // password is empty. qpdf keeps reading from these bytes later, which is why they must
            // outlive this object.
            m_pdf.processMemoryFile("document", reinterpret_cast<const char*>(m_data.data()), m_data.size());
        } catch (const QPDFExc& e) {
            if (e.getErrorCode() == qpdf_e_password) return {Status::BadHeader, PdfProblem::NeedsPassword};
            return {Status::BadHeader, PdfProblem::NotPdf};
        } catch (const std::exception&) {
            return {Status::BadHeader, PdfProblem::NotPdf};
        }
        return Guarded([&] { return detail::WalkPageTree(m_pdf, m_limits, m_pages); });
    }

    int pageCount() const override { return static_cast<int>(m_pages.size()); }

    PdfResult describePage(int index, PdfPageInfo& info) override {
        return Guarded([&] {
            const PageLayout* layout = nullptr;
            const PdfResult r = laidOut(index, layout);
            if (r.ok()) info = layout->info;
            return r;
        });
    }

    PdfResult readPage(int index, TIEBitmap& bitmap, TIOParamsVals& params, PdfPageInfo& info) override {
        return Guarded([&] {
            const PageLayout* layout = nullptr;
            if (const PdfResult r = laidOut(index, layout); !r.ok()) return r;
            // Pixels go into a local bitmap, so a page that fails leaves the caller's bitmap,
            // params and info as they were.
            TIEBitmap page;
            PdfResult r = layout->image ? decode(*layout, page) : render(index, *layout, page);
            // An image our decoders find damaged is shown as viewers show it.
            if (r.problem == PdfProblem::Damaged && layout->image) r = renderInstead(index, layout, page);
            if (!r.ok()) return r;
            // Copied only now because renderInstead() may have replaced the layout; the coding
            // that picks TIFFCompression below must be that of the layout really used.
            info = layout->info;
            // The rendering's exact size, which may differ from the estimate by a pixel.
            info.width = page.Width();
            info.height = page.Height();
            info.pixelFormat = page.PixelFormat();
            SetReadParams(page, info.dpiX, info.dpiY, params);
            params.TIFFCompression = TiffCompressionFor(info);
            bitmap = std::move(page);
            return PdfResult{};
        });
    }

    PdfResult addTextLayer(int index, const PdfTextLayer& layer, bool replaceInvisibleText) override {
        return Guarded([&] {
            const PageLayout* layout = nullptr;
            if (const PdfResult r = laidOut(index, layout); !r.ok()) return r;
            // This changes only the document in memory; the layer reaches a file through write().
            return m_overlay.add(m_pdf, m_pages[static_cast<std::size_t>(index)], *layout, layer,
                                 replaceInvisibleText, m_limits);
        });
    }

    PdfResult write(Stream& out) override {
        return Guarded([&] { return detail::WritePdf(m_pdf, out); });
    }

private:
    // The page's layout, worked out once for the last page asked about.
    PdfResult laidOut(int index, const PageLayout*& layout) {
        if (index < 0 || index >= pageCount()) return {Status::BadHeader, PdfProblem::NoPages};
        if (!m_layout || m_layoutIndex != index) {
            // Dropped before the new layout is tried: if that fails or throws, the empty optional
            // makes the next call start afresh, though m_layoutIndex still names the old page.
            m_layout.reset();
            PageLayout fresh;
            const PdfResult r = detail::LayOutPage(m_pages[static_cast<std::size_t>(index)], m_limits, fresh);
            if (!r.ok()) return r;
            m_layout = std::move(fresh);
            m_layoutIndex = index;
        }
        // Points into m_layout, so it holds only until another page is laid out or renderInstead()
        // swaps the layout.
        layout = &*m_layout;
        return {};
    }

    // Needs a layout with an image. Orientation uses the TIFF values, where 1 means no turn; any
    // other is applied to the pixels after decoding.
    PdfResult decode(const PageLayout& layout, TIEBitmap& bitmap) {
        const bool upright = layout.orientation == 1;
        const PdfResult r = detail::DecodeImage(layout.image->image, layout.image->resources, layout.plan,
                                                m_limits, upright, bitmap);
        if (!r.ok() || upright) return r;
        if (!ApplyTiffOrientation(bitmap, layout.orientation))
            return {Status::TooLarge, PdfProblem::ImageTooLarge};
        return {};
    }

    // Lays the page out again to be rendered, and renders it.
    PdfResult renderInstead(int index, const PageLayout*& layout, TIEBitmap& bitmap) {
        PageLayout rendering;
        const PdfResult r = detail::LayOutPage(m_pages[static_cast<std::size_t>(index)], m_limits, rendering,
                                               true);
        if (!r.ok()) return r;
        // m_layoutIndex already names this page, so later calls for it find the rendering layout
        // and do not try the damaged image again until another page has been laid out.
        m_layout = std::move(rendering);
        layout = &*m_layout;
        return render(index, *layout, bitmap);
    }

    PdfResult render(int index, const PageLayout& layout, TIEBitmap& bitmap) {
        return m_renderer.render(index, pageCount(), layout.info.dpiX, layout.info.width, layout.info.height,
                                 bitmap);
    }

    std::span<const std::uint8_t> m_data;
    PdfReadLimits m_limits;
    QPDF m_pdf;
    std::vector<detail::PdfPageEntry> m_pages;
    detail::PdfRenderer m_renderer;
    std::optional<PageLayout> m_layout;
    int m_layoutIndex = -1;
    detail::TextOverlay m_overlay;
};

}  // namespace

PdfResult OpenPdf(std::span<const std::uint8_t> data, const PdfReadLimits& limits,
                  std::unique_ptr<PdfFile>& out) {
    // Cleared first, so a failed open never leaves the caller holding an earlier document.
    out.reset();
    if (!LooksLikePdf(data)) return {Status::BadHeader, PdfProblem::NotPdf};
    try {
        auto file = std::make_unique<QpdfFile>(data, limits);
        const PdfResult r = file->open();
        if (r.ok()) out = std::move(file);
        return r;
    } catch (const std::bad_alloc&) {
        return {Status::TooLarge, PdfProblem::TooManyPages};
    }
}

}  // namespace pagimo::formats
