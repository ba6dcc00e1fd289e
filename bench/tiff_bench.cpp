// TIFF codings side by side with libtiff on the same in-memory pages: Group 4 on an A4
// 300 dpi letter of rendered text (about 4 % black), LZW with the horizontal predictor and
// PackBits on an A4 procedural photograph, and reading a 100-page Group 4 document. The
// pages come from bench/pages.py:
//   tiff_bench [benchmark options] TEXT.pbm PHOTO.ppm
// Encoders of both sides code a fresh copy of the page (made outside the timing) into a
// fresh output buffer; decoders decode into a fresh buffer. Each benchmark reports the
// coded size in the counter "bytes". bench/tiff_report.py prints the ratios. Two more time
// the reader alone: loading 65536 one-pixel pages, and a page change in a 522 MB colour
// document. Two time a PDF page from the text page read as one Group 4 strip: taking
// the stored strip, and coding the page again.
#include <benchmark/benchmark.h>
#include <tiffio.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/core/document_io.h"
#include "app/core/page_list.h"
#include "bench/page_files.h"
#include "bench/smoke.h"
#include "formats/ccitt_decoder.h"
#include "formats/ccitt_encoder.h"
#include "formats/lzw_decoder.h"
#include "formats/lzw_encoder.h"
#include "formats/packbits.h"
#include "formats/pdf_writer.h"
#include "formats/predictor.h"
#include "formats/tiff_reader.h"
#include "tests/support/temp_folder.h"
#include "tests/support/tiff_test_files.h"

