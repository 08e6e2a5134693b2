// This file implements the DataList summary printout and the plain list display.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>

#include "moxela/show.h"
#include "moxela/datalist.h"
#include "moxela/internal/utils.h"
#include "moxela/logger.h"
#include "govalue/utf8.h"
#include "moxela/utils.h"

namespace moxela {

namespace {

// Builds the text of a DataList's statistics report and writes it to standard output. Summary runs
// as one job on the list: it counts the numeric elements, gathers the statistics and passes them
// as finished strings to displayDataListSummaryTable, which only lays out the box. NaN turns into
// "N/A" on the way, so an undefined statistic still fills its row. Both functions derive the value
// column's width from the terminal width, and the two calculations must agree. The Show methods
// just forward to the display functions.
std::string cell(double x) {
  if (std::isnan(x)) return "N/A";
  return govalue::fmt::sprintf("%.4f", x);
}

// The box characters passed in take several bytes each in UTF-8, so the string constructor that
// repeats one char cannot be used. A zero or negative n gives an empty string.
std::string repeat(std::string_view s, int64_t n) {
  std::string out;
  for (int64_t i = 0; i < n; ++i) out += s;
  return out;
}

// Width is counted in runes, not bytes, so multi-byte text still lines up. Text that is too long
// comes back whole and pushes the border out.
std::string padRight(const std::string& s, int64_t width) {
  int64_t n = int64_t(govalue::utf8::RuneCount(s));
  return n >= width ? s : s + std::string(size_t(width - n), ' ');
}

}  // namespace

std::string displayDataListSummaryTable(const std::vector<std::pair<std::string, std::string>>& central,
                                        const std::vector<std::pair<std::string, std::string>>& dispersion,
                                        const std::vector<std::pair<std::string, std::string>>& quantiles,
                                        int width) {
  int64_t L = 16, V = 15;
  if (width < 60) {
    // A is the room shared by both columns. At width 50 it is 44, giving L = 26 and V = 18; below
    // 46 it stays at 40, giving 24 and 16.
    int64_t A = std::max<int64_t>(width - 6, 40);
    L = std::max<int64_t>(A * 6 / 10, 12);
    V = A - L;
  }
  auto rule = [&](std::string_view l, std::string_view m, std::string_view r) {
    // The extra 2 covers the space that row puts on each side of a cell.
    return std::string(l) + repeat("─", L + 2) + std::string(m) + repeat("─", V + 2) + std::string(r) + "\n";
  };
  auto row = [&](const std::string& a, const std::string& b) {
    return "│ " + padRight(a, L) + " │ " + padRight(b, V) + " │\n";
  };
  // The row is padded before it is coloured, so the colour codes do not count towards the width.
  auto header = [&](const std::string& a) { return colorText("1;32", row(a, "Value")); };
  std::string out = rule("┌", "┬", "┐");
  out += header("Central Tendency");
  out += rule("├", "┼", "┤");
  for (auto& [a, b] : central) out += row(a, b);
  out += rule("├", "┼", "┤");
  out += header("Dispersion");
  out += rule("├", "┼", "┤");
  for (auto& [a, b] : dispersion) out += row(a, b);
  out += rule("├", "┼", "┤");
  out += header("Quantiles");
  out += rule("├", "┼", "┤");
  for (auto& [a, b] : quantiles) out += row(a, b);
  out += rule("└", "┴", "┘");
  return out;
}

namespace {

std::string modeCell(const std::optional<std::vector<double>>& modes, int64_t V) {
  if (!modes || modes->empty()) return "N/A";
  std::vector<std::string> cells;
  for (double m : *modes) cells.push_back(cell(m));
  if (cells.size() == 1) return cells[0];
  auto join = [&](size_t count) {
    std::string s;
    for (size_t i = 0; i < count; ++i) s += (i ? ", " : "") + cells[i];
    return s;
  };
  std::string s = join(cells.size());
  // With V = 15 the limit is 13, so modes 1 and 2 ("1.0000, 2.0000", 14 bytes) are cut to 10 bytes
  // plus three dots. Four modes at V = 22 fit as "1.0000, 2.0000, ...".
  int64_t limit = V - 2;
  if (int64_t(s.size()) > limit) {
    if (cells.size() > 3) s = cells[0] + ", " + cells[1] + ", ...";
    if (int64_t(s.size()) > limit) s = s.substr(0, size_t(std::max<int64_t>(V - 5, 0))) + "...";
  }
  return s;
}

}  // namespace

void DataList::Summary() {
  atomicDo([&](DataList& l) {
    int W = internal::GetTerminalWidth();
    std::string title = "DataList Statistical Summary";
    if (!l.name_.empty()) title += ": " + l.name_;
    std::string out;
    out += colorText("1;33", title) + "\n";
    out += std::string(size_t(std::min(W, 80)), '=') + "\n";
    int64_t n = int64_t(l.values().size());
    // Leaving here also keeps n nonzero for the percentage below.
    if (n == 0) {
      std::cout << out << colorText("3;33", std::string_view("Empty dataset")) << "\n" << std::flush;
      return;
    }
    int64_t numeric = std::count_if(l.values().begin(), l.values().end(), [](const Value& v) { return IsNumeric(v); });
    out += govalue::fmt::sprintf("Total items: %s\n", colorText("1;33", Value::Int(n)));
    out += govalue::fmt::sprintf(
        "Numeric items: %s\n",
        colorText("1;33", govalue::fmt::sprintf("%d (%.1f%%)", numeric, double(numeric) / double(n) * 100)));
    out += "\n";
    if (numeric == 0) {
      std::cout << out << colorText("3;33", std::string_view("No numeric data available for statistical analysis"))
                << "\n"
                << std::flush;
      return;
    }
    double mean = l.Mean(), median = l.Median(), mn = l.Min(), mx = l.Max(), range = l.Range(), sd = l.Stdev(),
           var = l.Var(), q1 = l.Quartile(1), q3 = l.Quartile(3), iqr = l.IQR();
    auto modes = l.Mode();
    // Must match the width rule in displayDataListSummaryTable, or modeCell would shorten for the
    // wrong column.
    int64_t V = 15;
    if (W < 60) {
      int64_t A = std::max<int64_t>(W - 6, 40);
      V = A - std::max<int64_t>(A * 6 / 10, 12);
    }
    out += colorText("1;33", std::string_view("Statistical Summary")) + "\n";
    out += displayDataListSummaryTable(
        {{"Mean", cell(mean)}, {"Median", cell(median)}, {"Mode", modeCell(modes, V)}},
        {{"Minimum", cell(mn)}, {"Maximum", cell(mx)}, {"Range", cell(range)}, {"Variance", cell(var)},
         {"Std Deviation", cell(sd)}},
        {{"Q1 (25%)", cell(q1)}, {"Q2 (50%)", cell(median)}, {"Q3 (75%)", cell(q3)}, {"IQR", cell(iqr)}}, W);
    std::cout << out << std::flush;
  });
}

void DataList::ShowRange(std::span<const Value> range) { ShowDataListRange(this, range); }

void DataList::Show() { ShowRange({}); }

void DataList::ShowTypesRange(std::span<const Value> range) { ShowDataListTypesRange(this, range); }

void DataList::ShowTypes() { ShowTypesRange({}); }

}  // namespace moxela
