// Parameter normalisation of the TIFF page writer and the working bitmap it leads to.
#include "formats/detail/tiff_page_plan.h"

#include <algorithm>

#include "formats/color_quantizer.h"
#include "formats/detail/tiff_palette.h"
#include "formats/pixel_convert.h"
#include "formats/tiff_tags.h"

namespace pagimo::formats::detail {

namespace {

using F = TIEPixelFormat;

bool isFaxCode(int code) { return code >= 1 && code <= 4; }
bool isJpegCode(int code) { return code == 6 || code == 7; }

// Codes 2 and 3 share the T4 tag; PlanPage tells them apart through faxTwoD, which it sets for
// code 3. Codes 9 and 10 both give Deflate, and a code outside 1 to 10 means no compression.
std::uint16_t compressionTag(int code) {
    namespace c = tiff::compression;
    switch (code) {
    case 1: return c::CcittHuffman;
    case 2:
    case 3: return c::CcittT4;
    case 4: return c::CcittT6;
    case 5: return c::Lzw;
    case 6: return c::OldJpeg;
    case 7: return c::Jpeg;
    case 8: return c::PackBits;
    case 9:
    case 10: return c::Deflate;
    default: return c::None;
    }
}

// The numbers the normalisation steps work on.
struct Numbers {
    int bits;
    int samples;
    int photometric;
    int code;
};

// Steps 1 to 10 on the numbers; the working bitmap's format decides steps 4 and 10.
void normaliseNumbers(Numbers& n, F working) {
    // One-sample pages of 2 to 8 or 16 bits keep just codes 5, 8 and 9. A grey 8-bit page asked
    // for with code 7 therefore becomes code 0 and never reaches planJpeg.
    if (n.samples == 1 && ((n.bits > 1 && n.bits <= 8) || n.bits == 16)) {
        if (n.code != 5 && n.code != 8 && n.code != 9) n.code = 0;
    }
    if (n.photometric == 3 && n.samples > 1) n.photometric = 2;
    if (working == F::ieRGB48) n = {16, 3, 2, n.code};
    // This also catches the 48-bit numbers set just above, turning {16, 3, 2} into {8, 3, 2}; the
    // second ieRGB48 test below puts the 16 bits back, so it has to stay after this line.
    if (n.bits > 8 && n.samples != 1) n = {8, 3, 2, n.code};
    if ((n.photometric == 0 || n.photometric == 1) && n.bits == 8 && n.samples == 3) n.photometric = 2;
    if (n.photometric == 2 && n.samples == 1 && n.bits == 1) n.photometric = 1;
    if (n.photometric == 6 && n.code != 7) n.photometric = 2;
    // A fourth sample is removed here even if it was meant as alpha. planLayout adds it back when
    // the bitmap really has translucent pixels.
    if (n.photometric == 2 && n.samples > 3) n.samples = 3;
    if (working == F::ieRGB48) n = {16, 3, 2, n.code};
    if (working == F::ieCMYK) n = {8, 4, 5, n.code};
}

// Reduces the photometric to the values planLayout tells apart: 0 joins 1, and anything other than
// 1, 3, 5 or 7 is written as RGB. WhiteIsZero for fax pages is chosen later from the compression
// code, not from a 0 here.
int writtenPhotometric(int photometric) {
    switch (photometric) {
    case 0:
    case 1: return 1;
    case 3:
    case 5:
    case 7: return photometric;
    default: return 2;
    }
}

// Makes a converted copy the working bitmap. An empty copy means the conversion failed and leaves
// the plan as it was. The copy is complete before the old owned bitmap is replaced, so callers may
// convert from plan.working() itself.
bool own(PagePlan& plan, TIEBitmap copy) {
    if (copy.Empty()) return false;
    plan.owned = std::move(copy);
    plan.usesOwned = true;
    return true;
}

// The working bitmap as ie24RGB (or ie32RGB, which keeps its alpha), converting a copy
// when needed.
bool toRgb(PagePlan& plan) {
    const F f = plan.working()->PixelFormat();
    if (f == F::ie24RGB || f == F::ie32RGB) return true;
    return own(plan, ConvertedCopy(*plan.working(), F::ie24RGB));
}

// Goes through ie24RGB whatever the target, so converting an ie32RGB page here loses its alpha. A
// caller that wants to keep alpha must use toRgb instead.
bool convertTo(PagePlan& plan, F target) {
    if (plan.working()->PixelFormat() == target) return true;
    if (!toRgb(plan)) return false;
    if (plan.working()->PixelFormat() == F::ie32RGB) {
        if (!own(plan, ConvertedCopy(*plan.working(), F::ie24RGB))) return false;
    }
    return target == F::ie24RGB || own(plan, ConvertedCopy(*plan.working(), target));
}

// Alpha is the fourth byte of each ie32RGB pixel. One value other than 255 is enough, so a fully
// opaque page answers false after all its pixels are read.
bool hasTranslucentAlpha(const TIEBitmap& b) {
    if (b.PixelFormat() != F::ie32RGB) return false;
    for (int y = 0; y < b.Height(); ++y) {
        const std::uint8_t* row = b.Row(y);
        for (int x = 0; x < b.Width(); ++x) {
            if (row[4 * static_cast<std::size_t>(x) + 3] != 255) return true;
        }
    }
    return false;
}

// One byte per pixel with `bits` bits written: grey levels (photometric 1) or palette
// indices (photometric 3) of at most 2^bits colours.
bool planOneByte(PagePlan& plan, int written) {
    // Depths that one-byte rows cannot carry become 8; 16 passes for now because ie16g pages use
    // it below.
    if (plan.bits < 2 || (plan.bits > 8 && plan.bits != 16)) plan.bits = 8;
    if (written == 1) {
        plan.samples = 1;
        plan.photometric = tiff::photometric::BlackIsZero;
        if (plan.working()->PixelFormat() == F::ie16g && plan.bits == 16) {
            plan.layout = RowLayout::Grey16;
            return true;
        }
        plan.layout = RowLayout::OneByte;
        return convertTo(plan, F::ie8g);
    }
    if (plan.bits == 16) plan.bits = 8;
    plan.samples = 1;
    plan.photometric = tiff::photometric::Palette;
    plan.layout = RowLayout::OneByte;
    // The depth limits the palette: 4 bits allow 16 colours, 8 bits allow 256.
    const std::size_t colours = std::size_t{1} << plan.bits;
    // An 8-bit indexed page keeps its own palette and indices, with no quantising. At lower depths
    // it goes through RGB so that its colours can be reduced.
    if (plan.working()->PixelFormat() == F::ie8p && plan.bits == 8) {
        plan.colorMap.assign(plan.working()->Palette().begin(), plan.working()->Palette().end());
        return true;
    }
    if (!convertTo(plan, F::ie24RGB)) return false;
    TIEBitmap indexed;
    if (!QuantizeToPalette(*plan.working(), indexed)) return false;
    // The colour map is taken from the indexed bitmap before that bitmap is moved into the plan.
    plan.colorMap = ReducePalette(indexed, colours);
    return own(plan, std::move(indexed));
}

// Grey and alpha, for a page of neutral greys with an alpha channel that is not fully
// opaque, written with two samples in a coding that keeps every sample (none, LZW,
// PackBits), as a grey page with alpha is read. False when the page is not one.
bool planGreyAlpha(PagePlan& plan, int code) {
    const TIEBitmap& page = *plan.working();
    // All tests come before the first change to the plan, so after a false result planLayout can
    // go on to planOneByte with the plan untouched.
    if (page.PixelFormat() != F::ie32RGB || (code != 0 && code != 5 && code != 8) ||
        !hasTranslucentAlpha(page) || !IsGreyOnly(page)) {
        return false;
    }
    plan.layout = RowLayout::GreyAlpha8;
    plan.bits = 8;
    plan.samples = 2;
    plan.photometric = tiff::photometric::BlackIsZero;
    plan.writeAlpha = true;
    return true;
}

// The layout, sample counts and photometric for the working bitmap and the photometric
// the normalisation arrived at (not for the JPEG codings).
bool planLayout(PagePlan& plan, int written, int code, int samplesAfterSteps) {
    namespace ph = tiff::photometric;
    const F f = plan.working()->PixelFormat();
    if (f == F::ie1g) {
        plan.layout = RowLayout::Bilevel;
        plan.bits = 1;
        plan.samples = 1;
        plan.photometric = isFaxCode(code) ? ph::WhiteIsZero : ph::BlackIsZero;
        return true;
    }
    // Grey with alpha is tried first; if the page does not qualify, planOneByte sets the sample
    // count back to 1.
    if (written == 1 && samplesAfterSteps == 2 && planGreyAlpha(plan, code)) return true;
    if (written == 1 || written == 3) return planOneByte(plan, written);
    plan.bits = 8;
    if (written == 5) {
        plan.layout = RowLayout::Cmyk8;
        plan.samples = 4;
        plan.photometric = ph::Separated;
        return convertTo(plan, F::ieCMYK);
    }
    plan.samples = 3;
    if (written == 7) {
        plan.layout = RowLayout::Lab8;
        plan.photometric = ph::CieLab;
        return convertTo(plan, F::ieCIELab);
    }
    plan.photometric = ph::Rgb;
    // Returns before toRgb, which would bring the 16-bit samples down to 8.
    if (f == F::ieRGB48) {
        plan.layout = RowLayout::Rgb48;
        plan.bits = 16;
        return true;
    }
    plan.layout = RowLayout::Rgb8;
    if (!toRgb(plan)) return false;
    // For example, an ie32RGB page asked for with four samples and code 5 arrives with
    // samplesAfterSteps 3; one pixel of alpha 128 then gives four written samples. With code 9 the
    // same page is written with three.
    plan.writeAlpha = samplesAfterSteps == 3 && (code == 0 || code == 5 || code == 8) &&
                      hasTranslucentAlpha(*plan.working());
    if (plan.writeAlpha) plan.samples = 4;
    return true;
}

// JPEG: the stored colour space from TIFFJPEGColorSpace decides the photometric.
bool planJpeg(PagePlan& plan, const TIOParamsVals& params) {
    const int requested = params.TIFFJPEGColorSpace & 127;
    // The top bit is masked off, and 4 or more falls back to 0: 130 gives 2, while 5 gives 0.
    auto space = static_cast<JpegColorSpace>(requested == 4 || requested > 4 ? 0 : requested);
    const F f = plan.working()->PixelFormat();
    if (f == F::ie1g) {
        if (!own(plan, ConvertedCopy(*plan.working(), F::ie8g))) return false;
    } else if (f != F::ie8g && f != F::ie24RGB && f != F::ie32RGB && f != F::ieCMYK) {
        if (!toRgb(plan)) return false;
    }
    // Asked after the conversions, because the stored space depends on the format the working
    // bitmap has now. The sample count and photometric below follow the answer, not the request.
    space = StoredJpegColorSpace(plan.working()->PixelFormat(), space);
    plan.jpeg.quality = params.TIFFJPEGQuality;
    plan.jpeg.colorSpace = space;
    plan.bits = 8;
    namespace ph = tiff::photometric;
    switch (space) {
    case JpegColorSpace::Grey:
        plan.samples = 1;
        plan.photometric = ph::BlackIsZero;
        break;
    case JpegColorSpace::YCbCr:
        plan.samples = 3;
        plan.photometric = ph::YCbCr;
        break;
    case JpegColorSpace::CMYK:
    case JpegColorSpace::YCCK:
        plan.samples = 4;
        plan.photometric = ph::Separated;
        break;
    case JpegColorSpace::RGB:
        plan.samples = 3;
        plan.photometric = ph::Rgb;
        break;
    }
    plan.layout = plan.samples == 1 ? RowLayout::OneByte : RowLayout::Rgb8;
    return true;
}

}  // namespace

// Rows are packed and rounded up to whole bytes: 10 pixels of one 1-bit sample take (10 + 7) / 8 =
// 2 bytes.
std::size_t PagePlan::rowBytes() const {
    const auto width = static_cast<std::size_t>(working()->Width());
    return (width * static_cast<std::size_t>(samples) * static_cast<std::size_t>(bits) + 7) / 8;
}

// Settles the working bitmap first, then the numbers, then the layout, since each stage reads the
// result of the one before. params is changed only at the end, so a failed plan leaves the
// caller's values alone.
std::optional<PagePlan> PlanPage(const TIEBitmap& bitmap, TIOParamsVals& params) {
    PagePlan plan;
    plan.source = &bitmap;
    // Float grey has no sample layout of its own here: it is written as 8-bit colour.
    if (bitmap.PixelFormat() == F::ie32f && !own(plan, ConvertedCopy(bitmap, F::ie24RGB))) {
        return std::nullopt;
    }
    const bool bilevel = params.BitsPerSample == 1 && params.SamplesPerPixel == 1;
    const F source = plan.working()->PixelFormat();
    if (!bilevel && source == F::ie1g) {
        // Converting from the original bitmap is right here: a float page was turned into ie24RGB
        // above, so an ie1g source has had no conversion yet.
        if (!own(plan, ConvertedCopy(bitmap, F::ie24RGB))) return std::nullopt;
    } else if (bilevel && source != F::ie1g) {
        // These three formats go to TwoColourOrBilevel as they are; others are brought to ie24RGB
        // first.
        const bool direct = source == F::ie8g || source == F::ie8p || source == F::ie24RGB;
        if ((!direct && !convertTo(plan, F::ie24RGB)) || !own(plan, TwoColourOrBilevel(*plan.working()))) {
            return std::nullopt;
        }
    } else if (!bilevel && params.SamplesPerPixel != 1 &&
               (source == F::ie8g || source == F::ie8p || source == F::ie16g)) {
        // One-sample pixels written with several samples need colour rows.
        if (!own(plan, ConvertedCopy(*plan.working(), F::ie24RGB))) return std::nullopt;
    }

    Numbers n{params.BitsPerSample, params.SamplesPerPixel, params.PhotometricInterpretation,
              params.TIFFCompression};
    // For one-sample pages the pixels decide, not the requested photometric: all grey gives 1, any
    // colour gives a palette, whose indices have at most 8 bits.
    if (n.samples == 1 && ((n.bits > 1 && n.bits <= 8) || n.bits == 16)) {
        if (IsGreyOnly(*plan.working())) {
            n.photometric = 1;
        } else {
            n.photometric = 3;
            if (n.bits == 16) n.bits = 8;
        }
    }
    normaliseNumbers(n, plan.working()->PixelFormat());
    int written = writtenPhotometric(n.photometric);
    const bool oneBit = plan.working()->PixelFormat() == F::ie1g;
    // Fax codings need one-bit rows, so codes 1 to 4 are dropped for any other working format.
    if (isFaxCode(n.code) && !oneBit) n.code = 0;
    if (n.code < 0 || n.code > 10) n.code = 0;
    plan.code = static_cast<std::uint8_t>(n.code);
    plan.compression = compressionTag(n.code);
    // planOneByte reads this depth, so it must be set before planLayout runs. The layout step may
    // still change both values.
    plan.bits = n.bits;
    plan.samples = n.samples;
    plan.faxTwoD = n.code == 3;
    if (n.code == 5) plan.lzw = params.TIFFLZWCompress;

    const bool ok = isJpegCode(n.code) ? planJpeg(plan, params) : planLayout(plan, written, n.code, n.samples);
    if (!ok) return std::nullopt;

    const bool greyPredictor = params.TIFFGreyPredictor && plan.photometric == tiff::photometric::BlackIsZero;
    // The predictor is used with LZW on 8-bit samples, for grey pages only when TIFFGreyPredictor
    // asks for it. The format test also excludes opaque ie32RGB pages, which have three written
    // samples and would otherwise pass.
    plan.predictor = n.code == 5 && plan.bits == 8 && (plan.samples == 1 || plan.samples == 3) &&
                     plan.photometric != tiff::photometric::Palette &&
                     (plan.photometric != tiff::photometric::BlackIsZero || greyPredictor) &&
                     plan.working()->PixelFormat() != F::ie32RGB;

    // Reports what will be written, which may differ from the request. CIELab goes back as 7, the
    // number the parameters use for it, not as the tag value.
    params.BitsPerSample = plan.bits;
    params.SamplesPerPixel = plan.samples;
    params.PhotometricInterpretation =
        static_cast<std::uint8_t>(plan.photometric == tiff::photometric::CieLab ? 7 : plan.photometric);
    params.TIFFCompression = plan.code;
    return plan;
}

}  // namespace pagimo::formats::detail
