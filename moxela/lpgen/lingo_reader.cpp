// This file implements the LINGO-style model readers: statements gathered from lines,
// normalised by four fixed rewrites and sorted into the parts of an LPModel.
#include <string>

#include "moxela/internal/ccl/ccl_value.h"
#include "moxela/internal/text_lines.h"
#include "moxela/logger.h"
#include "moxela/lpgen/lp_model.h"

namespace moxela::lpgen {
namespace {

using internal::ccl::trimSpace;

using govalue::Value;

// The white space of the patterns' \s class.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isWordChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || isDigit(c) || c == '_';
}
bool isSign(char c) { return c == '+' || c == '-'; }

// Whether `s` upper-cased begins with the ASCII `keyword`. Upper-casing is Unicode's, so the
// dotless i and the long s, whose capitals are ASCII, count as I and S.
bool upperHasPrefix(std::string_view s, std::string_view keyword) {
  size_t i = 0;
  for (char want : keyword) {
    if (i >= s.size()) return false;
    unsigned char c = (unsigned char)s[i];
    char got;
    if (c == 0xC4 && i + 1 < s.size() && (unsigned char)s[i + 1] == 0xB1) {
      got = 'I', i += 2;
    } else if (c == 0xC5 && i + 1 < s.size() && (unsigned char)s[i + 1] == 0xBF) {
      got = 'S', i += 2;
    } else {
      got = (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : char(c);
      ++i;
    }
    if (got != want) return false;
  }
  return true;
}

// [_<digits>] and the white space after it, at the very start; the length, or 0.
size_t rowLabelLength(std::string_view line) {
  if (line.size() < 4 || line[0] != '[' || line[1] != '_' || !isDigit(line[2])) return 0;
  size_t i = 2;
  while (i < line.size() && isDigit(line[i])) ++i;
  if (i >= line.size() || line[i] != ']') return 0;
  ++i;
  while (i < line.size() && isSpace(line[i])) ++i;
  return i;
}

// Rewrites every leftmost match, left to right: `match(s, i)` gives the end of the match that
// starts at i (or npos), `skip(s, i)` how far the scan may jump when there is none there.
template <class Match, class Replace>
std::string rewrite(std::string_view s, Match match, Replace replace) {
  std::string out;
  out.reserve(s.size() + 8);
  size_t i = 0;
  while (i < s.size()) {
    auto [end, skipTo] = match(s, i);
    if (end == std::string_view::npos) {
      out.append(s.substr(i, skipTo - i));
      i = skipTo;
      continue;
    }
    replace(s.substr(i, end - i), out);
    i = end;
  }
  return out;
}

constexpr size_t npos = std::string_view::npos;
struct MatchAt {
  size_t end;     // npos: no match at the position
  size_t skipTo;  // with no match: the next position where one may start
};

// \s*\*\s*  ->  " "
MatchAt starWithSpaces(std::string_view s, size_t i) {
  size_t j = i;
  while (j < s.size() && isSpace(s[j])) ++j;
  if (j < s.size() && s[j] == '*') {
    ++j;
    while (j < s.size() && isSpace(s[j])) ++j;
    return {j, 0};
  }
  return {npos, std::max(j, i + 1)};
}

// ([a-zA-Z_0-9]+)([+-])  ->  "$1 $2"
MatchAt wordThenSign(std::string_view s, size_t i) {
  size_t j = i;
  while (j < s.size() && isWordChar(s[j])) ++j;
  if (j > i && j < s.size() && isSign(s[j])) return {j + 1, 0};
  return {npos, std::max(j, i + 1)};
}

// (\d)([eE])\s*([+-]?\d+)  ->  "$1$2$3"
MatchAt splitExponent(std::string_view s, size_t i) {
  if (i + 2 >= s.size() || !isDigit(s[i]) || (s[i + 1] != 'e' && s[i + 1] != 'E')) return {npos, i + 1};
  size_t j = i + 2;
  while (j < s.size() && isSpace(s[j])) ++j;
  if (j < s.size() && isSign(s[j])) ++j;
  size_t digits = j;
  while (j < s.size() && isDigit(s[j])) ++j;
  if (j == digits) return {npos, i + 1};
  return {j, 0};
}

// \s+  ->  " "
MatchAt spaceRun(std::string_view s, size_t i) {
  size_t j = i;
  while (j < s.size() && isSpace(s[j])) ++j;
  return j > i ? MatchAt{j, 0} : MatchAt{npos, i + 1};
}

std::string normalise(std::string_view statement) {
  std::string s = rewrite(statement, starWithSpaces, [](std::string_view, std::string& out) { out += ' '; });
  s = rewrite(s, wordThenSign, [](std::string_view m, std::string& out) {
    out.append(m.substr(0, m.size() - 1));
    out += ' ';
    out += m.back();
  });
  s = rewrite(s, splitExponent, [](std::string_view m, std::string& out) {
    out.append(m.substr(0, 2));
    for (char c : m.substr(2))
      if (!isSpace(c)) out += c;
  });
  return rewrite(s, spaceRun, [](std::string_view, std::string& out) { out += ' '; });
}

// Adds the names of the "@BIN(x)" or "@INT(x)" parts of a declaration statement.
void addDeclarations(std::string_view s, std::string_view keyword, std::vector<std::string>& names) {
  size_t start = 0;
  while (start <= s.size()) {
    size_t semi = s.find(';', start);
    if (semi == npos) semi = s.size();
    std::string_view part = trimSpace(s.substr(start, semi - start));
    start = semi + 1;
    if (!upperHasPrefix(part, keyword)) continue;
    size_t open = part.find('('), close = part.find(')');
    if (open == npos || close == npos || close < open) continue;
    names.emplace_back(trimSpace(part.substr(open + 1, close - open - 1)));
  }
}

void sortStatement(const std::string& s, LPModel& model) {
  if (upperHasPrefix(s, "MIN=") || upperHasPrefix(s, "MAX=")) {
    model.ObjectiveType = upperHasPrefix(s, "MAX=") ? "Maximize" : "Minimize";
    model.Objective = trimSpace(std::string_view(s).substr(s.find('=') + 1));
  } else if (upperHasPrefix(s, "@BIN")) {
    addDeclarations(s, "@BIN", model.BinaryVars);
  } else if (upperHasPrefix(s, "@INT")) {
    addDeclarations(s, "@INT", model.IntegerVars);
  } else if (s.find_first_of("<=>") != npos) {
    (s.find_first_of("+-") == npos ? model.Bounds : model.Constraints).push_back(s);
  }
}

// Gathers lines into statements and sorts each completed one into the model.
class StatementReader {
 public:
  void line(std::string_view raw) {
    std::string_view l = trimSpace(raw);
    if (l.empty() || l == "MODEL:" || l == "END") return;
    l = trimSpace(l.substr(rowLabelLength(l)));
    if (!first_ && !l.empty() && l[0] != '+' && l[0] != '-') current_ += ' ';
    current_.append(l);
    first_ = false;
    if (!l.empty() && l.back() == ';') {
      std::string_view st = trimSpace(current_);
      if (!st.empty() && st.back() == ';') st.remove_suffix(1);
      sortStatement(normalise(st), model_);
      current_.clear();
      first_ = true;
    }
  }
  LPModel take() { return std::move(model_); }

 private:
  LPModel model_;
  std::string current_;
  bool first_ = true;
};

std::optional<LPModel> parse(std::string_view text, std::string_view function) {
  StatementReader reader;
  if (!internal::forEachScannedLine(text, [&](std::string_view line) { reader.line(line); })) {
    LogWarning("lpgen", function, "%s", std::string(internal::kTokenTooLong));
    return std::nullopt;
  }
  return reader.take();
}

}  // namespace

std::optional<LPModel> ParseLingoModel_str(std::string_view text) { return parse(text, "ParseLingoModel_str"); }

std::optional<LPModel> ParseLingoModel_txt(std::string_view path) {
  internal::FileText file = internal::readWholeFile(path);
  const Value& error = file.openError.isNil() ? file.readError : file.openError;
  if (!error.isNil()) {
    LogWarning("lpgen", "ParseLingoModel_txt", "%s", error);
    return std::nullopt;
  }
  return parse(file.text, "ParseLingoModel_txt");
}

}  // namespace moxela::lpgen
