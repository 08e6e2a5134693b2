// This file implements DataTable::Summary: cell kinds, statistics of all numeric cells and the column overview box.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

#include "govalue/fmt.h"
#include "moxela/internal/utils.h"
#include "moxela/show.h"

namespace moxela {

namespace {

using display::coloured;

// The box-drawing pieces passed in take several bytes each in UTF-8, so a string of n single chars
// could not build them. A zero or negative n gives an empty string.
std::string repeat(std::string_view s, int64_t n) {
  std::string out;
  for (int64_t i = 0; i < n; ++i) out += s;
  return out;
}

// The first n bytes of s, moved back to a character boundary, followed by "...".
std::string cutBytes(std::string_view s, int64_t n) {
  // A negative n counts as 0 and leaves only the dots. Cutting "aé" (bytes 61 C3 A9) at 2 would
  // split the é, so k steps back to 1 and the result is "a...".
  auto k = size_t(std::max<int64_t>(n, 0));
  while (k > 0 && k < s.size() && (static_cast<unsigned char>(s[k]) & 0xC0) == 0x80) --k;
  // The dots come on top of n, so callers pass their limit less 3.
  return std::string(s.substr(0, k)) + "...";
}

std::string fmtStat(double v) { return std::isnan(v) ? std::string("N/A") : govalue::fmt::sprintf("%.4f", v); }

struct Counts {
  int64_t numeric = 0, text = 0, boolean = 0, other = 0;
};

// Each value raises exactly one counter, so the four always add up to values.size(); the
// percentages in Summary rely on that.
Counts countKinds(std::span<const Value> values) {
  Counts c;
  for (const Value& v : values) {
    if (display::isNumericKind(v)) ++c.numeric;
    else if (v.kind() == govalue::Kind::String) ++c.text;
    else if (v.kind() == govalue::Kind::Bool) ++c.boolean;
    else ++c.other;
  }
  return c;
}

}  // namespace

// Widths here are counted in bytes, not in characters on screen.
std::pair<std::string, std::string> getColumnQuickInfo(std::span<const Value> values, int64_t maxWidth) {
  if (values.empty()) return {"Empty", "No data"};
  Counts c = countKinds(values);
  auto n = int64_t(values.size());
  // A single cell of another kind makes the column "Mixed": three numbers and one string give
  // numeric 3 against n 4.
  std::string kind = c.numeric == n ? "Numeric" : c.text == n ? "String" : c.boolean == n ? "Boolean" : "Mixed";
  std::string info;
  if (c.numeric == n) {
    DataListRef list = NewDataList(values);
    double mn = list->Min(), mx = list->Max(), mean = list->Mean();
    info = maxWidth >= 25 ? govalue::fmt::sprintf("Min: %.2f, Max: %.2f, Mean: %.2f", mn, mx, mean)
                          : govalue::fmt::sprintf("Min/Max/Mean: %.1f/%.1f/%.1f", mn, mx, mean);
  } else if (c.text == 0) {
    // Reached when no cell is a string but not all are numeric, so an all-boolean column lands
    // here too. Booleans are added to "other": two numbers and three booleans give "5 items (2
    // num, 0 str, 3 other)" before any cut.
    info = govalue::fmt::sprintf("%d items (%d num, %d str, %d other)", n, c.numeric, c.text, c.boolean + c.other);
  } else {
    // Only the strings are compared, while n counts every cell: "a", "a" and 1 give 3 items and 1
    // unique value.
    std::set<std::string_view> distinct;
    for (const Value& v : values)
      if (v.kind() == govalue::Kind::String) distinct.insert(v.str());
    info = govalue::fmt::sprintf("%d items, %d unique values", n, int64_t(distinct.size()));
  }
  if (int64_t(info.size()) > maxWidth) info = cutBytes(info, maxWidth - 3);
  return {kind, info};
}

// names must hold an entry for each column, empty if it has none, because it is indexed without a
// check.
std::string displayColumnOverviewTable(std::span<const std::vector<Value>> columns, std::span<const std::string> names,
                                       int W) {
  int64_t A = 24, T = 15, I = 32;
  if (W < 80) {
    int64_t D = std::max<int64_t>(50, W - 8);
    A = std::max<int64_t>(12, 3 * D / 10);
    T = std::max<int64_t>(8, 2 * D / 10);
    I = D - A - T;
  }
  // The doubled percent signs survive this first pass, which only fills in the widths: 24, 15 and
  // 32 give columns of "%-24s", "%-15s" and "%-32s".
  std::string format = govalue::fmt::sprintf("│ %%-%ds │ %%-%ds │ %%-%ds │\n", A, T, I);
  auto border = [&](std::string_view l, std::string_view m, std::string_view r) {
    // The 2 extra dashes cover the space on either side of the cell text.
    return std::string(l) + repeat("─", A + 2) + std::string(m) + repeat("─", T + 2) + std::string(m) +
           repeat("─", I + 2) + std::string(r) + "\n";
  };
  std::string sep = border("├", "┼", "┤");
  std::string out = border("┌", "┬", "┐");
  // Colour goes around the format, not the cells, so its escape codes do not count towards the
  // padding.
  out += govalue::fmt::sprintf(coloured("1;32", format), "Column Name", "Data Type", "Quick Statistics");
  out += sep;
  for (size_t c = 0; c < columns.size(); ++c) {
    std::string name = internal::CalcColIndex(int64_t(c)).first;
    if (!names[c].empty()) name = govalue::fmt::sprintf("%s (%s)", name, names[c]);
    // With A = 24, a name over 22 bytes is cut to at most 19 plus the dots.
    if (int64_t(name.size()) > A - 2) name = cutBytes(name, A - 5);
    auto [kind, info] = getColumnQuickInfo(columns[c], I - 2);
    out += govalue::fmt::sprintf(format, name, kind, info);
    if (c + 1 < columns.size()) out += sep;
  }
  return out + border("└", "┴", "┘");
}

void DataTable::Summary() {
  std::string name;
  std::vector<std::vector<Value>> columns;
  std::vector<std::string> names;
  int64_t n = 0;
  // Everything needed is copied out here, so the statistics and the printing run outside atomicDo.
  atomicDo([&](DataTable& t) {
    name = t.name();
    n = t.maxColLength();
    for (const auto& c : t.columns()) {
      columns.push_back(c->Data());
      names.push_back(c->name());
    }
  });
  int W = internal::GetTerminalWidth();
  std::string rule50 = std::string(size_t(std::min(W, 50)), '-') + "\n";
  std::string out = coloured("1;36", "DataTable Statistical Summary" + (name.empty() ? "" : ": " + name)) + "\n" +
                    std::string(size_t(std::min(W, 80)), '=') + "\n";
  auto num = [](int64_t v) { return coloured("1;36", govalue::fmt::sprintf("%d", v)); };
  if (columns.empty()) {
    out += coloured("2;37", "Empty dataset") + "\n";
  } else {
    // n is the longest column's length, whereas the total below counts real cells: columns of 3
    // and 1 cells show 3 rows but 4 elements.
    out += govalue::fmt::sprintf("Dimensions: %s rows × %s columns\n", num(n), num(int64_t(columns.size())));
    Counts total;
    std::vector<Value> numbers;
    for (const auto& col : columns) {
      Counts c = countKinds(col);
      total.numeric += c.numeric;
      total.text += c.text;
      total.boolean += c.boolean;
      total.other += c.other;
      for (const Value& v : col)
        if (display::isNumericKind(v)) numbers.push_back(v);
    }
    int64_t all = total.numeric + total.text + total.boolean + total.other;
    out += "\n" + coloured("1;36", "Table-wide Statistics") + "\n" + rule50;
    out += govalue::fmt::sprintf("Total elements: %s\n", num(all));
    // Columns may exist and all be empty; the percentages would then divide by zero.
    if (all > 0) {
      auto pct = [&](int64_t k) { return double(k) / double(all) * 100; };
      out += govalue::fmt::sprintf(
          "Data types: %s numeric (%.1f%%), %s string (%.1f%%), %s boolean (%.1f%%), %s other (%.1f%%)\n",
          num(total.numeric), pct(total.numeric), num(total.text), pct(total.text), num(total.boolean),
          pct(total.boolean), num(total.other), pct(total.other));
    }
    if (!numbers.empty()) {
      DataListRef list = NewDataList(numbers);
      std::string row = "│ %-16s │ %-15s │\n";
      out += "\n" + coloured("1;36", "Numeric Data Statistics (Across All Columns)") + "\n";
      out += "┌" + repeat("─", 18) + "┬" + repeat("─", 17) + "┐\n";
      out += govalue::fmt::sprintf(coloured("1;32", row), "Statistic", "Value");
      out += "├" + repeat("─", 18) + "┼" + repeat("─", 17) + "┤\n";
      out += govalue::fmt::sprintf(row, "Count", govalue::fmt::sprintf("%d", int64_t(numbers.size())));
      out += govalue::fmt::sprintf(row, "Mean", fmtStat(list->Mean()));
      out += govalue::fmt::sprintf(row, "Median", fmtStat(list->Median()));
      out += govalue::fmt::sprintf(row, "Min", fmtStat(list->Min()));
      out += govalue::fmt::sprintf(row, "Max", fmtStat(list->Max()));
      out += govalue::fmt::sprintf(row, "Std Deviation", fmtStat(list->Stdev()));
      out += "└" + repeat("─", 18) + "┴" + repeat("─", 17) + "┘\n";
    }
    out += "\n" + coloured("1;36", "Column Overview") + "\n" + rule50;
    out += displayColumnOverviewTable(columns, names, W);
  }
  // The text is written by length, not as a format, so percent signs in names print as they are.
  std::fwrite(out.data(), 1, out.size(), stdout);
  std::fflush(stdout);
}

}  // namespace moxela
