// Writing and reading a 200,000-row x 10-column sheet through the XLSX layer, beside openpyxl and
// pandas.read_excel (xlsx_openpyxl.py). The result is the SHA-256 of the sheet's texts (cells
// joined by tabs, rows by newlines): read back after writing, or as read.
#include <stdexcept>

#include "bench/peer/peer_task.h"
#include "platform/xlsx/workbook.h"

namespace {

constexpr int kRows = 200000, kCols = 10;

std::string sheet_text_hash(const std::string& path, const std::string& sheet) {
  std::string err;
  auto wb = platform::xlsx::Workbook::open(path, err);
  std::vector<platform::xlsx::Row> rows;
  if (!wb || !wb->readRows(sheet, rows, err)) throw std::runtime_error("cannot read " + path + ": " + err);
  std::string text;
  for (const auto& row : rows) {
    for (std::size_t c = 0; c < row.cells.size(); ++c) text += (c ? "\t" : "") + row.cells[c];
    text += '\n';
  }
  return bench::peer::text_hash(text);
}

}  // namespace

int main(int argc, char** argv) {
  return bench::peer::run_tasks(
      argc, argv,
      {{"write_sheet",
        [](const std::string& data) {
          std::string path = data + "/ours_written.xlsx";
          return bench::peer::Work{[=] {
                                     auto wb = platform::xlsx::Workbook::create();
                                     if (!wb.renameSheet("Sheet1", "rows").empty()) throw std::runtime_error("rename failed");
                                     for (int r = 1; r <= kRows; ++r)
                                       for (int c = 1; c <= kCols; ++c)
                                         wb.setCellText("rows", c, r,
                                                        c % 2 ? std::to_string(r * c) : "text " + std::to_string(r));
                                     if (!wb.save(path).empty()) throw std::runtime_error("save failed");
                                   },
                                   [=] { return sheet_text_hash(path, "rows"); }};
        }},
       {"read_sheet", [](const std::string& data) {
          auto hash = std::make_shared<std::string>();
          return bench::peer::Work{[=] { *hash = sheet_text_hash(data + "/rows.xlsx", "rows"); },
                                   [=] { return *hash; }};
        }}});
}
