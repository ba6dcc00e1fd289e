// The scanner parameters of one multi-page I/O: the installed sources, the chosen one,
// the capability settings and values of the current source, the transfer options, and
// the manager library kept loaded between operations.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "scan/capability_list.h"
#include "scan/twain.h"

namespace pagimo::scan {

// What the program around the scanner code provides; every member may be left empty.
struct TwainHost {
    // Handles pending events once; false when the program is quitting (the batch then
    // ends as stopped). Called on every pass of the acquisition's loop, also while the
    // source reads a page, so the windows stay live and a handler may call Stop.
    std::function<bool()> ProcessEvents;
    // Disables (false) or re-enables (true) the application's windows.
    std::function<void(bool)> EnableWindows;
    // Makes the window that was active when the operation began active again.
    std::function<void()> RestoreActiveWindow;
    // The window given to the manager and to the source's dialog as parent (the proxy).
    TW_HANDLE ProxyWindow = nullptr;
    // What the manager says it is doing while the program waits on it, for a status line:
    // "Searching for scanners..." while it lists the scanners (which may take seconds
    // with network scanners), then an empty text. Called inside the manager's calls, on
    // the calling thread; a window repaints its status line from here.
    std::function<void(const std::string&)> Status;
};

// The manager library, its entry point and the proxy window, kept from one operation to
// the next and released when the parameters are destroyed.
struct TwainDsmCache {
    void* library = nullptr;
    int libraryFd = -1;
    DSMENTRYPROC entry = nullptr;
    TW_HANDLE proxy = nullptr;
    bool hasProxy = false;
};

struct TwainFrame {
    double left = 0, top = 0, right = 0, bottom = 0;  // inches
};

class TIETWainParams {
public:
    // feederDefaults: the owner is a multi-page I/O, so the feeder, auto feed and duplex
    // start enabled.
    explicit TIETWainParams(bool feederDefaults = true);
    ~TIETWainParams();
    TIETWainParams(const TIETWainParams&) = delete;
    TIETWainParams& operator=(const TIETWainParams&) = delete;

    std::vector<TW_IDENTITY> SourceNames;  // installed sources, read once
    bool SourceNamesRead = false;
    int CurrentSourceIndex = 0;

    // Capability settings.
    TIEIntegerList PixelType, BitDepth, Orientation, SupportedSizes;
    TIEDoubleList XResolution, YResolution, XScaling, YScaling, Contrast, Brightness, Threshold, Rotation;

    // Scalar capability values.
    double Gamma = 2.2;
    double PhysicalWidth = 0, PhysicalHeight = 0;
    bool FeederEnabled, AutoFeed, DuplexEnabled;
    bool FeederLoaded = false, PaperDetectable = false, DuplexSupported = false;
    bool AutoDeskew = false, AutoBorderDetection = false, AutoBright = false, AutoRotate = false;
    int Filter = 0;                      // 0 = not set, else ICAP_FILTER value + 1
    double Highlight = -1, Shadow = -1;  // -1 = not set
    bool Indicators = true;
    bool AcquireFrameEnabled = false;
    TwainFrame AcquireFrame;
    bool UndefinedImageSize = false;

    bool ShowSourceUI = true;
    bool UseMemoryXfer = true;
    bool UseFileXfer = false;
    bool UseMemoryHandle = true;
    std::string AppVersionInfo, AppManufacturer, AppProductFamily, AppProductName;
    bool CapabilitiesRead = false;

    // Folder of the manager library; empty: "twain/" beside the program, or the folder
    // named by PAGIMO_TWAIN_DIR.
    std::string ManagerFolder;
    TwainHost Host;
    TwainDsmCache DsmCache;
    // The protocol state the latest operation ended in (1 when it closed everything).
    int LastSessionState = 1;

    // The twelve settings, for clearing their marks together.
    std::array<TIEIntegerList*, 4> IntegerSettings();
    std::array<TIEDoubleList*, 8> DoubleSettings();
};

}  // namespace pagimo::scan
