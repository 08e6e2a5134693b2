"""Writes the workbooks of the csvxl tests into tests/data. Run: /usr/bin/python3 csvxl_fixtures.py"""
import os
import shutil
import tempfile
import zipfile

import openpyxl

data = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data")

# report.xlsx: two sheets; s1 has a hidden second row, a formatted number, an empty row and a gap.
wb = openpyxl.Workbook()
s1 = wb.active
s1.title = "s1"
s1.append(["name", "amount", "note"])
s1.append(["hidden", 1, "x"])
s1.append(["kept", 1234.5, None, "far"])
s1.append([])
s1.append(["a,b", 'say "hi"', " lead"])
s1.row_dimensions[2].hidden = True
s1["B3"].number_format = "#,##0.00"
s2 = wb.create_sheet("s2")
s2.append(["only", 7])
wb.save(os.path.join(data, "csvxl_report.xlsx"))

# csvxl_escape.xlsx: a sheet whose name (written past openpyxl's checks) would leave the output folder.
wb = openpyxl.Workbook()
wb.active.title = "fine"
wb.active.append(["ok"])
wb.create_sheet("PLACEHOLDER").append(["secret"])
tmp = tempfile.mkdtemp()
plain = os.path.join(tmp, "plain.xlsx")
wb.save(plain)
with zipfile.ZipFile(plain) as src, zipfile.ZipFile(os.path.join(data, "csvxl_escape.xlsx"), "w", zipfile.ZIP_DEFLATED) as dst:
    for item in src.infolist():
        body = src.read(item.filename)
        if item.filename == "xl/workbook.xml":
            body = body.replace(b"PLACEHOLDER", b"../up")
        dst.writestr(item, body)
shutil.rmtree(tmp)
