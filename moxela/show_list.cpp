// This file implements the list displays: values with a stat line, and type names, with the shortened view.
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

namespace {

// Builds the text of a list display in a string and writes it in one go. Both entry points resolve
// the range, let rangeHeader add the title and decide whether to go on, size their columns and
// then add the rows. Without range arguments, more than 25 items are shortened to the first 20 and
// last 5 with a closing note. The text is built inside the list's atomicDo and written after it
// returns.
void writeOut(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

std::string listTitle(std::string_view base, const DataList& l) {
  std::string title(base);
  if (!l.name().empty()) title += ": " + l.name();
  return title;
}

// The title, item count and rule; showSpan adds the chosen span. A chosen
// range with no items shows only its note and gives false.
bool rangeHeader(std::string& out, std::string_view title, int64_t L, const display::Range& rg, bool showSpan, int W) {
  // Only a chosen range counts here; an empty list shown without arguments passes, and the caller
  // prints "(empty)" for it.
  bool emptyRange = rg.hasArgs && rg.empty();
  std::string size = govalue::fmt::sprintf("(%d items)", L);
  // The end is exclusive, so the last index shown is one less: 2 to 9 reads "items 2 to 8".
  if (showSpan && !emptyRange) size += govalue::fmt::sprintf(" [showing items %d to %d]", rg.s, rg.e - 1);
  out += coloured("1;33", title) + " " + coloured("3;33", size) + "\n" + std::string(size_t(W), '=') + "\n";
  if (emptyRange) out += coloured("2;37", "(empty range)") + "\n";
  return !emptyRange;
}

std::string shortenedNote(const display::Range& rg) {
  return "\n" +
         coloured("3;33", govalue::fmt::sprintf("Displaying %d items (from index %d to index %d)", rg.e - rg.s, rg.s,
                                                rg.e - 1)) +
         "\n";
}

std::string statLines(std::span<const Value> items, bool selected, int W) {
  auto nums = display::statNumbers(items);
  if (nums.empty()) return {};
  DataListRef list = NewDataList(nums);
  double mean = list->Mean(), mn = list->Min(), mx = list->Max();
  // One NaN among the three figures drops the whole block, including its rule.
  if (std::isnan(mean) || std::isnan(mn) || std::isnan(mx)) return {};
  std::string out = coloured("3;33", govalue::fmt::sprintf(" %s: mean=%.2f, min=%.2f, max=%.2f, range=%.2f",
                                                           selected ? "stat (selected range)" : "stat", mean, mn, mx,
                                                           mx - mn)) + "\n";
  // The second line needs at least 11 numbers, counted after statNumbers has dropped the other
  // items.
  if (nums.size() > 10)
    out += coloured("3;33", govalue::fmt::sprintf("      sd=%.2f, median=%.2f", list->Stdev(), list->Median())) + "\n";
  return out + std::string(size_t(W), '-') + "\n";
}

std::string itemLine(int64_t i, const Value& v, int64_t u) {
  std::string text = cutTo(internal::FormatValue(v), u);
  std::string cell;
  if (display::isNumericKind(v)) {
    // Numbers are aligned right and other values left; with u = 5, "42" gets three blanks in
    // front. The padding follows the display width of the cut text, and the maximum with 0 keeps
    // the count from going negative before the conversion to size_t.
    cell.assign(size_t(std::max<int64_t>(u - widthOf(text), 0)), ' ');
    cell += text;
  } else {
    cell = padTo(text, u);
  }
  // Six places for the index and one blank make seven columns, the same as "Index" and its two
  // blanks in the heading. An index of seven digits or more pushes its row to the right.
  return coloured("1;37", govalue::fmt::sprintf("%-6d", i)) + " " + coloured(display::cellColour(v), cell) + "\n";
}

}  // namespace

void ShowDataListRange(DataList* list, std::span<const Value> args) {
  if (!list) {
    writeOut(coloured("1;31", "ERROR: Unable to show a nil DataList") + "\n");
    return;
  }
  std::string out;
  list->atomicDo([&](DataList& l) {
    const auto& items = l.values();
    int W = std::min(getDataListTerminalWidth(), 80);
    auto L = int64_t(items.size());
    display::Range rg = display::parseRange(args, L);
    bool selected = rg.s > 0 || rg.e < L;
    // This return, like the one below for an empty list, leaves only the lambda, so the text
    // gathered so far is still written.
    if (!rangeHeader(out, listTitle("DataList", l), L, rg, selected, W)) return;
    if (L == 0) {
      out += coloured("2;37", "(empty)") + "\n";
      return;
    }
    // Past both returns, 0 <= rg.s < rg.e <= L holds, which the pointer arithmetic depends on.
    out += statLines(std::span<const Value>(items.data() + rg.s, size_t(rg.e - rg.s)), selected, W);
    bool shortened = !rg.hasArgs && rg.e - rg.s > 25;
    std::vector<int64_t> view;
    if (shortened) {
      // For 30 items the view holds 0 to 19 and 25 to 29. Shortening starts at 26 items, so the
      // two parts never overlap.
      for (int64_t i = rg.s; i < rg.s + 20; ++i) view.push_back(i);
      for (int64_t i = rg.e - 5; i < rg.e; ++i) view.push_back(i);
    } else {
      for (int64_t i = rg.s; i < rg.e; ++i) view.push_back(i);
    }
    int64_t u = widthOf("Value");
    // Only items in view are measured, so a long hidden value does not widen the column.
    for (int64_t i : view) u = std::max(u, widthOf(internal::FormatValue(items[size_t(i)])));
    u = std::min<int64_t>(u, 50);
    out += coloured("1;32", "Index") + "  " + coloured("1;32", padTo("Value", u)) + "\n" + std::string(size_t(W), '-') + "\n";
    for (size_t k = 0; k < view.size(); ++k) {
      // Entry 20 of the view is the first of the last five, which puts the dots exactly at the
      // gap.
      if (shortened && k == 20) out += coloured("1;33", "...   ") + " " + coloured("1;33", "...") + "\n";
      out += itemLine(view[k], items[size_t(view[k])], u);
    }
    if (shortened) out += shortenedNote(rg);
  });
  writeOut(out + "\n");
}

void ShowDataListTypesRange(DataList* list, std::span<const Value> args) {
  if (!list) {
    writeOut(coloured("1;31", "ERROR: Unable to show types of a nil DataList") + "\n");
    return;
  }
  std::string out;
  list->atomicDo([&](DataList& l) {
    const auto& items = l.values();
    int W = std::min(getDataListTerminalWidth(), 80);
    auto L = int64_t(items.size());
    display::Range rg = display::parseRange(args, L);
    // The span is shown whenever arguments were passed, even for the full range; the value display
    // shows it only for a narrower one.
    if (!rangeHeader(out, listTitle("DataList Type Info", l), L, rg, rg.hasArgs, W)) return;
    if (rg.s == rg.e) {
      out += coloured("2;37", "(empty)") + "\n";
      return;
    }
    int64_t iw = widthOf("Index"), tw = widthOf("Type");
    // The whole range is measured here, including rows that the shortened view leaves out.
    for (int64_t i = rg.s; i < rg.e; ++i) {
      iw = std::max(iw, widthOf(std::to_string(i)));
      tw = std::max(tw, widthOf(display::itemTypeName(items[size_t(i)])));
    }
    // The rule covers both padded columns and the blank between them: (iw + 2) + 1 + (tw + 1).
    // Widths 5 and 7 give 16.
    out += coloured("1;32", padTo("Index", iw + 2)) + " " + coloured("1;32", padTo("Type", tw + 1)) + "\n" +
           std::string(size_t(iw + tw + 4), '-') + "\n";
    auto row = [&](int64_t i) {
      out += coloured("1;37", padTo(std::to_string(i), iw + 2)) + " " +
             padTo(display::itemTypeName(items[size_t(i)]), tw + 1) + "\n";
    };
    if (rg.hasArgs || rg.e - rg.s < 26) {
      for (int64_t i = rg.s; i < rg.e; ++i) row(i);
      return;
    }
    for (int64_t i = rg.s; i < rg.s + 20; ++i) row(i);
    out += coloured("1;33", padTo("...", iw + 2)) + " " + coloured("1;33", padTo("...", tw + 1)) + "\n";
    for (int64_t i = rg.e - 5; i < rg.e; ++i) row(i);
    out += shortenedNote(rg);
  });
  writeOut(out + "\n");
}

}  // namespace moxela
