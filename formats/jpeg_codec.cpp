/*
 * Writes bitmaps as JPEG streams and reads them back through libjpeg. EncodeJpeg converts formats
 * libjpeg cannot take and passes the result to encodeDirect, which appends to the caller's vector.
 * The decode entry points share decode(), which turns libjpeg's errors and warnings into a Status.
 * In both directions a job struct in the caller's frame holds the libjpeg state, the error record
 * and the results, so they remain readable after a jump out of runEncode or runDecode. Error
 * handlers must be installed before the run, and the libjpeg object is destroyed after it.
 */
#include "formats/jpeg_codec.h"

#include <algorithm>
#include <csetjmp>
#include <new>
#include <cstdio>
#include <cmath>

#include <jpeglib.h>
#include <jerror.h>

#include "formats/pixel_convert.h"

// libjpeg reports fatal errors through error_exit, which must not return. It is left
// with longjmp back into a function that owns no object with a destructor (runEncode,
// runDecode); everything with a destructor lives in the caller's frame, which the jump
// never crosses.

namespace pagimo::formats {
namespace {

// Lives inside a job, so its counters and flags can still be read once the run has ended, by
// return or by jump.
struct ErrorManager {
    jpeg_error_mgr pub;  // first, so a j_common_ptr's err converts to ErrorManager*
    std::jmp_buf jump;
    int warnings = 0;
    bool sawEof = false;
    bool sawHitMarker = false;  // coded data stopped at a marker while bits were still needed
    // Must be set before decoding: left at 0, the very first scan would already exceed it.
    // Encoding never looks at it.
    int maxScans = 0;
    Status forced = Status::Ok;  // our own reason for stopping, set before error_exit
};

// Valid only while err points at the pub member of an ErrorManager, which encodeDirect and decode
// arrange before starting libjpeg.
ErrorManager& errorsOf(j_common_ptr cinfo) { return *reinterpret_cast<ErrorManager*>(cinfo->err); }

[[noreturn]] void errorExit(j_common_ptr cinfo) { std::longjmp(errorsOf(cinfo).jump, 1); }

// Level -1 is a warning (corrupt data libjpeg recovered from); higher levels are trace
// messages. Nothing is printed.
void emitMessage(j_common_ptr cinfo, int level) {
    if (level >= 0) return;
    ErrorManager& errors = errorsOf(cinfo);
    ++errors.warnings;
    if (cinfo->err->msg_code == JWRN_JPEG_EOF) errors.sawEof = true;
    if (cinfo->err->msg_code == JWRN_HIT_MARKER) errors.sawHitMarker = true;
}

// Replaces libjpeg's default, which writes the message to stderr.
void outputMessage(j_common_ptr) {}

// libjpeg calls this repeatedly while it works. It bounds the cost of multi-scan files, where a
// tiny scan can still force a pass over the whole image: with maxScans 100, decoding stops on
// reaching scan 101.
void progressMonitor(j_common_ptr cinfo) {
    if (!cinfo->is_decompressor) return;
    auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
    ErrorManager& errors = errorsOf(cinfo);
    if (d->input_scan_number > errors.maxScans) {
        // The reason is stored first because errorExit does not return and no libjpeg message code
        // is set for this stop.
        errors.forced = Status::BadCode;
        errorExit(cinfo);
    }
}

void installErrors(ErrorManager& errors) {
    // Comes first because it fills in the whole handler table and would overwrite the replacements
    // below.
    jpeg_std_error(&errors.pub);
    errors.pub.error_exit = errorExit;
    errors.pub.emit_message = emitMessage;
    errors.pub.output_message = outputMessage;
}

// Status for a fatal libjpeg error, by message and by how far decoding got.
Status statusForError(const ErrorManager& errors, bool headerRead) {
    if (errors.forced != Status::Ok) return errors.forced;
    // Checked before the message code, since an error raised after the data ran out is usually
    // only its consequence: a file cut off inside its header is Truncated, not BadHeader.
    if (errors.sawEof) return Status::Truncated;
    switch (errors.pub.msg_code) {
    case JERR_BAD_PRECISION:
    case JERR_NOT_COMPILED:
    case JERR_NO_ARITH_TABLE:
    case JERR_CONVERSION_NOTIMPL:
    case JERR_BAD_IN_COLORSPACE: return Status::Unsupported;
    case JERR_INPUT_EOF: return Status::Truncated;
    case JERR_INPUT_EMPTY: return headerRead ? Status::Truncated : Status::BadHeader;
    default: return headerRead ? Status::BadCode : Status::BadHeader;
    }
}

// Formats stored as a single channel. Of these only ie8g goes to libjpeg as it is; EncodeJpeg
// converts the others first.
bool isGreyFormat(TIEPixelFormat format) {
    return format == TIEPixelFormat::ie1g || format == TIEPixelFormat::ie8g ||
           format == TIEPixelFormat::ie16g || format == TIEPixelFormat::ie32f;
}

J_COLOR_SPACE libjpegSpace(JpegColorSpace space) {
    switch (space) {
    case JpegColorSpace::RGB: return JCS_RGB;
    case JpegColorSpace::Grey: return JCS_GRAYSCALE;
    case JpegColorSpace::YCbCr: return JCS_YCbCr;
    case JpegColorSpace::CMYK: return JCS_CMYK;
    case JpegColorSpace::YCCK: return JCS_YCCK;
    }
    // Reached only by a value outside the enumerators, for instance one cast from an integer.
    return JCS_YCbCr;
}

// ---- Encoding ----

// libjpeg's output written straight into the caller's vector, which grows with the
// stream, instead of into a buffer of libjpeg's own that is copied over at the end.
struct VectorDestination {
    jpeg_destination_mgr pub;  // first, so cinfo->dest converts to VectorDestination*
    std::vector<std::uint8_t>* out = nullptr;
};

// Grows the vector past its first `used` bytes and offers libjpeg the new room.
void offerRoom(j_compress_ptr c, std::size_t used) {
    auto& d = *reinterpret_cast<VectorDestination*>(c->dest);
    bool grown = true;
    try {
        // Grows by half, but by at least 64 KiB: 0 used bytes give 65536, and 200000 give 300000.
        // Growing in proportion keeps the total copying low for large streams.
        d.out->resize(used + std::max<std::size_t>(used / 2, std::size_t{1} << 16));
    } catch (const std::bad_alloc&) {
        // The exception must not pass through libjpeg's C frames, and the jump must not leave from
        // inside the handler, so the failure is only noted here and raised after the catch has
        // ended.
        grown = false;
    }
    if (!grown) ERREXIT(c, JERR_OUT_OF_MEMORY);
    // Recomputed each time because resize may have moved the storage.
    d.pub.next_output_byte = d.out->data() + used;
    d.pub.free_in_buffer = d.out->size() - used;
}

// Takes the vector's present size as the used part. At the start that keeps what the caller
// already had in it and appends after it; when the room is full, the whole vector is indeed used.
void initDestination(j_compress_ptr c) {
    offerRoom(c, reinterpret_cast<VectorDestination*>(c->dest)->out->size());
}

// Called when the room offered is full.
boolean emptyOutputBuffer(j_compress_ptr c) {
    // By libjpeg's contract the entire buffer counts as written at this point, whatever
    // free_in_buffer says.
    initDestination(c);
    return TRUE;
}

// Cuts off the unused tail: a vector of 65536 bytes with 60000 free ends at 5536. Until this has
// run, the vector's size is not the stream's length.
void termDestination(j_compress_ptr c) {
    auto& d = *reinterpret_cast<VectorDestination*>(c->dest);
    d.out->resize(d.out->size() - d.pub.free_in_buffer);
}

// cinfo starts zeroed, so destroying it is harmless even if its creation failed early.
struct EncodeJob {
    jpeg_compress_struct cinfo{};
    ErrorManager errors;
    const TIEBitmap* bitmap = nullptr;
    JpegEncodeOptions options;
    JpegColorSpace stored = JpegColorSpace::YCbCr;
    std::uint8_t* row = nullptr;  // scratch row for grey or inverted CMYK, or null
    VectorDestination destination;
};

// The scanline handed to libjpeg for row y: the bitmap's own row, or a converted copy.
JSAMPROW scanline(EncodeJob& job, int y) {
    const TIEBitmap& bitmap = *job.bitmap;
    const std::uint8_t* src = bitmap.Row(y);
    // libjpeg's row type is not const, but the encoder only reads the row.
    if (job.row == nullptr) return const_cast<JSAMPROW>(src);
    const auto width = static_cast<std::size_t>(bitmap.Width());
    if (bitmap.PixelFormat() == TIEPixelFormat::ieCMYK) {
        // Inks are stored inverted, the usual convention for CMYK files with an Adobe marker,
        // which libjpeg writes for them. decode() undoes it: ink 200 is stored as 55 and read back
        // as 200, apart from coding loss.
        for (std::size_t i = 0; i < width * 4; ++i) job.row[i] = static_cast<std::uint8_t>(255 - src[i]);
    } else {
        const std::size_t step = bitmap.PixelFormat() == TIEPixelFormat::ie32RGB ? 4 : 3;
        for (std::size_t x = 0; x < width; ++x) {
            // Pixels hold blue first, so p[2] is red. The fourth byte of a 32-bit pixel is
            // skipped.
            const std::uint8_t* p = src + x * step;
            job.row[x] = static_cast<std::uint8_t>(Luminance(p[2], p[1], p[0]));
        }
    }
    return job.row;
}

void setInputSpace(EncodeJob& job) {
    jpeg_compress_struct& c = job.cinfo;
    switch (job.bitmap->PixelFormat()) {
    case TIEPixelFormat::ie8g:
        c.in_color_space = JCS_GRAYSCALE;
        c.input_components = 1;
        break;
    case TIEPixelFormat::ieCMYK:
        c.in_color_space = JCS_CMYK;
        c.input_components = 4;
        break;
    case TIEPixelFormat::ie32RGB:
        // The X marks a byte libjpeg ignores, so alpha is not stored.
        c.in_color_space = JCS_EXT_BGRX;
        c.input_components = 4;
        break;
    default:
        c.in_color_space = JCS_EXT_BGR;
        c.input_components = 3;
        break;
    }
    // Overrides the choice above, because the rows libjpeg gets are then one byte per pixel,
    // whatever the bitmap holds.
    if (job.stored == JpegColorSpace::Grey && job.bitmap->PixelFormat() != TIEPixelFormat::ie8g) {
        c.in_color_space = JCS_GRAYSCALE;  // rows are converted to grey by scanline()
        c.input_components = 1;
    }
}

bool runEncode(EncodeJob& job) {
    // Armed before the first libjpeg call, since even creating the object can fail through
    // error_exit. The jump comes back here with 1, and the caller cleans up.
    if (setjmp(job.errors.jump) != 0) return false;
    jpeg_compress_struct& c = job.cinfo;
    jpeg_create_compress(&c);
    // Set after creation, which clears the struct except for a few fields such as err.
    c.dest = &job.destination.pub;
    c.image_width = static_cast<JDIMENSION>(job.bitmap->Width());
    c.image_height = static_cast<JDIMENSION>(job.bitmap->Height());
    // Must precede jpeg_set_defaults, which derives its settings from the input colour space. The
    // colour space and quality calls follow it because it would reset them.
    setInputSpace(job);
    jpeg_set_defaults(&c);
    jpeg_set_colorspace(&c, libjpegSpace(job.stored));
    jpeg_set_quality(&c,
                     job.options.quality < 1     ? 1
                     : job.options.quality > 100 ? 100
                                                 : job.options.quality,
                     TRUE);
    // JFIF holds densities in 16 bits. Unless both values fit, neither is written and libjpeg's
    // default, which states no resolution, stays.
    if (job.options.dpiX > 0 && job.options.dpiY > 0 && job.options.dpiX <= 65535 &&
        job.options.dpiY <= 65535) {
        c.density_unit = 1;
        c.X_density = static_cast<UINT16>(job.options.dpiX);
        c.Y_density = static_cast<UINT16>(job.options.dpiY);
    }
    jpeg_start_compress(&c, TRUE);
    // jpeg_write_scanlines advances next_scanline. The destination never suspends, so each call
    // takes its row.
    while (c.next_scanline < c.image_height) {
        JSAMPROW row = scanline(job, static_cast<int>(c.next_scanline));
        jpeg_write_scanlines(&c, &row, 1);
    }
    // Flushes the last coded data and calls termDestination, which trims the vector.
    jpeg_finish_compress(&c);
    return true;
}

bool directlyEncodable(TIEPixelFormat format) {
    return format == TIEPixelFormat::ie8g || format == TIEPixelFormat::ie24RGB ||
           format == TIEPixelFormat::ie32RGB || format == TIEPixelFormat::ieCMYK;
}

// Expects one of the directlyEncodable formats. The stream is appended to out, and on failure out
// is cut back to its former length, so earlier contents survive.
Status encodeDirect(const TIEBitmap& bitmap, const JpegEncodeOptions& options, std::vector<std::uint8_t>& out) {
    EncodeJob job;
    job.bitmap = &bitmap;
    job.options = options;
    job.stored = StoredJpegColorSpace(bitmap.PixelFormat(), options.colorSpace);
    std::vector<std::uint8_t> scratch;
    const bool greyFromColour = job.stored == JpegColorSpace::Grey &&
                                bitmap.PixelFormat() != TIEPixelFormat::ie8g;
    if (greyFromColour || bitmap.PixelFormat() == TIEPixelFormat::ieCMYK) {
        // Four bytes per pixel is what a CMYK row needs; a grey row uses only the first quarter.
        scratch.resize(static_cast<std::size_t>(bitmap.Width()) * 4);
        job.row = scratch.data();
    }
    installErrors(job.errors);
    job.cinfo.err = &job.errors.pub;
    const std::size_t start = out.size();
    job.destination.out = &out;
    job.destination.pub.init_destination = initDestination;
    job.destination.pub.empty_output_buffer = emptyOutputBuffer;
    job.destination.pub.term_destination = termDestination;
    const bool ok = runEncode(job);
    // Runs after success and failure alike, since a jump out of runEncode leaves libjpeg's memory
    // allocated.
    jpeg_destroy_compress(&job.cinfo);
    if (!ok) out.resize(start);
    return ok ? Status::Ok : Status::Internal;
}

// ---- Decoding ----

struct DecodeJob {
    jpeg_decompress_struct cinfo{};
    ErrorManager errors;
    jpeg_progress_mgr progress{};
    const JpegDecodeOptions* options = nullptr;
    std::span<const std::uint8_t> data;
    TIEBitmap* out = nullptr;
    JpegDecodeInfo* info = nullptr;
    // Set just before decompression starts; statusForError uses it to choose between BadHeader and
    // BadCode.
    bool headerRead = false;
    bool headerOnly = false;  // stop once the format is known
    TIEPixelFormat format = TIEPixelFormat::None;
    Status status = Status::Ok;  // a non-fatal outcome decided inside runDecode
};

// Unit 1 is per inch and unit 2 per centimetre: 118 per centimetre is 299.72, rounded to 300. Any
// other unit gives only a pixel aspect ratio, so the result is 0.
int densityToDpi(unsigned value, unsigned unit) {
    if (unit == 1) return static_cast<int>(value);
    if (unit == 2) return static_cast<int>(std::lround(value * 2.54));
    return 0;
}

// Must run before chooseOutput, which may overwrite jpeg_color_space; info thus reports libjpeg's
// own reading of the file, not the caller's override.
void recordHeader(DecodeJob& job) {
    jpeg_decompress_struct& d = job.cinfo;
    JpegDecodeInfo& info = *job.info;
    info.width = static_cast<int>(d.image_width);
    info.height = static_cast<int>(d.image_height);
    if (d.saw_JFIF_marker && d.X_density > 0 && d.Y_density > 0) {
        info.dpiX = densityToDpi(d.X_density, d.density_unit);
        info.dpiY = densityToDpi(d.Y_density, d.density_unit);
    }
    switch (d.jpeg_color_space) {
    case JCS_GRAYSCALE: info.colorSpace = JpegColorSpace::Grey; break;
    case JCS_RGB: info.colorSpace = JpegColorSpace::RGB; break;
    case JCS_CMYK: info.colorSpace = JpegColorSpace::CMYK; break;
    case JCS_YCCK: info.colorSpace = JpegColorSpace::YCCK; break;
    default: info.colorSpace = JpegColorSpace::YCbCr; break;
    }
}

// Chooses the output format; false when the component layout is not one we keep.
bool chooseOutput(DecodeJob& job, TIEPixelFormat& format) {
    jpeg_decompress_struct& d = job.cinfo;
    // The caller's knowledge of how the samples were stored replaces libjpeg's guess, which it
    // makes from markers and component ids.
    if (job.options->storedAs) d.jpeg_color_space = libjpegSpace(*job.options->storedAs);
    switch (d.num_components) {
    case 1:
        d.out_color_space = JCS_GRAYSCALE;
        format = TIEPixelFormat::ie8g;
        break;
    case 3:
        d.out_color_space = JCS_EXT_BGR;
        format = TIEPixelFormat::ie24RGB;
        break;
    case 4:
        d.out_color_space = JCS_CMYK;
        format = TIEPixelFormat::ieCMYK;
        break;
    default: return false;
    }
    // Brings the stored space into line with the component count, as libjpeg refuses a mismatch. A
    // storedAs of CMYK on a three-component file, for example, ends up as YCbCr.
    if (d.num_components == 1) d.jpeg_color_space = JCS_GRAYSCALE;
    if (d.num_components == 3 && d.jpeg_color_space != JCS_RGB) d.jpeg_color_space = JCS_YCbCr;
    if (d.num_components == 4 && d.jpeg_color_space != JCS_YCCK) d.jpeg_color_space = JCS_CMYK;
    return true;
}

void uninvertRows(TIEBitmap& out) {
    for (int y = 0; y < out.Height(); ++y) {
        std::uint8_t* row = out.Row(y);
        for (std::size_t i = 0; i < static_cast<std::size_t>(out.Width()) * 4; ++i)
            row[i] = static_cast<std::uint8_t>(255 - row[i]);
    }
}

// True means the run ended by itself, possibly with a refusal in job.status; false means libjpeg
// raised a fatal error, explained in job.errors.
bool runDecode(DecodeJob& job) {
    if (setjmp(job.errors.jump) != 0) return false;
    jpeg_decompress_struct& d = job.cinfo;
    jpeg_create_decompress(&d);
    job.progress.progress_monitor = progressMonitor;
    // Has to follow creation, which clears this field.
    d.progress = &job.progress;
    const auto& tables = job.options->tables;
    if (!tables.empty()) {
        jpeg_mem_src(&d, tables.data(), static_cast<unsigned long>(tables.size()));
        // FALSE accepts a stream holding only tables. They stay in the decompressor and serve the
        // image stream read next, which may leave them out.
        jpeg_read_header(&d, FALSE);
    }
    jpeg_mem_src(&d, job.data.data(), static_cast<unsigned long>(job.data.size()));
    jpeg_read_header(&d, TRUE);
    recordHeader(job);
    TIEPixelFormat format = TIEPixelFormat::None;
    if (!chooseOutput(job, format)) {
        job.status = Status::Unsupported;
        return true;
    }
    job.format = format;
    // Checked before anything is allocated, and ahead of the headerOnly return so that both forms
    // refuse the same sizes.
    if (std::uint64_t{d.image_width} * d.image_height > job.options->limits.maxPixels) {
        job.status = Status::TooLarge;
        return true;
    }
    if (job.headerOnly) return true;
    if (!job.out->Allocate(static_cast<int>(d.image_width), static_cast<int>(d.image_height), format)) {
        job.status = Status::TooLarge;
        return true;
    }
    job.headerRead = true;
    jpeg_start_decompress(&d);
    while (d.output_scanline < d.output_height) {
        // libjpeg writes straight into the bitmap, whose channel order matches the output space
        // chosen in chooseOutput.
        JSAMPROW row = job.out->Row(static_cast<int>(d.output_scanline));
        jpeg_read_scanlines(&d, &row, 1);
    }
    // Reads on to the end-of-image marker. If only that marker is missing, the end-of-data warning
    // comes up here without a hit-marker warning, which decode() uses to tell a whole image from a
    // cut one.
    jpeg_finish_decompress(&d);
    return true;
}

}  // namespace

// The bitmap's format outranks the request: grey formats are stored as grey, ieCMYK only as CMYK
// or YCCK, and a four-channel request for other formats falls back to YCbCr. A request for Grey on
// a colour bitmap is honoured.
JpegColorSpace StoredJpegColorSpace(TIEPixelFormat format, JpegColorSpace requested) {
    if (isGreyFormat(format)) return JpegColorSpace::Grey;
    if (format == TIEPixelFormat::ieCMYK)
        return requested == JpegColorSpace::YCCK ? JpegColorSpace::YCCK : JpegColorSpace::CMYK;
    if (requested == JpegColorSpace::CMYK || requested == JpegColorSpace::YCCK) return JpegColorSpace::YCbCr;
    return requested;
}

Status EncodeJpeg(const TIEBitmap& bitmap, const JpegEncodeOptions& options, std::vector<std::uint8_t>& out) {
    if (bitmap.Empty() || bitmap.Width() <= 0 || bitmap.Height() <= 0) return Status::BadHeader;
    if (bitmap.Width() > JPEG_MAX_DIMENSION || bitmap.Height() > JPEG_MAX_DIMENSION) return Status::TooLarge;
    if (directlyEncodable(bitmap.PixelFormat())) return encodeDirect(bitmap, options, out);
    // Grey formats go through ie8g where the conversion exists, so they stay one channel.
    const bool grey = isGreyFormat(bitmap.PixelFormat());
    TIEBitmap converted = grey ? ConvertedCopy(bitmap, TIEPixelFormat::ie8g) : TIEBitmap{};
    // Serves colour formats, and grey ones whose conversion to ie8g gave nothing.
    if (converted.Empty()) converted = ConvertedCopy(bitmap, TIEPixelFormat::ie24RGB);
    if (converted.Empty()) return Status::Unsupported;
    JpegEncodeOptions effective = options;
    // Worked out from the original format, so a grey bitmap that had to pass through ie24RGB is
    // still stored as one channel; scanline() then reduces the rows again.
    effective.colorSpace = StoredJpegColorSpace(bitmap.PixelFormat(), options.colorSpace);
    return encodeDirect(converted, effective, out);
}

namespace {

// DecodeJpeg's work, or with headerOnly its first part: the status and the format chosen.
Status decode(std::span<const std::uint8_t> data, TIEBitmap& out, const JpegDecodeOptions& options,
              JpegDecodeInfo& info, bool headerOnly, TIEPixelFormat& format) {
    // Cleared first so that no early return leaves results of a previous call behind.
    info = {};
    out.Clear();
    if (data.empty()) return Status::Truncated;
    DecodeJob job;
    job.options = &options;
    job.data = data;
    job.out = &out;
    job.info = &info;
    job.headerOnly = headerOnly;
    installErrors(job.errors);
    job.errors.maxScans = options.limits.maxScans;
    job.cinfo.err = &job.errors.pub;
    // Declared after job, so it runs before job goes away and on each return path. The cinfo
    // fields read below remain valid until then.
    struct Destroy {
        jpeg_decompress_struct* d;
        ~Destroy() { jpeg_destroy_decompress(d); }
    } destroy{&job.cinfo};
    const bool finished = runDecode(job);
    // Filled in whatever the outcome, so a caller can see that libjpeg had to repair data even
    // when the status is Ok.
    info.warnings = job.errors.warnings;
    format = job.format;
    Status status = finished ? job.status : statusForError(job.errors, job.headerRead);
    // The end of the data is a truncation when coded data was still needed; a baseline
    // stream that lacks only its end-of-image marker is whole. A progressive stream may
    // have lost whole scans without that sign, so any early end counts there.
    if (status == Status::Ok && job.errors.sawEof && (job.errors.sawHitMarker || job.cinfo.progressive_mode))
        status = Status::Truncated;
    // Truncated keeps the bitmap, so the caller can still use the rows decoded before the data
    // ended; other failures leave it empty.
    if (status != Status::Ok && status != Status::Truncated) {
        out.Clear();
        return status;
    }
    // CMYK without an Adobe marker is taken as it is stored. Truncated images pass through here
    // too, so their inks come out the same way round as those of whole ones.
    if (out.PixelFormat() == TIEPixelFormat::ieCMYK && job.cinfo.saw_Adobe_marker) {
        uninvertRows(out);
        info.adobeInverted = true;
    }
    return status;
}

}  // namespace

Status DecodeJpeg(std::span<const std::uint8_t> data, TIEBitmap& out, const JpegDecodeOptions& options,
                  JpegDecodeInfo& info) {
    TIEPixelFormat format{};
    return decode(data, out, options, info, false, format);
}

Status DecodeJpegHeader(std::span<const std::uint8_t> data, const JpegDecodeOptions& options,
                        JpegDecodeInfo& info, TIEPixelFormat& format) {
    // Stays empty, as the header-only run returns before allocating.
    TIEBitmap none;
    return decode(data, none, options, info, true, format);
}

Status DecodeJpeg(std::span<const std::uint8_t> data, TIEBitmap& out, const JpegDecodeLimits& limits, int* dpiX,
                  int* dpiY) {
    JpegDecodeOptions options;
    options.limits = limits;
    JpegDecodeInfo info;
    const Status status = DecodeJpeg(data, out, options, info);
    // Written even when decoding failed, from whatever the header had given by then; either
    // pointer may be null.
    if (dpiX != nullptr) *dpiX = info.dpiX;
    if (dpiY != nullptr) *dpiY = info.dpiY;
    return status;
}

}  // namespace pagimo::formats
