"""The same work as bench/peer/csvxl.cpp with openpyxl: a 200,000 x 10 CSV file into a sheet, and a
sheet into CSV (write-only and read-only modes, openpyxl's fastest)."""
import csv
import os
import sys

import openpyxl

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "peer"))
from peer_task import file_hash, run_tasks  # noqa: E402


def sheet_to_csv(book, path):
    wb = openpyxl.load_workbook(book, read_only=True)
    with open(path, "w", newline="") as f:
        writer = csv.writer(f, lineterminator="\n")
        for row in wb["rows"].iter_rows(values_only=True):
            writer.writerow(["" if v is None else v for v in row])


def csv_to_excel(data):
    out = os.path.join(data, "peer")
    os.makedirs(out, exist_ok=True)
    book = os.path.join(out, "rows.xlsx")

    def run():
        wb = openpyxl.Workbook(write_only=True)
        ws = wb.create_sheet("rows")
        with open(os.path.join(data, "rows.csv"), newline="", encoding="utf-8") as f:
            for row in csv.reader(f):
                ws.append(row)
        wb.save(book)

    def result():
        sheet_to_csv(book, os.path.join(out, "back.csv"))
        return file_hash(os.path.join(out, "back.csv"))
    return run, result


def excel_to_csv(data):
    out = os.path.join(data, "peer")
    os.makedirs(out, exist_ok=True)
    target = os.path.join(out, "rows.csv")
    return lambda: sheet_to_csv(os.path.join(data, "rows.xlsx"), target), lambda: file_hash(target)


run_tasks({"csv_to_excel": csv_to_excel, "excel_to_csv": excel_to_csv})
