// TIFF page writer: one page bitmap as one image file directory (TIFF 6.0, little-endian),
// either starting a new file or spliced into the directory chain of an existing one.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "formats/bitmap.h"
#include "formats/io_params.h"
#include "formats/progress.h"
#include "formats/stream.h"

namespace pagimo::formats {

// Writes one page of `bitmap` with the parameters `params`.
// - insert false: a new TIFF starting at the stream's current position: 8 header bytes,
//   the page's data, its directory, then the header; returns 1.
// - insert true: the stream holds a little-endian TIFF starting at offset 0; the page is
//   appended at the end of the stream and linked into the directory chain before the
//   directory at position params.ImageIndex (appended to the chain when ImageIndex is at
//   least the page count; a negative index counts as 0). Returns the page count after
//   insertion, or 0 with the abort flag set (nothing written) when the stream is not a
//   little-endian TIFF or its chain is damaged (a pointer outside the stream, or a loop).
// The parameters are normalised first: BitsPerSample, SamplesPerPixel,
// PhotometricInterpretation and TIFFCompression are updated in place to what is written.
// The bitmap is never modified. Every write is checked: a short write sets the abort flag
// and leaves the directory unwritten (the count is still returned). Progress receives
// the percentage of rows written.
int WriteTiffPage(Stream& stream, bool insert, const TIEBitmap& bitmap, TIOParamsVals& params,
                  const ProgressRecord& progress);

// Writes a multi-page TIFF one page after the other: the first page as a new file at the
// stream's position, each later one appended at the end of the stream and linked after
// the one before. The writer remembers where the last directory's next pointer is, so the
// chain is never read back; the file holds a complete TIFF after every page.
class TiffDocumentWriter {
public:
    explicit TiffDocumentWriter(Stream& stream);

    // Writes the page as WriteTiffPage does (params normalised in place, the bitmap left
    // alone). False, with the abort flag set, when the page could not be written
    // completely; the file is then not a valid TIFF and every later page fails too.
    bool AddPage(const TIEBitmap& bitmap, TIOParamsVals& params, const ProgressRecord& progress);
    // Adds the page of a single-page TIFF file this writer (or WriteTiffPage) wrote,
    // without coding it again (MoveTiffPage): the result is byte for byte what AddPage
    // gives for that page. False when the file is damaged (the stream is left as it was)
    // or a write failed (the file is then not a valid TIFF and every later page fails).
    bool AddWrittenPage(std::span<const std::uint8_t> file);
    int PageCount() const { return m_pages; }

private:
    Stream& m_stream;
    std::optional<std::uint64_t> m_lastNextPointer;  // of the last page's directory
    int m_pages = 0;
    bool m_failed = false;
};

}  // namespace pagimo::formats
