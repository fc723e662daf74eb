#!/usr/bin/env python3
"""Side-by-side figures of tavimo-encode and its yardsticks, in one run.

    bench/compare.py BUILD_DIR [--rounds N] [--lines N] [--pictures N]

Builds nothing: it runs BUILD_DIR/cli/tavimo-encode, Debian's zint and iconv
and measures each one's CPU time (user + system of the child processes, from
wait4's resource usage), alternating the programs round by round so that both
see the same load. Prints a table of the figures with their ratios.

- One picture as a whole process: an SSCC-18 PNG with its human-readable line
  at 1200 dpi, Width 22 (2800 x 998 pixels) against zint's GS1-128 PNG of the
  same SSCC and about the same size; 40 processes in a row per round, to get
  past the clock's granularity. The same without the line, and each
  program's start-up alone (tavimo-encode --version, zint --help).
- A batch of pictures in one process: tavimo-encode --input ITEMS --export
  PATTERN against zint --batch.
- The PNG files' sizes.
- tavimo-encode --input over a file of mixed lines against
  iconv -f UTF-8 -t UTF-16 of the same file.
- One SVG and one EPS file as a whole process (the same SSCC with its line,
  module 0.33 mm, bars 15 mm) against zint's of the same SSCC, and the files'
  sizes.
- The bounds of the sizes: the PNG's rows compressed again by zlib at its
  best (level 9, memory level 9, every strategy, with the rows' Up filter,
  with no filter, and with no filter where a row differs from the one above);
  the EPS file's letters' outlines, which zint's file does not carry (it
  names a font).
- The Python module's encode_many over 1,000,000 20-character items against
  plain Python's str.lower over the same items (bench/python_batch.py's
  figures, in items a second; run when BUILD_DIR/python holds the module).
"""

import argparse
import os
import random
import shutil
import statistics
import sys
import tempfile
import zlib

DATA = "01234567890123456"  # SSCC-18 without its check digit
ZINT_SCALE = "--scale=9"  # 18-pixel modules: 2808 pixels wide
ZINT_HEIGHT = "--height=46.8"  # about our 998 rows with the text line


def check_digit(digits):
    """The GS1 modulo-10 check digit of digits."""
    total = sum(int(d) * (3 if i % 2 == 0 else 1) for i, d in enumerate(reversed(digits)))
    return str((10 - total % 10) % 10)


def cpu_ms(args, times, stdin=None):
    """CPU milliseconds (user + system) of running args times in a row."""
    null = os.open(os.devnull, os.O_RDWR)
    total = 0.0
    try:
        for _ in range(times):
            actions = [(os.POSIX_SPAWN_DUP2, null, 1), (os.POSIX_SPAWN_DUP2, null, 2)]
            if stdin is not None:
                fd = os.open(stdin, os.O_RDONLY)
                actions.insert(0, (os.POSIX_SPAWN_DUP2, fd, 0))
            pid = os.posix_spawnp(args[0], args, os.environ, file_actions=actions)
            if stdin is not None:
                os.close(fd)
            _, status, usage = os.wait4(pid, 0)
            code = os.waitstatus_to_exitcode(status)
            if code not in (0, 1):  # 1: some item failed, as the mixed input wants
                sys.exit(f"compare.py: {' '.join(args)} exited with {code}")
            total += (usage.ru_utime + usage.ru_stime) * 1000
    finally:
        os.close(null)
    return total


FONTCONFIG_PROBE = """
import ctypes, ctypes.util, resource
fc = ctypes.CDLL(ctypes.util.find_library("fontconfig"))
fc.FcNameParse.restype = fc.FcFontMatch.restype = ctypes.c_void_p
fc.FcNameParse.argtypes = [ctypes.c_char_p]
fc.FcConfigSubstitute.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_int]
fc.FcDefaultSubstitute.argtypes = [ctypes.c_void_p]
fc.FcFontMatch.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_void_p]
def cpu():
    u = resource.getrusage(resource.RUSAGE_SELF)
    return u.ru_utime + u.ru_stime
start = cpu()
pattern = fc.FcNameParse(b"Liberation Sans,Arial:weight=80:slant=0")
fc.FcConfigSubstitute(None, pattern, 0)
fc.FcDefaultSubstitute(pattern)
result = ctypes.c_int()
fc.FcFontMatch(None, pattern, ctypes.byref(result))
print((cpu() - start) * 1000)
"""


