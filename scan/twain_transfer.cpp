// Transferring the pending pages: the image description, the native, memory and file
// transfers, and the pending-transfers protocol between pages.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "scan/file_transfer.h"
#include "scan/native_dib.h"
#include "scan/page_checks.h"
#include "scan/scanner_choice.h"
#include "scan/strip_copy.h"
#include "scan/twain_caps.h"
#include "scan/twain_log.h"
#include "scan/twain_session.h"

namespace pagimo::scan {

namespace {

using formats::TIEBitmap;
using formats::TIEPixelFormat;

// How one page's transfer ended.
enum class Outcome { Done, Cancelled, Failed, Damaged, Other };

// Used when the source does not answer the buffer question or names a preferred size of 0.
constexpr std::uint32_t kDefaultBuffer = 64 * 1024;
// Upper bound on the size a source may ask for, so its answer alone cannot force a huge
// allocation.
constexpr std::uint32_t kMaxBuffer = 64 * 1024 * 1024;
// A source answering with neither data nor an end this many times in a row is given up.
constexpr int kMaxIdleAnswers = 1000;

// A strip kept while the page size is unknown. The bytes are a copy, because the next MSG_GET
// writes into the same transfer buffer; the pointer or handle inside the record still names that
// buffer and is not used to find them.
struct Strip {
    TW_IMAGEMEMXFER record;
    std::vector<std::uint8_t> bytes;
};

// The line is put together only while logging is on. A caller that builds its own text with
// to_string has still paid for that part.
void log(std::string_view text) {
    if (TwainLogging()) TwainLog(std::string("  IETW_XferReadyMulti : ").append(text));
}

// Rounds to the nearest whole number, so a resolution reported as 299.6 is stored as 300 and not
// cut to 299.
int roundDpi(TW_FIX32 v) { return static_cast<int>(std::lround(Fix32ToDouble(v))); }

// Dividing the limit by the row length avoids the product of row length and height, which could
// overflow. A row length of 0 is refused first, which also keeps the division valid. The height
// must already be known to be positive: a negative one would turn into a huge number in the cast.
bool holdable(int width, int height, formats::TIEPixelFormat format) {
    const std::size_t row = formats::RowLengthFor(width, format);
    return row != 0 && static_cast<std::size_t>(height) <= formats::kMaxBitmapBytes / row;
}

// Works through the pages of one ready notice. What must outlast the notice (protocol state, page
// number, transfer mode, how the batch ended) is written to the session; the members here hold the
// current page and its strips.
class PageTransfer {
public:
    explicit PageTransfer(TwainSession& s) : m_s(s) {}

