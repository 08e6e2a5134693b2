// XLSX workbooks: reading sheets as displayed texts, writing text cells, adding and renaming sheets,
// and saving so that only the changed parts are rewritten and the target is replaced atomically.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform::xlsx {

struct Row {
  std::vector<std::string> cells;  // displayed texts up to the last non-empty cell
  bool hidden = false;
};

struct OpenOptions {
  // No part may expand beyond this many bytes, and all parts together beyond four times it.
  uint64_t maxPartBytes = uint64_t(1) << 30;
};

// "A" for 1, "AA" for 27; and the cell name of a column and row ("B3").
std::string columnName(int column);
std::string cellName(int column, int row);

class Workbook {
 public:
  Workbook(Workbook&&) noexcept;
  Workbook& operator=(Workbook&&) noexcept;
  ~Workbook();

  // A new workbook holding one empty sheet, "Sheet1".
  static Workbook create();
  // Opens a workbook file or the bytes of one; on failure `error` holds why and the result is empty.
  static std::unique_ptr<Workbook> open(std::string_view path, std::string& error, OpenOptions options = {});
  static std::unique_ptr<Workbook> openBytes(std::string bytes, std::string& error, OpenOptions options = {});

  const std::vector<std::string>& sheetNames() const;
  bool hasSheet(std::string_view name) const;

  // The sheet's rows from row 1 to the last row holding a value; an empty row has no cells.
  // Returns false with `error` set when the sheet does not exist or cannot be read.
  bool readRows(std::string_view sheet, std::vector<Row>& rows, std::string& error);

  // Sheet edits; each returns an error text, empty on success.
  std::string renameSheet(std::string_view from, std::string_view to);
  std::string addSheet(std::string_view name);  // an existing name is kept as it is
  std::string setCellText(std::string_view sheet, int column, int row, std::string_view text);

  // Writes the workbook to a temporary file beside `path`, then renames it over `path`.
  std::string save(std::string_view path);

 private:
  struct State;
  explicit Workbook(std::unique_ptr<State> state);
  std::unique_ptr<State> s_;
};

}  // namespace platform::xlsx
