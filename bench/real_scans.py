#!/usr/bin/env python3
"""Pages made the way real scans look, each with its true text, read by the pagimo-cli
programs given, by Tesseract alone and by ocrmypdf: the character error rate of each
(0 is perfect, 1.000 is nothing right), as a Markdown table.

One A4 page of each kind: grey paper with a 40- and a 60-level gradient, flat grey noisy
paper, a colour page with a mid-tone band behind its heading, a grey page read through a
selection of the whole page, a ruled table, pages turned by 90 and 180 degrees and skewed
by 6 and 8 degrees, heavy speckle with dark scanner edges, a 150 dpi fax page read at
clean-up level 3, and Greek text. Each pagimo-cli reads each page as a new user would:
`pagimo-cli ocr PAGE` with its defaults (the selection page with `--rect` of the whole
page, the fax page with `--cleanup 3`, the Greek page with `--lang ell`); a program that
knows `--rotate-pages` is also run with it, as the window's first start detects page
orientation. Tesseract alone is `tesseract PAGE -` (`-l ell` for Greek); ocrmypdf gets the
page as a PDF at its resolution (img2pdf) with `--deskew --clean --rotate-pages`, its text
taken with pdftotext. Every engine runs on one thread.

With --clean it also reads 30 clean bilevel letter pages (as bench/pages.py makes them)
with every program given and tells, per program, the mean and worst error rate and the
pages it reads worse than the first program given.

Usage: bench/real_scans.py [--clean] [--jobs N] [LABEL=]PAGIMO-CLI...
  for example: bench/real_scans.py before=/tmp/main/bin/pagimo-cli after=build/dev/bin/pagimo-cli
Needs ImageMagick, tesseract-ocr-ell, ocrmypdf, unpaper, img2pdf and poppler-utils
(scripts/setup-deps --test).
"""
import argparse
import concurrent.futures
import os
import random
import shutil
import subprocess
import sys
import tempfile
import textwrap

import pages
from searchable_bench import edit_distance, fold, page_truth

MAGICK = "/usr/bin/convert"
ENV = dict(os.environ, OMP_THREAD_LIMIT="1")
WIDTH, HEIGHT = 2480, 3508

GREEK = ("Η γρήγορη καφέ αλεπού πηδά πάνω από τον τεμπέλη σκύλο. Ο συγγραφέας έγραψε το "
         "βιβλίο του σε μια μικρή πόλη κοντά στη θάλασσα, όπου περνούσε τα καλοκαίρια με "
         "την οικογένειά του. Κάθε πρωί περπατούσε στην παραλία και σκεφτόταν τις επόμενες "
         "σελίδες. Οι φίλοι του έλεγαν ότι η ιστορία ήταν πολύ μεγάλη, αλλά εκείνος ήθελε "
         "να γράψει για όλους τους ανθρώπους του χωριού. Το απόγευμα διάβαζε εφημερίδες "
         "και έπινε καφέ στην πλατεία, ενώ τα παιδιά έπαιζαν κάτω από τα δέντρα.")


def run(args, **kw):
    return subprocess.run(args, check=True, stdout=subprocess.DEVNULL, **kw)


def body(rng, paragraphs, width=70):
    """Paragraphs of office prose, wrapped; the heading first."""
    heading = "%s and %s Report" % (rng.choice(pages.WORDS).capitalize(),
                                    rng.choice(pages.WORDS).capitalize())
    paras = [" ".join(pages.sentence(rng) for _ in range(4)) for _ in range(paragraphs)]
    return heading, ["\n".join(textwrap.wrap(p, width)) for p in paras]


def text_args(heading, paras, ink="black", size=12, top=300, left=250):
    """ImageMagick arguments that write the heading and the paragraphs."""
    text = "\n\n".join(paras)
    return ["-fill", ink, "-font", "DejaVu-Serif-Bold", "-pointsize", str(size + 4),
            "-annotate", "+%d+%d" % (left, top), heading,
            "-font", "DejaVu-Serif", "-pointsize", str(size), "-interline-spacing", "8",
            "-annotate", "+%d+%d" % (left, top + 150), text]


