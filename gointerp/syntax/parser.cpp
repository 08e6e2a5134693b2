// Parser core: token stream with comment grouping, error reporting and recovery, entry points.
#include <pthread.h>

#include <cstdint>
#include <string>
#include <vector>

#include "gointerp/syntax/parser_impl.h"
#include "govalue/stack_guard.h"

namespace gointerp::syntax {
namespace detail {
namespace {

// Nesting limit as in Go; the native stack is guarded separately below.
constexpr int kMaxNestLev = 100000;

// Stack kept free below the deepest parse frame, for the frames between two checks.
constexpr uintptr_t kStackReserve = 64 * 1024;

// Lowest address the parser's recursion may reach on this thread, or 0 when unknown.
// Looking it up reads /proc on the main thread, so each thread does it once.
uintptr_t LookUpStackLimit() {
  pthread_attr_t attr;
  if (pthread_getattr_np(pthread_self(), &attr) != 0) return 0;
  void* addr = nullptr;
  size_t size = 0;
  int rc = pthread_attr_getstack(&attr, &addr, &size);
  pthread_attr_destroy(&attr);
  if (rc != 0 || size <= 2 * kStackReserve) return 0;
  return reinterpret_cast<uintptr_t>(addr) + kStackReserve;
}

uintptr_t StackLimit() {
  thread_local const uintptr_t limit = LookUpStackLimit();
  return limit;
}

bool InSync(SyncSet set, Token t) {
  switch (set) {
    case SyncSet::kStmtStart:
      switch (t) {
        case Token::Break: case Token::Const: case Token::Continue: case Token::Defer: case Token::Fallthrough:
        case Token::For: case Token::Go: case Token::Goto: case Token::If: case Token::Return: case Token::Select:
        case Token::Switch: case Token::Type: case Token::Var:
          return true;
        default:
          return false;
      }
    case SyncSet::kDeclStart:
      return t == Token::Const || t == Token::Type || t == Token::Var;
    case SyncSet::kExprEnd:
      switch (t) {
        case Token::Comma: case Token::Colon: case Token::Semicolon: case Token::RParen: case Token::RBrack:
        case Token::RBrace:
          return true;
        default:
          return false;
      }
  }
  return false;
}

// Lexical path cleaning as Go's filepath.Clean does it: no "", "." or "x/.." elements.
std::string CleanPath(std::string_view path) {
  if (path.empty()) return ".";
  bool rooted = path[0] == '/';
  std::vector<std::string_view> parts;
  size_t i = 0;
  while (i <= path.size()) {
    size_t j = path.find('/', i);
    if (j == std::string_view::npos) j = path.size();
    std::string_view part = path.substr(i, j - i);
    if (part.empty() || part == ".") {
      // skip
    } else if (part == "..") {
      if (!parts.empty() && parts.back() != "..") {
        parts.pop_back();
      } else if (!rooted) {
        parts.push_back(part);
      }
    } else {
      parts.push_back(part);
    }
    i = j + 1;
  }
  std::string out = rooted ? "/" : "";
  for (size_t k = 0; k < parts.size(); k++) {
    if (k > 0) out += '/';
    out += parts[k];
  }
  if (out.empty()) out = ".";
  return out;
}

// The folder part of a path including its final '/', as Go's filepath.Split gives it.
std::string DirOfPath(std::string_view path) {
  size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash + 1));
}

std::string JoinPath(std::string_view dir, std::string_view name) {
  if (dir.empty()) return CleanPath(name);
  return CleanPath(std::string(dir) + "/" + std::string(name));
}

}  // namespace

Parser::Parser(SourceFile& file, Arena& arena, unsigned mode, ErrorList& errors)
    : file_(file),
      arena_(arena),
      mode_(mode),
      errors_(errors),
      stack_limit_(StackLimit()),
      scanner_(file.text(), this, (mode & kParseComments) != 0 ? unsigned{Scanner::kScanComments} : 0u, &arena) {
  Next();
}

void Parser::ScanError(size_t offset, std::string_view msg) {
  errors_.Add(file_.PositionOf(PosAt(offset)), std::string(msg));
}

void Parser::LineDirective(size_t next_offset, size_t text_offset, std::string_view filename, int line,
                           int column, bool has_column) {
  std::string name(filename);
  if (name.empty() && has_column) {
    name = file_.PositionOf(PosAt(text_offset)).filename;  // keep the current name
  } else if (!name.empty()) {
    // Relative names are taken relative to the file's own folder, as Go does.
    name = CleanPath(name);
    if (name[0] != '/') name = JoinPath(DirOfPath(file_.name()), name);
  }
  file_.AddLineColumnInfo(next_offset, std::move(name), line, column);
}

