"""Grey pictures as binary PGM files (what pdftoppm -gray writes), for the
label tests that read pages back and hand crops to the bar code readers."""

import numpy as np


def read_pgm(path):
    with open(path, "rb") as f:
        data = f.read()
    magic, dims, depth, pixels = data.split(b"\n", 3)
    assert magic == b"P5" and depth == b"255"
    w, h = map(int, dims.split())
    return np.frombuffer(pixels, dtype=np.uint8)[: w * h].reshape(h, w)


def write_pgm(path, image):
    with open(path, "wb") as f:
        f.write(b"P5\n%d %d\n255\n" % (image.shape[1], image.shape[0]))
        f.write(np.ascontiguousarray(image).tobytes())
