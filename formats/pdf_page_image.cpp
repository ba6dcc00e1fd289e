#include "formats/detail/pdf_page_image.h"

#include <algorithm>
#include <span>
#include <vector>

#include "formats/ccitt_decoder.h"
#include "formats/ccitt_encoder.h"
#include "formats/deflate.h"
#include "formats/detail/pdf_stored_jpeg.h"
#include "formats/channel_order.h"
#include "formats/fax_source.h"
#include "formats/jpeg_codec.h"
#include "formats/lzw_encoder.h"
#include "formats/packbits.h"
#include "formats/pixel_convert.h"

namespace pagimo::formats::detail {

namespace {

// The values of PDFCompression.
enum class PdfCompression : std::uint8_t {
    None = 0,
    RunLength = 1,
    Group4 = 2,
    Group3TwoD = 3,
    Jpeg = 4,
    Lzw = 5,
    Flate = 6,
};

// Row y as the PDF stores it: an ie1g or ie8g row's bytesPerRow bytes as they are, or an
// ie24RGB row in red, green, blue order (into scratch).
std::span<const std::uint8_t> StoredRow(const TIEBitmap& bitmap, int y, std::size_t bytesPerRow,
                                        std::vector<std::uint8_t>& scratch) {
    const std::uint8_t* src = bitmap.Row(y);
    if (bitmap.PixelFormat() == TIEPixelFormat::ie1g || bitmap.PixelFormat() == TIEPixelFormat::ie8g)
        return {src, bytesPerRow};
    scratch.resize(bytesPerRow);
    SwapRedBlue(src, 3, scratch.data(), 3, bytesPerRow / 3);
    return scratch;
}

// The stored rows one after the other, appended without clearing the block first.
std::vector<std::uint8_t> JoinedRows(const TIEBitmap& bitmap, std::size_t bytesPerRow) {
    std::vector<std::uint8_t> rows;
    rows.reserve(bytesPerRow * static_cast<std::size_t>(bitmap.Height()));
    std::vector<std::uint8_t> scratch;
    for (int y = 0; y < bitmap.Height(); ++y) {
        const auto row = StoredRow(bitmap, y, bytesPerRow, scratch);
        rows.insert(rows.end(), row.begin(), row.end());
    }
    return rows;
}

// One LZW stream over the stored rows: a caller's routine takes them joined, the built-in
// encoder one row at a time, so the page is not copied whole.
Status LzwStream(const TIEBitmap& bitmap, std::size_t bytesPerRow, const TIOParamsVals& params,
                 std::vector<std::uint8_t>& out) {
    if (params.TIFFLZWCompress) return params.TIFFLZWCompress(JoinedRows(bitmap, bytesPerRow), out);
    LzwEncoder encoder;
    encoder.begin(out);
    std::vector<std::uint8_t> scratch;
    for (int y = 0; y < bitmap.Height(); ++y) encoder.encode(StoredRow(bitmap, y, bytesPerRow, scratch), out);
    encoder.finish(out);
    return Status::Ok;
}

// One zlib stream over the stored rows, fed a row at a time.
Status FlateStream(const TIEBitmap& bitmap, std::size_t bytesPerRow, std::vector<std::uint8_t>& out) {
    DeflateEncoder encoder;
    if (const Status s = encoder.begin(-1); s != Status::Ok) return s;
    std::vector<std::uint8_t> scratch;
    for (int y = 0; y < bitmap.Height(); ++y) {
        if (const Status s = encoder.encode(StoredRow(bitmap, y, bytesPerRow, scratch), out); s != Status::Ok)
            return s;
    }
    return encoder.finish(out);
}

// The lossless codings of 8-bit rows (LZW, Flate); any other value stores them as they are.
Status LosslessRows(const TIEBitmap& bitmap, std::size_t bytesPerRow, const TIOParamsVals& params,
                    TIEPDFDictionaryObject& dict, std::vector<std::uint8_t>& data) {
    switch (static_cast<PdfCompression>(params.PDFCompression)) {
    case PdfCompression::Lzw:
        dict.Add("Filter", PdfName("LZWDecode"));
        return LzwStream(bitmap, bytesPerRow, params, data);
    case PdfCompression::Flate:
        dict.Add("Filter", PdfName("FlateDecode"));
        return FlateStream(bitmap, bytesPerRow, data);
    default: data = JoinedRows(bitmap, bytesPerRow); return Status::Ok;
    }
}

// CCITT decode parameters (ISO 32000-1, 7.4.6) for the page's rows. BlackIs1 true makes
// readers return fax black as 1 bits, which DeviceGray shows as white.
std::unique_ptr<TIEPDFDictionaryObject> FaxParameters(int k, bool blackIs1, const TIEBitmap& bitmap) {
    // A strip-only page has the strip's size.
    auto parms = std::make_unique<TIEPDFDictionaryObject>();
    parms->Add("K", PdfNumber(k));
    parms->Add("BlackIs1", PdfBoolean(blackIs1));
    parms->Add("Columns", PdfNumber(PageWidth(bitmap)));
    parms->Add("Rows", PdfNumber(PageHeight(bitmap)));
    parms->Add("EndOfLine", PdfBoolean(false));
    parms->Add("Uncompressed", PdfBoolean(true));
    parms->Add("EncodedByteAlign", PdfBoolean(false));
    parms->Add("EndOfBlock", PdfBoolean(false));
    return parms;
}

// Whether a strip-only page's strip, read without decoding, is a clean coding of exactly
// its rows: decoded to check, keeping no pixels. Damaged data would reach the PDF as it
// stands, for every reader to find in its own way.
bool IsCleanStrip(const FaxSource& strip) {
    FaxDecodeOptions options;
    options.coding = strip.coding;
    const auto rows = static_cast<std::uint32_t>(strip.height);
    const auto width = static_cast<std::uint32_t>(strip.width);
    return isCleanFaxDecode(scanFaxStrip(strip.data, width, rows, options), rows, strip.coding);
}

// The stored strip the bitmap is the clean decode of, when it has one of its size, or the
// strip of a strip-only page.
const FaxSource* StoredFax(const TIEBitmap& bitmap) {
    if (const FaxSource* strip = StripOnly(bitmap)) return strip;
    const FaxSource* source = bitmap.Source();
    if (!source || source->width != bitmap.Width() || source->height != bitmap.Height()) return nullptr;
    return source;
}

// K for stored data (ISO 32000-1, table 11): -1 for Group 4, 0 for Group 3 1-D rows; for
// mixed Group 3 rows a bound on the 2-D rows that may follow a 1-D one, the row count.
int StoredK(const FaxSource& source) {
    switch (source.coding) {
    case FaxCoding::Group4: return -1;
    case FaxCoding::Group3TwoD: return std::max(source.height, 1);
    default: return 0;
    }
}

// The page's rows go to the encoder unchanged, so its white (1) bits are coded as fax
// black (BlackIs1 true).
Status FaxStream(const TIEBitmap& bitmap, FaxCoding coding, std::vector<std::uint8_t>& out) {
    FaxEncodeOptions options;
    options.coding = coding;
    // K = 1 allows no two-dimensional row after a one-dimensional one, so every row of a
    // Group 3 page is coded 1-D (with its tag bit).
    options.k = 1;
    return encodeFaxStrip(bitmap.Pixels(), bitmap.RowLength(), static_cast<std::uint32_t>(bitmap.Width()),
                          static_cast<std::uint32_t>(bitmap.Height()), options, out);
}

Status EncodeBilevel(const TIEBitmap& bitmap, TIOParamsVals& params, TIEPDFStreamObject& image) {
    if (params.PDFCompression == static_cast<std::uint8_t>(PdfCompression::Jpeg)) {
        params.PDFCompression = static_cast<std::uint8_t>(PdfCompression::Group3TwoD);
    }
    const bool fax = params.PDFCompression == static_cast<std::uint8_t>(PdfCompression::Group4) ||
                     params.PDFCompression == static_cast<std::uint8_t>(PdfCompression::Group3TwoD);
    // A strip-only page has no rows to code in another way, nor to code a damaged strip again.
    if (const FaxSource* strip = StripOnly(bitmap)) {
        if (!fax) return Status::Unsupported;
        if (!IsCleanStrip(*strip)) return Status::BadCode;
    }
    auto& dict = image.dictionary();
    const std::size_t bytesPerRow = (static_cast<std::size_t>(bitmap.Width()) + 7) / 8;
    std::vector<std::uint8_t> data;
    switch (static_cast<PdfCompression>(params.PDFCompression)) {
    case PdfCompression::RunLength: {
        // PackBits is RunLengthDecode's coding (ISO 32000-1, 7.4.5) without the
        // end-of-data byte 128, which is added here. The TIFF coder is reused as it is:
        // it repeats runs of four or more and keeps shorter repeats in literals, which
        // readers decode to the same bytes.
        PackBitsEncode(JoinedRows(bitmap, bytesPerRow), data);
        data.push_back(128);
        auto filters = std::make_unique<TIEPDFArrayObject>();
        filters->Add(PdfName("RunLengthDecode"));
        dict.Add("Filter", std::move(filters));
        break;
    }
    case PdfCompression::Group4:
    case PdfCompression::Group3TwoD: {
        dict.Add("Filter", PdfName("CCITTFaxDecode"));
        // A page that is the clean decode of a stored fax strip takes the strip as it stands.
        if (const FaxSource* stored = StoredFax(bitmap)) {
            data = stored->data;
            dict.Add("DecodeParms", FaxParameters(StoredK(*stored), stored->blackIs1, bitmap));
            break;
        }
        const bool group4 = params.PDFCompression == static_cast<std::uint8_t>(PdfCompression::Group4);
        if (const Status s = FaxStream(bitmap, group4 ? FaxCoding::Group4 : FaxCoding::Group3TwoD, data);
            s != Status::Ok) {
            return s;
        }
        dict.Add("DecodeParms", FaxParameters(group4 ? -1 : 1, true, bitmap));
        break;
    }
    case PdfCompression::Lzw:
        if (const Status s = LzwStream(bitmap, bytesPerRow, params, data); s != Status::Ok) return s;
        dict.Add("Filter", PdfName("LZWDecode"));
        break;
    default: data = JoinedRows(bitmap, bytesPerRow); break;
    }
    dict.Add("ColorSpace", PdfName("DeviceGray"));
    dict.Add("BitsPerComponent", PdfNumber(1));
    image.SetData(std::move(data));
    return Status::Ok;
}

Status EncodeColour(const TIEBitmap& bitmap, TIOParamsVals& params, TIEPDFStreamObject& image) {
    auto& dict = image.dictionary();
    const std::size_t bytesPerRow = static_cast<std::size_t>(bitmap.Width()) * 3;
    std::vector<std::uint8_t> data;
    const char* colourSpace = "DeviceRGB";
    switch (static_cast<PdfCompression>(params.PDFCompression)) {
    case PdfCompression::Jpeg: {
        JpegEncodeOptions options;
        options.quality = std::clamp(params.JPEGQuality, 1, 100);
        options.colorSpace = static_cast<JpegColorSpace>(std::min<int>(params.JPEGColorSpace, 4));
        if (const Status s = EncodeJpeg(bitmap, options, data); s != Status::Ok) return s;
        dict.Add("Filter", PdfName("DCTDecode"));
        // A request the encoder cannot honour for RGB input (CMYK, YCCK) is stored as
        // YCbCr, so the declared colour space follows what was stored.
        if (StoredJpegColorSpace(bitmap.PixelFormat(), options.colorSpace) == JpegColorSpace::Grey) {
            colourSpace = "DeviceGray";
        }
        break;
    }
    default:
        if (const Status s = LosslessRows(bitmap, bytesPerRow, params, dict, data); s != Status::Ok) return s;
        break;
    }
    dict.Add("ColorSpace", PdfName(colourSpace));
    dict.Add("BitsPerComponent", PdfNumber(8));
    image.SetData(std::move(data));
    return Status::Ok;
}

// An ie8g page kept grey: one 8-bit DeviceGray sample a pixel, as JPEG or lossless.
Status EncodeGrey(const TIEBitmap& bitmap, TIOParamsVals& params, TIEPDFStreamObject& image) {
    auto& dict = image.dictionary();
    const auto bytesPerRow = static_cast<std::size_t>(bitmap.Width());
    std::vector<std::uint8_t> data;
    if (params.PDFCompression == static_cast<std::uint8_t>(PdfCompression::Jpeg)) {
        JpegEncodeOptions options;
        options.quality = std::clamp(params.JPEGQuality, 1, 100);
        options.colorSpace = JpegColorSpace::Grey;
        if (const Status s = EncodeJpeg(bitmap, options, data); s != Status::Ok) return s;
        dict.Add("Filter", PdfName("DCTDecode"));
    } else if (const Status s = LosslessRows(bitmap, bytesPerRow, params, dict, data); s != Status::Ok) {
        return s;
    }
    dict.Add("ColorSpace", PdfName("DeviceGray"));
    dict.Add("BitsPerComponent", PdfNumber(8));
    image.SetData(std::move(data));
    return Status::Ok;
}

}  // namespace

Status EncodePdfPageImage(const TIEBitmap& bitmap, TIOParamsVals& params, TIEPDFStreamObject& image) {
    // A JPEG page read from a document keeps its stream.
    if (StoredJpegPdfImage(bitmap, params, image)) return Status::Ok;
    if (const FaxSource* strip = StripOnly(bitmap); strip && strip->width > 0 && strip->height > 0) {
        params.BitsPerSample = 1;
        params.SamplesPerPixel = 1;
        return EncodeBilevel(bitmap, params, image);
    }
    if (bitmap.Empty() || bitmap.Width() <= 0 || bitmap.Height() <= 0) return Status::Unsupported;
    if (bitmap.PixelFormat() == TIEPixelFormat::ie1g) {
        params.BitsPerSample = 1;
        params.SamplesPerPixel = 1;
        return EncodeBilevel(bitmap, params, image);
    }
    if (bitmap.PixelFormat() == TIEPixelFormat::ie24RGB) {
        params.BitsPerSample = 8;
        params.SamplesPerPixel = 3;
        return EncodeColour(bitmap, params, image);
    }
    // A grey page whose record asks for one 8-bit sample stays grey.
    if (bitmap.PixelFormat() == TIEPixelFormat::ie8g && params.SamplesPerPixel == 1 &&
        params.BitsPerSample == 8)
        return EncodeGrey(bitmap, params, image);
    // Other formats are converted: to bilevel when the record asks for it, else to colour.
    const bool bilevel = params.BitsPerSample == 1 && params.SamplesPerPixel == 1;
    const TIEBitmap converted = ConvertedCopy(bitmap, bilevel ? TIEPixelFormat::ie1g : TIEPixelFormat::ie24RGB);
    if (converted.Empty()) return Status::Unsupported;
    return EncodePdfPageImage(converted, params, image);
}

}  // namespace pagimo::formats::detail
