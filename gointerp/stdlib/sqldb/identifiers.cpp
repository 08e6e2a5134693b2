// This file implements identifier quoting and parameter placeholders per dialect.
#include "govalue/utf8.h"
#include "gointerp/stdlib/sqldb/driver.h"

namespace gointerp::sqldb {

std::string quoteIdentifier(std::string_view dialect, std::string_view name) {
  // A NUL ends the text in every client library, so what follows it would be lost or
  // re-read as SQL; invalid UTF-8 is refused by some servers after the quote was read.
  if (name.find('\0') != std::string_view::npos) {
    throw Error("identifier " + std::string(name.substr(0, name.find('\0'))) + "... contains a NUL byte and cannot be quoted");
  }
  if (!govalue::utf8::Valid(name)) throw Error("identifier is not valid UTF-8 and cannot be quoted");
  const char q = dialect == "mysql" ? '`' : '"';
  std::string out;
  out.reserve(name.size() + 2);
  out.push_back(q);
  for (char c : name) {
    out.push_back(c);
    if (c == q) out.push_back(q);
  }
  out.push_back(q);
  return out;
}

std::string placeholder(std::string_view dialect, int n) {
  if (dialect == "postgres") return "$" + std::to_string(n);
  return "?";
}

}  // namespace gointerp::sqldb
