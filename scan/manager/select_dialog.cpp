#include "scan/manager/select_dialog.h"

#include <dlfcn.h>

#include <iostream>

#include "scan/trusted_library.h"

namespace pagimo::scan::manager {

namespace {

using SelectFn = int (*)(const char* const*, int, int, void*);

// Folder of the library this code is in, with a trailing "/".
std::string ownFolder() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&MakeSelectionDialog), &info) == 0 || info.dli_fname == nullptr)
        return {};
    const std::string path = info.dli_fname;
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string{} : path.substr(0, slash + 1);
}

class ManagerDialog : public SelectionDialog {
public:
    explicit ManagerDialog(const ScriptedProvider* script) : m_script(script) {}
    ~ManagerDialog() override {
        if (m_plugin != nullptr) dlclose(m_plugin);
    }

    int Choose(const std::vector<std::string>& names, int current, TW_HANDLE parent) override {
        if (m_script != nullptr && m_script->Script().hasSelect) {
            const std::string& wanted = m_script->Script().select;
            if (wanted.empty()) return -1;
            for (std::size_t i = 0; i < names.size(); ++i)
                if (names[i] == wanted) return static_cast<int>(i);
            return -2;
        }
        const SelectFn select = plugin();
        if (select == nullptr) return -2;
        std::vector<const char*> texts;
        for (const auto& n : names) texts.push_back(n.c_str());
        return select(texts.data(), static_cast<int>(texts.size()), current, parent);
    }

private:
    SelectFn plugin() {
        if (m_plugin == nullptr && !m_tried) {
            m_tried = true;
            std::string why;
            m_plugin = OpenTrustedLibrary(ownFolder(), kSelectPluginName, why);
            if (m_plugin == nullptr) std::cerr << "pagimo source manager: " << why << '\n';
        }
        return m_plugin == nullptr
                   ? nullptr
                   : reinterpret_cast<SelectFn>(dlsym(m_plugin, "PagimoTwainSelect"));
    }

    const ScriptedProvider* m_script;
    void* m_plugin = nullptr;
    bool m_tried = false;
};

}  // namespace

std::unique_ptr<SelectionDialog> MakeSelectionDialog(const ScriptedProvider* script) {
    return std::make_unique<ManagerDialog>(script);
}

}  // namespace pagimo::scan::manager
