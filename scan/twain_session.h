// One operation with the source manager (listing, choosing, reading the capabilities or
// acquiring): the protocol state 1 to 7, the two call wrappers, the opening and closing
// steps, the modal loop and the transfer of the pages. Every operation ends in state 1.
#pragma once

#include <functional>
#include <string>

#include "formats/bitmap.h"
#include "formats/io_params.h"
#include "formats/progress.h"
#include "scan/acquire_result.h"
#include "scan/twain.h"
#include "scan/twain_params.h"

namespace pagimo::scan {

enum class TransferMode { Native = 0, Memory = 1, File = 2 };

// Receives every page a transfer delivers, with the record filled from its image
// description; it takes what it keeps of the bitmap. A failure to store the page throws.
using PageCallback = std::function<void(formats::TIEBitmap& bitmap, const formats::TIOParamsVals& params)>;

class TwainSession {
public:
    // acquisition: the application identity carries the parameters' texts instead of
    // single spaces.
    TwainSession(TIETWainParams& params, bool acquisition);

    int state = 1;
    TW_UINT16 lastReturnCode = TWRC_SUCCESS;
    TW_IDENTITY appId{};
    TW_IDENTITY sourceId{};
    TW_USERINTERFACE userInterface{};
    TransferMode transferMode = TransferMode::Native;
    bool pagesTransferred = false;
    // State 6 after a page whose MSG_ENDXFER answered kPendingUnknown: the next page
    // comes with its own MSG_XFERREADY, or the batch ends with MSG_CLOSEDSREQ.
    bool awaitingPage = false;
    bool stop = false;
    bool closeRequested = false;
    bool reversedFlavour = false;
    bool inTransfer = false;
    bool keepNativeFormat = false;
    PageCallback pageCallback;
    formats::ProgressRecord progress;  // abort: the caller's abort request
    // The source's condition code (DAT_STATUS) after the latest failed call.
    TW_UINT16 lastCondition = TWCC_SUCCESS;
    // The page being transferred, counted from 1 in this session.
    int pageNumber = 0;
    // How the batch ended (the pages are counted by the page callback's owner).
    AcquireResult result;
    // What the source scans with, read when its first page is ready.
    ScannerChoice choice;
    bool choiceRead = false;

    TIETWainParams& params() { return m_params; }

    // Call wrappers: the manager (no destination) and the open source. Both keep the
    // return code and succeed on TWRC_SUCCESS; a fault inside the call is TWRC_FAILURE.
    bool Mgr(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, void* data);
    bool DS(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, void* data);

    bool IETW_LoadSourceManager();
    void IETW_UnloadSourceManager();
    void CreateProxyWindow();
    bool IETW_OpenSourceManager();
    void IETW_CloseSourceManager();
    bool IETW_OpenSource(const std::string& name);
    bool IETW_EnableSource();
    void IETW_DisableSource();
    void IETW_CloseSource();
    void IETW_AbortAllPendingXfers();
    void IETW_ModalEventLoop();
    void IETW_MessageHook();
    void IETW_EmptyMessageQueue();
    // Closes, in reverse order, whatever is open, and releases the manager: state 1.
    void CloseAll();

    // Records why the batch ended, unless something ended it already: the end, the
    // current page as the failed one (none for a stop), the condition and the words.
    void EndBatch(BatchEnd end, TW_UINT16 condition, const std::string& reason);
    // EndBatch by the condition of the page's failed call (lastCondition).
    void EndBatchOnCondition();
    // The caller's stop: pending pages reset, the source disabled.
    void StopBatch();

    // Transfers every pending page (state 6 on entry, 5 or lower after).
    void IETW_XferReadyMulti();

private:
    TW_UINT16 call(TW_IDENTITY* dest, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, void* data);
    void noteFailure(const char* who, TW_IDENTITY* dest);
    void setWindowsEnabled(bool enabled);

    TIETWainParams& m_params;
    bool m_windowsDisabled = false;
};

}  // namespace pagimo::scan
