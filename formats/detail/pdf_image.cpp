/*
 * Turns one image XObject into a bitmap in two passes. PlanImage reads the dictionary, and for a
 * JPEG the head of its stream, and picks a fax, JPEG or plain sample decoder, or leaves the plan
 * at Rendered when a check does not hold. DecodeImage then switches on that plan and reads the
 * stream data. The decoders look up filters, Decode and colour space in the dictionary again and
 * ignore some results the planner has already tested, so a plan must come from PlanImage for the
 * same image and resources. Fax and JPEG data is read still encoded, while other filters are
 * undone by qpdf first.
 */
#include "formats/detail/pdf_image.h"

#include <algorithm>
#include <array>
#include <memory>

#include "formats/ccitt_decoder.h"
#include "formats/detail/jpeg_frame.h"
#include "formats/detail/pdf_colour_space.h"
#include "formats/detail/pdf_stream_data.h"
#include "formats/fax_source.h"
#include "formats/image_reader.h"
#include "formats/jpeg_codec.h"
#include "formats/pixel_convert.h"
#include "formats/stored_image.h"

namespace pagimo::formats::detail {

namespace {

// Bytes of a JPEG stream read to find its frame header: past the largest usual APPn blocks.
constexpr std::uint64_t kJpegHeadBytes = 1 << 16;

bool NameIs(const std::string& name, std::initializer_list<const char*> names) {
    return std::any_of(names.begin(), names.end(), [&](const char* n) { return name == n; });
}

// The filters qpdf decodes without loss at its specialized level.
bool LosslessGeneral(const std::string& name) {
    // Names keep their leading slash, as qpdf gives them, and each filter is listed in its long
    // and its abbreviated form.
    return NameIs(name, {"/FlateDecode", "/Fl", "/LZWDecode", "/LZW", "/RunLengthDecode", "/RL",
                         "/ASCIIHexDecode", "/AHx", "/ASCII85Decode", "/A85"});
}

// The filter chain in the order of the dictionary. Both vectors grow together, so parms[0] exists
// whenever there is one name, which the fax and JPEG paths rely on.
struct Filters {
    std::vector<std::string> names;
    std::vector<QPDFObjectHandle> parms;  // one per name, null when none
    bool valid = true;
};

// Brings the two forms of Filter, a single name or an array, to one list. With no Filter the lists
// stay empty and valid stays true, which means raw samples; any other type clears valid.
Filters FiltersOf(QPDFObjectHandle dict) {
    Filters f;
    QPDFObjectHandle filter = dict.getKey("/Filter");
    QPDFObjectHandle parms = dict.getKey("/DecodeParms");
    if (filter.isName()) {
        f.names.push_back(filter.getName());
        // A single filter name may still come with its parameters wrapped in an array, in which
        // case the first entry is taken.
        f.parms.push_back(parms.isArray() && parms.getArrayNItems() > 0 ? parms.getArrayItem(0) : parms);
    } else if (filter.isArray()) {
        for (int i = 0; i < filter.getArrayNItems(); ++i) {
            QPDFObjectHandle name = filter.getArrayItem(i);
            if (!name.isName()) f.valid = false;
            // An entry that is not a name still takes a place, as an empty string, so that names
            // and parms keep matching indices.
            f.names.push_back(name.isName() ? name.getName() : std::string());
            f.parms.push_back(parms.isArray() && i < parms.getArrayNItems() ? parms.getArrayItem(i)
                                                                            : QPDFObjectHandle::newNull());
        }
    } else if (!filter.isNull()) {
        f.valid = false;
    }
    return f;
}

// A missing key, a value of another type and a dict that is no dictionary, such as the null parms
// of a filter without parameters, all give the fallback.
int IntegerOr(QPDFObjectHandle dict, const char* key, int fallback) {
    if (!dict.isDictionary()) return fallback;
    QPDFObjectHandle value = dict.getKey(key);
    return value.isInteger() ? value.getIntValueAsInt() : fallback;
}

bool BoolOr(QPDFObjectHandle dict, const char* key, bool fallback) {
    if (!dict.isDictionary()) return fallback;
    QPDFObjectHandle value = dict.getKey(key);
    return value.isBool() ? value.getBoolValue() : fallback;
}

// The Decode array: the default for the colour space (false), or for one component the
// inverted [1 0] (true in inverted). Anything else needs the renderer.
bool PlainDecode(QPDFObjectHandle decode, int components, double defaultMax, bool& inverted) {
    // Cleared before the first return and set again only on the last test, so it is false whenever
    // the result is false. DecodeFax and DecodePixels depend on this, as they read inverted
    // without looking at the result.
    inverted = false;
    if (decode.isNull()) return true;
    if (!decode.isArray() || decode.getArrayNItems() != 2 * components) return false;
    std::vector<double> v;
    for (int i = 0; i < decode.getArrayNItems(); ++i) {
        QPDFObjectHandle item = decode.getArrayItem(i);
        if (!item.isNumber()) return false;
        v.push_back(item.getNumericValue());
    }
    bool plain = true;
    // Each component needs the pair 0, defaultMax. For RGB with defaultMax 1 that is [0 1 0 1 0
    // 1]; for 4-bit indices defaultMax is 15 and the array must be [0 15].
    for (int c = 0; c < components; ++c)
        plain = plain && v[static_cast<std::size_t>(2 * c)] == 0 &&
                v[static_cast<std::size_t>(2 * c + 1)] == defaultMax;
    if (plain) return true;
    inverted = components == 1 && v[0] == defaultMax && v[1] == 0;
    return inverted;
}

// The fax coding a CCITTFaxDecode dictionary names, when our decoder reads it exactly.
bool FaxCodingOf(QPDFObjectHandle parms, int width, FaxCoding& coding, int& k) {
    // Written before any test, so the caller's k holds the K value even when the coding is
    // refused.
    k = IntegerOr(parms, "/K", 0);
    const bool aligned = BoolOr(parms, "/EncodedByteAlign", false);
    const bool eol = BoolOr(parms, "/EndOfLine", false);
    // The coded row length must equal the image width. Without Columns the default of 1728 counts,
    // so an image 1700 wide that does not state Columns is refused.
    if (IntegerOr(parms, "/Columns", 1728) != width) return false;
    if (k < 0) {
        coding = FaxCoding::Group4;
        return !aligned;
    }
    // With K 0, byte-aligned rows without EOLs are taken as ModifiedHuffman and the rest as
    // Group3OneD. With K above 0, aligned rows are accepted only when EndOfLine is true: K 4 with
    // EncodedByteAlign alone returns false and the image goes to the renderer.
    if (k == 0) {
        coding = aligned && !eol ? FaxCoding::ModifiedHuffman : FaxCoding::Group3OneD;
        return true;
    }
    coding = FaxCoding::Group3TwoD;
    return !aligned || eol;
}

void PlanFax(const Filters& filters, const ColourSpace& space, int bits, QPDFObjectHandle decode,
             ImagePlan& plan) {
    FaxCoding coding{};
    bool inverted = false;
    const bool grey = space.kind == ColourKind::Gray || space.kind == ColourKind::Unstated;
    // A BitsPerComponent of 0 stands for a missing entry, which is accepted because fax data has
    // one bit a sample in any case. An inverted Decode is allowed here since DecodeFax works it
    // out again and applies it.
    if (!grey || (bits != 1 && bits != 0) || !PlainDecode(decode, 1, 1, inverted) ||
        !FaxCodingOf(filters.parms[0], plan.width, coding, plan.faxK))
        return;
    plan.coding = PdfPageCoding::Fax;
    plan.filter = "CCITTFaxDecode";
    plan.pixelFormat = TIEPixelFormat::ie1g;
}

// Whether a DCTDecode parameter dictionary asks only what libjpeg does by itself: a
// ColorTransform (ISO 32000-1, table 13) that agrees with the markers of the stream, by
// which libjpeg takes three components as YCbCr unless an Adobe marker says they are not.
bool DctParmsAgree(QPDFObjectHandle parms, const JpegFrame& frame) {
    if (parms.isNull()) return true;
    if (!parms.isDictionary()) return false;
    // A parameter other than ColorTransform refuses the image, and so does a dictionary without
    // it, as the lookup below then gives no integer.
    for (const std::string& key : parms.getKeys())
        if (key != "/ColorTransform") return false;
    QPDFObjectHandle transform = parms.getKey("/ColorTransform");
    if (!transform.isInteger()) return false;
    // The comparison matters only for three components. There a ColorTransform of 1 needs
    // adobeTransform to be nonzero, and any other value needs it to be 0; a transform of 0 with an
    // Adobe marker that says 0 agrees.
    if (frame.components.size() != 3) return true;
    const bool ycbcr = frame.adobeTransform != 0;
    return (transform.getIntValue() == 1) == ycbcr;
}

void PlanJpeg(QPDFObjectHandle image, const Filters& filters, const ColourSpace& space, QPDFObjectHandle decode,
              const PdfReadLimits& limits, ImagePlan& plan) {
    bool inverted = false;
    // An inverted Decode is refused, even for grey, because DecodeDct does not apply one. Colour
    // spaces other than Gray and Rgb also keep the plan at Rendered.
    if (!PlainDecode(decode, space.components(), 1, inverted) || inverted ||
        (space.kind != ColourKind::Gray && space.kind != ColourKind::Rgb))
        return;
    std::vector<std::uint8_t> head;
    // qpdf_dl_none leaves the JPEG data encoded, so that its own markers can be read. If the frame
    // header cannot be read from this head, the plan stays Rendered.
    if (ReadStreamData(image, qpdf_dl_none, limits.maxStreamBytes, head, kJpegHeadBytes).result !=
        StreamRead::Ok)
        return;
    const auto frame = ReadJpegFrame(head);
    // The frame must agree with the dictionary in width, height and component count, since the
    // bitmap is later checked against the plan's size and format.
    if (!frame || frame->arithmetic || frame->width != plan.width || frame->height != plan.height ||
        static_cast<int>(frame->components.size()) != space.components() ||
        !DctParmsAgree(filters.parms[0], *frame))
        return;
    plan.coding = PdfPageCoding::Jpeg;
    plan.filter = "DCTDecode";
    plan.pixelFormat = space.kind == ColourKind::Gray ? TIEPixelFormat::ie8g : TIEPixelFormat::ie24RGB;
}

void PlanPixels(const Filters& filters, const ColourSpace& space, int bits, QPDFObjectHandle decode,
                ImagePlan& plan) {
    // An image without filters passes this test and is read as raw samples. A chain that holds a
    // fax or JPEG filter fails it, so [/ASCII85Decode /DCTDecode] goes to the renderer.
    if (!std::all_of(filters.names.begin(), filters.names.end(), LosslessGeneral)) return;
    const bool indexed = space.kind == ColourKind::Indexed;
    bool inverted = false;
    if (space.kind == ColourKind::Unstated || space.kind == ColourKind::Other) return;
    // 16 bits are accepted for direct colour but not for indices, which are held in one byte each.
    if (bits != 1 && bits != 2 && bits != 4 && bits != 8 && (bits != 16 || indexed)) return;
    // Indexed samples are one component whose default Decode runs to the highest index, 255 for 8
    // bits. The inverted form is refused for them because the decode honours inversion for grey
    // alone.
    if (!PlainDecode(decode, indexed ? 1 : space.components(), indexed ? (1 << bits) - 1 : 1, inverted) ||
        (indexed && inverted))
        return;
    plan.coding = PdfPageCoding::Pixels;
    // The plan reports the first filter of a chain, without its slash, and an empty string when
    // there is none.
    plan.filter = filters.names.empty() ? std::string() : filters.names.front().substr(1);
    if (space.kind == ColourKind::Gray) {
        // Grey of 2, 4, 8 or 16 bits becomes 8-bit grey; only 1-bit grey stays bilevel.
        plan.pixelFormat = bits == 1 ? TIEPixelFormat::ie1g : TIEPixelFormat::ie8g;
    } else if (indexed) {
        // A 1-bit indexed image is bilevel only when its palette is black and white; any other two
        // colours need a palette bitmap.
        plan.pixelFormat = bits == 1 && space.blackAndWhite() ? TIEPixelFormat::ie1g : TIEPixelFormat::ie8p;
    } else {
        plan.pixelFormat = TIEPixelFormat::ie24RGB;
    }
}

}  // namespace

PdfResult PlanImage(QPDFObjectHandle image, QPDFObjectHandle resources, const PdfReadLimits& limits,
                    ImagePlan& plan) {
    // The reset sets coding to Rendered, so each early return below that reports no error hands
    // the image to the renderer. Width and height are filled in before the first check and stay
    // set on those returns.
    plan = {};
    QPDFObjectHandle dict = image.getDict();
    plan.width = IntegerOr(dict, "/Width", 0);
    plan.height = IntegerOr(dict, "/Height", 0);
    ImageReadLimits sizes;
    sizes.maxPixels = limits.maxPixels;
    sizes.maxDimension = limits.maxDimension;
    const Status size = CheckImageSize(plan.width, plan.height, sizes);
    if (size == Status::TooLarge) return {Status::TooLarge, PdfProblem::ImageTooLarge};
    if (size != Status::Ok) return {};
    const Filters filters = FiltersOf(dict);
    if (!filters.valid) return {};
    const ColourSpace space = ResolveColourSpace(dict.getKey("/ColorSpace"), resources, limits);
    const int bits = IntegerOr(dict, "/BitsPerComponent", 0);
    QPDFObjectHandle decode = dict.getKey("/Decode");
    // The fax and JPEG decoders take the stream as it is stored, so they are chosen only when
    // theirs is the sole filter.
    if (filters.names.size() == 1 && NameIs(filters.names[0], {"/CCITTFaxDecode", "/CCF"})) {
        PlanFax(filters, space, bits, decode, plan);
    } else if (filters.names.size() == 1 && NameIs(filters.names[0], {"/DCTDecode", "/DCT"})) {
        if (bits == 8) PlanJpeg(image, filters, space, decode, limits, plan);
    } else {
        PlanPixels(filters, space, bits, decode, plan);
    }
    return {};
}


namespace {

PdfResult Allocated(TIEBitmap& bitmap, int width, int height, TIEPixelFormat format) {
    if (!bitmap.Allocate(width, height, format)) return {Status::TooLarge, PdfProblem::ImageTooLarge};
    return {};
}

PdfResult RawData(QPDFObjectHandle image, const PdfReadLimits& limits, std::vector<std::uint8_t>& data) {
    switch (ReadStreamData(image, qpdf_dl_none, limits.maxStreamBytes, data).result) {
    case StreamRead::Ok: return {};
    case StreamRead::TooLarge: return {Status::TooLarge, PdfProblem::StreamTooLarge};
    default: return {Status::BadCode, PdfProblem::Damaged};
    }
}

// Flips whole bytes, including the unused bits at the end of a row.
void Invert(TIEBitmap& bitmap) {
    for (std::uint8_t& b : bitmap.Pixels()) b = static_cast<std::uint8_t>(~b);
}

PdfResult DecodeFax(QPDFObjectHandle image, const ImagePlan& plan, const PdfReadLimits& limits, bool keepStored,
                    TIEBitmap& bitmap) {
    QPDFObjectHandle dict = image.getDict();
    const Filters filters = FiltersOf(dict);
    FaxCoding coding{};
    int k = 0;
    // The result is not checked, here or for PlainDecode below, because PlanFax chose this coding
    // only after both had returned true for the same entries.
    FaxCodingOf(filters.parms[0], plan.width, coding, k);
    bool decodeInverted = false;
    PlainDecode(dict.getKey("/Decode"), 1, 1, decodeInverted);
    std::vector<std::uint8_t> data;
    if (const PdfResult read = RawData(image, limits, data); !read.ok()) return read;
    if (const PdfResult made = Allocated(bitmap, plan.width, plan.height, TIEPixelFormat::ie1g); !made.ok())
        return made;
    FaxDecodeOptions options;
    options.coding = coding;
    const auto width = static_cast<std::uint32_t>(plan.width);
    const auto rows = static_cast<std::uint32_t>(plan.height);
    const FaxDecodeResult r = decodeFaxStrip(data, width, rows, options, {}, bitmap.Pixels(),
                                             bitmap.RowLength());
    if (r.status != Status::Ok) {
        bitmap.Clear();
        return {Status::BadCode, PdfProblem::Damaged};
    }
    // The decoder gives fax white as 1; the filter gives fax black as 1 with BlackIs1, and
    // an inverted Decode array swaps what the samples show.
    const bool blackIs1 = BoolOr(filters.parms[0], "/BlackIs1", false) != decodeInverted;
    if (blackIs1) Invert(bitmap);
    // The encoded data is kept only if it stands for exactly these pixels: no damaged rows, no
    // warnings and the full row count. Missing EOLs also count against it, except for Group4,
    // which has none between rows.
    const bool clean = r.damagedRows == 0 && r.warnings.empty() && r.rowsDecoded == rows &&
                       (coding == FaxCoding::Group4 || r.rowsWithoutEol == 0);
    if (!keepStored || !clean || coding == FaxCoding::ModifiedHuffman) return {};
    auto stored = std::make_shared<StoredImage>();
    stored->kind = StoredImage::Kind::Fax;
    stored->width = plan.width;
    stored->height = plan.height;
    stored->faxCoding = coding;
    stored->faxBlackIs1 = blackIs1;
    auto source = std::make_shared<FaxSource>();
    source->coding = coding;
    source->blackIs1 = blackIs1;
    source->width = plan.width;
    source->height = plan.height;
    // Source takes a copy and stored takes the vector itself, so this line must come before the
    // move below it.
    source->data = data;
    stored->data = std::move(data);
    bitmap.SetSource(std::move(source));
    bitmap.SetStored(std::move(stored));
    return {};
}

// TIFF's YCbCrSubSampling for the frame: luma factors over chroma factors, chroma 1 x 1
// and luma 1, 2 or 4 each; 0 when the frame has another layout.
void Subsampling(const JpegFrame& frame, StoredImage& stored) {
    // The zeros stand for grey images and for layouts outside the allowed set. Luma factors 2 x 2
    // over chroma 1 x 1 give 2 and 2.
    stored.subsamplingX = stored.subsamplingY = 0;
    if (frame.components.size() != 3) return;
    const auto& c = frame.components;
    const auto allowed = [](int f) { return f == 1 || f == 2 || f == 4; };
    if (c[1].horizontal != 1 || c[1].vertical != 1 || c[2].horizontal != 1 || c[2].vertical != 1 ||
        !allowed(c[0].horizontal) || !allowed(c[0].vertical))
        return;
    stored.subsamplingX = c[0].horizontal;
    stored.subsamplingY = c[0].vertical;
}

PdfResult DecodeDct(QPDFObjectHandle image, const ImagePlan& plan, const PdfReadLimits& limits, bool keepStored,
                    TIEBitmap& bitmap) {
    std::vector<std::uint8_t> data;
    if (const PdfResult read = RawData(image, limits, data); !read.ok()) return read;
    JpegDecodeOptions options;
    options.limits.maxPixels = limits.maxPixels;
    JpegDecodeInfo info;
    const Status status = DecodeJpeg(data, bitmap, options, info);
    if (status == Status::TooLarge) return {Status::TooLarge, PdfProblem::ImageTooLarge};
    // A stream cut short shows what it holds, as viewers show it.
    if ((status != Status::Ok && status != Status::Truncated) || bitmap.Width() != plan.width ||
        bitmap.Height() != plan.height || bitmap.PixelFormat() != plan.pixelFormat) {
        bitmap.Clear();
        return {Status::BadCode, PdfProblem::Damaged};
    }
    const auto frame = ReadJpegFrame(data);
    // A truncated stream, or one decoded with warnings, still returns its pixels with an Ok
    // result, but its data is not attached as Stored.
    if (!keepStored || status != Status::Ok || !frame || info.warnings > 0) return {};
    auto stored = std::make_shared<StoredImage>();
    stored->kind = StoredImage::Kind::Jpeg;
    stored->width = plan.width;
    stored->height = plan.height;
    stored->components = static_cast<int>(frame->components.size());
    stored->ycbcr = info.colorSpace == JpegColorSpace::YCbCr;
    Subsampling(*frame, *stored);
    stored->data = std::move(data);
    bitmap.SetStored(std::move(stored));
    return {};
}

// Sample i of a row of bits-wide samples, scaled to 8 bits.
std::uint8_t Sample8(const std::uint8_t* row, std::size_t i, int bits) {
    switch (bits) {
    case 16: return row[2 * i];  // the high byte
    case 8: return row[i];
    default: {
        // Samples are packed from the high bit down and do not cross bytes at these widths. For
        // 2-bit sample 5, bit is 10, so byte 1 is shifted right by 8 - 2 - 2 = 4. The value is
        // then stretched so that the maximum becomes 255: 2 of 3 gives 170.
        const std::size_t bit = i * static_cast<std::size_t>(bits);
        const unsigned shift = 8u - static_cast<unsigned>(bits) - static_cast<unsigned>(bit % 8);
        const unsigned max = (1u << bits) - 1u;
        const unsigned v = (row[bit / 8] >> shift) & max;
        return static_cast<std::uint8_t>(v * 255u / max);
    }
    }
}

// The index of sample i of a row of bits-wide indices (bits 1 to 8).
std::uint8_t Index(const std::uint8_t* row, std::size_t i, int bits) {
    // Unlike Sample8 the value is not scaled, since it is a position in the palette.
    if (bits == 8) return row[i];
    const std::size_t bit = i * static_cast<std::size_t>(bits);
    const unsigned shift = 8u - static_cast<unsigned>(bits) - static_cast<unsigned>(bit % 8);
    return static_cast<std::uint8_t>((row[bit / 8] >> shift) & ((1u << bits) - 1u));
}

// Copies rows of packed samples to the layout of the bitmap's pixel format. The caller makes sure
// that data holds rowBytes for each row; nothing here checks the length.
void SamplesToBitmap(const std::vector<std::uint8_t>& data, std::size_t rowBytes, int bits,
                     const ColourSpace& space, bool inverted, TIEBitmap& bitmap) {
    const auto width = static_cast<std::size_t>(bitmap.Width());
    // Highest valid palette index, to which larger indices are clamped: with 3 entries, index 7
    // becomes 2.
    const std::size_t last = space.palette.empty() ? 0 : space.palette.size() - 1;
    for (int y = 0; y < bitmap.Height(); ++y) {
        const std::uint8_t* in = data.data() + static_cast<std::size_t>(y) * rowBytes;
        std::uint8_t* out = bitmap.Row(y);
        switch (bitmap.PixelFormat()) {
        case TIEPixelFormat::ie1g: {
            // One sample a bit, 1 white, as the bitmap holds it; an indexed bilevel image
            // whose entry 0 is white has its bits the other way round.
            const bool flip = inverted || (space.kind == ColourKind::Indexed && !space.indexOneIsWhite());
            for (std::size_t b = 0; b < (width + 7) / 8; ++b)
                out[b] = flip ? static_cast<std::uint8_t>(~in[b]) : in[b];
            break;
        }
        case TIEPixelFormat::ie8g:
            for (std::size_t x = 0; x < width; ++x) {
                const std::uint8_t v = Sample8(in, x, bits);
                out[x] = inverted ? static_cast<std::uint8_t>(255 - v) : v;
            }
            break;
        case TIEPixelFormat::ie8p:
            for (std::size_t x = 0; x < width; ++x)
                out[x] = static_cast<std::uint8_t>(std::min<std::size_t>(Index(in, x, bits), last));
            break;
        case TIEPixelFormat::ieCMYK:
            for (std::size_t x = 0; x < 4 * width; ++x) out[x] = Sample8(in, x, bits);
            break;
        default:  // ie24RGB from red, green, blue samples
            // The bitmap holds blue first, so the sample order is reversed within each pixel.
            for (std::size_t x = 0; x < width; ++x) {
                out[3 * x + 0] = Sample8(in, 3 * x + 2, bits);
                out[3 * x + 1] = Sample8(in, 3 * x + 1, bits);
                out[3 * x + 2] = Sample8(in, 3 * x + 0, bits);
            }
            break;
        }
    }
}

PdfResult DecodePixels(QPDFObjectHandle image, QPDFObjectHandle resources, const ImagePlan& plan,
                       const PdfReadLimits& limits, TIEBitmap& bitmap) {
    QPDFObjectHandle dict = image.getDict();
    const ColourSpace space = ResolveColourSpace(dict.getKey("/ColorSpace"), resources, limits);
    const int bits = IntegerOr(dict, "/BitsPerComponent", 0);
    bool inverted = false;
    // Asked as for one component with maximum 1, whatever the colour space. A longer array, as for
    // RGB, fails on its length and leaves inverted false; the next line limits inversion to grey.
    PlainDecode(dict.getKey("/Decode"), 1, 1, inverted);
    inverted = inverted && space.kind == ColourKind::Gray;
    // Rows are padded to whole bytes: 10 one-bit grey samples take (10 + 7) / 8 = 2 bytes. The
    // 64-bit casts come before the products, which could pass the range of int.
    const std::uint64_t rowBytes = (static_cast<std::uint64_t>(plan.width) *
                                        static_cast<std::uint64_t>(space.components()) *
                                        static_cast<std::uint64_t>(bits) +
                                    7) /
                                   8;
    const std::uint64_t total = rowBytes * static_cast<std::uint64_t>(plan.height);
    if (total > limits.maxStreamBytes) return {Status::TooLarge, PdfProblem::StreamTooLarge};
    std::vector<std::uint8_t> data;
    // Here qpdf undoes the filters, and total tells the reader how many bytes the image needs.
    const StreamReadResult read = ReadStreamData(image, qpdf_dl_specialized, limits.maxStreamBytes, data,
                                                 total);
    if (read.result == StreamRead::TooLarge) return {Status::TooLarge, PdfProblem::StreamTooLarge};
    // The length is tested before the damage: a damaged stream that still gave all the rows is
    // used, and damage is reported only when samples are missing.
    if (data.size() < total) {
        if (read.result == StreamRead::Damaged) return {Status::BadCode, PdfProblem::Damaged};
        return {Status::Truncated, PdfProblem::ImageDataShort};
    }
    // CMYK samples are first stored in a four-channel bitmap and converted below, though the plan
    // names the final 24-bit format.
    const TIEPixelFormat format = space.kind == ColourKind::Cmyk ? TIEPixelFormat::ieCMYK : plan.pixelFormat;
    if (const PdfResult made = Allocated(bitmap, plan.width, plan.height, format); !made.ok()) return made;
    if (format == TIEPixelFormat::ie8p) {
        for (std::size_t i = 0; i < space.palette.size(); ++i) bitmap.Palette()[i] = space.palette[i];
    }
    SamplesToBitmap(data, static_cast<std::size_t>(rowBytes), bits, space, inverted, bitmap);
    if (format == TIEPixelFormat::ieCMYK && !ConvertPixelFormat(bitmap, TIEPixelFormat::ie24RGB)) {
        bitmap.Clear();
        return {Status::TooLarge, PdfProblem::ImageTooLarge};
    }
    return {};
}

}  // namespace

PdfResult DecodeImage(QPDFObjectHandle image, QPDFObjectHandle resources, const ImagePlan& plan,
                      const PdfReadLimits& limits, bool keepStored, TIEBitmap& bitmap) {
    // Emptied first, so that a failure before allocation, such as short sample data, leaves no
    // pixels of an earlier image. A Rendered plan ends in the default case as an Internal error.
    bitmap.Clear();
    switch (plan.coding) {
    case PdfPageCoding::Fax: return DecodeFax(image, plan, limits, keepStored, bitmap);
    case PdfPageCoding::Jpeg: return DecodeDct(image, plan, limits, keepStored, bitmap);
    case PdfPageCoding::Pixels: return DecodePixels(image, resources, plan, limits, bitmap);
    default: return {Status::Internal, PdfProblem::None};
    }
}

}  // namespace pagimo::formats::detail