void Parser::AddBailoutError(Pos pos, std::string msg) { errors_.Add(file_.PositionOf(pos), std::move(msg)); }

void Parser::Next0() {
  TokenItem t = scanner_.Scan();
  pos_ = t.pos;
  tok_ = t.tok;
  lit_ = t.lit;
}

Comment* Parser::ConsumeComment(int& endline) {
  // A /*-style comment may end on a later line than it starts.
  endline = Line(pos_);
  if (lit_.size() > 1 && lit_[1] == '*') {
    for (char c : lit_) {
      if (c == '\n') endline++;
    }
  }
  auto* c = New<Comment>();
  c->slash = pos_;
  c->text = lit_;
  Next0();
  return c;
}

CommentGroup* Parser::ConsumeCommentGroup(int n, int& endline) {
  size_t mark = Mark();
  endline = Line(pos_);
  while (tok_ == Token::Comment && Line(pos_) <= endline + n) {
    Push(ConsumeComment(endline));
  }
  auto* g = New<CommentGroup>();
  g->list = Take<Comment>(mark);
  comments_.push_back(g);
  return g;
}

void Parser::Next() {
  lead_comment_ = nullptr;
  line_comment_ = nullptr;
  Pos prev = pos_;
  Next0();
  if (tok_ != Token::Comment) return;

  CommentGroup* comment = nullptr;
  int endline = 0;
  if (Line(pos_) == Line(prev)) {
    // On the same line as the previous token: not a lead comment, maybe a line comment.
    comment = ConsumeCommentGroup(0, endline);
    if (Line(pos_) != endline || tok_ == Token::EndOfFile) line_comment_ = comment;
  }
  endline = -1;
  while (tok_ == Token::Comment) comment = ConsumeCommentGroup(1, endline);
  // A group ending on the line just before the next token is its lead comment.
  if (endline + 1 == Line(pos_)) lead_comment_ = comment;
}

void Parser::Error(Pos pos, std::string_view msg) {
  Position epos = file_.PositionOf(pos);
  if ((mode_ & kAllErrors) == 0) {
    // One error per line, and give up after ten.
    size_t n = errors_.size();
    if (n > 0 && errors_.back().pos.line == epos.line) return;
    if (n > 10) throw Bailout{};
  }
  errors_.Add(std::move(epos), std::string(msg));
}

void Parser::ErrorExpected(Pos pos, std::string_view what) {
  std::string msg = "expected ";
  msg += what;
  if (pos == pos_) {
    if (tok_ == Token::Semicolon && lit_ == "\n") {
      msg += ", found newline";
    } else if (IsLiteral(tok_)) {
      msg += ", found ";
      msg += lit_;
    } else {
      msg += ", found '";
      msg += TokenString(tok_);
      msg += "'";
    }
  }
  Error(pos, msg);
}

Pos Parser::Expect(Token tok) {
  Pos pos = pos_;
  if (tok_ != tok) ErrorExpected(pos, "'" + std::string(TokenString(tok)) + "'");
  Next();  // make progress
  return pos;
}

Pos Parser::Expect2(Token tok) {
  Pos pos = kNoPos;
  if (tok_ == tok) {
    pos = pos_;
  } else {
    ErrorExpected(pos_, "'" + std::string(TokenString(tok)) + "'");
  }
  Next();
  return pos;
}

Pos Parser::ExpectClosing(Token tok, std::string_view context) {
  if (tok_ != tok && tok_ == Token::Semicolon && lit_ == "\n") {
    Error(pos_, "missing ',' before newline in " + std::string(context));
    Next();
  }
  return Expect(tok);
}

void Parser::ExpectSemi() {
  // A semicolon may be omitted before a closing ")" or "}".
  if (tok_ == Token::RParen || tok_ == Token::RBrace) return;
  switch (tok_) {
    case Token::Comma:
      // Accept a ',' in place of a ';' but complain.
      ErrorExpected(pos_, "';'");
      Next();
      break;
    case Token::Semicolon:
      Next();
      break;
    default:
      ErrorExpected(pos_, "';'");
      Advance(SyncSet::kStmtStart);
      break;
  }
}

bool Parser::AtComma(std::string_view context, Token follow) {
  if (tok_ == Token::Comma) return true;
  if (tok_ != follow) {
    std::string msg = "missing ','";
    if (tok_ == Token::Semicolon && lit_ == "\n") msg += " before newline";
    msg += " in ";
    msg += context;
    Error(pos_, msg);
    return true;  // "insert" the comma and continue
  }
  return false;
}