    // Takes pages until none is pending, the batch fails or is stopped, or the source
    // does not know whether more will come (its next page has a ready notice of its own).
    void run() {
        // One session can come here several times, as run() returns whenever the source does not
        // know whether more pages follow. The flag keeps the scanner's choice from being read
        // again on those later calls.
        if (!m_s.choiceRead) {
            m_s.choice = ReadScannerChoice(m_s);
            m_s.choiceRead = true;
        }
        for (;;) {
            log("getting another image");
            // Asked before the page number goes up, so a stop between pages does not count a page
            // that was never begun.
            if (m_s.progress.aborted()) {
                m_s.StopBatch();
                return;
            }
            m_page.Clear();
            m_caption.clear();
            ++m_s.pageNumber;
            // imageInfo() has already recorded the reason and reset the pending pages when it
            // returns false; what remains is to ask for the closing.
            if (!imageInfo()) {
                TwainLog("IETW_XferReadyMulti : ABORTED, image info not available!");
                m_s.closeRequested = true;
                return;
            }
            const Outcome outcome = transfer();
            // Must come before endTransfer(): the reason is taken from the return code and
            // condition of the page's own call, and MSG_ENDXFER would replace them.
            noteOutcome(outcome);
            // Also runs after a cancelled or failed page. A memory transfer may have left the rows
            // that did arrive, and they are handed over; in the other cases the page is empty and
            // deliver() does nothing.
            deliver();
            // State 7 means the source still holds the page open. A failed call has put the state
            // back to 6, so no MSG_ENDXFER is sent for it.
            if (m_s.state == 7) endTransfer();
            // State 5 is the ordinary end, with no page pending; state 7 here means that
            // MSG_ENDXFER failed. In state 6 the loop goes on after a page that was done or
            // cancelled, while a failed or damaged one ends the batch even with pages waiting.
            if (m_s.state != 6 || (outcome != Outcome::Done && outcome != Outcome::Cancelled)) {
                m_s.stop = true;
                m_s.IETW_AbortAllPendingXfers();
                log("end");
                return;
            }
            // Leaves in state 6 without setting stop, so the next ready notice can start a new run
            // in the same session.
            if (m_s.awaitingPage) return;
        }
    }

private:
    // Called before a page is transferred and, for a page of unknown size, again after its last
    // strip. False means the batch is over, with the reason recorded and the pending pages reset.
    // True with m_sizeKnown false means the size has yet to come and no page has been allocated.
    bool imageInfo() {
        m_info = TW_IMAGEINFO{};
        if (!m_s.DS(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &m_info)) {
            m_s.EndBatchOnCondition();
            m_s.IETW_AbortAllPendingXfers();
            TwainLog("IETW_XferReadyMulti.ImageInfo : not available!");
            return false;
        }
        // The strip copying takes uncompressed, unplanar pixels up to RGB. Anything else goes
        // through the native transfer, and since the mode belongs to the session, later pages use
        // it too.
        if (m_s.transferMode != TransferMode::File &&
            (m_info.PixelType > TWPT_RGB || m_info.Planar != 0 || m_info.Compression != TWCP_NONE))
            m_s.transferMode = TransferMode::Native;
        // A source that cannot tell the size in advance reports -1. Zero is a known size and is
        // refused below.
        m_sizeKnown = m_info.ImageWidth >= 0 && m_info.ImageLength >= 0;
        if (!m_sizeKnown) return true;
        if (m_info.ImageWidth < 1 || m_info.ImageLength < 1) {
            log("image size " + std::to_string(m_info.ImageWidth) + " x " + std::to_string(m_info.ImageLength) +
                " refused");
            m_s.EndBatch(BatchEnd::DeviceFailed, TWCC_SUCCESS, "the scanner described an empty page");
            m_s.IETW_AbortAllPendingXfers();
            return false;
        }
        // Native and file transfers bring their own bitmap: only check that the page
        // could be held. Memory strips are copied straight into the page made here.
        const formats::TIEPixelFormat format = PageFormatFor(m_info.BitsPerPixel, m_s.keepNativeFormat);
        // In memory mode this both tests the size and makes the page that copyStrip() writes into,
        // so it has to succeed before any strip is placed.
        const bool fits = m_s.transferMode == TransferMode::Memory
                              ? m_page.Allocate(m_info.ImageWidth, m_info.ImageLength, format)
                              : holdable(m_info.ImageWidth, m_info.ImageLength, format);
        if (!fits) {
            log("image of " + std::to_string(m_info.ImageWidth) + " x " + std::to_string(m_info.ImageLength) +
                " pixels is too large, batch ended");
            m_s.EndBatch(BatchEnd::DeviceFailed, TWCC_SUCCESS, "the page is too large to hold in memory");
            m_s.IETW_AbortAllPendingXfers();
            return false;
        }
        return true;
    }

    Outcome transfer() {
        switch (m_s.transferMode) {
        case TransferMode::Native: return nativeTransfer();
        case TransferMode::Memory: return memoryTransfer();
        case TransferMode::File: return fileTransfer();
        }
        // Reached only if the mode holds a value outside the enumeration.
        return Outcome::Other;
    }

