#!/usr/bin/env python3
"""The label benchmark: tavimo-labels and glabels-3-batch putting the same
records on Avery 5160 sheets (30 labels a sheet), a Code 128 bar code of the
field sku and the field name under it on every label.

For each run: the child's CPU time (user + system) and peak memory (maximum
resident set size) from wait4, the wall time, the PDF's size and pages.
tavimo-labels runs over 1,000, 10,000 and 100,000 records (memory must stay
flat); glabels-3-batch over 1,000 and 10,000 (--glabels-records).

Usage: labels_bench.py TAVIMO_LABELS [--records N ...] [--glabels-records N ...]
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))


def measure(argv):
    start = time.monotonic()
    with open(os.devnull, "wb") as null:
        child = subprocess.Popen(argv, stdout=null, stderr=null)
        _, status, usage = os.wait4(child.pid, 0)
    wall = time.monotonic() - start
    if os.waitstatus_to_exitcode(status) != 0:
        raise SystemExit("failed: %s" % " ".join(argv))
    return usage.ru_utime + usage.ru_stime, usage.ru_maxrss, wall


def pages(pdf):
    info = subprocess.run(["pdfinfo", pdf], capture_output=True, text=True, check=True).stdout
    return int(re.search(r"^Pages:\s+(\d+)", info, re.M).group(1))


def write_csv(path, records):
    with open(path, "w") as f:
        f.write("sku,name\n")
        for n in range(1, records + 1):
            f.write("SKU%06d,Item %d\n" % (n, n))


def report(name, records, cpu, rss, wall, pdf):
    print("%-16s %8d records  %7.2f s CPU  %8.1f ms CPU/page  %7.1f MB peak  %7.2f s wall  "
          "%9.0f KB PDF  %5d pages" % (name, records, cpu, 1000 * cpu / pages(pdf), rss / 1024,
                                       wall, os.path.getsize(pdf) / 1024, pages(pdf)))
    sys.stdout.flush()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("tavimo_labels")
    parser.add_argument("--records", type=int, nargs="*", default=[1000, 10000, 100000])
    parser.add_argument("--glabels-records", type=int, nargs="*", default=[1000, 10000])
    args = parser.parse_args()
    glabels = shutil.which("glabels-3-batch")
    with tempfile.TemporaryDirectory() as folder:
        for records in sorted(set(args.records) | set(args.glabels_records)):
            csv = os.path.join(folder, "records-%d.csv" % records)
            write_csv(csv, records)
            if records in args.records:
                pdf = os.path.join(folder, "tavimo.pdf")
                cpu, rss, wall = measure([args.tavimo_labels, "--sheet", "Avery 5160", "--data", csv,
                                          "--barcode", "sku", "--text", "{name}", "-o", pdf])
                report("tavimo-labels", records, cpu, rss, wall, pdf)
            if records in args.glabels_records:
                if not glabels:
                    print("glabels-3-batch not found (Debian package glabels): skipped")
                    continue
                project = os.path.join(folder, "labels.glabels")
                with open(os.path.join(HERE, "avery5160.glabels.in")) as f:
                    text = f.read().replace("@CSV@", csv)
                with open(project, "w") as f:
                    f.write(text)
                pdf = os.path.join(folder, "glabels.pdf")
                # glabels-3-batch draws without a display (it only warns that
                # it finds no D-Bus); run under xvfb-run the X server's time
                # and memory would count too.
                cpu, rss, wall = measure([glabels, "-o", pdf, project])
                report("glabels-3-batch", records, cpu, rss, wall, pdf)


if __name__ == "__main__":
    main()
