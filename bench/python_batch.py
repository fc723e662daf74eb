"""Speed of the Python module's batch call against one call per item.

    PYTHONPATH=build/python python3 bench/python_batch.py [ITEMS]

Encodes ITEMS (default 1,000,000) different 20-character subset B items with
tavimo128.encode_many, and a tenth as many with font_string one at a time,
and prints items per second for both; beside them, as a yardstick of the
machine, plain Python making one new string per item (str.lower over the
items), the least any call returning a list of strings can cost (best of
three runs, in CPU time of this process, so that other work on the machine counts less).
"""
import sys
import time

import tavimo128


def best_rate(function, items, runs=3):
    best = float("inf")
    for _ in range(runs):
        start = time.process_time()
        result = function(items)
        best = min(best, time.process_time() - start)
    return len(items) / best, result


def main():
    count = int(sys.argv[1]) if len(sys.argv) > 1 else 1_000_000
    items = ["Order %014d" % (i * 7919) for i in range(count)]
    assert all(len(item) == 20 for item in items)

    batch_rate, batch = best_rate(lambda xs: tavimo128.encode_many(xs, "B"), items)
    single_items = items[: max(1, count // 10)]
    single_rate, single = best_rate(
        lambda xs: [tavimo128.font_string(x, "B") for x in xs], single_items)
    assert batch[: len(single)] == single, "encode_many differs from font_string"
    lower_rate, _ = best_rate(lambda xs: list(map(str.lower, xs)), items)
    print("encode_many:       %10.0f items/s (%d items)" % (batch_rate, count))
    print("font_string each:  %10.0f items/s (%d items)" % (single_rate, len(single_items)))
    print("str.lower (Python): %9.0f items/s (%d items)" % (lower_rate, count))


if __name__ == "__main__":
    main()
