// Runs the application side against the manager library with a script of scripted
// sources: a private folder per run holding the script, its trace and the log.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "app/core/page_list.h"
#include "app/core/page_list_sink.h"
#include "scan/twain_io.h"
#include "scan/twain_log.h"
#include "tests/support/temp_folder.h"

namespace pagimo::scan::testing {

inline std::string ReadText(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A private folder with a script file; PAGIMO_SCAN_SCRIPT names it while the object
// lives, and the diagnostic log goes to log.txt in it.
class ScriptFolder {
public:
    explicit ScriptFolder(const std::string& script) {
        Write(script);
        setenv("PAGIMO_SCAN_SCRIPT", ScriptPath().c_str(), 1);
        SetTwainLogFile(m_dir + "/log.txt");
    }
    ~ScriptFolder() {
        unsetenv("PAGIMO_SCAN_SCRIPT");
        SetTwainLogFile({});
    }
    ScriptFolder(const ScriptFolder&) = delete;
    ScriptFolder& operator=(const ScriptFolder&) = delete;

    // Replaces the script; "@TRACE@" in it becomes the trace file's path.
    void Write(std::string script) {
        for (std::size_t at; (at = script.find("@TRACE@")) != std::string::npos;)
            script.replace(at, 7, TracePath());
        std::ofstream(ScriptPath()) << script;
    }
    std::string ScriptPath() const { return m_dir + "/script.txt"; }
    std::string TracePath() const { return m_dir + "/trace.txt"; }
    std::string Trace() const { return ReadText(TracePath()); }
    std::string Log() const { return ReadText(m_dir + "/log.txt"); }
    const std::string& Dir() const { return m_dir; }

private:
    pagimo::test::TempFolder m_temp{"pagimo-scan-test"};
    std::string m_dir = m_temp.path().string();
};

// What the manager library still holds open (the manager itself and its sources).
inline int ManagerOpenCount(TIETWainParams& params) {
    void* library = params.DsmCache.library;
    if (library == nullptr) return 0;
    auto count = reinterpret_cast<int (*)()>(dlsym(library, "PagimoDsmOpenCount"));
    return count ? count() : -1;
}

// An I/O attached to a page list, using the manager library of this build.
struct ScanRig {
    app::PageList pages;
    app::PageListSink sink{pages};
    TwainPageIO io{&sink};
    ScanRig() {
        io.TWainParams().ManagerFolder = PAGIMO_TWAIN_DIR;
        io.TWainParams().ShowSourceUI = false;
    }
    TIETWainParams& params() { return io.TWainParams(); }
};

inline std::size_t CountOf(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// A case's name as a test name: its letters and digits, the rest as underscores.
template <typename Case>
std::string CaseName(const ::testing::TestParamInfo<Case>& param) {
    std::string name;
    for (const char* p = param.param.name; *p; ++p)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
}

}  // namespace pagimo::scan::testing
