"""The same work as bench_xlsx with openpyxl (write, read) and pandas.read_excel (read)."""
import os
import tempfile
import time

import openpyxl
import pandas

ROWS, COLS = 200000, 10
path = os.path.join(tempfile.gettempdir(), "bench_xlsx_openpyxl.xlsx")


def timed(label, fn):
    start = time.perf_counter()
    fn()
    print(f"{label:<28} {1000 * (time.perf_counter() - start):10.0f} ms")


def write():
    wb = openpyxl.Workbook(write_only=True)
    ws = wb.create_sheet("Sheet1")
    for r in range(1, ROWS + 1):
        ws.append([str(r * c) if c % 2 else f"text {r}" for c in range(1, COLS + 1)])
    wb.save(path)


def read():
    wb = openpyxl.load_workbook(path, read_only=True)
    n = sum(1 for _ in wb["Sheet1"].iter_rows(values_only=True))
    assert n == ROWS


timed("openpyxl write (write_only)", write)
timed("openpyxl read (read_only)", read)
timed("pandas.read_excel", lambda: pandas.read_excel(path, header=None, dtype=str))
