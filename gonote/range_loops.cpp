// The range-loop rewrite: a range over a decimal literal that opens a line becomes a counted loop.
//
// The two line-anchored patterns have no ambiguous repetition (each run is followed by a character
// it cannot hold), so a greedy single pass gives the same matches as a backtracking engine.
#include "gonote/range_loops.h"

#include <optional>

namespace gonote {
namespace {

// Go's \s: tab, line feed, form feed, carriage return, space.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }
// ASCII only: a loop variable with a letter such as é ends the identifier at its first byte, the
// ":=" that must follow is not found, and the line stays as it was.
bool is_word(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A forward-only reader over one text. `i` never passes s.size(), which substr relies on, since it
// throws for a start beyond the end.
struct Cursor {
  std::string_view s;
  std::size_t i;

  std::size_t spaces() {
    std::size_t start = i;
    while (i < s.size() && is_space(s[i])) ++i;
    return i - start;
  }
  // Moves only on a full match. Near the end substr returns a shorter piece, which compares
  // unequal, so no separate length check is needed.
  bool literal(std::string_view lit) {
    if (s.substr(i, lit.size()) != lit) return false;
    i += lit.size();
    return true;
  }
  std::string_view identifier() {
    std::size_t start = i;
    if (i >= s.size() || !(is_word(s[i]) && !is_digit(s[i]))) return {};
    while (i < s.size() && is_word(s[i])) ++i;
    return s.substr(start, i - start);
  }
  std::string_view digits() {
    std::size_t start = i;
    while (i < s.size() && is_digit(s[i])) ++i;
    return s.substr(start, i - start);
  }
};

// `end` is the offset just past the "{" in the scanned text; `replacement` stands for everything
// from the line start up to there.
struct Match {
  std::size_t end;
  std::string replacement;
};

// (?m)^(\s*)for\s+([A-Za-z_]\w*)\s*:=\s*range\s+([0-9]+)\s*\{
std::optional<Match> match_with_var(std::string_view s, std::size_t at) {
  Cursor c{s, at};
  // The run may cross line feeds, so blank lines above a loop count as its indent and are put back
  // unchanged.
  c.spaces();
  std::string_view indent = s.substr(at, c.i - at);
  if (!c.literal("for") || c.spaces() == 0) return std::nullopt;
  // For "for range 3 {" this reads "range" as the name, and the missing ":=" then rejects the
  // match, which leaves the loop to match_bare.
  std::string_view var = c.identifier();
  if (var.empty()) return std::nullopt;
  c.spaces();
  if (!c.literal(":=")) return std::nullopt;
  c.spaces();
  if (!c.literal("range") || c.spaces() == 0) return std::nullopt;
  // The bound is copied as text and never converted, so a very long number cannot overflow here.
  // "0x10" or "1_000" stops after the first digit and fails at the "{" check.
  std::string_view n = c.digits();
  if (n.empty()) return std::nullopt;
  c.spaces();
  if (!c.literal("{")) return std::nullopt;
  std::string v(var);
  return Match{c.i, std::string(indent) + "for " + v + " := 0; " + v + " < " + std::string(n) + "; " + v + "++ {"};
}

// (?m)^(\s*)for\s+range\s+([0-9]+)\s*\{
std::optional<Match> match_bare(std::string_view s, std::size_t at) {
  Cursor c{s, at};
  c.spaces();
  std::string_view indent = s.substr(at, c.i - at);
  if (!c.literal("for") || c.spaces() == 0) return std::nullopt;
  if (!c.literal("range") || c.spaces() == 0) return std::nullopt;
  std::string_view n = c.digits();
  if (n.empty()) return std::nullopt;
  c.spaces();
  if (!c.literal("{")) return std::nullopt;
  return Match{c.i, std::string(indent) + "for __gonote_i := 0; __gonote_i < " + std::string(n) + "; __gonote_i++ {"};
}

// Tries `match` at the start of each line and copies the text between matches unchanged. `copied`
// marks how far the input has reached `out`, `pos` where the next attempt is made.
template <typename Matcher>
std::string replace_at_line_starts(std::string_view s, Matcher match) {
  std::string out;
  out.reserve(s.size());
  std::size_t copied = 0;
  std::size_t pos = 0;
  while (pos <= s.size()) {
    if (pos == 0 || s[pos - 1] == '\n') {
      if (auto m = match(s, pos)) {
        out.append(s.substr(copied, pos - copied));
        out += m->replacement;
        // Resumes right after the "{", which is not a line start, so the rest of that line is
        // skipped and a loop on the next line is still found.
        copied = pos = m->end;
        continue;
      }
    }
    if (pos == s.size()) break;
    std::size_t nl = s.find('\n', pos);
    if (nl == std::string_view::npos) break;
    pos = nl + 1;
  }
  out.append(s.substr(copied));
  return out;
}

}  // namespace

// The passes cannot disturb each other: a loop written by the first has a variable after "for",
// where match_bare demands "range".
std::string normalizeGoRangeLoops(std::string_view code) {
  std::string first = replace_at_line_starts(code, match_with_var);
  return replace_at_line_starts(first, match_bare);
}

}  // namespace gonote