namespace {

using namespace pagimo;

// A 2480-pixel RGB row takes 7440 bytes, so 71 rows make 528,240 bytes. A page 3508 rows high then
// splits into 49 full strips and a last one of 29 rows. Both sides cut LZW pages at this same
// height, which keeps their coded sizes comparable.
constexpr std::uint32_t kColourRowsPerStrip = 71;  // strips of about 512 KB
// Not constexpr, since Scaled reads the environment at run time. The page checks below compare
// with this value, so they hold in a smoke run too.
const int kDocumentPages = bench::Scaled(100, 3);
const int kOnePixelPages = bench::Scaled(65536, 16);
// The pages of the 522 MB document (a few kilobytes in a smoke run).
const std::uint32_t kColourWidth = static_cast<std::uint32_t>(bench::Scaled(2480, 40));
// At full size a page is 2480 * 3508 * 3 = 26,099,520 bytes, and twenty of them make the 522 MB.
const std::uint32_t kColourHeight = static_cast<std::uint32_t>(bench::Scaled(3508, 50));

// One decoded page, the common input of both sides. samples also selects the depth: 1 means one
// bit per pixel, 3 means three 8-bit channels.
struct Page {
    std::uint32_t width = 0, height = 0, samples = 0;
    std::vector<std::uint8_t> pixels;  // PBM: 1 = black, rows packed; PPM: R, G, B
    // Bilevel rows are padded to a whole byte: width 2480 gives 310 bytes, width 2481 gives 311.
    // The width is widened before the arithmetic so that it is not done in 32 bits.
    std::size_t rowBytes() const {
        return samples == 1 ? (std::size_t{width} + 7) / 8 : std::size_t{width} * samples;
    }
};

// Parses the text header with formatted reads, then takes the rest of the stream as raw pixels.
// Header comments are not handled.
Page readNetpbm(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    Page page;
    std::string magic;
    in >> magic >> page.width >> page.height;
    // Only P6 has a maximum sample value after the height; looking for one in a P4 file would
    // consume pixel bytes.
    if (magic == "P6") {
        int maxValue = 0;
        in >> maxValue;
    }
    // One whitespace byte ends the header. Skipping whitespace in general would also eat leading
    // pixel bytes that happen to equal 0x20 or 0x0A.
    in.get();
    page.samples = magic == "P4" ? 1 : 3;
    // istreambuf_iterator reads unformatted, so pixel bytes that look like whitespace are kept.
    page.pixels.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // The size must match exactly: a truncated body and trailing bytes are both refused. The
    // coders below index pixels by rowBytes() and height and rely on this.
    if (page.pixels.size() != page.rowBytes() * page.height)
        throw std::runtime_error("bad page rendered: " + path);
    return page;
}

// The page files named on the command line.
pagimo::bench::PageFiles gPages;

// Read on the first call and kept until exit, so main must have set gPages before a benchmark asks
// for the page. The same holds for colourPage().
const Page& textPage() {
    static const Page page = readNetpbm(gPages.text);
    return page;
}

const Page& colourPage() {
    static const Page page = readNetpbm(gPages.photo);
    return page;
}

// --- libtiff on memory ----------------------------------------------------------------

struct MemoryFile {
    // Grows as libtiff writes, and stays with the caller after the TIFF handle is closed.
    std::vector<std::uint8_t> data;
    // May lie beyond the end of data after a seek; the read and write callbacks both allow for
    // that.
    std::size_t position = 0;
};

tsize_t memoryRead(thandle_t h, tdata_t buffer, tsize_t size) {
    auto& f = *static_cast<MemoryFile*>(h);
    // Clamps the read to what is left: with 100 bytes held and position 90, a request for 20
    // yields 10. A position past the end yields 0, because the inner min keeps the unsigned
    // subtraction from wrapping.
    const std::size_t n = std::min(static_cast<std::size_t>(size),
                                   f.data.size() - std::min(f.position, f.data.size()));
    std::memcpy(buffer, f.data.data() + f.position, n);
    f.position += n;
    return static_cast<tsize_t>(n);
}

tsize_t memoryWrite(thandle_t h, tdata_t buffer, tsize_t size) {
    auto& f = *static_cast<MemoryFile*>(h);
    const auto n = static_cast<std::size_t>(size);
    // Grows only when the write passes the end: 4 bytes at position 8 of an 8-byte file make it
    // 12. A write inside the file overwrites without changing its size, which libtiff needs when
    // it goes back to patch directory offsets. A gap left by an earlier seek is filled with zeros.
    if (f.position + n > f.data.size()) f.data.resize(f.position + n);
    std::memcpy(f.data.data() + f.position, buffer, n);
    f.position += n;
    return size;
}

toff_t memorySeek(thandle_t h, toff_t offset, int whence) {
    auto& f = *static_cast<MemoryFile*>(h);
    // A whence other than SEEK_SET and SEEK_CUR counts from the end.
    const std::size_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? f.position : f.data.size();
    // The offset is unsigned, so a step backwards arrives as a huge value and comes out right
    // through wrap-around: position 10 with an offset of -4 gives 6. The data is not resized here;
    // only a write does that.
    f.position = base + static_cast<std::size_t>(offset);
    return static_cast<toff_t>(f.position);
}

// Nothing to release: the buffer belongs to the MemoryFile, whose bytes are still used after
// TIFFClose.
int memoryClose(thandle_t) { return 0; }
toff_t memorySize(thandle_t h) { return static_cast<toff_t>(static_cast<MemoryFile*>(h)->data.size()); }
// Returning 0 tells libtiff that mapping is not available, so it goes through memoryRead.
int memoryMap(thandle_t, tdata_t*, toff_t*) { return 0; }
void memoryUnmap(thandle_t, tdata_t, toff_t) {}

// The handle keeps a pointer to file, so file must neither move nor go away before TIFFClose. Only
// the position is reset: mode "w" does not empty data, and the callers that write pass a new
// MemoryFile.
TIFF* openMemory(MemoryFile& file, const char* mode) {
    file.position = 0;
    return TIFFClientOpen("memory", mode, &file, memoryRead, memoryWrite, memorySeek, memoryClose, memorySize,
                          memoryMap, memoryUnmap);
}

// Describes the current directory. It has to be called before the first strip of a page is
// written, and again for each further page.
void setPageFields(TIFF* tif, const Page& page, std::uint16_t compression, std::uint32_t rowsPerStrip) {
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, page.width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, page.height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, page.samples == 1 ? 1 : 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, page.samples);
    // MINISWHITE matches the PBM convention that a 1 bit is black, so the pixels go in without
    // inversion.
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, page.samples == 1 ? PHOTOMETRIC_MINISWHITE : PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, compression);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, rowsPerStrip);
    // The predictor tag belongs to the codec, and libtiff knows it only once the compression has
    // been set, so this must come after TIFFTAG_COMPRESSION.
    if (compression == COMPRESSION_LZW) TIFFSetField(tif, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
    // TIFFSetField is variadic, so the resolution has to be passed as a floating-point value; an
    // integer literal would be misread.
    TIFFSetField(tif, TIFFTAG_XRESOLUTION, 300.0);
    TIFFSetField(tif, TIFFTAG_YRESOLUTION, 300.0);
    TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
}

