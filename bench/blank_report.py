#!/usr/bin/env python3
"""Builds and runs the blank-page bench and prints the reading's time per page beside
today's measure of the same page, and what 200 pages take: CPU times, medians of five
repetitions.

Usage: bench/blank_report.py [extra benchmark arguments...]
"""
import sys

import build

# (reading, today's measure of the same page or None, goal in ms per page)
ROWS = [
    ("ReadBlank_bilevel_text", "InkCoverage_bilevel_text", 5.0),
    ("ReadBlank_bilevel_blank", None, 5.0),
    ("ReadBlank_colour_text", "InkCoverage_colour_text", 25.0),
    ("ReadBlank_colour_blank", None, 25.0),
    ("ReadBlank_colour_text_600", None, 100.0),
]


def main():
    build.ensure("blank_bench")
    times = {name: b["cpu_ms"] for name, b in build.medians("blank_bench", 5, *sys.argv[1:]).items()}
    failed = False
    print(f"{'page (A4 300 dpi unless 600)':28} {'ms':>7} {'today ms':>9} {'200 pages s':>12} {'goal ms':>8}")
    for name, today, goal in ROWS:
        failed |= times[name] > goal
        before = f"{times[today]:9.2f}" if today else f"{'-':>9}"
        print(f"{name[len('ReadBlank_'):]:28} {times[name]:7.2f} {before} {times[name] * 0.2:12.2f} {goal:8.0f}")
    print()
    print("every goal met" if not failed else "GOAL MISSED")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
