// The settings a SANE source's own dialog offers, and the dialog behind an interface so
// that the source needs no display: the Qt dialog lives in the manager's Qt plugin.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace pagimo::scan::manager {

struct SaneDialogSettings {
    std::string device;              // title: the source's name
    std::vector<std::string> modes;  // the device's scan modes, e.g. "Lineart", "Gray", "Color"
    int mode = 0;                    // index into modes
    std::vector<int> resolutions;    // dots per inch offered
    int resolution = 300;
    std::vector<std::string> sources;  // "Flatbed", "Automatic Document Feeder", ...; may be empty
    int source = 0;
    double maxWidth = 0, maxHeight = 0;               // the surface in millimetres; 0 = no area option
    double left = 0, top = 0, right = 0, bottom = 0;  // the scan area in millimetres
};

class SaneDialog {
public:
    virtual ~SaneDialog() = default;
    // 1 when the user chose Scan (settings hold the choice), 0 for Cancel, -2 when no
    // dialog can be shown (no display).
    virtual int Show(SaneDialogSettings& settings) = 0;
};

// File of the Qt plugin and its entry point:
// int PagimoSaneDialog(PagimoSaneDialogData* data), with the C record below.
inline constexpr const char* kSaneDialogEntry = "PagimoSaneDialog";

// The dialog through the Qt plugin beside the manager library (see select_dialog.h).
std::unique_ptr<SaneDialog> MakeSaneDialog();

}  // namespace pagimo::scan::manager

extern "C" {
// The settings across the plugin boundary: texts as zero-terminated arrays.
struct PagimoSaneDialogData {
    const char* device;
    const char* const* modes;
    int modeCount, mode;
    const int* resolutions;
    int resolutionCount, resolution;
    const char* const* sources;
    int sourceCount, source;
    double maxWidth, maxHeight;
    double left, top, right, bottom;
};
}
