/*
 * Bridges the dialog interface to a plugin function looked up by name on each call, so nothing
 * here calls Qt directly. One C record carries the settings out and the choices back.
 */
#include "scan/manager/sane_dialog.h"

#include "scan/manager/select_dialog.h"

namespace pagimo::scan::manager {

namespace {

using DialogFn = int (*)(PagimoSaneDialogData*);

// Hands the settings to the plugin as C arrays and takes back what the user chose.
class PluginSaneDialog : public SaneDialog {
public:
    int Show(SaneDialogSettings& s) override {
        const auto show = reinterpret_cast<DialogFn>(DialogPluginSymbol(kSaneDialogEntry));
        if (show == nullptr) return -2;
        // These arrays borrow the text of the strings in s, so s.modes and s.sources must stay
        // unchanged until the plugin returns.
        std::vector<const char*> modes, sources;
        for (const auto& m : s.modes) modes.push_back(m.c_str());
        for (const auto& v : s.sources) sources.push_back(v.c_str());
        // Filled by position, so the order must follow the record's fields: modes "Gray" and
        // "Color" with mode 1 give modeCount 2, mode 1.
        PagimoSaneDialogData d{s.device.c_str(),
                               modes.data(),
                               static_cast<int>(modes.size()),
                               s.mode,
                               s.resolutions.data(),
                               static_cast<int>(s.resolutions.size()),
                               s.resolution,
                               sources.data(),
                               static_cast<int>(sources.size()),
                               s.source,
                               s.maxWidth,
                               s.maxHeight,
                               s.left,
                               s.top,
                               s.right,
                               s.bottom};
        const int result = show(&d);
        // Any other result leaves s as it was, even if the plugin changed the record before a
        // cancel.
        if (result == 1) {
            s.mode = d.mode;
            s.resolution = d.resolution;
            s.source = d.source;
            s.left = d.left;
            s.top = d.top;
            s.right = d.right;
            s.bottom = d.bottom;
        }
        return result;
    }
};

}  // namespace

std::unique_ptr<SaneDialog> MakeSaneDialog() { return std::make_unique<PluginSaneDialog>(); }

}  // namespace pagimo::scan::manager