void Parser::Advance(SyncSet to) {
  for (; tok_ != Token::EndOfFile; Next()) {
    if (!InSync(to, tok_)) continue;
    // Stop only after progress since the last sync, or after fewer than ten
    // stops without progress; otherwise skip the token to avoid looping.
    if (pos_ == sync_pos_ && sync_cnt_ < 10) {
      sync_cnt_++;
      return;
    }
    if (pos_ > sync_pos_) {
      sync_pos_ = pos_;
      sync_cnt_ = 0;
      return;
    }
  }
}

Pos Parser::SafePos(Pos pos) const {
  if (pos > PosAt(file_.size())) return PosAt(file_.size());
  return pos;
}

void Parser::IncNestLev() {
  nest_lev_++;
  char probe = 0;
  // Deep input must end in an error, never in a stack overflow, whatever the thread's stack size.
  // The shared guard too: it keeps within what a sanitizer build can record.
  if (nest_lev_ > kMaxNestLev || reinterpret_cast<uintptr_t>(&probe) < stack_limit_ || govalue::nativeStackLow()) {
    AddBailoutError(pos_, "exceeded max nesting depth");
    throw Bailout{};
  }
}

Ident* Parser::MakeIdent(Pos pos, std::string_view name) {
  auto* id = New<Ident>();
  id->name_pos = pos;
  id->name = name;
  return id;
}

BadExpr* Parser::MakeBadExpr(Pos from, Pos to) {
  auto* b = New<BadExpr>();
  b->from = from;
  b->to = to;
  return b;
}

File* Parser::ParseFileBody() {
  // Give up at once when the first token is already broken: likely not Go at all.
  if (!errors_.empty()) return nullptr;

  CommentGroup* doc = lead_comment_;
  Pos pos = Expect(Token::Package);
  Ident* ident = ParseIdent();
  ExpectSemi();
  if (!errors_.empty()) return nullptr;

  size_t mark = Mark();
  if ((mode_ & kPackageClauseOnly) == 0) {
    while (tok_ == Token::Import) Push(ParseGenDecl(Token::Import, SpecKind::kImport));
    if ((mode_ & kImportsOnly) == 0) {
      while (tok_ != Token::EndOfFile) Push(ParseDecl(SyncSet::kDeclStart));
    }
  }
  auto* f = New<File>();
  f->doc = doc;
  f->package_pos = pos;
  f->name = ident;
  f->decls = Take<Decl>(mark);
  f->imports = ListOf(imports_);
  f->comments = ListOf(comments_);
  return f;
}

Expr* Parser::ParseExprBody() {
  Expr* e = ParseRhsOrType();
  // Consume an automatically inserted semicolon; anything else after it is an error.
  if (tok_ == Token::Semicolon && lit_ == "\n") Next();
  Expect(Token::EndOfFile);
  return e;
}

}  // namespace detail

SyntaxTree::~SyntaxTree() = default;

std::string_view SyntaxTree::TextOf(const Node* n) const {
  Pos from = NodePos(n);
  Pos to = NodeEnd(n);
  std::string_view text = source_->text();
  if (!IsValid(from) || !IsValid(to) || to < from || OffsetOf(to) > text.size()) return {};
  return text.substr(OffsetOf(from), to - from);
}

SyntaxTree ParseFile(std::string_view filename, std::string_view src, unsigned mode) {
  SyntaxTree tree;
  tree.source_ = std::make_unique<SourceFile>(std::string(filename), std::string(src));
  tree.arena_ = std::make_unique<Arena>();
  File* f = nullptr;
  {
    detail::Parser parser(*tree.source_, *tree.arena_, mode, tree.errors_);
    try {
      f = parser.ParseFileBody();
    } catch (const detail::Bailout&) {
      // Too many errors or too deep: keep what was reported.
    }
    tree.expr_count_ = parser.expr_count();
  }
  if (f == nullptr) {
    // Not a Go file: still hand out a valid, empty file.
    f = tree.arena_->New<File>();
    f->name = tree.arena_->New<Ident>();
    f->name->id = tree.expr_count_++;
  }
  tree.file_ = f;
  tree.errors_.Sort();
  return tree;
}

SyntaxTree ParseExprFrom(std::string_view filename, std::string_view src, unsigned mode) {
  SyntaxTree tree;
  tree.source_ = std::make_unique<SourceFile>(std::string(filename), std::string(src));
  tree.arena_ = std::make_unique<Arena>();
  {
    detail::Parser parser(*tree.source_, *tree.arena_, mode, tree.errors_);
    try {
      tree.expr_ = parser.ParseExprBody();
    } catch (const detail::Bailout&) {
      tree.expr_ = nullptr;
    }
    tree.expr_count_ = parser.expr_count();
  }
  tree.errors_.Sort();
  return tree;
}

}  // namespace gointerp::syntax