// Writes pixels (a copy of the page that libtiff may code in place, as the predictor
// does) with libtiff in strips of rowsPerStrip rows; returns the coded bytes.
std::size_t libtiffWrite(MemoryFile& file, const Page& page, std::vector<std::uint8_t>& pixels,
                         std::uint16_t compression, std::uint32_t rowsPerStrip) {
    TIFF* tif = openMemory(file, "w");
    setPageFields(tif, page, compression, rowsPerStrip);
    std::size_t coded = 0;
    const std::size_t stripBytes = page.rowBytes() * rowsPerStrip;
    for (std::uint32_t strip = 0; strip * rowsPerStrip < page.height; ++strip) {
        const std::size_t offset = strip * stripBytes;
        // The last strip may be short. For a 2480 by 3508 colour page, strip 49 starts at byte
        // 25,883,760 and has 215,760 bytes left, which is 29 rows.
        const std::size_t n = std::min(stripBytes, pixels.size() - offset);
        TIFFWriteEncodedStrip(tif, strip, pixels.data() + offset, static_cast<tmsize_t>(n));
    }
    // Adds up the strips alone, without header and directories, so that the figure compares with
    // the bare streams of our encoders. It must run before TIFFClose, which frees the handle.
    for (tstrip_t s = 0; s < TIFFNumberOfStrips(tif); ++s)
        coded += static_cast<std::size_t>(TIFFGetStrileByteCount(tif, s));
    TIFFClose(tif);
    return coded;
}

// A fresh copy of the page for one encode, made outside the timing.
std::vector<std::uint8_t> freshCopy(benchmark::State& state, const Page& page) {
    // Copying tens of megabytes would otherwise count towards the encode. The clock runs again
    // before the return, which costs at most a move of the vector.
    state.PauseTiming();
    std::vector<std::uint8_t> copy = page.pixels;
    state.ResumeTiming();
    return copy;
}

// Reads every strip of the current directory into out.
void libtiffReadStrips(TIFF* tif, std::vector<std::uint8_t>& out) {
    const auto stripSize = static_cast<std::size_t>(TIFFStripSize(tif));
    const tstrip_t strips = TIFFNumberOfStrips(tif);
    // Room for full strips only, so that strip s starts at s * stripSize. With a short last strip
    // the buffer is longer than the page: 50 strips of 528,240 bytes are 26,412,000 for a page of
    // 26,099,520. libtiffDecode cuts off the excess before it compares.
    out.resize(stripSize * strips);
    for (tstrip_t s = 0; s < strips; ++s)
        TIFFReadEncodedStrip(tif, s, out.data() + s * stripSize, static_cast<tmsize_t>(stripSize));
}

// One libtiff encode of a fresh page copy into a fresh file per iteration.
void libtiffEncode(benchmark::State& state, const Page& page, std::uint16_t compression,
                   std::uint32_t rowsPerStrip) {
    // Holds the size from the latest iteration; the input is the same in each, so it is not
    // summed.
    std::size_t coded = 0;
    for (auto _ : state) {
        std::vector<std::uint8_t> pixels = freshCopy(state, page);
        MemoryFile file;
        coded = libtiffWrite(file, page, pixels, compression, rowsPerStrip);
        benchmark::DoNotOptimize(file.data.data());
    }
    state.counters["bytes"] = static_cast<double>(coded);
}