    // Why a page that did not arrive whole ends the batch. A failed call carries the
    // source's condition; the failures found here have words of their own.
    void noteOutcome(Outcome outcome) {
        switch (outcome) {
        case Outcome::Done: return;
        case Outcome::Cancelled:
            m_s.EndBatch(BatchEnd::DeviceFailed, TWCC_SUCCESS, "the scanner cancelled the page");
            return;
        case Outcome::Failed:
            // Failed also covers ends without a failing call, such as a source that gave too many
            // idle answers. The latest return code is then not TWRC_FAILURE and no condition
            // belongs to the page, so a general text is recorded.
            if (m_s.lastReturnCode == TWRC_FAILURE) m_s.EndBatchOnCondition();
            else
                m_s.EndBatch(BatchEnd::DeviceFailed, TWCC_SUCCESS,
                             "the page's transfer could not be completed");
            return;
        case Outcome::Damaged:
            m_s.EndBatch(BatchEnd::DeviceFailed, TWCC_SUCCESS, "the scanner sent a damaged page");
            return;
        case Outcome::Other:
            m_s.EndBatch(BatchEnd::DeviceFailed, TWCC_SUCCESS,
                         "the scanner ended the page with an unexpected answer");
            return;
        }
    }

    // The common ending of a native or file transfer by its return code.
    Outcome ended(TW_UINT16 code) {
        // Without the source's own dialog nothing is left for the user to do after a cancel or
        // failure, so closing is requested. With the dialog shown, closeRequested stays as it was.
        const bool noDialog = m_s.userInterface.ShowUI == 0;
        // The state decides what run() does next. A cancelled page is still open (7) and needs
        // MSG_ENDXFER; after a failure the source is back at 6 and must not get one.
        switch (code) {
        case TWRC_CANCEL:
            log("TWRC_CANCEL");
            m_s.stop = true;
            m_s.state = 7;
            if (noDialog) m_s.closeRequested = true;
            return Outcome::Cancelled;
        case TWRC_FAILURE:
            log("TWRC_FAILURE");
            m_s.state = 6;
            if (noDialog) m_s.closeRequested = true;
            return Outcome::Failed;
        default: m_s.state = 6; return Outcome::Other;
        }
    }

    Outcome nativeTransfer() {
        log("Native transfer mode");
        TW_HANDLE handle = nullptr;
        m_s.DS(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &handle);
        // The return value of DS() is no help here: it is true for TWRC_SUCCESS, while a finished
        // native transfer answers TWRC_XFERDONE.
        const TW_UINT16 code = m_s.lastReturnCode;
        if (code != TWRC_XFERDONE) {
            // Nothing of the page arrived: there is no partial page to hand over.
            TwainHandleFree(handle);
            m_page.Clear();
            return ended(code);
        }
        // The bytes point into the source's handle, so the conversion has to finish before the
        // handle is freed. A handle that cannot be locked is treated like a truncated bitmap.
        const std::size_t size = TwainHandleSize(handle);
        const auto* bytes = static_cast<const std::uint8_t*>(TwainHandleLock(handle));
        const formats::Status status = bytes == nullptr ? formats::Status::Truncated
                                                        : ConvertPackedDib({bytes, size}, m_page);
        TwainHandleFree(handle);
        // Set before the conversion result is looked at: the source has finished its transfer even
        // if the bitmap is refused, and run() must still end it.
        m_s.state = 7;
        if (status != formats::Status::Ok) {
            log(std::string("native bitmap refused (") + std::string(formats::statusText(status)) +
                "), page dropped");
            m_page.Clear();
            return Outcome::Damaged;
        }
        m_s.pagesTransferred = true;
        return Outcome::Done;
    }

    // The source's preferred size within bounds: an answer of 0 gives 64 KB, 32 KB stays 32 KB,
    // and 100 MB is cut to 64 MB.
    std::uint32_t bufferSize() {
        TW_SETUPMEMXFER setup{};
        const bool ok = m_s.DS(DG_CONTROL, DAT_SETUPMEMXFER, MSG_GET, &setup);
        log(ok ? "DAT_SETUPMEMXFER Ok" : "DAT_SETUPMEMXFER FAILED!");
        if (!ok || setup.Preferred == 0) return kDefaultBuffer;
        return std::min(setup.Preferred, kMaxBuffer);
    }

