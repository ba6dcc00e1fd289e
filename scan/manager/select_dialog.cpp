#include "scan/manager/select_dialog.h"

#include <dlfcn.h>

#include <cstdint>
#include <fstream>
#include <iostream>
#include <sstream>

#include "scan/trusted_library.h"

namespace pagimo::scan::manager {

namespace {

using SelectFn = int (*)(const char* const*, int, int, void*);

// Folder of the library this code is in, with a trailing "/". The library may have been
// loaded through a file descriptor, so its file is looked up among the process's
// mappings, where the kernel names the file itself.
std::string ownFolder() {
    // The address of a function in this library; the mapping that contains it belongs to the
    // library's file.
    const auto self = reinterpret_cast<std::uintptr_t>(&MakeSelectionDialog);
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);) {
        std::istringstream fields(line);
        std::string range, perms, offset, device, inode, path;
        fields >> range >> perms >> offset >> device >> inode >> path;
        const std::size_t dash = range.find('-');
        // Anonymous mappings have no path, and entries such as [stack] do not start with a slash;
        // neither can name a folder.
        if (dash == std::string::npos || path.empty() || path[0] != '/') continue;
        const auto start = std::stoull(range.substr(0, dash), nullptr, 16);
        const auto end = std::stoull(range.substr(dash + 1), nullptr, 16);
        // The end address of a mapping is exclusive.
        if (self < start || self >= end) continue;
        return path.substr(0, path.rfind('/') + 1);
    }
    return {};
}

// The dialog plugin, opened on first use and kept for the rest of the run, past this
// library's own unloading: it brings Qt into a host that has none, and Qt does not
// support being unloaded (what its libraries set up at load time would be lost).
class DialogPlugin {
public:
    void* symbol(const char* name) {
        if (m_plugin.handle == nullptr && !m_tried) {
            m_tried = true;
            std::string why;
            m_plugin = OpenTrustedLibrary(ownFolder(), kSelectPluginName, why);
            if (m_plugin.handle == nullptr) std::cerr << "pagimo source manager: " << why << '\n';
        }
        return m_plugin.handle == nullptr ? nullptr : dlsym(m_plugin.handle, name);
    }

private:
    TrustedLibrary m_plugin;
    bool m_tried = false;
};

class ManagerDialog : public SelectionDialog {
public:
    explicit ManagerDialog(const ScriptedProvider* script) : m_script(script) {}

    int Choose(const std::vector<std::string>& names, int current, TW_HANDLE parent) override {
        if (m_script != nullptr && m_script->Script().hasSelect) {
            const std::string& wanted = m_script->Script().select;
            if (wanted.empty()) return -1;
            // The first of several equal names wins. A name that is not offered gives -2, which
            // SourceManager reports as TWCC_OPERATIONERROR.
            for (std::size_t i = 0; i < names.size(); ++i)
                if (names[i] == wanted) return static_cast<int>(i);
            return -2;
        }
        const auto select = reinterpret_cast<SelectFn>(DialogPluginSymbol("PagimoTwainSelect"));
        if (select == nullptr) return -2;
        // The pointers borrow the strings in names, so they hold only for the duration of the
        // call.
        std::vector<const char*> texts;
        for (const auto& n : names) texts.push_back(n.c_str());
        return select(texts.data(), static_cast<int>(texts.size()), current, parent);
    }

private:
    const ScriptedProvider* m_script;
};

}  // namespace

void* DialogPluginSymbol(const char* name) {
    // Constructed at the first call and destroyed at program exit, which is when the plugin is
    // closed.
    static DialogPlugin plugin;
    return plugin.symbol(name);
}

std::unique_ptr<SelectionDialog> MakeSelectionDialog(const ScriptedProvider* script) {
    return std::make_unique<ManagerDialog>(script);
}

}  // namespace pagimo::scan::manager
