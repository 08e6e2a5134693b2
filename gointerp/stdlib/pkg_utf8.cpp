// This file implements package unicode/utf8.
#include "govalue/utf8.h"
#include "gointerp/stdlib/packages_list.h"

namespace gointerp::stdlib {

namespace {

namespace u8 = govalue::utf8;

// The natives view the Go string through a string_view and pass it straight to govalue::utf8, so
// the decoding rules live there alone.
void natives(bind::Registry& r) {
  r.fn("DecodeRuneInString", [](std::string_view s) {
    // Rune and size are returned together as Go's two results, both widened to int64_t. The size
    // is a byte count, which a caller adds to its position.
    u8::Decoded d = u8::DecodeRune(s);
    return std::tuple<int64_t, int64_t>{d.rune, d.size};
  });
  r.fn("DecodeLastRuneInString", [](std::string_view s) {
    u8::Decoded d = u8::DecodeLastRune(s);
    return std::tuple<int64_t, int64_t>{d.rune, d.size};
  });
  r.fn("RuneCountInString", [](std::string_view s) { return u8::RuneCount(s); });
  r.fn("ValidString", [](std::string_view s) { return u8::Valid(s); });
  r.fn("FullRuneInString", [](std::string_view s) { return u8::FullRune(s); });
}

}  // namespace

PackageSource utf8Package() { return embeddedPackage("unicode/utf8", natives); }

}  // namespace gointerp::stdlib
