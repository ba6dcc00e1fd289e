// SANE's test backend for the tests: a private configuration folder (dll.conf naming
// only the test backend, test.conf from the system's with the options a case asks for),
// scanimage as the oracle, and the images of both sides as one comparable form.
#pragma once

#include <dlfcn.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "formats/bitmap.h"
#include "tests/support/pdf_oracle.h"
#include "tests/support/temp_folder.h"

namespace pagimo::scan::testing {

// An image as samples: bilevel 0 (black) / 1 (white), grey bytes, or red, green, blue.
struct Samples {
    int width = 0, height = 0;
    int kind = 0;  // 1 bilevel, 8 grey, 24 colour
    std::vector<std::uint8_t> values;
    friend bool operator==(const Samples&, const Samples&) = default;
};

// A PNM file as scanimage writes it (P4, P5 or P6; 16-bit samples keep their upper
// byte). padded: the device pads its lines, which scanimage writes whole, so a line
// takes the file's data bytes over the height. Empty when unreadable.
inline Samples ReadPnm(const std::string& path, bool padded = false) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    in >> magic;
    auto number = [&] {
        in >> std::ws;
        while (in.peek() == '#') {
            std::string comment;
            std::getline(in, comment);
            in >> std::ws;
        }
        int v = 0;
        in >> v;
        return v;
    };
    Samples s;
    s.width = number();
    s.height = number();
    const int maxval = magic == "P4" ? 1 : number();
    in.get();
    if (!in || s.width <= 0 || s.height <= 0) return {};
    const auto w = static_cast<std::size_t>(s.width);
    const std::size_t sampleBytes = maxval > 255 ? 2 : 1;
    const std::size_t channels = magic == "P6" ? 3 : 1;
    const std::size_t natural = magic == "P4" ? (w + 7) / 8 : w * channels * sampleBytes;
    std::size_t stride = natural;
    if (padded) {
        const auto at = static_cast<std::size_t>(in.tellg());
        stride = (std::filesystem::file_size(path) - at) / static_cast<std::size_t>(s.height);
    }
    std::vector<std::uint8_t> data(stride * static_cast<std::size_t>(s.height));
    in.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(data.size()));
    if (!in) return {};
    s.kind = magic == "P4" ? 1 : magic == "P5" ? 8 : 24;
    for (std::size_t y = 0; y < static_cast<std::size_t>(s.height); ++y) {
        const std::uint8_t* row = data.data() + y * stride;
        if (s.kind == 1) {
            for (std::size_t x = 0; x < w; ++x)
                s.values.push_back((row[x / 8] >> (7 - x % 8) & 1) == 0 ? 1 : 0);
        } else {
            for (std::size_t i = 0; i < w * channels; ++i)
                s.values.push_back(row[i * sampleBytes]);  // big-endian
        }
    }
    return s;
}

// A page bitmap: ie1g bits, ie8g bytes or ie24RGB (blue, green, red) as red, green, blue.
inline Samples FromBitmap(const formats::TIEBitmap& b) {
    Samples s;
    s.width = b.Width();
    s.height = b.Height();
    const auto w = static_cast<std::size_t>(b.Width());
    switch (b.PixelFormat()) {
    case formats::TIEPixelFormat::ie1g: s.kind = 1; break;
    case formats::TIEPixelFormat::ie8g: s.kind = 8; break;
    case formats::TIEPixelFormat::ie24RGB: s.kind = 24; break;
    default: return {};
    }
    for (int y = 0; y < b.Height(); ++y) {
        const std::uint8_t* row = b.Row(y);
        for (std::size_t x = 0; x < w; ++x) {
            if (s.kind == 1) s.values.push_back(b.GetBit(static_cast<int>(x), y) ? 1 : 0);
            else if (s.kind == 8) s.values.push_back(row[x]);
            else s.values.insert(s.values.end(), {row[3 * x + 2], row[3 * x + 1], row[3 * x]});
        }
    }
    return s;
}

// Grey samples as the scan window's save stores them: white from 128 up.
inline Samples Thresholded(const Samples& grey) {
    Samples s = grey;
    s.kind = 1;
    for (auto& v : s.values) v = v >= 128 ? 1 : 0;
    return s;
}

// A private SANE configuration: devices test:0 and test:1 with a 300 mm surface, and
// the test.conf lines a case gives (key and value, e.g. {"test-picture", "Grid"}).
// SANE reads SANE_CONFIG_DIR once per process: tests in the process share one folder
// (Shared) and rewrite its test.conf.
class SaneTestConfig {
public:
    static SaneTestConfig& Shared() {
        // SANE keeps its configuration path in a static block that unloading its
        // libraries orphans: they stay loaded, so leak checkers see it held.
        static void* const sane = dlopen("libsane.so.1", RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
        static void* const backend = dlopen(PAGIMO_SANE_TEST_BACKEND, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
        (void)sane;
        (void)backend;
        static SaneTestConfig config;
        return config;
    }
    explicit SaneTestConfig(const std::map<std::string, std::string>& settings = {}) {
        std::ofstream(m_dir + "/dll.conf") << "test\n";
        Write(settings);
        setenv("SANE_CONFIG_DIR", m_dir.c_str(), 1);
    }
    ~SaneTestConfig() { unsetenv("SANE_CONFIG_DIR"); }
    SaneTestConfig(const SaneTestConfig&) = delete;
    SaneTestConfig& operator=(const SaneTestConfig&) = delete;

    // Rewrites test.conf: the system's file with the settings replaced.
    void Write(std::map<std::string, std::string> settings) {
        settings.emplace("geometry_max", "300.0");
        std::ifstream system("/etc/sane.d/test.conf");
        std::ostringstream out;
        for (std::string line; std::getline(system, line);) {
            const std::string key = line.substr(0, line.find(' '));
            if (const auto it = settings.find(key); it != settings.end()) {
                out << key << ' ' << it->second << '\n';
                settings.erase(it);
            } else {
                out << line << '\n';
            }
        }
        for (const auto& [key, value] : settings) out << key << ' ' << value << '\n';
        std::ofstream(m_dir + "/test.conf") << out.str();
    }

    const std::string& Dir() const { return m_dir; }
    // "SANE_CONFIG_DIR=..." for a child process.
    std::string Environment() const { return "SANE_CONFIG_DIR=" + pagimo::testing::ShellQuote(m_dir); }

    // Runs scanimage on the device with the arguments; its image goes to path. The test
    // backend's threads in it are cancelled only at cancellation points (see
    // deferred_cancel.cpp): scanimage hangs on the backend's race too.
    int Scanimage(const std::string& arguments, const std::string& path) const {
        return pagimo::testing::RunTool(Environment() +
                                        " LD_PRELOAD=" + pagimo::testing::ShellQuote(PAGIMO_SANE_TEST_SHIM) +
                                        " scanimage --format=pnm " + arguments + " > " +
                                        pagimo::testing::ShellQuote(path) + " 2>/dev/null")
            .status;
    }

private:
    pagimo::test::TempFolder m_temp{"pagimo-sane-test"};
    std::string m_dir = m_temp.path().string();
};

}  // namespace pagimo::scan::testing
