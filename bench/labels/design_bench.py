#!/usr/bin/env python3
"""The design benchmark: one gLabels 3 project printed by `tavimo-labels
--design` and by `glabels-3-batch`, the same records merged into it.

The project is tests/labels/designs/products.glabels (Avery 5160, 30 labels a
US Letter sheet: three text objects — bold, italic, constant — two Code 128
bar codes, one turned 90°, a box and a line); its merge source is replaced by
a generated CSV of N records (--data for tavimo-labels, --input for gLabels).
For each run the child's CPU time (user + system) and peak memory (maximum
resident set) from wait4, the wall time, the PDF's size and pages.

Usage: design_bench.py TAVIMO_LABELS [--records N ...] [--glabels-records N ...]
"""

import argparse
import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from labels_bench import measure, report  # noqa: E402

PROJECT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "labels",
                       "designs", "products.glabels")


def write_csv(path, records):
    with open(path, "w") as f:
        f.write("sku,name,lot\n")
        for n in range(1, records + 1):
            f.write("SKU%06d,Item %d,%04d\n" % (n, n, n % 10000))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("tavimo_labels")
    parser.add_argument("--records", type=int, nargs="*", default=[1000, 10000, 100000])
    parser.add_argument("--glabels-records", type=int, nargs="*", default=[1000, 2000])
    args = parser.parse_args()
    glabels = shutil.which("glabels-3-batch")
    with tempfile.TemporaryDirectory() as folder:
        project = os.path.join(folder, "products.glabels")
        shutil.copy(PROJECT, project)
        for records in sorted(set(args.records) | set(args.glabels_records)):
            csv = os.path.join(folder, "records-%d.csv" % records)
            write_csv(csv, records)
            if records in args.records:
                pdf = os.path.join(folder, "tavimo.pdf")
                cpu, rss, wall = measure([args.tavimo_labels, "--design", project, "--data", csv,
                                          "-o", pdf])
                report("tavimo-labels", records, cpu, rss, wall, pdf)
            if records in args.glabels_records:
                if not glabels:
                    print("glabels-3-batch not found (Debian package glabels): skipped")
                    continue
                pdf = os.path.join(folder, "glabels.pdf")
                cpu, rss, wall = measure([glabels, "-o", pdf, "-i", csv, project])
                report("glabels-3-batch", records, cpu, rss, wall, pdf)


if __name__ == "__main__":
    main()
