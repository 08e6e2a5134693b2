"""Writes the small workbooks the tests read. Run with Debian's interpreter: /usr/bin/python3 make_fixtures.py"""
import datetime
import os
import zipfile

import openpyxl

here = os.path.dirname(os.path.abspath(__file__))
data = os.path.join(here, "..", "data")

wb = openpyxl.Workbook()
ws = wb.active
ws.title = "Data"
ws.append(["id", "amount", "when", "flag", "share"])
ws.append(["r1", 1234.5, datetime.date(2024, 2, 29), True, 0.125])
ws.append(["r2", -7, datetime.datetime(2023, 1, 1, 18, 30), False, 1])
ws.append([])
ws.append(["", None, "after gap"])
for row in ws.iter_rows(min_row=2, max_row=3):
    row[1].number_format = "#,##0.00"
    row[4].number_format = "0.0%"
ws["C2"].number_format = "yyyy-mm-dd"
ws["C3"].number_format = "yyyy-mm-dd hh:mm"
second = wb.create_sheet("Zweite Seite")
second.append(["<a & 'b'>", '"q"'])
second.append([60, 61])
second["A2"].number_format = "yyyy-mm-dd"
second["B2"].number_format = "yyyy-mm-dd"
hidden = wb.create_sheet("Hidden rows")
for i in range(1, 4):
    hidden.append([f"row {i}"])
hidden.row_dimensions[2].hidden = True
# Sheet order differs from part order: move the last sheet first.
wb.move_sheet("Hidden rows", offset=-2)
wb.save(os.path.join(data, "openpyxl_basic.xlsx"))

# A workbook the way another producer writes it: prefixed namespaces, rich shared strings,
# inline strings, formulas with cached values, the 1904 date system, sheets in a renamed folder.
M = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
R = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
parts = {
    "[Content_Types].xml": '<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
    '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
    '<Default Extension="xml" ContentType="application/xml"/>'
    '<Override PartName="/book/main.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>'
    '<Override PartName="/book/s/one.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>'
    "</Types>",
    "_rels/.rels": '<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
    '<Relationship Id="a" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="/book/main.xml"/>'
    "</Relationships>",
    "book/main.xml": f'<?xml version="1.0"?><x:workbook xmlns:x="{M}" xmlns:rel="{R}"><x:workbookPr date1904="1"/>'
    '<x:sheets><x:sheet name="Only" sheetId="7" rel:id="s1"/></x:sheets></x:workbook>',
    "book/_rels/main.xml.rels": '<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
    '<Relationship Id="s1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="s/one.xml"/>'
    '<Relationship Id="ss" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="strings.xml"/>'
    '<Relationship Id="st" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>'
    "</Relationships>",
    "book/strings.xml": f'<?xml version="1.0"?><x:sst xmlns:x="{M}"><x:si><x:t>plain</x:t></x:si>'
    "<x:si><x:r><x:rPr><x:b/></x:rPr><x:t>bold </x:t></x:r><x:r><x:t>and not</x:t></x:r><x:rPh><x:t>ignored</x:t></x:rPh></x:si></x:sst>",
    "book/styles.xml": f'<?xml version="1.0"?><x:styleSheet xmlns:x="{M}"><x:numFmts count="1">'
    '<x:numFmt numFmtId="164" formatCode="[Red]0.00;[Blue]\\-0.00"/></x:numFmts>'
    '<x:cellXfs count="3"><x:xf numFmtId="0"/><x:xf numFmtId="14"/><x:xf numFmtId="164"/></x:cellXfs></x:styleSheet>',
    "book/s/one.xml": f'<?xml version="1.0"?><x:worksheet xmlns:x="{M}"><x:sheetData>'
    '<x:row r="1"><x:c r="A1" t="s"><x:v>0</x:v></x:c><x:c r="B1" t="s"><x:v>1</x:v></x:c>'
    '<x:c r="C1" t="inlineStr"><x:is><x:t>inline</x:t></x:is></x:c></x:row>'
    '<x:row r="2"><x:c r="A2"><x:f>1+1</x:f><x:v>2</x:v></x:c><x:c r="B2" t="str"><x:f>"a"&amp;"b"</x:f><x:v>ab</x:v></x:c>'
    '<x:c r="C2" t="b"><x:v>1</x:v></x:c><x:c r="D2" t="e"><x:v>#DIV/0!</x:v></x:c></x:row>'
    '<x:row r="3"><x:c r="A3" s="1"><x:v>0</x:v></x:c><x:c r="C3" s="2"><x:v>-3.14159</x:v></x:c></x:row>'
    "</x:sheetData></x:worksheet>",
}
with zipfile.ZipFile(os.path.join(data, "other_producer.xlsx"), "w", zipfile.ZIP_DEFLATED) as z:
    for name, text in parts.items():
        z.writestr(name, text)
