"""Configures (once) and builds one benchmark in a Release build folder without the GUI."""
import os
import subprocess

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def build(folder, target):
    if not os.path.exists(os.path.join(folder, "CMakeCache.txt")):
        subprocess.run(["cmake", "-S", ROOT, "-B", folder, "-DPAGIMO_BENCH=ON",
                        "-DCMAKE_BUILD_TYPE=Release", "-DPAGIMO_GUI=OFF", "-DPAGIMO_TESTS=OFF"],
                       check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", folder, "--target", target, "-j4"],
                   check=True, stdout=subprocess.DEVNULL)