// One libtiff decode of the page into a fresh buffer per iteration, checked against the page.
void libtiffDecode(benchmark::State& state, const Page& page, std::uint16_t compression,
                   std::uint32_t rowsPerStrip) {
    MemoryFile file;
    // libtiffWrite may change its input, so it gets a copy and page.pixels stays intact for the
    // final comparison.
    std::vector<std::uint8_t> pixels = page.pixels, out;
    libtiffWrite(file, page, pixels, compression, rowsPerStrip);
    // The "m" turns off memory mapping. Opening, and with it parsing the directory, stays outside
    // the timing; only the strips are decoded in the loop.
    TIFF* tif = openMemory(file, "rm");
    for (auto _ : state) {
        // Assigning a new vector gives up the old storage, so each round pays for its allocation.
        // clear() would keep the capacity and make later rounds cheaper.
        out = std::vector<std::uint8_t>();
        libtiffReadStrips(tif, out);
        benchmark::DoNotOptimize(out.data());
    }
    TIFFClose(tif);
    // Drops the unused tail of a short last strip. The comparison is made once, after the loop, on
    // the output of the last iteration.
    out.resize(page.pixels.size());
    if (out != page.pixels) state.SkipWithError("decoded page differs");
}

// --- Group 4 --------------------------------------------------------------------------

formats::FaxEncodeOptions g4Options() {
    formats::FaxEncodeOptions o;
    o.coding = formats::FaxCoding::Group4;
    return o;
}

void G4Encode_ours(benchmark::State& state) {
    const Page& page = textPage();
    std::size_t coded = 0;
    for (auto _ : state) {
        // The encoder does not change its input, yet it gets a new copy as the libtiff side does,
        // so that both start from memory in a like state.
        const std::vector<std::uint8_t> pixels = freshCopy(state, page);
        std::vector<std::uint8_t> out;
        formats::encodeFaxStrip(pixels, page.rowBytes(), page.width, page.height, g4Options(), out);
        benchmark::DoNotOptimize(out.data());
        coded = out.size();
    }
    state.counters["bytes"] = static_cast<double>(coded);
}

void G4Encode_libtiff(benchmark::State& state) {
    // Rows per strip equal to the page height makes one strip, as in G4Encode_ours. Smaller strips
    // would restart the reference line and change the coded size.
    libtiffEncode(state, textPage(), COMPRESSION_CCITTFAX4, textPage().height);
}

void G4Decode_ours(benchmark::State& state) {
    const Page& page = textPage();
    std::vector<std::uint8_t> coded, out;
    formats::encodeFaxStrip(page.pixels, page.rowBytes(), page.width, page.height, g4Options(), coded);
    formats::FaxDecodeOptions options;
    // The page has 1 for black, so decoding to the same sense lets the result be compared byte for
    // byte.
    options.sense = formats::FaxPixelSense::BlackIsOne;
    for (auto _ : state) {
        // Sized before the call, as the decoder is given the buffer and its row stride; allocating
        // and zeroing it is part of the timed work.
        out = std::vector<std::uint8_t>(page.pixels.size());
        const auto r = formats::decodeFaxStrip(coded, page.width, page.height, options, {}, out,
                                               page.rowBytes());
        benchmark::DoNotOptimize(r.rowsDecoded);
    }
    if (out != page.pixels) state.SkipWithError("decoded page differs");
}

void G4Decode_libtiff(benchmark::State& state) {
    libtiffDecode(state, textPage(), COMPRESSION_CCITTFAX4, textPage().height);
}

// --- LZW with the horizontal predictor, PackBits ---------------------------------------