def truth_of(heading, paras):
    return heading + "\n" + "\n".join(paras)


def grey_gradient(path, rng, levels):
    """Paper lit unevenly, lighter at the left edge and `levels` grey levels darker at the
    right, under lines of faint print that run across it."""
    heading, paras = body(rng, 9)
    light = 220
    run([MAGICK, "-size", "%dx%d" % (WIDTH, HEIGHT), "-density", "300",
         "-define", "gradient:direction=East",
         "gradient:gray(%d)-gray(%d)" % (light, light - levels)] +
        text_args(heading, paras, "gray(150)") +
        ["-alpha", "off", "-units", "PixelsPerInch", "-density", "300", "-depth", "8", "-colorspace", "Gray",
         "-compress", "LZW", path])
    return truth_of(heading, paras)


def grey_noisy(path, rng):
    heading, paras = body(rng, 9)
    run([MAGICK, "-size", "%dx%d" % (WIDTH, HEIGHT), "-density", "300", "xc:gray(175)"] +
        text_args(heading, paras, "gray(100)") +
        ["-seed", str(rng.randint(1, 10 ** 6)), "-attenuate", "1.0", "+noise", "Gaussian",
         "-alpha", "off", "-units", "PixelsPerInch", "-density", "300", "-depth", "8", "-colorspace", "Gray",
         "-compress", "LZW", path])
    return truth_of(heading, paras)


def colour_band(path, rng):
    heading, paras = body(rng, 5)
    run([MAGICK, "-size", "%dx%d" % (WIDTH, HEIGHT), "-density", "300", "xc:white",
         "-fill", "rgb(110,140,190)", "-draw", "rectangle 0,200 %d,360" % WIDTH] +
        text_args(heading, paras, "rgb(20,20,30)") +
        ["-alpha", "off", "-units", "PixelsPerInch", "-density", "300", "-depth", "8", "-type", "TrueColor",
         "-compress", "LZW", path])
    return truth_of(heading, paras)


def ruled_table(path, rng):
    rows, cols = 14, 4
    x0, y0, cw, rh = 250, 400, 500, 110
    draw = ["-stroke", "black", "-strokewidth", "3"]
    for r in range(rows + 1):
        draw += ["-draw", "line %d,%d %d,%d" % (x0, y0 + r * rh, x0 + cols * cw, y0 + r * rh)]
    for c in range(cols + 1):
        draw += ["-draw", "line %d,%d %d,%d" % (x0 + c * cw, y0, x0 + c * cw, y0 + rows * rh)]
    cells, lines = ["-stroke", "none", "-fill", "black", "-font", "DejaVu-Sans", "-pointsize", "11"], []
    for r in range(rows):
        row = []
        for c in range(cols):
            word = ("%d.%02d" % (rng.randint(1, 999), rng.randint(0, 99)) if c == cols - 1
                    else rng.choice(pages.WORDS).capitalize())
            row.append(word)
            cells += ["-annotate", "+%d+%d" % (x0 + c * cw + 30, y0 + r * rh + 70), word]
        lines.append(" ".join(row))
    run([MAGICK, "-size", "%dx%d" % (WIDTH, HEIGHT), "-density", "300", "xc:white"] + draw + cells +
        ["-threshold", "50%", "-monochrome", "-units", "PixelsPerInch", "-density", "300",
         "-compress", "Group4", path])
    return "\n".join(lines)


def bilevel_text(path, rng, *after, density=300, size=12, paragraphs=5, width=WIDTH,
                 height=HEIGHT, left=250, top=300):
    heading, paras = body(rng, paragraphs)
    run([MAGICK, "-size", "%dx%d" % (width, height), "-density", str(density), "xc:white"] +
        text_args(heading, paras, size=size, left=left, top=top) + list(after) +
        ["-threshold", "50%", "-monochrome", "+repage", "-units", "PixelsPerInch",
         "-density", str(density), "-compress", "Group4", path])
    return truth_of(heading, paras)


def turned(path, rng, degrees):
    # ImageMagick turns clockwise for positive angles: 270 lays the page on its left side.
    return bilevel_text(path, rng, "-rotate", str(degrees))


