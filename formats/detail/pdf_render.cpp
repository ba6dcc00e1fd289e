/*
 * Renders PDF pages with poppler into the library's own bitmaps. The first render() call opens the
 * document and compares it with the page count the caller expects; the outcome, good or bad, is
 * kept in Impl for later calls. Each call then draws one page, checks its size, copies it row by
 * row and reduces it to grey where no colour is present.
 */
#include "formats/detail/pdf_render.h"

#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-image.h>
#include <poppler-page-renderer.h>
#include <poppler-page.h>

#include <climits>
#include <cstring>
#include <mutex>

#include "formats/pixel_convert.h"

namespace pagimo::formats::detail {

namespace {

constexpr std::uint32_t kWhitePaper = 0xFFFFFFFFu;

// poppler reports damage on standard error; the reader reports it through its results.
void Quiet(const std::string&, void*) {}

void SilencePoppler() {
    static std::once_flag once;
    // The error function is global to the process, so renderers on several threads must not each
    // set it.
    std::call_once(once, [] { poppler::set_debug_error_function(Quiet, nullptr); });
}

// Turns an ie24RGB bitmap whose pixels are all grey into ie8g, a third of the memory.
void GreyWhenGrey(TIEBitmap& bitmap) {
    if (IsGreyOnly(bitmap)) ConvertPixelFormat(bitmap, TIEPixelFormat::ie8g);
}

}  // namespace

struct PdfRenderer::Impl {
    std::unique_ptr<poppler::document> document;
    // Stays set once opening fails, so later calls return at once instead of parsing again.
    bool failed = false;
};

PdfRenderer::PdfRenderer(std::span<const std::uint8_t> data) : m_data(data), m_impl(std::make_unique<Impl>()) {}

// Defined here because unique_ptr needs the complete Impl to delete it.
PdfRenderer::~PdfRenderer() = default;

PdfResult PdfRenderer::render(int index, int pageCount, int dpi, int width, int height, TIEBitmap& bitmap) {
    const PdfResult failed{Status::BadCode, PdfProblem::RenderFailed};
    if (!m_impl->document && !m_impl->failed) {
        SilencePoppler();
        // poppler takes the length as an int; larger data leaves the document null, which counts
        // as a failure below.
        if (m_data.size() <= static_cast<std::size_t>(INT_MAX)) {
            m_impl->document.reset(poppler::document::load_from_raw_data(
                reinterpret_cast<const char*>(m_data.data()), static_cast<int>(m_data.size())));
        }
        // With a different page count, the same index could mean a different page in poppler than
        // in the caller's list.
        m_impl->failed = !m_impl->document || m_impl->document->is_locked() ||
                         m_impl->document->pages() != pageCount;
    }
    if (m_impl->failed) return failed;
    const std::unique_ptr<poppler::page> page(m_impl->document->create_page(index));
    if (!page) return failed;
    poppler::page_renderer renderer;
    renderer.set_render_hints(poppler::page_renderer::antialiasing | poppler::page_renderer::text_antialiasing);
    // Must stay a 24-bit format in the byte order of ie24RGB, because the rows are copied without
    // conversion.
    renderer.set_image_format(poppler::image::format_bgr24);
    renderer.set_paper_color(kWhitePaper);
    poppler::image image = renderer.render_page(page.get(), dpi, dpi);
    // poppler rounds the page's size in pixels its own way; a pixel more or less is its.
    if (!image.is_valid() || image.format() != poppler::image::format_bgr24 ||
        std::abs(image.width() - width) > 1 || std::abs(image.height() - height) > 1)
        return failed;
    // Takes the size poppler produced, so the bitmap may differ from width and height by one
    // pixel: 1276 is accepted for 1275, 1277 is not.
    if (!bitmap.AllocateForOverwrite(image.width(), image.height(), TIEPixelFormat::ie24RGB))
        return {Status::TooLarge, PdfProblem::PageTooLarge};
    const std::size_t rowBytes = static_cast<std::size_t>(image.width()) * 3;
    for (int y = 0; y < image.height(); ++y) {
        std::uint8_t* row = bitmap.Row(y);
        std::memcpy(row, image.const_data() + static_cast<std::ptrdiff_t>(y) * image.bytes_per_row(), rowBytes);
        // Clears the padding after the pixels: a row 5 pixels wide has 15 bytes, so with a
        // RowLength of 16 one byte is zeroed.
        std::memset(row + rowBytes, 0, bitmap.RowLength() - rowBytes);
    }
    GreyWhenGrey(bitmap);
    return {};
}

}  // namespace pagimo::formats::detail