// pixels (a copy of the page, differenced in place) in LZW strips of kColourRowsPerStrip
// rows, as the TIFF writer lays a colour page.
std::vector<std::vector<std::uint8_t>> oursLzwStrips(const Page& page, std::vector<std::uint8_t>& pixels) {
    // One encoder serves all strips: begin() opens each strip and finish() closes it, so every
    // strip decodes on its own.
    formats::LzwEncoder encoder;
    const std::size_t rowBytes = page.rowBytes();
    std::vector<std::vector<std::uint8_t>> strips;
    for (std::uint32_t y0 = 0; y0 < page.height; y0 += kColourRowsPerStrip) {
        // This reference is good only until the next emplace_back, which may move the vectors, so
        // the strip must be finished within this pass.
        std::vector<std::uint8_t>& out = strips.emplace_back();
        encoder.begin(out);
        for (std::uint32_t y = y0; y < std::min(page.height, y0 + kColourRowsPerStrip); ++y) {
            const auto row = std::span(pixels).subspan(y * rowBytes, rowBytes);
            // Each sample becomes its difference from the same channel of the pixel to the left,
            // modulo 256: reds of 100, 102, 101 become 100, 2, 255. Rows are differenced
            // separately, before coding, and pixels no longer holds the picture afterwards.
            formats::ApplyHorizontalPredictor(row, 3, 8);
            encoder.encode(row, out);
        }
        encoder.finish(out);
    }
    return strips;
}

void LzwEncode_ours(benchmark::State& state) {
    const Page& page = colourPage();
    std::size_t coded = 0;
    for (auto _ : state) {
        std::vector<std::uint8_t> pixels = freshCopy(state, page);
        // Reset per iteration, so that the counter gives the size of one page and not the sum over
        // all rounds.
        coded = 0;
        // The returned strips live until the loop over them ends, and freeing them is part of the
        // timed work.
        for (const auto& strip : oursLzwStrips(page, pixels)) coded += strip.size();
    }
    state.counters["bytes"] = static_cast<double>(coded);
}

void LzwEncode_libtiff(benchmark::State& state) {
    libtiffEncode(state, colourPage(), COMPRESSION_LZW, kColourRowsPerStrip);
}

void LzwDecode_ours(benchmark::State& state) {
    const Page& page = colourPage();
    const std::size_t rowBytes = page.rowBytes();
    // The copy is differenced by oursLzwStrips, while page.pixels stays as the reference for the
    // check at the end.
    std::vector<std::uint8_t> pixels = page.pixels, image;
    const std::vector<std::vector<std::uint8_t>> strips = oursLzwStrips(page, pixels);
    for (auto _ : state) {
        image = std::vector<std::uint8_t>(page.pixels.size());
        // Reused by the strips of one page but made anew for each iteration.
        std::vector<std::uint8_t> strip;
        std::size_t offset = 0;
        for (const auto& coded : strips) {
            // The decoded size of this strip: full strips take rowBytes * 71, the last one
            // whatever remains of the image.
            const std::size_t expected = std::min(rowBytes * kColourRowsPerStrip, image.size() - offset);
            formats::LzwDecode(coded, expected, strip);
            // Undone row by row, as the differences were taken. The condition stops at the last
            // whole row, so a strip that decodes short is not read past its end.
            for (std::size_t r = 0; r + rowBytes <= strip.size(); r += rowBytes)
                formats::UndoHorizontalPredictor(std::span(strip).subspan(r, rowBytes), 3, 8);
            // The smaller size bounds both the source and the destination. offset then advances by
            // the expected size, so a short strip does not shift those after it.
            std::memcpy(image.data() + offset, strip.data(), std::min(strip.size(), expected));
            offset += expected;
        }
        benchmark::DoNotOptimize(image.data());
    }
    if (image != page.pixels) state.SkipWithError("decoded page differs");
}

void LzwDecode_libtiff(benchmark::State& state) {
    libtiffDecode(state, colourPage(), COMPRESSION_LZW, kColourRowsPerStrip);
}

