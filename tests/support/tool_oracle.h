// Test support: running an independent tool (ImageMagick, OpenJPEG's tools) on files in a
// test's temporary folder, and reading the binary PGM/PPM those tools write,
// so a decoder's pixels can be compared with the tool's own decoding of the same file.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "formats/bitmap.h"
#include "formats/status.h"

namespace pagimo::formats {

// GoogleTest prints statuses by name.
inline void PrintTo(Status status, std::ostream* os) { *os << statusText(status); }

}  // namespace pagimo::formats

namespace pagimo::formats::oracle {

inline constexpr const char* kConvert = "/usr/bin/convert";

inline bool toolAvailable(const char* path) { return std::filesystem::exists(path); }

// Runs a command line built by the test from fixed text and paths inside a TempFolder
// (no user input); true when it exits with status 0.
inline bool run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

inline std::vector<std::uint8_t> readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A decoded binary PGM (P5) or PPM (P6): samples row by row, red-green-blue order.
struct NetpbmImage {
    int width = 0;
    int height = 0;
    int channels = 0;
    int maxval = 0;
    std::vector<int> samples;
    int at(int x, int y, int c) const {
        return samples[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                        static_cast<std::size_t>(x)) *
                           static_cast<std::size_t>(channels) +
                       static_cast<std::size_t>(c)];
    }
};

// Reads the P5/P6 files ImageMagick and OpenJPEG write ("#" comment lines allowed
// between the header fields).
inline std::optional<NetpbmImage> readNetpbm(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const auto skipComments = [&in] {
        in >> std::ws;
        while (in.peek() == '#') {
            std::string line;
            std::getline(in, line);
            in >> std::ws;
        }
        return true;
    };
    std::string magic;
    NetpbmImage image;
    if (!(in >> magic) || !skipComments() || !(in >> image.width) || !skipComments() || !(in >> image.height) ||
        !skipComments() || !(in >> image.maxval))
        return std::nullopt;
    if ((magic != "P5" && magic != "P6") || image.width <= 0 || image.height <= 0) return std::nullopt;
    in.get();
    image.channels = magic == "P5" ? 1 : 3;
    const std::size_t count = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) *
                              static_cast<std::size_t>(image.channels);
    image.samples.resize(count);
    for (auto& s : image.samples) {
        const int hi = in.get();
        s = image.maxval > 255 ? (hi << 8) | in.get() : hi;
    }
    if (!in) return std::nullopt;
    return image;
}

// Sample c (0 = red, 1 = green, 2 = blue; grey images answer their grey value) of a
// bitmap pixel in ie1g, ie8g, ie8p, ie16g, ie24RGB or ie32RGB, scaled to 0..255.
inline int sampleOf(const TIEBitmap& b, int x, int y, int c) {
    const std::uint8_t* row = b.Row(y);
    const auto ux = static_cast<std::size_t>(x);
    switch (b.PixelFormat()) {
    case TIEPixelFormat::ie1g: return b.GetBit(x, y) ? 255 : 0;
    case TIEPixelFormat::ie8g: return row[ux];
    case TIEPixelFormat::ie16g: {
        std::uint16_t v;
        std::memcpy(&v, row + 2 * ux, 2);
        return (v + 128) / 257;
    }
    case TIEPixelFormat::ie8p: {
        const PaletteEntry& e = b.Palette()[row[ux]];
        return c == 0 ? e.red : c == 1 ? e.green : e.blue;
    }
    case TIEPixelFormat::ie24RGB: return row[3 * ux + static_cast<std::size_t>(2 - c)];
    case TIEPixelFormat::ie32RGB: return row[4 * ux + static_cast<std::size_t>(2 - c)];
    default: return -1;
    }
}

// Writes a bitmap as binary PGM (bilevel as 0 and 255, grey) or PPM (any other format), as
// input for the tools.
inline void writeNetpbm(const TIEBitmap& b, const std::string& path) {
    const bool grey = b.PixelFormat() == TIEPixelFormat::ie1g || b.PixelFormat() == TIEPixelFormat::ie8g;
    std::ofstream out(path, std::ios::binary);
    out << (grey ? "P5\n" : "P6\n") << b.Width() << ' ' << b.Height() << "\n255\n";
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x)
            for (int c = 0; c < (grey ? 1 : 3); ++c) out.put(static_cast<char>(sampleOf(b, x, y, c)));
}

// Largest difference between the bitmap and the tool's 8-bit image (grey images compare
// their one channel against every bitmap channel's grey); -1 when the sizes differ.
inline int maxDifference(const TIEBitmap& b, const NetpbmImage& ref) {
    if (b.Width() != ref.width || b.Height() != ref.height) return -1;
    int worst = 0;
    for (int y = 0; y < ref.height; ++y)
        for (int x = 0; x < ref.width; ++x)
            for (int c = 0; c < 3; ++c) {
                int expected = ref.at(x, y, ref.channels == 1 ? 0 : c);
                if (ref.maxval != 255) expected = (expected * 255 + ref.maxval / 2) / ref.maxval;
                const int diff = std::abs(sampleOf(b, x, y, c) - expected);
                worst = diff > worst ? diff : worst;
            }
    return worst;
}

}  // namespace pagimo::formats::oracle
