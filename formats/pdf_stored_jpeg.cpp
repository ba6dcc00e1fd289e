/*
 * Hands a bitmap's stored JPEG data to a PDF image stream as it is, under DCTDecode; a false
 * return comes before the stream or the parameters are touched.
 */
#include "formats/detail/pdf_stored_jpeg.h"

#include "formats/stored_image.h"

namespace pagimo::formats::detail {

namespace {

constexpr std::uint8_t kPdfJpeg = 4;

}  // namespace

bool StoredJpegPdfImage(const TIEBitmap& bitmap, TIOParamsVals& params, TIEPDFStreamObject& image) {
    if (params.PDFCompression != kPdfJpeg) return false;
    const StoredImage* stored = StoredOfKind(bitmap, StoredImage::Kind::Jpeg);
    // The colour space below is chosen between gray for 1 component and RGB for 3, so JPEGs with
    // any other count are refused.
    if (stored == nullptr || (stored->components != 1 && stored->components != 3)) return false;
    auto& dict = image.dictionary();
    dict.Add("Filter", PdfName("DCTDecode"));
    dict.Add("ColorSpace", PdfName(stored->components == 1 ? "DeviceGray" : "DeviceRGB"));
    dict.Add("BitsPerComponent", PdfNumber(8));
    image.SetData(stored->data);
    params.BitsPerSample = 8;
    params.SamplesPerPixel = stored->components;
    return true;
}

}  // namespace pagimo::formats::detail
