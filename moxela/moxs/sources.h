// File sources of the table shorthand: the CSV, JSON and Excel records read through the library's readers.
#pragma once

#include "govalue/value.h"
#include "moxela/read.h"

namespace moxela::moxs {

// A CSV record: its file when FilePath is set (encoding "auto" when none is given), else its String.
ReadResult readCSVSource(const Value& csv);
// A JSON record: its file when FilePath is set, else its Bytes.
ReadResult readJSONSource(const Value& json);
// An Excel record: the sheet SheetName of the workbook FilePath (an empty path is a fatal log first).
ReadResult readExcelSource(const Value& excel);

}  // namespace moxela::moxs