def skewed(path, rng, degrees):
    return bilevel_text(path, rng, "-background", "white", "-rotate", str(degrees),
                        "-gravity", "center", "-extent", "%dx%d" % (WIDTH, HEIGHT))


def speckled(path, rng):
    specks = []
    for _ in range(4000):
        x, y, s = rng.randint(0, WIDTH), rng.randint(0, HEIGHT), rng.choice((1, 2, 3, 3, 4))
        specks += ["-draw", "rectangle %d,%d %d,%d" % (x, y, x + s - 1, y + s - 1)]
    edges = ["-draw", "rectangle 0,0 70,%d" % HEIGHT, "-draw",
             "rectangle %d,0 %d,%d" % (WIDTH - 55, WIDTH, HEIGHT),
             "-draw", "rectangle 0,%d %d,%d" % (HEIGHT - 40, WIDTH, HEIGHT)]
    return bilevel_text(path, rng, "-fill", "black", *specks, *edges)


def fax(path, rng):
    return bilevel_text(path, rng, density=150, size=10, width=WIDTH // 2, height=HEIGHT // 2,
                        left=120, top=150)


def greek(path, rng):
    words = GREEK.split()
    paras = []
    for _ in range(4):
        rng.shuffle(words)
        paras.append("\n".join(textwrap.wrap(" ".join(words) + ".", 60)))
    heading = "Ελληνικά κείμενα"
    run([MAGICK, "-size", "%dx%d" % (WIDTH, HEIGHT), "-density", "300", "xc:white"] +
        text_args(heading, paras) +
        ["-threshold", "50%", "-monochrome", "-units", "PixelsPerInch", "-density", "300",
         "-compress", "Group4", path])
    return truth_of(heading, paras)


# Kind of page, maker, and how each program is asked about it: the options of pagimo-cli,
# the language, whether the page is read through a whole-page selection.
KINDS = [
    ("grey paper with a 40-level gradient", lambda p, r: grey_gradient(p, r, 40), [], "eng"),
    ("grey paper with a 60-level gradient", lambda p, r: grey_gradient(p, r, 60), [], "eng"),
    ("flat grey noisy paper", grey_noisy, [], "eng"),
    ("colour page, mid-tone band behind a heading", colour_band, [], "eng"),
    ("grey page, selection of the whole page", lambda p, r: grey_gradient(p, r, 40),
     ["--rect", "0,0,%d,%d" % (WIDTH, HEIGHT)], "eng"),
    ("ruled table", ruled_table, [], "eng"),
    ("page turned by 90 degrees", lambda p, r: turned(p, r, 270), [], "eng"),
    ("page turned by 180 degrees", lambda p, r: turned(p, r, 180), [], "eng"),
    ("text skewed by 6 degrees", lambda p, r: skewed(p, r, 6), [], "eng"),
    ("text skewed by 8 degrees", lambda p, r: skewed(p, r, -8), [], "eng"),
    ("heavy speckle and dark edges", speckled, [], "eng"),
    ("150 dpi fax page at level 3", fax, ["--cleanup", "3"], "eng"),
    ("Greek text, Ελληνικά ticked", greek, ["--lang", "ell"], "ell"),
]


def rate(text, truth):
    a, b = fold(text), fold(truth)
    return edit_distance(b, a) / max(1, len(b))


def pagimo(cli, page, options):
    r = subprocess.run([cli, "ocr", page] + options, capture_output=True, text=True, env=ENV)
    if r.returncode != 0:
        return None, "exit %d" % r.returncode
    return r.stdout, None


def tesseract(page, lang):
    r = subprocess.run(["tesseract", page, "-", "-l", lang], capture_output=True, text=True, env=ENV)
    return (r.stdout, None) if r.returncode == 0 else (None, "exit %d" % r.returncode)


def ocrmypdf(page, lang, work):
    pdf, out = os.path.join(work, "in.pdf"), os.path.join(work, "out.pdf")
    run(["img2pdf", page, "-o", pdf], stderr=subprocess.DEVNULL)
    r = subprocess.run(["ocrmypdf", "--deskew", "--clean", "--rotate-pages", "--jobs", "1", "-l",
                        lang, pdf, out], capture_output=True, text=True, env=ENV)
    if r.returncode != 0:
        return None, "exit %d" % r.returncode
    return subprocess.run(["pdftotext", out, "-"], capture_output=True, text=True).stdout, None


