#!/usr/bin/env bash
# Start-up time of pagimo: from the start of the process to the main window shown, with
# "nosplash" and the engine data already in the work folder. Prints the median of 10 runs.
#   bench/startup.sh [path/to/pagimo]    (default: build/release/bin/pagimo)
set -euo pipefail
cd "$(dirname "$0")/.."
program=${1:-build/release/bin/pagimo}
if [[ ! -x $program ]]; then
  cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DPAGIMO_TESTS=OFF > /dev/null
  cmake --build build/release -j"$(nproc)" --target pagimo > /dev/null
fi
# On a display when there is one (e.g. under xvfb-run), else offscreen.
[[ -n ${DISPLAY:-} ]] || export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
export PAGIMO_EXIT_AFTER_SHOW=1
temp=$(mktemp -d)
trap 'rm -rf "$temp"' EXIT
export TEMP=$temp
"$program" nosplash 2> /dev/null  # first start: copies the engine and its language data

times=()
for _ in $(seq 10); do
  start=$(date +%s%N)
  "$program" nosplash 2> /dev/null
  times+=($(( ($(date +%s%N) - start) / 1000000 )))
done
sorted=($(printf '%s\n' "${times[@]}" | sort -n))
median=$(( (sorted[4] + sorted[5]) / 2 ))
echo "runs (ms): ${times[*]}"
echo "median start-up to main window shown: ${median} ms (goal: at most 400 ms)"
