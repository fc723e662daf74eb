#!/usr/bin/env python3
"""The part lists that the README names configure and build, and a list that
names a part without the parts it needs is refused at configure time with the
missing parts named.

    parts_test.py SOURCE_DIR CMAKE
"""
import os
import subprocess
import sys
import tempfile

SOURCE, CMAKE = sys.argv[1], sys.argv[2]

# (parts, targets to build or None to configure only, missing parts named)
CASES = [
    ("encoder;cli", ["tavimo-encode"], None),
    ("encoder;capi", ["tavimo128"], None),
    # The picture part and tavimo-encode build without Qt at all.
    ("encoder;fonts;picture;cli -DCMAKE_DISABLE_FIND_PACKAGE_Qt6=ON", ["tavimo-encode"], None),
    ("program", None, None),
    ("all", None, None),
    ("encoder;platform;output;cli", None, "needs fonts, picture, labels too"),
    ("encoder;calc", None, "needs capi too"),
    ("picture", None, "needs encoder, fonts too"),
    ("encoder;labels", None, "needs fonts, picture too"),
    ("encoder;frobnicate", None, "unknown part"),
]


def run(args, cwd):
    return subprocess.run(args, cwd=cwd, capture_output=True, text=True)


failures = []
with tempfile.TemporaryDirectory() as scratch:
    for index, (parts, targets, refusal) in enumerate(CASES):
        build = os.path.join(scratch, str(index))
        parts, *options = parts.split(" ")
        configure = run([CMAKE, "-S", SOURCE, "-B", build, "-G", "Ninja",
                         "-DCMAKE_BUILD_TYPE=Release", "-DBUILD_TESTING=OFF",
                         f"-DTAVIMO_PARTS={parts}", *options], scratch)
        if refusal:
            if configure.returncode == 0:
                failures.append(f"{parts}: configured, expected a refusal")
            elif refusal not in configure.stderr:
                failures.append(f"{parts}: refused without naming '{refusal}':\n{configure.stderr}")
            continue
        if configure.returncode != 0:
            failures.append(f"{parts}: configure failed:\n{configure.stderr}")
            continue
        if targets:
            built = run([CMAKE, "--build", build, "--target", *targets], scratch)
            if built.returncode != 0:
                failures.append(f"{parts}: build of {targets} failed:\n{built.stdout[-3000:]}")

for failure in failures:
    print(failure, file=sys.stderr)
sys.exit(1 if failures else 0)
