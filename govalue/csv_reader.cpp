// This file implements Go's csv.Reader: line reading, field parsing, positions and error texts.
#include <algorithm>
#include <cstring>

#include "govalue/csv.h"
#include "govalue/strconv.h"

namespace govalue::csv {

std::string_view errKindText(ErrKind k) {
  switch (k) {
    case ErrKind::BareQuote: return "bare \" in non-quoted-field";
    case ErrKind::Quote: return "extraneous or missing \" in quoted-field";
    case ErrKind::FieldCount: return "wrong number of fields";
  }
  return "";
}

std::string ParseError::Error() const {
  std::string out;
  if (Err == ErrKind::FieldCount) {
    out = "record on line " + strconv::Itoa(Line) + ": ";
  } else if (StartLine != Line) {
    out = "record on line " + strconv::Itoa(StartLine) + "; parse error on line " + strconv::Itoa(Line) +
          ", column " + strconv::Itoa(Column) + ": ";
  } else {
    out = "parse error on line " + strconv::Itoa(Line) + ", column " + strconv::Itoa(Column) + ": ";
  }
  out += errKindText(Err);
  return out;
}

std::string ReadError::Error() const {
  switch (kind) {
    case Kind::Parse: return parse.Error();
    case Kind::InvalidDelim: return "csv: invalid field or comment delimiter";
    case Kind::Source: return sourceText;
  }
  return "";
}

bool validDelim(Rune r) {
  return r != 0 && r != '"' && r != '\r' && r != '\n' && utf8::ValidRune(r) && r != utf8::RuneError;
}

bool isSpace(Rune r) {
  if (r <= 0xFF) {
    switch (r) {
      case '\t': case '\n': case '\v': case '\f': case '\r': case ' ': case 0x85: case 0xA0: return true;
      default: return false;
    }
  }
  return r == 0x1680 || (r >= 0x2000 && r <= 0x200A) || r == 0x2028 || r == 0x2029 || r == 0x202F ||
         r == 0x205F || r == 0x3000;
}

namespace {

// The first rune of a line's content; a line with no content gives '\n' or RuneError like Go's nextRune.
Rune nextRune(const char* p, std::size_t len, bool nl) {
  if (len == 0) return nl ? Rune('\n') : utf8::RuneError;
  return utf8::DecodeRune(std::string_view(p, len)).rune;
}

// Byte index of rune r in s, or npos.
std::size_t indexRune(std::string_view s, Rune r) {
  // A rune below RuneSelf is a single byte in UTF-8. A longer one is searched by its encoded
  // bytes, which cannot match inside another character of valid UTF-8.
  if (r < utf8::RuneSelf) {
    const void* hit = std::memchr(s.data(), int(r), s.size());
    return hit ? std::size_t(static_cast<const char*>(hit) - s.data()) : std::string_view::npos;
  }
  char enc[utf8::UTFMax];
  int n = utf8::EncodeRune(enc, r);
  return s.find(std::string_view(enc, std::size_t(n)));
}

}  // namespace

Reader::Reader(std::string_view text) : text_(text) {}

Reader::Reader(ByteSource source, std::size_t chunkSize)
    : source_(std::move(source)), chunkSize_(std::max<std::size_t>(chunkSize, 16)) {}

// Moves the unread bytes to the front, makes room for at least one chunk and calls the source
// once. The move and the resize both invalidate pointers into buf_, so a Line must be used up
// before the next readLine.
bool Reader::fill() {
  if (bufBegin_ > 0) {
    std::memmove(buf_.data(), buf_.data() + bufBegin_, bufEnd_ - bufBegin_);
    bufEnd_ -= bufBegin_;
    bufBegin_ = 0;
  }
  if (buf_.size() < bufEnd_ + chunkSize_) buf_.resize(std::max(buf_.size() * 2, bufEnd_ + chunkSize_));
  SourceChunk c = source_(buf_.data() + bufEnd_, buf_.size() - bufEnd_);
  bufEnd_ += std::min(c.n, buf_.size() - bufEnd_);
  if (!c.error.empty()) {
    sourceError_ = std::move(c.error);
    sourceDone_ = true;
  } else if (c.eof) {
    sourceDone_ = true;
  }
  return c.n > 0;
}

// Go's readLine: one line with "\r\n" folded to "\n" and a "\r" before the end of input dropped.
bool Reader::readLine(Line& line) {
  const char* p;
  std::size_t avail;
  const char* nlAt = nullptr;
  bool atEnd = false;
  if (!source_) {
    p = text_.data() + textPos_;
    avail = text_.size() - textPos_;
    nlAt = avail ? static_cast<const char*>(std::memchr(p, '\n', avail)) : nullptr;
    atEnd = nlAt == nullptr;
  } else {
    std::size_t scanned = 0;
    for (;;) {
      // fill() may have moved the data, so p is taken afresh; scanned counts from bufBegin_ and
      // stays right, which spares searching old bytes again.
      p = buf_.data() + bufBegin_;
      avail = bufEnd_ - bufBegin_;
      // Before the first fill the buffer has no storage; memchr must not see its null pointer.
      nlAt = avail > scanned ? static_cast<const char*>(std::memchr(p + scanned, '\n', avail - scanned)) : nullptr;
      if (nlAt || sourceDone_) break;
      scanned = avail;
      fill();
    }
    atEnd = nlAt == nullptr;
  }
  // readSize counts the raw bytes consumed, line.len the content: for "ab\r\n" readSize is 4,
  // line.len goes from 3 to 2, and offset_ moves by 4.
  std::size_t readSize = atEnd ? avail : std::size_t(nlAt - p) + 1;
  line.p = p;
  line.nl = !atEnd;
  line.len = atEnd ? readSize : readSize - 1;
  bool ok = true;
  lastSourceError_.clear();
  // Without a line feed, leftover bytes still make a good last line unless the source failed; then
  // the call returns false with those bytes in line. Complete lines buffered before a failure are
  // delivered first.
  if (atEnd) {
    if (readSize > 0 && sourceError_.empty()) {
      if (p[readSize - 1] == '\r') --line.len;
    } else {
      ok = false;
      lastSourceError_ = sourceError_;
    }
  } else if (line.len > 0 && p[line.len - 1] == '\r') {
    --line.len;
  }
  // The count rises even when no input was left, so an unterminated quote is reported at posLine
  // and not at numLine_.
  ++numLine_;
  offset_ += std::int64_t(readSize);
  if (!source_) textPos_ += readSize;
  else bufBegin_ += readSize;
  return ok;
}

Reader::Status Reader::readRecord() {
  record_.clear();
  fieldEnds_.clear();
  fieldPositions_.clear();
  if (Comma == Comment || !validDelim(Comma) || (Comment != 0 && !validDelim(Comment))) {
    error_ = ReadError{ReadError::Kind::InvalidDelim, {}, {}};
    return Status::Error;
  }
  // errRead: 0 none, 1 end of input, 2 source failure.
  auto readEnd = [&](bool ok) { return ok ? 0 : (lastSourceError_.empty() ? 1 : 2); };
  Line line;
  int errRead = 0;
  // Skips comment lines and lines without content; "\r\n" alone counts as empty, a line of blanks
  // does not. A continue after a source failure still ends the loop, since errRead is no longer 0.
  while (errRead == 0) {
    errRead = readEnd(readLine(line));
    if (Comment != 0 && nextRune(line.p, line.len, line.nl) == Comment) {
      line = Line{};
      continue;
    }
    if (errRead == 0 && line.len == 0) {
      line = Line{};
      continue;
    }
    break;
  }
  // A source failure goes on instead, so that the bytes read before it are still parsed into
  // fields.
  if (errRead == 1) return Status::Eof;
  std::string sourceFailure = errRead == 2 ? lastSourceError_ : std::string();

  const int commaLen = utf8::RuneLen(Comma);
  const std::int64_t recLine = numLine_;
  std::int64_t posLine = numLine_, posCol = 1;
  bool failed = false;
  auto advance = [&](std::size_t n) {
    if (n <= line.len) {
      line.p += n;
      line.len -= n;
    } else {  // the line feed itself is consumed
      line.p += line.len;
      line.len = 0;
      line.nl = false;
    }
  };
  auto fail = [&](std::int64_t ln, std::int64_t col, ErrKind k) {
    error_ = ReadError{ReadError::Kind::Parse, ParseError{recLine, ln, col, k}, {}};
    failed = true;
  };

  // One pass per field. Another follows just when a delimiter was consumed, so "a," yields two
  // fields, the second empty.
  for (bool more = true; more;) {
    more = false;
    if (TrimLeadingSpace) {
      std::size_t i = 0;
      bool found = false;
      while (i < line.len) {
        utf8::Decoded d = utf8::DecodeRune(std::string_view(line.p + i, line.len - i));
        if (!isSpace(d.rune)) {
          found = true;
          break;
        }
        i += std::size_t(d.size);
      }
      if (found) {
        advance(i);
        posCol += std::int64_t(i);
      } else {  // all blanks, the line feed included
        posCol += std::int64_t(line.len);
        line.p += line.len;
        line.len = 0;
        line.nl = false;
      }
    }
    if (line.len == 0 || line.p[0] != '"') {
      std::string_view content(line.p, line.len);
      std::size_t i = indexRune(content, Comma);
      std::string_view fieldText = i == std::string_view::npos ? content : content.substr(0, i);
      if (!LazyQuotes) {
        if (const void* q = std::memchr(fieldText.data(), '"', fieldText.size())) {
          // Columns count bytes from 1: in a"b at the start of a line the quote has offset 1, so
          // the column is 1 + 1 = 2.
          fail(numLine_, posCol + (static_cast<const char*>(q) - fieldText.data()), ErrKind::BareQuote);
          break;
        }
      }
      // All fields share one string, and fieldEnds_ holds where each stops: ab,c leaves "abc" with
      // the ends 2 and 3.
      record_.append(fieldText);
      fieldEnds_.push_back(record_.size());
      fieldPositions_.emplace_back(posLine, posCol);
      if (i != std::string_view::npos) {
        advance(i + std::size_t(commaLen));
        posCol += std::int64_t(i) + commaLen;
        more = true;
      }
      continue;
    }
    // Quoted field.
    const std::pair<std::int64_t, std::int64_t> fieldPos{posLine, posCol};
    advance(1);
    posCol += 1;
    // Each pass takes the text up to the next quote, or the rest of the line when it has none. For
    // "a""b",c the passes add a, one quote for the doubled pair, then b; the delimiter ends the
    // field with posCol at 8.
    for (;;) {
      const void* q = std::memchr(line.p, '"', line.len);
      if (q) {
        std::size_t i = std::size_t(static_cast<const char*>(q) - line.p);
        record_.append(line.p, i);
        advance(i + 1);
        posCol += std::int64_t(i) + 1;
        Rune rn = nextRune(line.p, line.len, line.nl);
        if (line.len > 0 && rn == '"') {
          record_.push_back('"');
          advance(1);
          posCol += 1;
        } else if (line.len > 0 && rn == Comma) {
          advance(std::size_t(commaLen));
          posCol += commaLen;
          fieldEnds_.push_back(record_.size());
          fieldPositions_.push_back(fieldPos);
          more = true;
          break;
        } else if (line.len == 0) {
          fieldEnds_.push_back(record_.size());
          fieldPositions_.push_back(fieldPos);
          break;
        } else if (LazyQuotes) {
          record_.push_back('"');
        } else {
          // posCol is already past the quote, so one is taken off: in "a"b it stands at 4 and the
          // error names column 3.
          fail(numLine_, posCol - 1, ErrKind::Quote);
          break;
        }
      } else if (line.len > 0 || line.nl) {
        // The text must be copied before readLine, which may overwrite the buffer. A "\r\n" inside
        // quotes arrives here already folded to "\n".
        record_.append(line.p, line.len);
        if (line.nl) record_.push_back('\n');
        if (errRead != 0) break;
        posCol += std::int64_t(line.len) + (line.nl ? 1 : 0);
        errRead = readEnd(readLine(line));
        if (errRead == 2) sourceFailure = lastSourceError_;
        if (line.len > 0 || line.nl) {
          ++posLine;
          posCol = 1;
        }
        // End of input is set back to 0 so that the next pass reaches the branch below, which
        // rejects the open quote or, with LazyQuotes, accepts the field.
        if (errRead == 1) errRead = 0;
      } else {
        if (!LazyQuotes && errRead == 0) {
          fail(posLine, posCol, ErrKind::Quote);
          break;
        }
        fieldEnds_.push_back(record_.size());
        fieldPositions_.push_back(fieldPos);
        break;
      }
    }
    if (failed) break;
  }
  if (!failed && errRead == 2) {
    error_ = ReadError{ReadError::Kind::Source, {}, sourceFailure};
    failed = true;
  }
  // A positive value is enforced, 0 adopts this record's count for later ones, and a negative
  // value turns the check off. On a mismatch the parsed fields stay available.
  if (FieldsPerRecord > 0) {
    if (fieldEnds_.size() != std::size_t(FieldsPerRecord) && !failed) {
      error_ = ReadError{ReadError::Kind::Parse, ParseError{recLine, recLine, 1, ErrKind::FieldCount}, {}};
      failed = true;
    }
  } else if (FieldsPerRecord == 0) {
    FieldsPerRecord = int(fieldEnds_.size());
  }
  return failed ? Status::Error : Status::Ok;
}

Reader::Status Reader::ReadFields() { return readRecord(); }

Reader::Status Reader::Read(std::vector<std::string>& record) {
  Status s = readRecord();
  record.clear();
  // Other errors still hand out the fields parsed before the failure.
  if (s == Status::Eof || (s == Status::Error && error_.kind == ReadError::Kind::InvalidDelim)) return s;
  record.reserve(fieldEnds_.size());
  for (std::size_t i = 0; i < fieldEnds_.size(); ++i) record.emplace_back(field(i));
  return s;
}

// End of input counts as success here, while any error, a wrong field count included, discards the
// records already gathered.
Reader::Status Reader::ReadAll(std::vector<std::vector<std::string>>& records) {
  records.clear();
  for (;;) {
    Status s = readRecord();
    if (s == Status::Eof) return Status::Ok;
    if (s == Status::Error) {
      records.clear();
      return s;
    }
    std::vector<std::string>& r = records.emplace_back();
    r.reserve(fieldEnds_.size());
    for (std::size_t i = 0; i < fieldEnds_.size(); ++i) r.emplace_back(field(i));
  }
}

// Gives line and column in the latest record, for a quoted field those of its opening quote. Real
// positions start at 1, so {0, 0} marks an index out of range.
std::pair<std::int64_t, std::int64_t> Reader::FieldPos(std::size_t i) const {
  if (i >= fieldPositions_.size()) return {0, 0};
  return fieldPositions_[i];
}

}  // namespace govalue::csv
