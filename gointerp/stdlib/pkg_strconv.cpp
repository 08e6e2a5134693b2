// This file implements package strconv over the value model's Go-exact conversions.
#include "govalue/strconv.h"
#include "gointerp/stdlib/packages_list.h"

namespace gointerp::stdlib {

namespace {

namespace sc = govalue::strconv;

// The error of a conversion as (kind, argument): 0 none, 1 syntax, 2 range, 3 base, 4 bit size.
std::pair<int64_t, int64_t> errorCode(const std::optional<sc::NumError>& e) {
  if (!e) return {0, 0};
  switch (e->Err) {
    case sc::ErrKind::Syntax: return {1, 0};
    case sc::ErrKind::Range: return {2, 0};
    // Base and bit size errors carry the rejected number along for the message; syntax and range
    // errors pass 0.
    case sc::ErrKind::Base: return {3, e->Arg};
    case sc::ErrKind::BitSize: return {4, e->Arg};
  }
  // Reached only if Err holds none of the four kinds, which then counts as a syntax error.
  return {1, 0};
}

// Flattens a Result into value, kind and argument. The value is kept even on an error, because Go
// returns the nearest limit with a range error: "300" parsed at 8 bits gives 127.
template <class T>
std::tuple<T, int64_t, int64_t> withCode(const sc::Result<T>& r) {
  auto [k, a] = errorCode(r.err);
  return {r.value, k, a};
}

// The lower-case natives return failure beside the value, as a code or a flag, and leave it to the
// caller to make a Go error of it. The capitalised ones return their plain result.
void natives(bind::Registry& r) {
  r.fn("parseInt", [](std::string_view s, int64_t base, int64_t bits) {
    return withCode(sc::ParseInt(s, int(base), int(bits)));
  });
  r.fn("parseUint", [](std::string_view s, int64_t base, int64_t bits) {
    return withCode(sc::ParseUint(s, int(base), int(bits)));
  });
  r.fn("parseFloat", [](std::string_view s, int64_t bits) { return withCode(sc::ParseFloat(s, int(bits))); });
  r.fn("parseBool", [](std::string_view s) {
    sc::Result<bool> b = sc::ParseBool(s);
    // A flag is enough here, as Go's ParseBool fails only on syntax.
    return std::pair<bool, bool>{b.value, b.ok()};
  });
  r.fn("Itoa", [](int64_t i) { return sc::Itoa(i); });
  r.fn("FormatInt", [](int64_t i, int64_t base) {
    // Checked while the base is still 64 bits wide: 4294967306 would otherwise narrow to 10 and
    // pass. The digits 0-9 and a-z allow bases up to 36.
    if (base < 2 || base > 36) bind::panicText("strconv: illegal AppendInt/FormatInt base");
    return sc::FormatInt(i, int(base));
  });
  r.fn("FormatUint", [](uint64_t i, int64_t base) {
    if (base < 2 || base > 36) bind::panicText("strconv: illegal AppendInt/FormatInt base");
    return sc::FormatUint(i, int(base));
  });
  // The format letter arrives as a byte. In Go's convention a precision of -1 asks for the fewest
  // digits that read back as the same number.
  r.fn("FormatFloat", [](double f, uint8_t fmt, int64_t prec, int64_t bits) {
    return sc::FormatFloat(f, char(fmt), int(prec), int(bits));
  });
  r.fn("Quote", [](std::string_view s) { return sc::Quote(s); });
  r.fn("QuoteToASCII", [](std::string_view s) { return sc::QuoteToASCII(s); });
  r.fn("QuoteToGraphic", [](std::string_view s) { return sc::QuoteToGraphic(s); });
  r.fn("QuoteRune", [](int32_t c) { return sc::QuoteRune(c); });
  r.fn("QuoteRuneToASCII", [](int32_t c) { return sc::QuoteRuneToASCII(c); });
  r.fn("QuoteRuneToGraphic", [](int32_t c) { return sc::QuoteRuneToGraphic(c); });
  r.fn("CanBackquote", [](std::string_view s) { return sc::CanBackquote(s); });
  r.fn("IsPrint", [](int32_t c) { return sc::IsPrint(c); });
  r.fn("IsGraphic", [](int32_t c) { return sc::IsGraphic(c); });
  r.fn("quotedPrefix", [](std::string_view s) {
    std::optional<std::string_view> v = sc::QuotedPrefix(s);
    // The prefix is a view, so it is copied into a string of its own before it is returned.
    return std::pair<std::string, bool>{std::string(v.value_or("")), v.has_value()};
  });
  r.fn("unquoteChar", [](std::string_view s, uint8_t quote) {
    std::optional<sc::UnquotedChar> c = sc::UnquoteChar(s, char(quote));
    if (!c) return std::tuple<int64_t, bool, std::string, bool>{0, false, "", false};
    // The tail is the unread rest, so a caller can go through a string one character at a time: a
    // backslash, n and "ab" give the value 10 and the tail "ab".
    return std::tuple<int64_t, bool, std::string, bool>{c->value, c->multibyte, std::string(c->tail), true};
  });
  r.fn("unquote", [](std::string_view s) {
    std::optional<std::string> v = sc::Unquote(s);
    // The flag is needed because an empty string is also a valid result, from a pair of quotes
    // with nothing between them.
    return std::pair<std::string, bool>{v.value_or(""), v.has_value()};
  });
}

}  // namespace

PackageSource strconvPackage() { return embeddedPackage("strconv", natives); }

}  // namespace gointerp::stdlib