void PackBitsEncode_ours(benchmark::State& state) {
    const Page& page = colourPage();
    const std::size_t rowBytes = page.rowBytes();
    std::size_t coded = 0;
    for (auto _ : state) {
        const std::vector<std::uint8_t> pixels = freshCopy(state, page);
        std::vector<std::uint8_t> out;
        // Rows are packed one at a time, since TIFF does not let a PackBits run cross a row
        // boundary. The cut into strips therefore makes no difference to the coding, and none is
        // made here.
        for (std::uint32_t y = 0; y < page.height; ++y)
            formats::PackBitsEncode(std::span(pixels).subspan(y * rowBytes, rowBytes), out);
        benchmark::DoNotOptimize(out.data());
        coded = out.size();
    }
    state.counters["bytes"] = static_cast<double>(coded);
}

void PackBitsEncode_libtiff(benchmark::State& state) {
    libtiffEncode(state, colourPage(), COMPRESSION_PACKBITS, kColourRowsPerStrip);
}

// --- A 100-page Group 4 document ------------------------------------------------------

// The text page 100 times, each in two strips as the TIFF writer lays a bilevel A4 page.
const MemoryFile& document() {
    // Built on the first call and shared by the reading benchmarks, so both sides read identical
    // bytes.
    static const MemoryFile file = [] {
        const Page& page = textPage();
        MemoryFile f;
        TIFF* tif = openMemory(f, "w");
        // libtiff takes a non-const pointer to the strip data, so it is given a copy of the shared
        // page.
        std::vector<std::uint8_t> pixels = page.pixels;
        // A height of 3508 gives two strips of 1754 rows; an odd height would add a third strip of
        // one row.
        const std::uint32_t rowsPerStrip = page.height / 2;
        for (int p = 0; p < kDocumentPages; ++p) {
            // TIFFWriteDirectory below starts an empty directory, so the fields have to be set
            // again for each page.
            setPageFields(tif, page, COMPRESSION_CCITTFAX4, rowsPerStrip);
            for (std::uint32_t s = 0; s * rowsPerStrip < page.height; ++s) {
                const std::size_t offset = s * rowsPerStrip * page.rowBytes();
                const std::size_t n = std::min(rowsPerStrip * page.rowBytes(), pixels.size() - offset);
                TIFFWriteEncodedStrip(tif, s, pixels.data() + offset, static_cast<tmsize_t>(n));
            }
            TIFFWriteDirectory(tif);
        }
        // Closing before the return matters: the handle points at the local f, which may be moved
        // out of the lambda.
        TIFFClose(tif);
        return f;
    }();
    return file;
}

// The run's private folder for the files both sides read, removed at exit.
const pagimo::test::TempFolder& scratch() {
    static const pagimo::test::TempFolder folder("pagimo_bench");
    return folder;
}

const std::string& documentPath() {
    static const std::string path = [] {
        const std::string p = scratch().file("document.tif");
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before its path is handed out.
        std::ofstream(p, std::ios::binary)
            .write(reinterpret_cast<const char*>(document().data.data()),
                   static_cast<std::streamsize>(document().data.size()));
        return p;
    }();
    return path;
}

void ReadPage100_ours(benchmark::State& state) {
    const MemoryFile& file = document();
    for (auto _ : state) {
        formats::TIEBitmap bitmap;
        formats::TIOParamsVals params;
        // The index counts from 0, so the last page of 100 is 99, and of a 3-page smoke run 2.
        params.ImageIndex = kDocumentPages - 1;
        const int pages = formats::ReadTiffPage(bitmap, file.data, &params, {});
        // The return value is the page count of the whole document, not the number of pages read,
        // hence the comparison with kDocumentPages.
        if (pages != kDocumentPages || bitmap.Height() != static_cast<int>(textPage().height))
            state.SkipWithError("page 100 not read");
    }
}

void ReadPage100_libtiff(benchmark::State& state) {
    // Opening rewinds and reads through a mutable MemoryFile, so this works on its own copy, made
    // outside the timing.
    MemoryFile file = document();
    std::vector<std::uint8_t> out;
    for (auto _ : state) {
        // Opened in every iteration, so that finding the last page is timed along with decoding
        // it, as in ReadPage100_ours.
        TIFF* tif = openMemory(file, "rm");
        TIFFSetDirectory(tif, static_cast<tdir_t>(kDocumentPages - 1));
        libtiffReadStrips(tif, out);
        TIFFClose(tif);
    }
}

