// This file implements normalizeDateColumns and lastNameWord: answer tables get their points in time back.
#include <string>

#include "gointerp/stdlib/runes.h"
#include "govalue/time_value.h"
#include "gointerp/bind/values.h"
#include "govalue/utf8.h"
#include "moxela/datafetch/yfinance.h"
#include "moxela/internal/utils.h"

namespace moxela::datafetch {

namespace runes = gointerp::stdlib::runes;

namespace {

// The last word decides, so "lastTradeDate" and "trade_date" both count. The whole-name comparison
// is needed for capitals: in "DATE" each letter starts a word, leaving just "e" as the last one.
bool dateLike(std::string_view name) {
  std::string word = lastNameWord(name);
  if (word == "date" || word == "time" || word == "expiry" || word == "expire") return true;
  return runes::equalFold(name, "date") || runes::equalFold(name, "time");
}

// Text that does not parse as a time comes back unchanged, so a wrongly chosen column loses no
// data.
Value parsed(const Value& v) {
  if (v.isNil() || v.kind() != govalue::Kind::String) return v;
  auto [t, ok] = internal::TryParseTime(v.str());
  return ok ? govalue::timeValue(t) : v;
}

}  // namespace

std::string lastNameWord(std::string_view name) {
  if (name.empty()) return {};
  // An underscore takes priority over capitals: "last_tradeDate" gives "tradedate", not "date". A
  // name ending in an underscore gives an empty word.
  if (size_t us = name.rfind('_'); us != std::string_view::npos)
    return runes::mapRunes(name.substr(us + 1), runes::toLower);
  size_t start = 0;
  size_t i = 0;
  bool firstRune = true;
  while (i < name.size()) {
    auto d = govalue::utf8::DecodeRune(name.substr(i));
    if (!firstRune && runes::isUpper(d.rune)) start = i;
    firstRune = false;
    // Advances by at least one byte, so the loop ends whatever size the decoder reports.
    i += size_t(d.size > 0 ? d.size : 1);
  }
  return runes::mapRunes(name.substr(start), runes::toLower);
}

// The column name is looked up for each cell from its letters, and cells of other columns pass
// through untouched.
DataTableRef normalizeDateColumns(DataTable& table) {
  return table.Map([&table](int64_t, std::string_view letters, const Value& cell) -> Value {
    if (cell.isNil() || !dateLike(table.GetColNameByIndex(letters))) return cell;
    if (cell.kind() == govalue::Kind::String) return parsed(cell);
    const govalue::Type* t = cell.type();
    // Lists whose elements can hold any type are rebuilt with times in place of parsable strings,
    // keeping the list's type `t`. Lists with a fixed element type are returned as they are, and
    // nested lists are not entered.
    if (t->kind() == govalue::Kind::Slice && t->elem()->isEmptyInterface()) {
      std::vector<Value> items;
      for (int64_t k = 0; k < cell.len(); ++k) items.push_back(parsed(cell.index(k)));
      return gointerp::bind::makeSlice(t, items);
    }
    return cell;
  });
}

}  // namespace moxela::datafetch
