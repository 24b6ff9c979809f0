#!/usr/bin/python3
"""Times one Pillow operation on a photo, inside this process, for the benchmarks that
set the program beside Pillow (bench/BesideReference.h).

    /usr/bin/python3 bench/pillow_reference.py OPERATION PHOTO [OUTPUT]

The photo is opened and decoded as RGB first (not timed); then OPERATION is timed by the
wall clock and its milliseconds are printed:
    rotate-right     Image.transpose(ROTATE_270), a quarter turn clockwise
    flip-horizontal  Image.transpose(FLIP_LEFT_RIGHT)
    crop-middle-80   Image.crop of the middle 80% of the width and the height
    save-bmp         Image.save(OUTPUT, "BMP")
    save-png         Image.save(OUTPUT, "PNG"), Pillow's default compression

Needs Debian's python3-pil (quill_setup_bench in scripts/setup.sh installs it).
"""

import sys
import time

from PIL import Image


def main():
    operation, photo = sys.argv[1], sys.argv[2]
    output = sys.argv[3] if len(sys.argv) > 3 else None
    image = Image.open(photo).convert("RGB")
    image.load()
    width, height = image.size
    operations = {
        "rotate-right": lambda: image.transpose(Image.Transpose.ROTATE_270),
        "flip-horizontal": lambda: image.transpose(Image.Transpose.FLIP_LEFT_RIGHT),
        "crop-middle-80": lambda: image.crop((width // 10, height // 10, width - width // 10,
                                              height - height // 10)).load(),
        "save-bmp": lambda: image.save(output, "BMP"),
        "save-png": lambda: image.save(output, "PNG"),
    }
    if operation not in operations or (operation.startswith("save") and output is None):
        sys.exit(__doc__)
    start = time.perf_counter()
    operations[operation]()
    print(f"{(time.perf_counter() - start) * 1000:.3f}")


if __name__ == "__main__":
    main()