void LoadDocument_ours(benchmark::State& state) {
    // Fetched before the loop, so that building and writing the document is not timed.
    const std::string& path = documentPath();
    for (auto _ : state) {
        app::PageList pages;
        app::LoadDocument(pages, path);
        if (pages.ImageCount() != kDocumentPages) state.SkipWithError("document not loaded");
    }
}

void LoadDocument_libtiff(benchmark::State& state) {
    const std::string& path = documentPath();
    std::vector<std::uint8_t> out;
    for (auto _ : state) {
        TIFF* tif = TIFFOpen(path.c_str(), "rm");
        // TIFFOpen has already read the first directory, so its strips are read before moving on.
        // TIFFReadDirectory returns 0 after the last page and ends the loop.
        do {
            libtiffReadStrips(tif, out);
        } while (TIFFReadDirectory(tif));
        TIFFClose(tif);
    }
}

// --- Documents of many small pages, and one page of a large colour document -------------

std::string benchFile(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    // All files share one folder, so each caller needs a name of its own; a repeated name would
    // overwrite the earlier file.
    const std::string p = scratch().file(name);
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return p;
}

// 65536 one-pixel pages, each directory read once per load.
void LoadOnePixelPages_ours(benchmark::State& state) {
    // Static because the library calls a benchmark function several times while it settles the
    // iteration count; the file is built only on the first call.
    static const std::string path = benchFile(
        "pages.tif", formats::test::OnePixelPages(static_cast<std::uint32_t>(kOnePixelPages)));
    for (auto _ : state) {
        app::PageList pages;
        app::LoadDocument(pages, path);
        if (pages.ImageCount() != kOnePixelPages) state.SkipWithError("document not loaded");
    }
}

// Page 10 of a 20-page uncompressed A4 colour document of 522 MB, as a page change in
// the main window reads it.
void PageChange522MB_ours(benchmark::State& state) {
    static const std::string path = [] {
        formats::test::FileBuilder b;
        // One strip holds the whole page, and all twenty pages are written from this one buffer.
        // The first factor is widened so that the size is computed in size_t.
        const std::vector<std::uint8_t> strip(std::size_t{kColourWidth} * kColourHeight * 3, 0x80);
        std::uint32_t previous = 0;
        for (int i = 0; i < 20; ++i) {
            const std::uint32_t at = b.data(strip);
            auto entries = formats::test::PageEntries(kColourWidth, kColourHeight, 8, at,
                                                      static_cast<std::uint32_t>(strip.size()));
            // The entries are changed by position, which ties these lines to the order in which
            // PageEntries returns them. RGB needs a bit depth for each of its three samples.
            entries[2].values = {8, 8, 8};
            entries[4].values = {PHOTOMETRIC_RGB};
            entries[6].values = {3};
            const std::uint32_t dir = b.directory(entries);
            // Directories form a chain, each pointing to the next; the first has no predecessor to
            // link from.
            if (i > 0) b.link(previous, dir);
            previous = dir;
        }
        return benchFile("colour.tif", b.bytes());
    }();
    for (auto _ : state) {
        formats::TIEBitmap bitmap;
        formats::TIOParamsVals params;
        params.ImageIndex = 10;
        // The page count stays 20 in a smoke run, where only the page dimensions shrink.
        if (app::LoadTiffPage(path, bitmap, params) != 20) state.SkipWithError("page not read");
    }
}

// --- A PDF page from a Group 4 page ----------------------------------------------------