def cell(result, truth):
    text, failure = result
    if failure:
        return failure
    value = "%.3f" % rate(text, truth)
    return value + " (empty)" if not fold(text) else value


def knows_rotate_pages(cli):
    return "--rotate-pages" in subprocess.run([cli, "--help"], capture_output=True, text=True).stdout


def read_kind(index, kind, programs, folder):
    name, make, options, lang = kind
    work = os.path.join(folder, "page%02d" % index)
    os.makedirs(work)
    page = os.path.join(work, "page.tif")
    truth = make(page, random.Random(1000 + index))
    row = [name]
    for _, cli, rotates in programs:
        row.append(cell(pagimo(cli, page, options), truth))
        if rotates:
            row.append(cell(pagimo(cli, page, options + ["--rotate-pages"]), truth))
    row.append(cell(tesseract(page, lang), truth))
    row.append(cell(ocrmypdf(page, lang, work), truth))
    return row


def scans_table(programs, folder, jobs):
    header = ["page"]
    for label, _, rotates in programs:
        header.append(label + ", defaults")
        if rotates:
            header.append(label + " --rotate-pages")
    header += ["Tesseract alone", "ocrmypdf --deskew --clean --rotate-pages"]
    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        rows = list(pool.map(lambda k: read_kind(k[0], k[1], programs, folder), enumerate(KINDS)))
    print("| " + " | ".join(header) + " |")
    print("|" + "---|" * len(header))
    for row in rows:
        print("| " + " | ".join(row) + " |")


def clean_table(programs, folder, jobs):
    """30 clean letter pages: mean and worst error rate per program, and the pages each
    reads worse than the first program."""
    seeds = list(range(200, 230))
    paths = [os.path.join(folder, "clean%02d.pbm" % i) for i in range(len(seeds))]
    runs = []
    for label, cli, rotates in programs:
        runs.append((label, cli, []))
        if rotates:
            runs.append((label + " --rotate-pages", cli, ["--rotate-pages"]))
    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        list(pool.map(lambda job: pages.text_page(*job), zip(paths, seeds)))
        rates = {label: list(pool.map(
            lambda job: rate(pagimo(cli, job[0], options)[0] or "", page_truth(job[1])),
            zip(paths, seeds)))
            for label, cli, options in runs}
    first = programs[0][0]
    print("| program | mean error rate, 30 clean pages | worst | pages read worse than %s |" % first)
    print("|---|---:|---:|---|")
    for label, _, _ in runs:
        worse = [str(i + 1) for i, (a, b) in enumerate(zip(rates[first], rates[label])) if b > a]
        print("| %s | %.4f | %.4f | %s |" % (label, sum(rates[label]) / len(seeds), max(rates[label]),
                                           ", ".join(worse) or "none"))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("programs", nargs="+", help="[LABEL=]path of a pagimo-cli")
    parser.add_argument("--clean", action="store_true", help="also the 30 clean letter pages")
    parser.add_argument("--jobs", type=int, default=max(1, (os.cpu_count() or 2) // 2))
    args = parser.parse_args()
    programs = []
    for given in args.programs:
        label, _, path = given.rpartition("=")
        path = os.path.abspath(path)
        if not os.access(path, os.X_OK):
            sys.exit("real_scans: %s is not a program" % path)
        programs.append((label or path, path, knows_rotate_pages(path)))
    for tool in ("tesseract", "ocrmypdf", "img2pdf", "unpaper", "pdftotext"):
        if not shutil.which(tool):
            sys.exit("real_scans: %s is not installed (scripts/setup-deps --test)" % tool)
    folder = tempfile.mkdtemp(prefix="pagimo_real_scans_")
    try:
        scans_table(programs, folder, args.jobs)
        if args.clean:
            print()
            clean_table(programs, folder, args.jobs)
    finally:
        shutil.rmtree(folder)
    return 0


if __name__ == "__main__":
    sys.exit(main())