    // Stores one received strip: into the page, or into the strip list while the size
    // is not known. False when the strip is damaged.
    bool store(const TW_IMAGEMEMXFER& record, std::span<const std::uint8_t> buffer) {
        if (!m_sizeKnown) {
            // BytesWritten comes from the source and may exceed the buffer, for instance when it
            // was left at the don't-care value. Taking the smaller number keeps the copy inside
            // the buffer.
            const std::size_t n = std::min<std::size_t>(record.BytesWritten, buffer.size());
            // With no page size to test against, the sum of all kept strips is held to the largest
            // bitmap allowed.
            if (m_stripBytes + n > formats::kMaxBitmapBytes) return false;
            m_stripBytes += n;
            m_strips.push_back({record, {buffer.begin(), buffer.begin() + static_cast<long>(n)}});
            return true;
        }
        return copyStrip(record, buffer);
    }

    // The rows below the last strip that arrived are paper: white.
    void whitenMissingRows() {
        // Used after a cancel or failure. With 40 of 100 rows reached, rows 40 to 99 are filled. A
        // page of unknown size has no bitmap yet, so nothing of it is kept. The minimum covers a
        // source whose last strip claims rows beyond the page.
        if (m_page.Empty()) return;
        if (m_rowsReached == 0) {
            m_page.Clear();  // nothing arrived
            return;
        }
        for (int y = static_cast<int>(std::min<std::int64_t>(m_rowsReached, m_page.Height()));
             y < m_page.Height(); ++y)
            std::memset(m_page.Row(y), 0xFF, m_page.RowLength());
    }

    bool copyStrip(const TW_IMAGEMEMXFER& record, std::span<const std::uint8_t> bytes) {
        StripPlacement at;
        // Rows are counted from the first strip's offset, since a source may not start at 0: with
        // a first offset of 8, a strip at 72 goes to row 64. The signed 64-bit difference lets a
        // strip above the first one come out negative instead of wrapping to a huge row.
        at.top = static_cast<std::int64_t>(record.YOffset) - static_cast<std::int64_t>(m_firstY);
        at.bitsPerPixel = m_info.BitsPerPixel;
        at.keepNativeFormat = m_s.keepNativeFormat;
        const StripResult r = CopyBuffer(record, bytes, at, m_page);
        // A high-water mark: a strip that arrives out of order does not lower it.
        m_rowsReached = std::max<std::int64_t>(m_rowsReached, at.top + record.Rows);
        if (r == StripResult::Damaged) {
            log("strip at YOffset " + std::to_string(record.YOffset) + " (BytesPerRow " +
                std::to_string(record.BytesPerRow) + ", Rows " + std::to_string(record.Rows) +
                ", BytesWritten " + std::to_string(record.BytesWritten) +
                ") does not match its buffer or the page, page dropped");
        }
        return r != StripResult::Damaged;
    }

    void reportProgress(const TW_IMAGEMEMXFER& record) {
        if (!m_s.progress.onProgress || m_info.ImageLength <= 0) return;
        // The sum is made in 64 bits, so neither it nor the multiplication by 100 overflows.
        // Offset 512 plus 128 rows of a 1280-row page reports 50.
        const auto done = static_cast<std::uint64_t>(record.YOffset) + record.Rows;
        m_s.progress.report(static_cast<int>(done * 100 / static_cast<std::uint64_t>(m_info.ImageLength)));
    }

    // After the last strip of a page of unknown size the size is known. The description
    // is read before MSG_ENDXFER, while it still describes this page.
    bool assembleStrips() {
        // This second imageInfo() allocates the page. If the source still gives no size, the page
        // counts as damaged. If the call itself fails, its reason stands, because EndBatch keeps
        // the first one recorded.
        if (!imageInfo() || !m_sizeKnown) return false;
        for (const Strip& strip : m_strips)
            if (!copyStrip(strip.record, strip.bytes)) return false;
        return true;
    }

