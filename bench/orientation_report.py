#!/usr/bin/env python3
"""The orientation pass's cost per page beside the engine's own recognition time, on five
A4 300 dpi text pages of bench/pages.py as fed upright and upside down: our quick upright
check, and for a page it does not pass the engine's orientation detection, beside the
engine's recognition of the upright page, each as an OCR run makes it (one engine thread,
the engine input at clean-up level 1), in randomly interleaved repetitions (wall-time
medians).

Usage: bench/orientation_report.py [--repetitions N]   (builds in build/bench)
Goal: the orientation pass at most 15% of the recognition time on every upright page.
"""
import argparse
import os
import sys

import build
import pages

GOAL = 0.15


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--repetitions", type=int, default=5)
    args = parser.parse_args()
    build.ensure("orientation_bench", "pagimo_engine_files")
    texts = pages.make()["texts"][:5]
    found = build.medians("orientation_bench", args.repetitions,
                          "--benchmark_enable_random_interleaving=true", *texts)
    m = {name.split("/iterations")[0].replace("/real_time", ""): b for name, b in found.items()}
    failed = False
    print("| page | check ms | upright passes | detection ms | recognition ms | pass, upright | pass, upside down |")
    print("|---|---:|---:|---:|---:|---:|---:|")
    for i in range(1, len(texts) + 1):
        key = lambda kind, way: m["%s/page%d/%s" % (kind, i, way)]
        engine = key("Recognition", "upright")["real_time"]
        shares = []
        for way in ("upright", "upside_down"):
            check = key("UprightCheck", way)
            cost = check["real_time"]
            if not check.get("passes"):
                cost += key("Orientation", way)["real_time"]
            shares.append(cost / engine)
        failed |= shares[0] > GOAL or not key("UprightCheck", "upright").get("passes")
        failed |= bool(key("UprightCheck", "upside_down").get("passes"))
        print(f"| {os.path.basename(texts[i - 1])} | {key('UprightCheck', 'upright')['real_time']:.1f} "
              f"| {'yes' if key('UprightCheck', 'upright').get('passes') else 'no'} "
              f"| {key('Orientation', 'upright')['real_time']:.0f} | {engine:.0f} "
              f"| {100 * shares[0]:.1f}% | {100 * shares[1]:.1f}% |")
    print()
    print("every goal met" if not failed else "GOAL MISSED")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
