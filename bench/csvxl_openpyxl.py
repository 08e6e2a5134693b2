"""The same work as bench_csvxl with openpyxl: a 200,000 x 10 CSV file into a sheet, and the sheet back."""
import csv
import os
import tempfile
import time

import openpyxl

ROWS, COLS = 200000, 10
folder = os.path.join(tempfile.gettempdir(), "bench_csvxl_openpyxl")
os.makedirs(folder, exist_ok=True)
source = os.path.join(folder, "rows.csv")
book = os.path.join(folder, "rows.xlsx")
with open(source, "w", newline="") as f:
    writer = csv.writer(f, lineterminator="\n")
    for r in range(1, ROWS + 1):
        writer.writerow([str(r * c) if c % 2 else f"text {r}" for c in range(1, COLS + 1)])


def timed(label, fn):
    start = time.perf_counter()
    fn()
    print(f"{label:<32} {1000 * (time.perf_counter() - start):10.0f} ms")


def csv_to_excel():
    wb = openpyxl.Workbook(write_only=True)
    ws = wb.create_sheet("rows")
    with open(source, newline="", encoding="utf-8") as f:
        for row in csv.reader(f):
            ws.append(row)
    wb.save(book)


def excel_to_csv():
    wb = openpyxl.load_workbook(book, read_only=True)
    with open(os.path.join(folder, "rows_out.csv"), "w", newline="") as f:
        writer = csv.writer(f, lineterminator="\n")
        for row in wb["rows"].iter_rows(values_only=True):
            writer.writerow(["" if v is None else v for v in row])


timed("openpyxl CSV -> XLSX (write_only)", csv_to_excel)
timed("openpyxl XLSX -> CSV (read_only)", excel_to_csv)
