// This file implements scanRecordRows and scanRecordColumns: arrays of flat JSON objects into rows, or in
// pieces side by side into columns.
#include "moxela/internal/json_records.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "govalue/json.h"
#include "govalue/json_scan.h"
#include "govalue/strconv.h"
#include "govalue/utf8.h"
#include "moxela/datatable_workers.h"

namespace moxela::internal {

namespace {

// Reads flat objects of valid JSON text; anything else answers nothing.
class RowsScanner {
 public:
  explicit RowsScanner(std::string_view s) : s_(s) {}

  std::optional<std::vector<RowValueMap>> run() {
    if (!govalue::json::checkSyntax(s_).message.empty()) return std::nullopt;
    std::vector<RowValueMap> rows;
    skip();
    if (literal("null")) return rows;
    if (!eat('[')) return std::nullopt;
    skip();
    if (eat(']')) return rows;
    for (;;) {
      skip();
      if (literal("null")) {
        rows.emplace_back();
      } else if (!object(rows.emplace_back())) {
        return std::nullopt;
      }
      skip();
      if (eat(']')) return rows;
      eat(',');
    }
  }

  // The flat object at the scanner's place into row; false when it is not one.
  bool object(RowValueMap& row) {
    if (!eat('{')) return false;
    skip();
    if (eat('}')) return true;
    for (;;) {
      skip();
      auto key = string();
      if (!key) return false;
      skip();
      eat(':');
      skip();
      auto v = value();
      if (!v) return false;
      // A repeated key keeps its first place and takes the later value, as a decoded map does.
      std::string name = key->toString();
      auto same = std::find_if(row.begin(), row.end(), [&](const auto& kv) { return kv.first == name; });
      if (same != row.end()) same->second = std::move(*v);
      else row.emplace_back(std::move(name), std::move(*v));
      skip();
      if (eat('}')) return true;
      eat(',');
    }
  }

 private:
  void skip() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\n' || s_[i_] == '\t' || s_[i_] == '\r')) ++i_;
  }
  bool eat(char c) {
    if (i_ < s_.size() && s_[i_] == c) {
      ++i_;
      return true;
    }
    return false;
  }
  bool literal(std::string_view w) {
    if (s_.substr(i_, w.size()) != w) return false;
    i_ += w.size();
    return true;
  }
  // The end of the value starting at i_ (the text is known to be valid).
  size_t valueEnd(size_t i) const {
    int depth = 0;
    bool inString = false;
    for (; i < s_.size(); ++i) {
      char c = s_[i];
      if (inString) {
        if (c == '\\') ++i;
        else if (c == '"') inString = false;
        if (!inString && depth == 0) return i + 1;
        continue;
      }
      if (c == '"') inString = true;
      else if (c == '{' || c == '[') ++depth;
      else if (c == '}' || c == ']') {
        if (depth == 0) return i;  // the end of a scalar inside its container
        if (--depth == 0) return i + 1;
      } else if (depth == 0 && (c == ',' || c == ' ' || c == '\n' || c == '\t' || c == '\r')) {
        return i;
      }
    }
    return i;
  }
  std::optional<Value> string() {
    if (i_ >= s_.size() || s_[i_] != '"') return std::nullopt;
    size_t end = valueEnd(i_);
    std::string_view body = s_.substr(i_ + 1, end - i_ - 2);
    i_ = end;
    if (body.find('\\') == std::string_view::npos && govalue::utf8::Valid(body)) return Value::String(body);
    auto r = govalue::json::Unmarshal(s_.substr(end - body.size() - 2, body.size() + 2));
    if (!r.ok()) return std::nullopt;
    return r.value;
  }
  std::optional<Value> value() {
    if (i_ >= s_.size()) return std::nullopt;
    char c = s_[i_];
    if (c == '"') return string();
    size_t end = valueEnd(i_);
    std::string_view text = s_.substr(i_, end - i_);
    i_ = end;
    if (text == "null") return Value();
    if (text == "true") return Value::Bool(true);
    if (text == "false") return Value::Bool(false);
    if (c == '{' || c == '[') {
      auto r = govalue::json::Unmarshal(text);
      if (!r.ok()) return std::nullopt;
      return r.value;
    }
    auto r = govalue::strconv::ParseFloat(text, 64);
    if (!r.ok()) return std::nullopt;
    return Value::Float64(r.value);
  }