def fontconfig_ms():
    """CPU milliseconds of what a picture with the line asks of fontconfig:
    loading its configuration and font caches, and one match."""
    import subprocess
    out = subprocess.run([sys.executable, "-c", FONTCONFIG_PROBE], capture_output=True,
                         text=True, check=True)
    return float(out.stdout)


def mixed_lines(path, lines):
    """Mixed records as a label run holds them (the recipe of batch_bench.cpp):
    50 % 20-character texts, 35 % digit runs of 6 to 20, 13 % order lines with
    double quotes, 1 % accented text and 1 % empty lines (both fail)."""
    rnd = random.Random(42)
    text = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 -./"
    out = []
    for n in range(lines):
        kind = rnd.randrange(100)
        if kind < 50:
            out.append("".join(rnd.choice(text) for _ in range(20)))
        elif kind < 85:
            out.append("".join(rnd.choice("0123456789") for _ in range(6 + rnd.randrange(15))))
        elif kind < 98:
            out.append(f'Order {n} / "box {rnd.randrange(50)}"')
        elif kind < 99:
            out.append("Café crème")
        else:
            out.append("")
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(out) + "\n")


def best_deflate_size(path):
    """The size of a 1 to 8-bit grey PNG whose rows zlib compresses at its best:
    level 9 and memory level 9, each strategy, the rows filtered with Up, with
    None, or with None where a row differs from the one above (Up otherwise)."""
    import struct
    with open(path, "rb") as f:
        data = f.read()
    chunks, at = [], 8
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        chunks.append((kind, data[at + 8:at + 8 + length]))
        at += 12 + length
    width, height, depth, colour = struct.unpack(">IIBB", chunks[0][1][:10])
    if colour != 0:
        sys.exit(f"compare.py: {path} is not a grey PNG")
    raw = zlib.decompress(b"".join(body for kind, body in chunks if kind == b"IDAT"))
    stride = (width * depth + 7) // 8
    rows, above = [], bytes(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind, row = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        if kind not in (0, 2):
            sys.exit(f"compare.py: {path} has a row filter other than None and Up")
        if kind == 2:
            row = bytearray((a + b) & 255 for a, b in zip(row, above))
        rows.append(bytes(row))
        above = rows[-1]

    def filtered(choose_up):
        out, above = bytearray(), bytes(stride)
        for row in rows:
            if choose_up(row, above):
                out.append(2)
                out += bytes((a - b) & 255 for a, b in zip(row, above))
            else:
                out.append(0)
                out += row
            above = row
        return bytes(out)

    framing = len(data) - sum(len(body) for kind, body in chunks if kind == b"IDAT")
    best = None
    for choose_up in (lambda r, a: True, lambda r, a: False, lambda r, a: r == a):
        rows_data = filtered(choose_up)
        for strategy in (zlib.Z_DEFAULT_STRATEGY, zlib.Z_FILTERED, zlib.Z_RLE):
            z = zlib.compressobj(9, zlib.DEFLATED, 15, 9, strategy)
            size = len(z.compress(rows_data) + z.flush())
            best = size if best is None else min(best, size)
    return framing + best


def eps_outline_bytes(path):
    """The lines of an EPS file that define its letters' outlines (its Type 3
    font's glyph procedures)."""
    with open(path, "rb") as f:
        lines = f.read().splitlines(keepends=True)
    return b"".join(line for line in lines if b" setcharwidth " in line)


def python_batch_rates(build):
    """encode_many's and str.lower's items a second, from bench/python_batch.py
    run on the build folder's module; None when there is none."""
    import subprocess
    module = os.path.join(build, "python")
    if not os.path.isdir(os.path.join(module, "tavimo128")):
        return None
    env = dict(os.environ, PYTHONPATH=module)
    script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "python_batch.py")
    out = subprocess.run(["/usr/bin/python3", script], capture_output=True, text=True,
                         check=True, env=env).stdout
    rates = {}
    for line in out.splitlines():
        name, _, rest = line.partition(":")
        rates[name.strip()] = float(rest.split()[0])
    return rates["encode_many"], rates["str.lower (Python)"]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build", help="the build folder (holds cli/tavimo-encode)")
    parser.add_argument("--rounds", type=int, default=5, help="rounds of each figure (median)")
    parser.add_argument("--lines", type=int, default=1_000_000, help="lines of the mixed input")
    parser.add_argument("--pictures", type=int, default=300, help="pictures of a batch")
    parser.add_argument("--processes", type=int, default=40, help="processes in a row")
    a = parser.parse_args()

    encode = os.path.join(a.build, "cli", "tavimo-encode")
    for tool in (encode, "zint", "iconv"):
        if not shutil.which(tool):
            sys.exit(f"compare.py: {tool} not found")

    work = tempfile.mkdtemp(prefix="tavimo-compare-")
    try:
        run(a, encode, work)
    finally:
        shutil.rmtree(work)