// The text page as read from a one-strip Group 4 file: its bitmap holds the stored strip.
const formats::TIEBitmap& storedTextPage() {
    // Coded with our own encoder, wrapped in a minimal TIFF and read back once. Reading it from a
    // file is what gives the bitmap its stored strip, which a bitmap filled from pixels would not
    // show.
    static const formats::TIEBitmap bitmap = [] {
        const Page& page = textPage();
        std::vector<std::uint8_t> coded;
        formats::encodeFaxStrip(page.pixels, page.rowBytes(), page.width, page.height, g4Options(), coded);
        formats::test::FileBuilder b;
        const std::uint32_t at = b.data(coded);
        auto entries = formats::test::PageEntries(page.width, page.height, 1, at,
                                                  static_cast<std::uint32_t>(coded.size()), 4);
        // The strip was coded from pixels where 1 is black, so the photometric value has to say
        // that 0 is white.
        entries[4].values = {PHOTOMETRIC_MINISWHITE};
        b.directory(entries);
        formats::TIEBitmap read;
        formats::TIOParamsVals params;
        formats::ReadTiffPage(read, b.bytes(), &params, {});
        return read;
    }();
    return bitmap;
}

// The shared timed loop of both PDF benchmarks; which path EncodePdfPage takes depends on the
// state of the bitmap passed in.
void pdfPage(benchmark::State& state, const formats::TIEBitmap& bitmap) {
    for (auto _ : state) {
        formats::TIOParamsVals params;
        formats::PdfPageImage image;
        if (formats::EncodePdfPage(bitmap, params, image) != formats::Status::Ok) {
            state.SkipWithError("page not encoded");
        }
        // Set inside the loop because image ends with the iteration; each round overwrites the
        // same value.
        state.counters["bytes"] = static_cast<double>(image.image->data().size());
    }
}

void G4PageToPdf_stored(benchmark::State& state) {
    // Without the stored strip the run would time another path under this name, so it is reported
    // as an error.
    if (!storedTextPage().Source()) state.SkipWithError("no stored strip");
    pdfPage(state, storedTextPage());
}

void G4PageToPdf_coded(benchmark::State& state) {
    // The touch is made on a copy, because storedTextPage() is shared and G4PageToPdf_stored must
    // find its strip whichever of the two runs first.
    formats::TIEBitmap coded = storedTextPage();
    coded.Pixels();  // a page touched is coded again
    pdfPage(state, coded);
}

}  // namespace

// Registration takes place before main and only records the functions; page files are read when a
// benchmark first asks for them.
BENCHMARK(LoadOnePixelPages_ours)->Unit(benchmark::kMillisecond);
BENCHMARK(PageChange522MB_ours)->Unit(benchmark::kMillisecond);
BENCHMARK(G4Encode_ours)->Unit(benchmark::kMillisecond);
BENCHMARK(G4Encode_libtiff)->Unit(benchmark::kMillisecond);
BENCHMARK(G4Decode_ours)->Unit(benchmark::kMillisecond);
BENCHMARK(G4Decode_libtiff)->Unit(benchmark::kMillisecond);
BENCHMARK(LzwEncode_ours)->Unit(benchmark::kMillisecond);
BENCHMARK(LzwEncode_libtiff)->Unit(benchmark::kMillisecond);
BENCHMARK(LzwDecode_ours)->Unit(benchmark::kMillisecond);
BENCHMARK(LzwDecode_libtiff)->Unit(benchmark::kMillisecond);
BENCHMARK(PackBitsEncode_ours)->Unit(benchmark::kMillisecond);
BENCHMARK(PackBitsEncode_libtiff)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadPage100_ours)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadPage100_libtiff)->Unit(benchmark::kMillisecond);
BENCHMARK(LoadDocument_ours)->Unit(benchmark::kMillisecond);
BENCHMARK(LoadDocument_libtiff)->Unit(benchmark::kMillisecond);
BENCHMARK(G4PageToPdf_stored)->Unit(benchmark::kMillisecond);
BENCHMARK(G4PageToPdf_coded)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    // Silences libtiff's warnings, which would mix with the benchmark output; its error handler
    // stays in place.
    TIFFSetWarningHandler(nullptr);
    const auto files = pagimo::bench::InitWithPageFiles(argc, argv);
    if (!files) return 2;
    // Must come before the benchmarks run, since textPage() and colourPage() read their paths on
    // first use and keep the result.
    gPages = *files;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