  std::string_view s_;
  size_t i_ = 0;
};

bool isSpace(char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; }

std::size_t skipSpace(std::string_view s, std::size_t i, std::size_t end) {
  while (i < end && isSpace(s[i])) ++i;
  return i;
}

// Objects nested deeper than this go to the general decoder, which knows its depth limit.
constexpr int kMaxPieceDepth = 1000;
constexpr std::size_t kDefaultChunkBytes = std::size_t(1) << 20;
constexpr std::size_t kMaxChunks = 4096;

// Just past the brace that closes the object starting at i; npos when the text ends first or it nests deep.
std::size_t objectEnd(std::string_view s, std::size_t i, std::size_t end) {
  int depth = 0;
  bool inString = false;
  for (; i < end; ++i) {
    char c = s[i];
    if (inString) {
      if (c == '\\') ++i;
      else if (c == '"') inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '{' || c == '[') {
      if (++depth > kMaxPieceDepth) return std::string_view::npos;
    } else if ((c == '}' || c == ']') && --depth == 0) {
      return i + 1;
    }
  }
  return std::string_view::npos;
}

// A guess at an element start at or after i: an object after "}," (spaces allowed). It may be wrong (inside
// a string or a nested value); the pieces before it tell.
std::size_t guessElementStart(std::string_view s, std::size_t i, std::size_t end) {
  while (i < end) {
    const void* hit = std::memchr(s.data() + i, '}', end - i);
    if (!hit) break;
    std::size_t j = skipSpace(s, std::size_t(static_cast<const char*>(hit) - s.data()) + 1, end);
    i = j;
    if (j < end && s[j] == ',') {
      j = skipSpace(s, j + 1, end);
      if (j < end && s[j] == '{') return j;
    }
  }
  return end;
}

// The rows of a run of elements as columns of their own.
struct Piece {
  bool ok = true;
  std::size_t next = 0;  // where the element after the piece starts, or the closing bracket
  std::size_t rows = 0;
  std::ptrdiff_t firstKeyedRow = -1;
  std::vector<std::string> names;
  std::unordered_map<std::string, std::size_t> index;
  std::vector<std::vector<Value>> cols;

