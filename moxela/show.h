// Terminal displays of lists and tables: Show with a heading, range displays, type displays, summary helpers.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "govalue/value.h"
#include "moxela/datalist.h"
#include "moxela/datatable.h"

namespace moxela {

// What Show can hand a value to: anything with a range display.
class Showable {
 public:
  virtual ~Showable() = default;
  virtual void ShowRange(std::span<const Value> range) = 0;
};

// "--- Showing: label ---" and the value's range display; "label: (nil)" for no value.
void Show(std::string_view label, Showable* value, std::span<const Value> range = {});
// The same for a Go value: a list or a table reference, or nil.
void Show(std::string_view label, const Value& value, std::span<const Value> range = {});

// The list displays (the operations of DataList forward here); a null list prints an error line.
void ShowDataListRange(DataList* list, std::span<const Value> range);
void ShowDataListTypesRange(DataList* list, std::span<const Value> range);

// Columns of the terminal behind standard output; 80 when it is no terminal or reports less than 1.
int getDataListTerminalWidth();

// The summary's column kind ("Empty", "Numeric", "String", "Boolean", "Mixed") and its info of at most
// maxWidth bytes.
std::pair<std::string, std::string> getColumnQuickInfo(std::span<const Value> values, int64_t maxWidth);
// The summary's overview box of the columns (values and names), sized for terminal width W.
std::string displayColumnOverviewTable(std::span<const std::vector<Value>> columns, std::span<const std::string> names,
                                       int W);

namespace display {

// Start s and end e (excluded) of a range display over n items; `hasArgs` when any argument was passed.
struct Range {
  int64_t s = 0, e = 0;
  bool hasArgs = false;
  bool empty() const { return s >= e; }
};
Range parseRange(std::span<const Value> args, int64_t n);

// Blanks appended until the display width reaches w.
std::string padTo(std::string_view text, int64_t w);
// TruncateString to w display columns.
std::string cutTo(std::string_view text, int64_t w);
int64_t widthOf(std::string_view text);
// One of the twelve numeric kinds.
bool isNumericKind(const Value& v);
// Boolean, numeric, text and nil colours; empty for other kinds.
std::string_view cellColour(const Value& v);
// text coloured with code (nothing added for an empty code).
std::string coloured(std::string_view code, std::string_view text);

// The numbers of a stat line: numeric values and texts that parse as floats, in order.
std::vector<Value> statNumbers(std::span<const Value> values);

// Type text of a table cell and type name of a list item.
std::string cellTypeText(const Value& v);
std::string itemTypeName(const Value& v);
std::string_view typeColour(std::string_view typeText);

// Column heading: letters, then "(name)" for a named column.
std::string columnHeading(int64_t index, std::string_view name);

// The table grid shared by the value and type displays: columns in display order with their headings.
struct TableLayout {
  std::vector<std::string> headings;
  std::vector<int64_t> widths;                   // by display position
  std::vector<std::string> rowLabels;            // rows 0 .. N-1
  int64_t J = 0;                                 // row-label width
  std::vector<std::pair<size_t, size_t>> pages;  // [first, end) display positions
};
using CellText = std::string (*)(const Value&);

// Widths from the headings and the texts of every value of each column, labels of all rows, pages for width W.
TableLayout prepareTableLayout(const DataTable& t, std::span<const DataListRef> cols, std::vector<std::string> headings,
                               CellText text, int W);

}  // namespace display
}  // namespace moxela
