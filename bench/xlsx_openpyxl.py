"""The same work as bench/peer/xlsx.cpp with openpyxl (write, read), or with pandas.read_excel
(read) when XLSX_PEER=pandas."""
import os
import sys

import openpyxl
import pandas

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "peer"))
from peer_task import run_tasks, text_hash  # noqa: E402

ROWS, COLS = 200000, 10


def texts_hash(rows):
    return text_hash("".join("\t".join("" if v is None else str(v) for v in row) + "\n" for row in rows))


def openpyxl_hash(path):
    wb = openpyxl.load_workbook(path, read_only=True)
    return texts_hash(wb["rows"].iter_rows(values_only=True))


def write_sheet(data):
    path = os.path.join(data, "peer_written.xlsx")

    def run():
        wb = openpyxl.Workbook(write_only=True)
        ws = wb.create_sheet("rows")
        for r in range(1, ROWS + 1):
            ws.append([str(r * c) if c % 2 else f"text {r}" for c in range(1, COLS + 1)])
        wb.save(path)
    return run, lambda: openpyxl_hash(path)


def read_sheet(data):
    path = os.path.join(data, "rows.xlsx")
    hash_ = [None]

    def run():
        if os.environ.get("XLSX_PEER") == "pandas":
            frame = pandas.read_excel(path, sheet_name="rows", header=None, dtype=str)
            hash_[0] = texts_hash(frame.itertuples(index=False))
        else:
            hash_[0] = openpyxl_hash(path)
    return run, lambda: hash_[0]


run_tasks({"write_sheet": write_sheet, "read_sheet": read_sheet})
