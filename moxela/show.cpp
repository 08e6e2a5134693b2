// This file implements Show and the conventions every printout shares: ranges, widths, colours and type texts.
#include "moxela/show.h"

#include <cstdio>

#include "govalue/json.h"
#include "govalue/strconv.h"
#include "moxela/internal/utils.h"
#include "moxela/logger.h"
#include "moxela/utils.h"

namespace moxela {

namespace {

// Prints labelled values to standard output and supplies the rules that list and table printouts
// share. Both Show overloads write a coloured heading and then pass the range on to the value's
// own display. The functions in display turn range arguments into a half-open span, measure and
// pad text by display width, and choose colours and type texts; they return their results and
// print nothing themselves.
void writeOut(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

}  // namespace

int getDataListTerminalWidth() { return internal::GetTerminalWidth(); }

void Show(std::string_view label, Showable* value, std::span<const Value> range) {
  if (!value) {
    writeOut(std::string(label) + ": " + display::coloured("2;37", "(nil)") + "\n\n");
    return;
  }
  writeOut(display::coloured("1;35", "--- Showing: " + std::string(label) + " ---") + "\n");
  value->ShowRange(range);
}

void Show(std::string_view label, const Value& value, std::span<const Value> range) {
  if (value.isNil()) {
    writeOut(std::string(label) + ": " + display::coloured("2;37", "(nil)") + "\n\n");
    return;
  }
  writeOut(display::coloured("1;35", "--- Showing: " + std::string(label) + " ---") + "\n");
  // References are told apart by their Go type; a value of another type gets the heading and
  // nothing more.
  if (value.type() == dataListType()) {
    ShowDataListRange(dataListOf(value), range);
  } else if (value.type() == dataTableType()) {
    DataTable* t = dataTableOf(value);
    // The null check sits here because ShowRange is a member call, while ShowDataListRange takes a
    // null list and reports it itself.
    if (t) t->ShowRange(range);
    else writeOut(display::coloured("1;31", "ERROR: Unable to show a nil DataTable") + "\n");
  }
}

namespace display {

namespace {

// Only Go's int counts as a range number.
bool rangeInt(const Value& v, int64_t& out) {
  if (v.kind() != govalue::Kind::Int) return false;
  out = v.toInt();
  return true;
}

}  // namespace

Range parseRange(std::span<const Value> args, int64_t n) {
  // hasArgs is set even when an argument is not an int and is ignored, so such a call still counts
  // as a chosen range and is printed unshortened.
  Range r{0, n, !args.empty()};
  int64_t a = 0;
  if (args.size() == 1) {
    if (rangeInt(args[0], a)) {
      if (a >= 0) {
        // One argument of 0 or more means the first items: 3 over 10 items gives 0 to 3, and 0
        // gives an empty range.
        r.e = std::min(a, n);
      } else {
        // One negative argument means the last items: -3 over 10 items gives 7 to 10, and -20 is
        // held at 0.
        r.s = std::max<int64_t>(n + a, 0);
      }
    }
  } else if (args.size() >= 2) {
    int64_t b = 0;
    // Negative bounds count from the end, so (2, -1) over 10 items gives 2 to 9. A start past the
    // end is kept: (12, 15) becomes 12 to 10, which empty() reports as empty.
    r.s = rangeInt(args[0], a) ? (a < 0 ? a + n : a) : 0;
    r.e = rangeInt(args[1], b) ? (b < 0 ? b + n : b) : n;
    if (r.s < 0) r.s = 0;
    if (r.e > n) r.e = n;
  }
  return r;
}

int64_t widthOf(std::string_view text) { return internal::StringDisplayWidth(text); }

std::string padTo(std::string_view text, int64_t w) {
  std::string out(text);
  int64_t have = widthOf(text);
  if (have < w) out.append(size_t(w - have), ' ');
  return out;
}

std::string cutTo(std::string_view text, int64_t w) { return internal::TruncateString(text, w); }

bool isNumericKind(const Value& v) {
  // The comparison relies on the integer kinds standing in one run from Int to Uint64 in the Kind
  // enumeration.
  govalue::Kind k = v.kind();
  return (k >= govalue::Kind::Int && k <= govalue::Kind::Uint64) || k == govalue::Kind::Float32 ||
         k == govalue::Kind::Float64;
}

std::string_view cellColour(const Value& v) {
  if (v.isNil()) return "2;37";
  if (v.kind() == govalue::Kind::Bool) return "0;35";
  if (isNumericKind(v)) return "0;34";
  if (v.kind() == govalue::Kind::String) return "0;32";
  return "";
}

std::string coloured(std::string_view code, std::string_view text) {
  if (code.empty()) return std::string(text);
  return colorText(code, text);
}

std::vector<Value> statNumbers(std::span<const Value> values) {
  std::vector<Value> out;
  for (const Value& v : values) {
    if (isNumericKind(v)) {
      out.push_back(v);
    } else if (v.kind() == govalue::Kind::String) {
      // Texts that do not parse are dropped, so the result can be shorter than the input and its
      // positions no longer match.
      auto r = govalue::strconv::ParseFloat(v.str(), 64);
      if (r.ok()) out.push_back(Value::Float64(r.value));
    }
  }
  return out;
}

std::string cellTypeText(const Value& v) {
  if (v.isNil()) return "nil";
  const govalue::Type* t = v.type();
  if (t == govalue::sliceOf(govalue::types::String())) return "[]string(len=" + std::to_string(v.len()) + ")";
  if (t->string() == "time.Time") return "time.Time";
  if (t == govalue::json::anyMapType()) return "map[string]any(len=" + std::to_string(v.len()) + ")";
  if (t == govalue::json::anySliceType()) return "[]any(len=" + std::to_string(v.len()) + ")";
  return t->string();
}

std::string itemTypeName(const Value& v) { return v.isNil() ? "nil" : v.type()->string(); }

std::string_view typeColour(std::string_view typeText) {
  auto has = [&](std::string_view p) { return typeText.find(p) != std::string_view::npos; };
  if (typeText == "nil") return "2;37";
  // The first match wins, so "[]float64" takes the number colour and not the slice one.
  if (has("int") || has("float")) return "0;34";
  if (has("string")) return "0;32";
  if (has("bool")) return "0;35";
  if (has("map") || has("struct")) return "0;33";
  if (has("slice") || has("array") || has("[]")) return "0;36";
  return "";
}

std::string columnHeading(int64_t index, std::string_view name) {
  std::string h = CalcColIndex(index).first;
  // The stat line of a table recovers the letters by cutting at the first parenthesis, so the
  // letters must stay in front of it.
  if (!name.empty()) h += "(" + std::string(name) + ")";
  return h;
}

}  // namespace display
}  // namespace moxela
