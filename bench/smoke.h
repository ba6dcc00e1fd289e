// The test run's smoke run of a benchmark (PAGIMO_BENCH_SMOKE set in its environment):
// a few small pages instead of the full batch, so that the run shows the benchmark still
// runs; its figures then mean nothing.
#pragma once

#include <algorithm>
#include <cstdlib>

namespace pagimo::bench {

inline bool SmokeRun() {
    static const bool smoke = std::getenv("PAGIMO_BENCH_SMOKE") != nullptr;
    return smoke;
}

// full, or at most `few` in a smoke run.
inline int Scaled(int full, int few) { return SmokeRun() ? std::min(full, few) : full; }

}  // namespace pagimo::bench
