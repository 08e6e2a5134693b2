#!/usr/bin/env python3
"""Writes the inputs both sides of a comparison read, once, into a data folder.

usage: make_inputs.py DIR floats NAME COUNT MEAN SD SEED
         raw little-endian float64 values drawn from a normal distribution
       make_inputs.py DIR any_bits NAME COUNT SEED
         float64 values of random bit patterns (NaN and infinities left out): every exponent
       make_inputs.py DIR data_like NAME COUNT SEED
         numbers of up to 9 digits with 0 to 4 decimals, such as prices and measurements
       make_inputs.py DIR rows_csv NAME ROWS COLS
       make_inputs.py DIR rows_xlsx NAME ROWS COLS
         a sheet of numbers in odd columns (row x column) and texts in even ones ("text ROW"),
         as a CSV file or as a workbook with one sheet "rows" (written by openpyxl)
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


def splitmix64(seed):
    mask = (1 << 64) - 1
    state = seed
    while True:
        state = (state + 0x9E3779B97F4A7C15) & mask
        z = state
        z = ((z ^ (z >> 30)) * 0xBF58476D1CE4E5B9) & mask
        z = ((z ^ (z >> 27)) * 0x94D049BB133111EB) & mask
        yield z ^ (z >> 31)


def write_values(folder, name, values):
    path = os.path.join(folder, name)
    np.asarray(values, dtype="<f8").tofile(path + ".part")
    os.replace(path + ".part", path)


def any_bits(folder, name, count, seed):
    values = []
    for bits in splitmix64(seed):
        if len(values) == count:
            break
        d = np.array([bits], dtype="<u8").view("<f8")[0]
        if np.isfinite(d):
            values.append(d)
    write_values(folder, name, values)


def data_like(folder, name, count, seed):
    scale = [1, 10, 100, 1000, 10000]
    gen = splitmix64(seed)
    values = []
    for _ in range(count):
        r = next(gen)
        values.append((r % 1000000000) / scale[(r >> 40) % 5])
    write_values(folder, name, values)


def row_values(r, cols):
    return [r * c if c % 2 else f"text {r}" for c in range(1, cols + 1)]


def rows_csv(folder, name, rows, cols):
    path = os.path.join(folder, name)
    if os.path.exists(path):
        return
    with open(path + ".part", "w", newline="") as f:
        for r in range(1, rows + 1):
            f.write(",".join(str(v) for v in row_values(r, cols)) + "\n")
    os.replace(path + ".part", path)


def rows_xlsx(folder, name, rows, cols):
    path = os.path.join(folder, name)
    if os.path.exists(path):
        return
    import openpyxl
    wb = openpyxl.Workbook(write_only=True)
    ws = wb.create_sheet("rows")
    for r in range(1, rows + 1):
        ws.append(row_values(r, cols))
    wb.save(path + ".part")
    os.replace(path + ".part", path)


def main():
    folder, kind, *rest = sys.argv[1:]
    os.makedirs(folder, exist_ok=True)
    if kind == "floats":
        name, count, mean, sd, seed = rest
        floats(folder, name, int(count), float(mean), float(sd), int(seed))
    elif kind in ("any_bits", "data_like"):
        name, count, seed = rest
        (any_bits if kind == "any_bits" else data_like)(folder, name, int(count), int(seed))
    elif kind in ("rows_csv", "rows_xlsx"):
        name, rows, cols = rest
        (rows_csv if kind == "rows_csv" else rows_xlsx)(folder, name, int(rows), int(cols))
    else:
        sys.exit(f"unknown input kind {kind}")


if __name__ == "__main__":
    main()