    // Fetches strips into one reused buffer until the source reports the end, a failure or a
    // cancel, or one of the limits is hit. The state becomes 7 with the first strip. All exits
    // from the loop meet below it, where the buffer is freed and the page is dropped or completed
    // according to the outcome.
    Outcome memoryTransfer() {
        log("buffered transfer mode");
        m_strips.clear();
        m_stripBytes = 0;
        m_rowsReached = 0;
        const std::uint32_t size = bufferSize();
        const bool asHandle = m_s.params().UseMemoryHandle;
        TW_HANDLE handle = TwainHandleAlloc(size);
        if (handle == nullptr) return Outcome::Failed;
        const auto buffer = std::span(static_cast<std::uint8_t*>(TwainHandleLock(handle)), size);
        const bool noDialog = m_s.userInterface.ShowUI == 0;
        bool first = true;
        int idle = 0;
        std::uint64_t strips = 0;
        // Guards against a source that sends strips without end; empty strips would never reach
        // the byte limit. A page of 3508 rows allows 4532 strips, more than one for each row.
        const std::uint64_t maxStrips = (m_sizeKnown ? static_cast<std::uint64_t>(m_info.ImageLength)
                                                     : formats::kMaxBitmapBytes / 64) +
                                        1024;
        Outcome outcome = Outcome::Other;
        for (;;) {
            // Filled afresh for each call, because the source overwrites the record with the
            // description of the strip it delivered.
            TW_IMAGEMEMXFER record{};
            record.Compression = TWON_DONTCARE16;
            record.BytesPerRow = record.Columns = record.Rows = TWON_DONTCARE32;
            record.XOffset = record.YOffset = record.BytesWritten = TWON_DONTCARE32;
            record.Memory.Flags = TWMF_APPOWNS | (asHandle ? TWMF_HANDLE : TWMF_POINTER);
            record.Memory.Length = size;
            record.Memory.TheMem = asHandle ? handle : static_cast<void*>(buffer.data());
            // For the last strip ok is false as well, since TWRC_XFERDONE is not TWRC_SUCCESS. The
            // code below therefore goes by the return code.
            const bool ok = m_s.DS(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &record);
            log(ok ? "DAT_IMAGEMEMXFER Ok" : "DAT_IMAGEMEMXFER FAILED! (image terminated?)");
            const TW_UINT16 code = m_s.lastReturnCode;
            if ((code == TWRC_SUCCESS || code == TWRC_XFERDONE) && first) {
                m_firstY = record.YOffset;
                first = false;
            }
            if (code == TWRC_SUCCESS || code == TWRC_XFERDONE) {
                log(code == TWRC_SUCCESS ? "TWRC_SUCCESS begin" : "TWRC_XFERDONE begin");
                m_s.state = 7;
                if (!store(record, buffer)) {
                    outcome = Outcome::Damaged;
                    break;
                }
                log("TWRC_SUCCESS or TWRC_XFERDONE end");
                reportProgress(record);
                idle = 0;
                if (code == TWRC_XFERDONE) {
                    // Read while the page is still open, before run() sends MSG_ENDXFER.
                    GetCaption(m_s, m_caption);
                    m_s.pagesTransferred = true;
                    outcome = Outcome::Done;
                    if (!m_sizeKnown && !assembleStrips()) outcome = Outcome::Damaged;
                    break;
                }
                if (++strips > maxStrips) {
                    log("the source sends more strips than the page can hold, page dropped");
                    outcome = Outcome::Damaged;
                    break;
                }
                continue;
            }
            if (code == TWRC_FAILURE) {
                log("TWRC_FAILURE");
                m_s.state = 6;
                if (noDialog) m_s.closeRequested = true;
                // Raises the caller's own abort flag, so the caller also sees that the acquisition
                // has stopped.
                if (m_s.progress.abort) *m_s.progress.abort = true;
                outcome = Outcome::Failed;
                break;
            }
            if (code == TWRC_CANCEL) {
                log("TWRC_CANCEL");
                m_s.stop = true;
                m_s.state = 7;
                if (noDialog) m_s.closeRequested = true;
                outcome = Outcome::Cancelled;
                break;
            }
            // Counts answers in a row, as each strip sets it back to 0; the 1001st ends the page.
            if (++idle > kMaxIdleAnswers) {
                log("the source gives neither data nor an end, page given up");
                outcome = Outcome::Failed;
                break;
            }
        }
        TwainHandleFree(handle);
        m_strips.clear();
        // A damaged page is never delivered, while a cancelled or failed one keeps the rows it
        // received.
        if (outcome == Outcome::Damaged) m_page.Clear();
        if (outcome == Outcome::Cancelled || outcome == Outcome::Failed) whitenMissingRows();
        return outcome;
    }