  void add(RowValueMap& row) {
    if (!row.empty() && firstKeyedRow < 0) firstKeyedRow = std::ptrdiff_t(rows);
    for (auto& [key, v] : row) {
      auto [it, fresh] = index.try_emplace(key, cols.size());
      if (fresh) {
        names.push_back(key);
        cols.emplace_back();
      }
      std::vector<Value>& col = cols[it->second];
      col.resize(rows);
      col.push_back(std::move(v));
    }
    ++rows;
  }
};

// Reads the elements starting at `from` until one starts at or after `stop`; bodyEnd is the closing bracket.
void readPiece(std::string_view s, std::size_t from, std::size_t stop, std::size_t bodyEnd, Piece& piece) {
  std::size_t pos = from;
  auto fail = [&] { piece.ok = false; };
  while (pos < stop) {
    RowValueMap row;
    std::size_t end;
    if (s.compare(pos, 4, "null") == 0) {
      end = pos + 4;
    } else {
      end = s[pos] == '{' ? objectEnd(s, pos, bodyEnd) : std::string_view::npos;
      if (end == std::string_view::npos) return fail();
      std::string_view element = s.substr(pos, end - pos);
      if (!govalue::json::checkSyntax(element).message.empty() || !RowsScanner(element).object(row)) return fail();
    }
    piece.add(row);
    pos = skipSpace(s, end, bodyEnd);
    if (pos == bodyEnd) break;
    if (s[pos] != ',') return fail();
    pos = skipSpace(s, pos + 1, bodyEnd);
    if (pos == bodyEnd) return fail();  // a comma before the closing bracket
  }
  for (auto& col : piece.cols) col.resize(piece.rows);
  piece.next = pos;
}

// The pieces' columns joined in order, as row-by-row appending would have made them.
RecordColumns joinPieces(std::vector<Piece>& pieces) {
  RecordColumns out;
  std::unordered_map<std::string, std::size_t> index;
  // Rows before the first one with a key make no row: no column exists yet to take a nil.
  std::size_t firstKeyed = pieces.size();
  for (std::size_t k = 0; k < pieces.size() && firstKeyed == pieces.size(); ++k)
    if (pieces[k].firstKeyedRow >= 0) firstKeyed = k;
  if (firstKeyed == pieces.size()) return out;
  std::vector<std::size_t> skip(pieces.size(), 0), at(pieces.size() + 1, 0);
  for (std::size_t k = 0; k < pieces.size(); ++k) {
    skip[k] = k < firstKeyed ? pieces[k].rows : k == firstKeyed ? std::size_t(pieces[k].firstKeyedRow) : 0;
    at[k + 1] = at[k] + pieces[k].rows - skip[k];
    for (const std::string& name : pieces[k].names)
      if (index.try_emplace(name, out.names.size()).second) out.names.push_back(name);
  }
  out.columns.resize(out.names.size());
  runInParts(out.names.size(), [&](std::size_t j) {
    std::vector<Value>& col = out.columns[j];
    col.resize(at.back());
    for (std::size_t k = firstKeyed; k < pieces.size(); ++k) {
      auto it = pieces[k].index.find(out.names[j]);
      if (it == pieces[k].index.end()) continue;  // nil already
      std::vector<Value>& cells = pieces[k].cols[it->second];
      std::move(cells.begin() + std::ptrdiff_t(skip[k]), cells.end(), col.begin() + std::ptrdiff_t(at[k]));
    }
  });
  return out;
}

}  // namespace

std::optional<std::vector<RowValueMap>> scanRecordRows(std::string_view text) { return RowsScanner(text).run(); }

std::optional<RecordColumns> scanRecordColumns(std::string_view text, std::size_t chunkBytes) {
  // "[", the elements, "]", with spaces around each.
  std::size_t open = skipSpace(text, 0, text.size());
  std::size_t close = text.size();
  while (close > open && isSpace(text[close - 1])) --close;
  if (close - open < 2 || text[open] != '[' || text[close - 1] != ']') return std::nullopt;
  const std::size_t bodyEnd = close - 1;
  const std::size_t first = skipSpace(text, open + 1, bodyEnd);

  if (!chunkBytes) chunkBytes = kDefaultChunkBytes;
  std::size_t parts = std::clamp<std::size_t>((bodyEnd - first) / chunkBytes, 1, kMaxChunks);
  std::vector<std::size_t> starts(parts + 1, bodyEnd);
  starts[0] = first;
  runInParts(parts - 1, [&](std::size_t k) {
    starts[k + 1] = guessElementStart(text, first + (bodyEnd - first) / parts * (k + 1), bodyEnd);
  });
  for (std::size_t k = 1; k < parts; ++k) starts[k] = std::max(starts[k], starts[k - 1]);
  std::vector<Piece> pieces(parts);
  runInParts(parts, [&](std::size_t k) { readPiece(text, starts[k], starts[k + 1], bodyEnd, pieces[k]); });

  // Each piece holds if it started where the one before it ended; a wrong guess is read again from there.
  std::size_t expected = first;
  for (std::size_t k = 0; k < parts; ++k) {
    if (starts[k] != expected) {
      pieces[k] = Piece{};
      readPiece(text, expected, std::max(expected, starts[k + 1]), bodyEnd, pieces[k]);
    }
    if (!pieces[k].ok) return std::nullopt;
    expected = pieces[k].next;
  }
  if (expected != bodyEnd) return std::nullopt;
  return joinPieces(pieces);
}

}  // namespace moxela::internal
