"""Writes tests/data/excel_reader.xlsx for the sheet reader's tests. Run: /usr/bin/python3 excel_reader_fixture.py"""
import os

import openpyxl

wb = openpyxl.Workbook()
ws = wb.active
ws.title = "both"
for row in [["id", "x", "y"], ["r1", 1, 2], ["r2", 3, 4]]:
    ws.append(row)
wb.create_sheet("empty")
first_empty = wb.create_sheet("first row empty")
first_empty["A2"] = "late"
short = wb.create_sheet("short header")
short.append(["a", None])
short.append([1, 2, 3])
dup = wb.create_sheet("dup")
dup.append(["k", "k", None, "z"])
dup.append([1, 1234.5, "x", "y"])
dup["B2"].number_format = "#,##0.00"
wb.save(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data", "excel_reader.xlsx"))