    Outcome fileTransfer() {
        log("File transfer mode");
        TW_SETUPFILEXFER setup{};
        m_s.DS(DG_CONTROL, DAT_SETUPFILEXFER, MSG_GET, &setup);
        const TransferFile file;
        if (file.Path().empty()) {
            log("no private folder for the transfer file");
            return Outcome::Failed;
        }
        std::memset(setup.FileName, 0, sizeof setup.FileName);
        std::memcpy(setup.FileName, file.Path().data(), file.Path().size());
        const TW_UINT16 f = setup.Format;
        // The source's current format is kept if it is one of these four; otherwise BMP is asked
        // for.
        if (f != TWFF_TIFF && f != TWFF_BMP && f != TWFF_JFIF && f != TWFF_PNG) setup.Format = TWFF_BMP;
        setup.VRefNum = 0;
        m_s.DS(DG_CONTROL, DAT_SETUPFILEXFER, MSG_SET, &setup);
        m_s.DS(DG_IMAGE, DAT_IMAGEFILEXFER, MSG_GET, nullptr);
        const TW_UINT16 code = m_s.lastReturnCode;
        if (code != TWRC_XFERDONE) {
            m_page.Clear();
            return ended(code);
        }
        log("TWRC_XFERDONE");
        // As with the native transfer, the state is 7 even if the file turns out unreadable, so
        // that the page is properly ended.
        m_s.state = 7;
        const formats::Status status = ReadTransferFile(file.Path(), m_page);
        if (status != formats::Status::Ok) {
            log("transfer file " + file.Path() + " missing or unreadable (" +
                std::string(formats::statusText(status)) + "), page dropped");
            return Outcome::Damaged;
        }
        m_s.pagesTransferred = true;
        return Outcome::Done;
    }

    // Hands the page to the callback with a record taken from the source's description, not from
    // the bitmap. A depth of 8 gives 8 bits and 1 sample, 24 gives 8 bits and 3 samples; other
    // depths above 8 leave the record's defaults.
    void deliver() {
        if (m_page.Empty() || !m_s.pageCallback) return;
        if (m_s.reversedFlavour) InvertBilevelPage(m_page);
        formats::TIOParamsVals params;
        const int bpp = m_info.BitsPerPixel;
        if (bpp >= 1 && bpp <= 8) {
            params.BitsPerSample = bpp;
            params.SamplesPerPixel = 1;
        } else if (bpp == 24) {
            params.BitsPerSample = 8;
            params.SamplesPerPixel = 3;
        }
        params.DpiX = roundDpi(m_info.XResolution);
        params.DpiY = roundDpi(m_info.YResolution);
        params.Width = m_info.ImageWidth;
        params.Height = m_info.ImageLength;
        // The caption is read in memory transfers only, so the other modes pass an empty name.
        params.FileName = m_s.transferMode == TransferMode::Memory ? m_caption : std::string{};
        m_s.pageCallback(m_page, params);
        m_page.Clear();
    }

    void endTransfer() {
        TW_PENDINGXFERS pending{};
        // If the call fails the state stays 7, which run() takes as the end of the batch.
        if (!m_s.DS(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending)) return;
        // A count of 2 leads to state 6 and 0 to state 5. The unknown count is not zero, so it
        // also gives 6, with awaitingPage set.
        m_s.state = pending.Count != 0 ? 6 : 5;
        m_s.awaitingPage = pending.Count == kPendingUnknown;
    }

    TwainSession& m_s;
    TW_IMAGEINFO m_info{};
    TIEBitmap m_page;
    std::string m_caption;
    bool m_sizeKnown = true;
    // YOffset of the page's first strip, the zero point for placing all its strips.
    std::uint32_t m_firstY = 0;
    std::vector<Strip> m_strips;
    std::size_t m_stripBytes = 0;
    // One past the lowest row covered by a strip; 0 while nothing has arrived.
    std::int64_t m_rowsReached = 0;
};

}  // namespace

void TwainSession::IETW_XferReadyMulti() { PageTransfer(*this).run(); }

}  // namespace pagimo::scan
