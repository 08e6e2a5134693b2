// This file implements the csvxl package's table for scripts: the natives behind moxela/csvxl/symbols.go.
#include <string>
#include <vector>

#include "moxela/bindings/convert.h"
#include "moxela/bindings/symbols.h"
#include "moxela/csvxl/csvxl.h"

namespace moxela::csvxl {

namespace {

using Texts = std::vector<std::string>;

// The quoted names are the keys scripts call by, so changing one breaks scripts even if the C++
// function keeps its name. The lambdas pass every argument explicitly, so the C++ default
// arguments play no part, and an encoding list that is too long is refused by the called function.
void natives(gointerp::bind::Registry& r) {
  r.fn("AppendCsvToExcel", [](Texts files, Texts sheets, std::string_view book, Texts encoding) {
    // The lists are parameters held by value, so the spans made from them stay valid for the whole
    // call.
    return AppendCsvToExcel(files, sheets, book, encoding);
  });
  r.fn("CsvToExcel", [](Texts files, Texts sheets, std::string_view book, Texts encoding) {
    return CsvToExcel(files, sheets, book, encoding);
  });
  r.fn("EachCsvToOneExcel", [](std::string_view dir, std::string_view book, Texts encoding) {
    return EachCsvToOneExcel(dir, book, encoding);
  });
  r.fn("EachExcelToCsv", [](std::string_view dir, std::string_view outputDir) { return EachExcelToCsv(dir, outputDir); });
  r.fn("ExcelToCsv", [](std::string_view book, std::string_view outputDir, Texts csvNames, Texts sheets) {
    return ExcelToCsv(book, outputDir, csvNames, sheets);
  });
  r.fn("ReadCsvToString", [](std::string_view file, Texts encoding) { return ReadCsvToString(file, encoding); });
}

}  // namespace

// Only hands over the function's address with the package name; nothing is registered until
// `natives` is called with a registry.
bindings::PackageNatives symbols() { return {"csvxl", natives}; }

}  // namespace moxela::csvxl
