// This file implements the table displays: DataTable::ShowRange (values) and ShowTypesRange (type texts) on one grid.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "govalue/fmt.h"
#include "moxela/internal/utils.h"
#include "moxela/show.h"

namespace moxela {

using display::coloured;
using display::cutTo;
using display::padTo;
using display::widthOf;

namespace display {

// Draws a table as a text grid split into pages that fit the terminal, for values and for type
// texts alike. showTable orders the columns, resolves the range and adds the title;
// prepareTableLayout then fixes column widths and pages, and printRows fills each page from them.
// The columns, headings and widths are parallel, so a position must mean the same column in all
// three. The text is collected inside the table's atomicDo and written once afterwards.
TableLayout prepareTableLayout(const DataTable& t, std::span<const DataListRef> cols, std::vector<std::string> headings,
                               CellText text, int W) {
  TableLayout L;
  L.headings = std::move(headings);
  int64_t n = t.maxColLength();
  L.rowLabels.reserve(size_t(n));
  L.J = widthOf("RowNames");
  const RowNameIndexRef& names = t.rowNameIndex();
  for (int64_t r = 0; r < n; ++r) {
    const std::string* name = names ? names->nameOf(r) : nullptr;
    L.rowLabels.push_back(std::to_string(r) + ": " + (name ? *name : std::string()));
    L.J = std::max(L.J, widthOf(L.rowLabels.back()));
  }
  // Longer labels are cut by printRows, so one long row name cannot take the room of the columns.
  L.J = std::min<int64_t>(L.J, 25);
  // At W = 80 and J = 8 a column may take 67 places; on a narrow terminal the floor of 20 applies,
  // even if the column then runs over the edge.
  int64_t cap = std::max<int64_t>(W - L.J - 5, 20);
  for (size_t c = 0; c < cols.size(); ++c) {
    int64_t w = widthOf(L.headings[c]);
    for (const Value& v : cols[c]->values()) {
      // Once the cap is reached, further values cannot change the result, so their texts are not
      // built.
      if (w >= cap) break;
      w = std::max(w, widthOf(text(v)));
    }
    L.widths.push_back(std::min(w, cap));
  }
  // With W = 80 and J = 8 the room is 70. Each column uses its width plus 2, so widths 30, 30 and
  // 10 give 32 + 32 = 64 on the first page, and the third, needing 12 more, starts a second page.
  int64_t room = W - L.J - 2;
  for (size_t c = 0; c < cols.size();) {
    size_t first = c;
    // The first column of a page is taken without a check against the room; this keeps the loop
    // moving when a single column is too wide.
    int64_t used = L.widths[c] + 2;
    ++c;
    while (room > 0 && c < cols.size() && used + L.widths[c] + 2 <= room) used += L.widths[c++] + 2;
    L.pages.emplace_back(first, c);
  }
  return L;
}

}  // namespace display

namespace {

std::string valueText(const Value& v) { return v.isNil() ? "nil" : internal::FormatValue(v); }

Value cellOf(const DataListRef& col, int64_t r) {
  const auto& vs = col->values();
  // Columns may differ in length; rows past the end of a shorter one read as nil.
  return size_t(r) < vs.size() ? vs[size_t(r)] : Value();
}

void printRows(std::string& out, const display::TableLayout& L, std::span<const DataListRef> cols, size_t first,
               size_t end, int64_t from, int64_t to, bool types) {
  for (int64_t r = from; r < to; ++r) {
    std::string label = size_t(r) < L.rowLabels.size() ? L.rowLabels[size_t(r)] : std::string();
    out += coloured("1;37", padTo(cutTo(label, L.J), L.J + 2));
    for (size_t c = first; c < end; ++c) {
      int64_t w = L.widths[c];
      Value v = cellOf(cols[c], r);
      out += ' ';
      if (types) {
        std::string text = display::cellTypeText(v);
        // The colour is chosen from the full type text, before the cut could remove the part that
        // typeColour looks for.
        out += coloured(display::typeColour(text), padTo(cutTo(text, w), w + 1));
        continue;
      }
      std::string text = cutTo(valueText(v), w);
      std::string cell;
      if (display::isNumericKind(v)) {
        int64_t have = widthOf(text);
        cell.assign(size_t(std::max<int64_t>(w - have, 0)), ' ');
        // A number is aligned right within w and followed by one blank, so it fills w + 1 places
        // like the padded text of other kinds.
        cell += text + " ";
      } else {
        cell = padTo(text, w + 1);
      }
      out += coloured(display::cellColour(v), cell);
    }
    out += '\n';
  }
}

// The stat line of the value display over the first three columns, or nothing.
std::string statLine(const display::TableLayout& L, std::span<const DataListRef> cols, display::Range rg, int64_t n,
                     int W) {
  std::string parts;
  for (size_t c = 0; c < std::min<size_t>(3, cols.size()); ++c) {
    const auto& vs = cols[c]->values();
    // The range is counted over the longest column, so it is clipped to this one: rows 5 to 10 of
    // a column with 7 values leave 5 and 6. A column that ends before the range starts is passed
    // over.
    int64_t to = std::min<int64_t>(rg.e, int64_t(vs.size()));
    if (rg.s >= to) continue;
    auto nums = display::statNumbers(std::span<const Value>(vs.data() + rg.s, size_t(to - rg.s)));
    if (nums.empty()) continue;
    DataListRef list = NewDataList(nums);
    double mean = list->Mean(), mn = list->Min(), mx = list->Max();
    if (std::isnan(mean) || std::isnan(mn) || std::isnan(mx)) continue;
    // The heading "B(age)" gives "B"; an unnamed column has no parenthesis and keeps its whole
    // heading.
    std::string letters = L.headings[c].substr(0, L.headings[c].find('('));
    parts += govalue::fmt::sprintf("%s(mean=%.2f, range=[%.2f, %.2f]) ", letters, mean, mn, mx);
  }
  if (parts.empty()) return {};
  std::string label = (rg.s > 0 || rg.e < n) ? "stat (selected range)" : "stat";
  return coloured("3;36", govalue::fmt::sprintf(" %s: %s", label, parts)) + "\n" +
         std::string(size_t(std::min(W, 80)), '-') + "\n";
}

void showTable(DataTable& table, std::span<const Value> args, bool types) {
  std::string out;
  table.atomicDo([&](DataTable& t) {
    // This is a copy of the column references, so the sorting below leaves the table's own order
    // alone.
    std::vector<DataListRef> cols = t.columns();
    std::vector<std::string> headings;
    for (size_t c = 0; c < cols.size(); ++c) headings.push_back(display::columnHeading(int64_t(c), cols[c]->name()));
    if (types) {  // plain text order of the headings
      std::vector<size_t> order(cols.size());
      for (size_t c = 0; c < order.size(); ++c) order[c] = c;
      // Text order differs from column order once there are two letters: "AA" comes before "B".
      // Indices are sorted, so each column can be moved together with its heading.
      std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return headings[a] < headings[b]; });
      std::vector<DataListRef> sortedCols;
      std::vector<std::string> sortedHeadings;
      for (size_t c : order) {
        sortedCols.push_back(cols[c]);
        sortedHeadings.push_back(headings[c]);
      }
      cols.swap(sortedCols);
      headings.swap(sortedHeadings);
    }
    int W = internal::GetTerminalWidth();
    std::string title = types ? "DataTable Type Info" : "DataTable";
    if (!t.name().empty()) title += ": " + t.name();
    int64_t n = t.maxColLength();
    display::Range rg = display::parseRange(args, n);
    if (rg.hasArgs && rg.empty()) {
      // Only the note is printed for an empty chosen range, without title or rule; the closing
      // line break is still added after the lambda.
      out += coloured("2;37", "(empty range)") + "\n";
      return;
    }
    std::string size = govalue::fmt::sprintf("(%d rows x %d columns)", n, int64_t(cols.size()));
    if (rg.s > 0 || rg.e < n) size += govalue::fmt::sprintf(" [showing rows %d to %d]", rg.s, rg.e - 1);
    out += coloured("1;36", title) + " " + coloured("3;36", size) + "\n";
    // Rules stop at 80 places, while the grid itself uses the full terminal width.
    std::string rule80(size_t(std::min(W, 80)), '-');
    out += std::string(size_t(std::min(W, 80)), '=') + "\n";
    if (n == 0 || cols.empty()) {
      out += coloured(types ? "3;36" : "2;37", "(empty)") + "\n";
      return;
    }
    // The text function given here must be the one printRows uses for the same flag, or the widths
    // would not fit the cells.
    auto L = display::prepareTableLayout(t, cols, headings, types ? display::cellTypeText : valueText, W);
    if (!types) out += statLine(L, cols, rg, n, W);
    size_t pages = L.pages.size();
    for (size_t k = 0; k < pages; ++k) {
      auto [first, end] = L.pages[k];
      if (k > 0) out += "\n" + coloured("1;35", types ? "--- Continue Type Display ---" : "--- Continue Display ---") + "\n";
      if (pages > 1) {
        out += coloured("1;36", govalue::fmt::sprintf(types ? "--- Type Page %d/%d ---" : "--- Page %d/%d ---",
                                                      int64_t(k + 1), int64_t(pages))) + "\n";
        // Only pages between the first and the last get this note, so it needs at least three
        // pages.
        if (k != 0 && k != pages - 1) out += "(Scroll screen to see more)\n";
      }
      out += coloured("1;32", padTo("RowNames", L.J + 2));
      // Heading, rule and cells each take a blank and then w + 1 places, which keeps them in line.
      for (size_t c = first; c < end; ++c) out += " " + coloured("1;32", padTo(cutTo(L.headings[c], L.widths[c]), L.widths[c] + 1));
      out += "\n" + std::string(size_t(L.J + 2), '-');
      for (size_t c = first; c < end; ++c) out += " " + std::string(size_t(L.widths[c] + 1), '-');
      out += "\n";
      if (rg.e - rg.s <= 25 || rg.hasArgs) {
        printRows(out, L, cols, first, end, rg.s, rg.e, types);
      } else {
        // The split happens only above 25 rows without arguments: 40 rows show 0 to 19 and 35 to
        // 39, repeated on each page for that page's columns.
        printRows(out, L, cols, first, end, rg.s, rg.s + 20, types);
        out += coloured("1;36", padTo("...", L.J + 2));
        for (size_t c = first; c < end; ++c) {
          out += ' ';
          out += types ? coloured("1;36", padTo("...", L.widths[c] + 1)) : padTo("...", L.widths[c] + 1);
        }
        out += "\n";
        printRows(out, L, cols, first, end, rg.e - 5, rg.e, types);
        out += "\n" + coloured("3;36", govalue::fmt::sprintf("Displaying %d rows (from row %d to row %d)", rg.e - rg.s,
                                                            rg.s, rg.e - 1)) + "\n";
      }
      if (pages > 1) out += rule80 + "\n";
    }
  });
  out += "\n";
  std::fwrite(out.data(), 1, out.size(), stdout);
  std::fflush(stdout);
}

}  // namespace

void DataTable::ShowRange(std::span<const Value> range) { showTable(*this, range, false); }
void DataTable::Show() { ShowRange({}); }
void DataTable::ShowTypesRange(std::span<const Value> range) { showTable(*this, range, true); }
void DataTable::ShowTypes() { ShowTypesRange({}); }

}  // namespace moxela