def run(a, encode, work):
    def path(name):
        return os.path.join(work, name)

    picture = ["--mode", "SSCC18", "--resolution", "1200", "--width", "22"]
    one = {
        "tavimo start-up (--version)": [encode, "--version"],
        "zint start-up (--help)": ["zint", "--help"],
        "tavimo one PNG": [encode, *picture, "--human-readable", "--export", path("t.png"), DATA],
        "zint one PNG": ["zint", "-b", "GS1_128", "--gs1", "-d",
                         f"[00]{DATA}{check_digit(DATA)}", ZINT_SCALE, ZINT_HEIGHT,
                         "-o", path("z.png")],
        "tavimo one PNG, no line": [encode, *picture, "--export", path("n.png"), DATA],
        "zint one PNG, no text": ["zint", "-b", "GS1_128", "--gs1", "--notext", "-d",
                                  f"[00]{DATA}{check_digit(DATA)}", ZINT_SCALE, ZINT_HEIGHT,
                                  "-o", path("zn.png")],
    }

    vector = [encode, "--mode", "SSCC18", "--human-readable", "--module", "0.33mm",
              "--bar-height", "15mm", "--export"]
    zint_vector = ["zint", "-b", "GS1_128", "--gs1", "-d", f"[00]{DATA}{check_digit(DATA)}",
                   "-o"]
    for kind in ("svg", "eps"):
        one[f"tavimo one {kind.upper()}"] = [*vector, path(f"t.{kind}"), DATA]
        one[f"zint one {kind.upper()}"] = [*zint_vector, path(f"z.{kind}")]

    items = [f"0123456789012{i:04d}" for i in range(1, a.pictures + 1)]
    with open(path("t-items.txt"), "w") as f:
        f.write("".join(item + "\n" for item in items))
    with open(path("z-items.txt"), "w") as f:
        f.write("".join(f"[00]{item}{check_digit(item)}\n" for item in items))
    os.mkdir(path("t"))
    os.mkdir(path("z"))
    batch = {
        "tavimo batch": [encode, *picture, "--human-readable", "--input", path("t-items.txt"),
                         "--export", path("t/t-{n:4}.png")],
        "zint --batch": ["zint", "-b", "GS1_128", "--gs1", "--batch",
                         "--input=" + path("z-items.txt"), ZINT_SCALE, ZINT_HEIGHT,
                         "-o", path("z/z~~~~.png")],
    }

    mixed_lines(path("items.txt"), a.lines)
    lines = {
        "tavimo-encode --input": [encode, "--input", path("items.txt")],
        "iconv -f UTF-8 -t UTF-16": ["iconv", "-f", "UTF-8", "-t", "UTF-16", path("items.txt")],
    }

    got = {name: [] for name in [*one, *batch, *lines, "fontconfig"]}
    python_rates = python_batch_rates(a.build)
    for _ in range(a.rounds):
        got["fontconfig"].append(fontconfig_ms())
        for name, args in one.items():
            got[name].append(cpu_ms(args, a.processes) / a.processes)
        for name, args in batch.items():
            got[name].append(cpu_ms(args, 1) / a.pictures)
        for name, args in lines.items():
            got[name].append(cpu_ms(args, 1))
    med = {name: statistics.median(values) for name, values in got.items()}

    def size(name):
        return os.path.getsize(path(name))

    def png_size(name):
        with open(path(name), "rb") as f:
            head = f.read(24)
        return int.from_bytes(head[16:20], "big"), int.from_bytes(head[20:24], "big")

    load = os.getloadavg()
    print(f"{a.rounds} rounds, medians; load average {load[0]:.1f} {load[1]:.1f} {load[2]:.1f}")
    print(f"{'What':44} {'tavimo':>12} {'yardstick':>12} {'ratio':>7}  goal")
    rows = [
        ("one PNG, whole process, CPU ms", "tavimo one PNG", "zint one PNG", "<= 0.70"),
        ("one PNG without text line, CPU ms", "tavimo one PNG, no line",
         "zint one PNG, no text", ""),
        ("start-up alone, CPU ms", "tavimo start-up (--version)", "zint start-up (--help)", ""),
        (f"batch of {a.pictures} PNGs, CPU ms a picture", "tavimo batch", "zint --batch",
         "<= 0.50"),
        (f"--input {a.lines} mixed lines vs iconv, CPU ms", "tavimo-encode --input",
         "iconv -f UTF-8 -t UTF-16", "<= 1.50"),
        ("one SVG, whole process, CPU ms", "tavimo one SVG", "zint one SVG", "<= 1.00"),
        ("one EPS, whole process, CPU ms", "tavimo one EPS", "zint one EPS", "<= 1.00"),
    ]
    for label, ours, theirs, goal in rows:
        print(f"{label:44} {med[ours]:12.2f} {med[theirs]:12.2f} {med[ours] / med[theirs]:7.2f}"
              f"  {goal}")
    print(f"{'fontconfig load + match (in one PNG), CPU ms':44} {med['fontconfig']:12.2f}")
    sizes = [
        ("PNG bytes, with the line / zint's", "t.png", "z.png", "<= 1.00"),
        ("PNG bytes, without it / zint's --notext", "n.png", "zn.png", ""),
        ("PNG bytes, batch picture 1 / zint's", "t/t-0001.png", "z/z0001.png", ""),
        ("SVG bytes / zint's", "t.svg", "z.svg", "<= 1.50"),
        ("EPS bytes / zint's", "t.eps", "z.eps", "<= 1.50"),
    ]
    for label, ours, theirs, goal in sizes:
        print(f"{label:44} {size(ours):12d} {size(theirs):12d} {size(ours) / size(theirs):7.2f}"
              f"  {goal}")
        if ours == "t.png":
            best = best_deflate_size(path("t.png"))
            label = "  its rows at zlib's best / zint's"
            print(f"{label:44} {best:12d} {size(theirs):12d} {best / size(theirs):7.2f}")
        if ours == "t.eps":
            outlines = eps_outline_bytes(path("t.eps"))
            label = "  the rest, without the letters' outlines"
            rest = size(ours) - len(outlines)
            print(f"{label:44} {rest:12d} {size(theirs):12d} {rest / size(theirs):7.2f}")
            label = "  the outlines, as written and deflated"
            print(f"{label:44} {len(outlines):12d} {len(zlib.compress(outlines, 9)):12d}")
    print("pixels: tavimo %d x %d, zint %d x %d" % (*png_size("t.png"), *png_size("z.png")))
    if python_rates:
        many, lower = python_rates
        print(f"{'Python encode_many / str.lower, items/s':44} {many:12.0f} {lower:12.0f} "
              f"{many / lower:7.2f}  >= 0.60")
    else:
        print("Python encode_many: no module in the build folder's python/, not measured")


if __name__ == "__main__":
    main()
