// The page files of bench/pages.py that a benchmark takes on its command line.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <optional>
#include <string>

namespace pagimo::bench {

struct PageFiles {
    std::string text;   // a text page as PBM
    std::string photo;  // a photo page as PPM
};

// Initialises Google Benchmark, which takes its own options, then reads TEXT.pbm and
// PHOTO.ppm from the rest of the command line. Prints the usage and gives nothing when
// they are not there.
inline std::optional<PageFiles> InitWithPageFiles(int& argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (argc != 3) {
        std::fprintf(stderr,
                     "usage: %s [benchmark options] TEXT.pbm PHOTO.ppm "
                     "(pages from bench/pages.py)\n",
                     argv[0]);
        return std::nullopt;
    }
    return PageFiles{argv[1], argv[2]};
}

}  // namespace pagimo::bench
