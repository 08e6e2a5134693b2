#!/usr/bin/env python3
"""Writes the inputs both sides of a comparison read, once, into a data folder.

usage: make_inputs.py DIR floats NAME COUNT MEAN SD SEED
       (raw little-endian float64 values drawn from a normal distribution)
A file that already exists with the right size is kept.
"""
import os
import sys

import numpy as np


def floats(folder, name, count, mean, sd, seed):
    path = os.path.join(folder, name)
    if os.path.exists(path) and os.path.getsize(path) == count * 8:
        return
    values = np.random.default_rng(seed).normal(mean, sd, count)
    values.astype("<f8").tofile(path + ".part")
    os.replace(path + ".part", path)


def main():
    folder, kind, *rest = sys.argv[1:]
    os.makedirs(folder, exist_ok=True)
    if kind == "floats":
        name, count, mean, sd, seed = rest
        floats(folder, name, int(count), float(mean), float(sd), int(seed))
    else:
        sys.exit(f"unknown input kind {kind}")


if __name__ == "__main__":
    main()
