// Parsing of declarations: imports, constants, variables, types (with type parameters), functions.
#include <string>
#include <vector>

#include "gointerp/syntax/parser_impl.h"
#include "gointerp/syntax/unicode.h"

namespace gointerp::syntax::detail {
namespace {

// The unquoted text of a string literal the scanner accepted; empty when it cannot be decoded.
std::string UnquoteImportPath(std::string_view lit, bool& ok) {
  ok = false;
  if (lit.size() < 2) return {};
  if (lit.front() == '`') {
    if (lit.back() != '`') return {};
    ok = true;
    std::string s;
    for (char c : lit.substr(1, lit.size() - 2)) {
      if (c != '\r') s += c;
    }
    return s;
  }
  if (lit.front() != '"' || lit.back() != '"') return {};
  std::string s;
  std::string_view body = lit.substr(1, lit.size() - 2);
  for (size_t i = 0; i < body.size();) {
    char c = body[i];
    if (c != '\\') {
      s += c;
      i++;
      continue;
    }
    if (i + 1 >= body.size()) return {};
    char e = body[i + 1];
    auto hex = [&](size_t start, size_t n, uint32_t& v) {
      v = 0;
      if (start + n > body.size()) return false;
      for (size_t k = start; k < start + n; k++) {
        char h = body[k];
        int d = ('0' <= h && h <= '9') ? h - '0' : ('a' <= (h | 0x20) && (h | 0x20) <= 'f') ? (h | 0x20) - 'a' + 10 : -1;
        if (d < 0) return false;
        v = v * 16 + static_cast<uint32_t>(d);
      }
      return true;
    };
    uint32_t v = 0;
    switch (e) {
      case 'a': s += '\a'; i += 2; break;
      case 'b': s += '\b'; i += 2; break;
      case 'f': s += '\f'; i += 2; break;
      case 'n': s += '\n'; i += 2; break;
      case 'r': s += '\r'; i += 2; break;
      case 't': s += '\t'; i += 2; break;
      case 'v': s += '\v'; i += 2; break;
      case '\\': s += '\\'; i += 2; break;
      case '"': s += '"'; i += 2; break;
      case 'x':
        if (!hex(i + 2, 2, v)) return {};
        s += static_cast<char>(v);
        i += 4;
        break;
      case 'u':
        if (!hex(i + 2, 4, v)) return {};
        AppendRune(s, static_cast<int32_t>(v));
        i += 6;
        break;
      case 'U':
        if (!hex(i + 2, 8, v)) return {};
        AppendRune(s, static_cast<int32_t>(v));
        i += 10;
        break;
      default:
        if (e >= '0' && e <= '7') {
          if (i + 4 > body.size()) return {};
          v = 0;
          for (size_t k = i + 1; k < i + 4; k++) v = v * 8 + static_cast<uint32_t>(body[k] - '0');
          s += static_cast<char>(v);
          i += 4;
          break;
        }
        return {};
    }
  }
  ok = true;
  return s;
}

bool IsValidImport(std::string_view lit) {
  constexpr std::string_view kIllegal = "!\"#$%&'()*,:;<=>?[\\]^{|}`";
  bool ok = false;
  std::string s = UnquoteImportPath(lit, ok);
  for (size_t i = 0; i < s.size();) {
    DecodedRune d = DecodeRune(std::string_view(s).substr(i));
    int32_t r = d.rune;
    if (!IsUnicodeGraphic(r) || IsUnicodeSpace(r) || r == kRuneError ||
        (r < 0x80 && kIllegal.find(static_cast<char>(r)) != std::string_view::npos)) {
      return false;
    }
    i += static_cast<size_t>(d.width);
  }
  return !s.empty();
}

// True when x is plainly a type element; false when it could also be an ordinary expression.
// Operator chains are walked down their left side in a loop, as they can be long.
bool IsTypeElem(Expr* x) {
  for (;;) {
    switch (x->kind) {
      case NodeKind::ArrayType: case NodeKind::StructType: case NodeKind::FuncType: case NodeKind::InterfaceType:
      case NodeKind::MapType: case NodeKind::ChanType:
        return true;
      case NodeKind::BinaryExpr: {
        auto* b = static_cast<BinaryExpr*>(x);
        if (IsTypeElem(b->y)) return true;
        x = b->x;
        continue;
      }
      case NodeKind::UnaryExpr:
        return static_cast<UnaryExpr*>(x)->op == Token::Tilde;
      case NodeKind::ParenExpr:
        x = static_cast<ParenExpr*>(x)->x;
        continue;
      default:
        return false;
    }
  }
}

}  // namespace

Spec* Parser::ParseImportSpec(CommentGroup* doc) {
  Ident* ident = nullptr;
  if (tok_ == Token::Period) {
    ident = MakeIdent(pos_, ".");
    Next();
  } else if (tok_ == Token::Ident) {
    ident = ParseIdent();
  }

  Pos pos = pos_;
  std::string_view path;
  if (tok_ == Token::String) {
    path = lit_;
    if (!IsValidImport(path)) Error(pos, "invalid import path: " + std::string(path));
    Next();
  } else {
    Expect(Token::String);  // for the error message
  }
  ExpectSemi();  // before reading the line comment

  auto* lit = New<BasicLit>();
  lit->value_pos = pos;
  lit->lit_kind = Token::String;
  lit->value = path;
  auto* spec = New<ImportSpec>();
  spec->doc = doc;
  spec->name = ident;
  spec->path = lit;
  spec->comment = line_comment_;
  imports_.push_back(spec);
  return spec;
}

Spec* Parser::ParseValueSpec(CommentGroup* doc, Token keyword, int iota) {
  Pos pos = pos_;
  NodeList<Ident> idents = ParseIdentList();
  Expr* typ = TryIdentOrType();
  NodeList<Expr> values;
  // Always accept an initialization, for more tolerant parsing.
  if (tok_ == Token::Assign) {
    Next();
    values = ParseList(true);
  }
  ExpectSemi();  // before reading the line comment

  if (keyword == Token::Var) {
    if (typ == nullptr && values.empty()) Error(pos, "missing variable type or initialization");
  } else if (keyword == Token::Const) {
    if (values.empty() && (iota == 0 || typ != nullptr)) Error(pos, "missing constant value");
  }

  auto* spec = New<ValueSpec>();
  spec->doc = doc;
  spec->names = idents;
  spec->type = typ;
  spec->values = values;
  spec->comment = line_comment_;
  return spec;
}

void Parser::ParseGenericType(TypeSpec* spec, Pos open_pos, Ident* name0, Expr* typ0) {
  NodeList<Field> list = ParseParameterList(name0, typ0, Token::RBrack);
  Pos close_pos = Expect(Token::RBrack);
  auto* fl = New<FieldList>();
  fl->opening = open_pos;
  fl->list = list;
  fl->closing = close_pos;
  spec->type_params = fl;
  // The checker decides whether aliases may have type parameters.
  if (tok_ == Token::Assign) {
    spec->assign = pos_;
    Next();
  }
  spec->type = ParseType();
}

Spec* Parser::ParseTypeSpec(CommentGroup* doc) {
  Ident* name = ParseIdent();
  auto* spec = New<TypeSpec>();
  spec->doc = doc;
  spec->name = name;

  if (tok_ == Token::LBrack) {
    // An array or slice type, or a type parameter list.
    Pos lbrack = pos_;
    Next();
    if (tok_ == Token::Ident) {
      // Parse an expression x starting with the name and see whether it
      // splits into a type parameter name and a constraint. A name followed
      // by "[" must start a constraint like []E: index expressions are never
      // constant array lengths.
      Expr* x = ParseIdent();
      if (tok_ != Token::LBrack) {
        expr_lev_++;
        Expr* lhs = ParsePrimaryExpr(x);
        x = ParseBinaryExpr(lhs, kLowestPrec + 1);
        expr_lev_--;
      }
      Expr* ptype = nullptr;
      Ident* pname = ExtractName(x, tok_ == Token::Comma, ptype);
      if (pname != nullptr && (ptype != nullptr || tok_ != Token::RBrack)) {
        // spec.Name "[" pname ...
        ParseGenericType(spec, lbrack, pname, ptype);
      } else {
        // spec.Name "[" x "]" ...
        spec->type = ParseArrayType(lbrack, x);
      }
    } else {
      spec->type = ParseArrayType(lbrack, nullptr);
    }
  } else {
    if (tok_ == Token::Assign) {
      // type alias
      spec->assign = pos_;
      Next();
    }
    spec->type = ParseType();
  }

  ExpectSemi();  // before reading the line comment
  spec->comment = line_comment_;
  return spec;
}

// Splits x into a type parameter name and its constraint when x reads as "name constraint"
// and the constraint is plainly a type element (or `force` is set). Returns null otherwise.
//   P*[]int -> P, *[]int     P([]int) -> P, []int     P*E|F|~G -> P, *E|F|~G
Ident* Parser::ExtractName(Expr* x, bool force, Expr*& type_out) {
  type_out = x;
  // Walk down the left side of a "|" chain in a loop; each level forces the split below it
  // when its right operand is plainly a type element.
  std::vector<BinaryExpr*> unions;
  Expr* base = x;
  while (auto* b = As<BinaryExpr>(base)) {
    if (b->op != Token::Or) break;
    unions.push_back(b);
    force = force || IsTypeElem(b->y);
    base = b->x;
  }

  Ident* name = nullptr;
  Expr* lhs = nullptr;
  if (auto* id = As<Ident>(base)) {
    name = id;  // just a name: a split only when no "|" follows
  } else if (auto* b = As<BinaryExpr>(base); b != nullptr && b->op == Token::Mul) {
    if (auto* n = As<Ident>(b->x); n != nullptr && (force || IsTypeElem(b->y))) {
      // name *y
      auto* star = New<StarExpr>();
      star->star = b->op_pos;
      star->x = b->y;
      name = n;
      lhs = star;
    }
  } else if (auto* c = As<CallExpr>(base)) {
    auto* n = As<Ident>(c->fun);
    if (n != nullptr && c->args.size() == 1 && !IsValid(c->ellipsis) && (force || IsTypeElem(c->args[0]))) {
      // name "(" arg ")"
      name = n;
      lhs = c->args[0];
    }
  }

  if (unions.empty()) {
    if (name == nullptr) return nullptr;
    type_out = lhs;
    return name;
  }
  if (name == nullptr || lhs == nullptr) return nullptr;
  // Rebuild the chain with the name taken off its first operand.
  for (size_t i = unions.size(); i-- > 0;) {
    auto* op = New<BinaryExpr>();
    op->x = lhs;
    op->op_pos = unions[i]->op_pos;
    op->op = Token::Or;
    op->y = unions[i]->y;
    lhs = op;
  }
  type_out = lhs;
  return name;
}

Spec* Parser::ParseSpec(SpecKind kind, CommentGroup* doc, Token keyword, int iota) {
  switch (kind) {
    case SpecKind::kImport: return ParseImportSpec(doc);
    case SpecKind::kValue: return ParseValueSpec(doc, keyword, iota);
    case SpecKind::kType: return ParseTypeSpec(doc);
  }
  return nullptr;
}

GenDecl* Parser::ParseGenDecl(Token keyword, SpecKind kind) {
  CommentGroup* doc = lead_comment_;
  Pos pos = Expect(keyword);
  Pos lparen = kNoPos;
  Pos rparen = kNoPos;
  size_t mark = Mark();
  if (tok_ == Token::LParen) {
    lparen = pos_;
    Next();
    for (int iota = 0; tok_ != Token::RParen && tok_ != Token::EndOfFile; iota++) {
      Push(ParseSpec(kind, lead_comment_, keyword, iota));
    }
    rparen = Expect(Token::RParen);
    ExpectSemi();
  } else {
    Push(ParseSpec(kind, nullptr, keyword, 0));
  }
  auto* d = New<GenDecl>();
  d->doc = doc;
  d->tok_pos = pos;
  d->tok = keyword;
  d->lparen = lparen;
  d->specs = Take<Spec>(mark);
  d->rparen = rparen;
  return d;
}

FuncDecl* Parser::ParseFuncDecl() {
  CommentGroup* doc = lead_comment_;
  Pos pos = Expect(Token::Func);

  FieldList* recv = nullptr;
  if (tok_ == Token::LParen) {
    FieldList* unused = nullptr;
    ParseParameters(false, unused, recv);
  }

  Ident* ident = ParseIdent();
  FieldList* tparams = nullptr;
  FieldList* params = nullptr;
  ParseParameters(true, tparams, params);
  if (recv != nullptr && tparams != nullptr) {
    // Methods cannot have type parameters; they were parsed for a better error.
    Error(tparams->opening, "method must have no type parameters");
    tparams = nullptr;
  }
  FieldList* results = ParseResult();

  BlockStmt* body = nullptr;
  switch (tok_) {
    case Token::LBrace:
      body = ParseBody();
      ExpectSemi();
      break;
    case Token::Semicolon:
      Next();
      if (tok_ == Token::LBrace) {
        // The opening "{" of the body is on the next line.
        Error(pos_, "unexpected semicolon or newline before {");
        body = ParseBody();
        ExpectSemi();
      }
      break;
    default:
      ExpectSemi();
      break;
  }

  auto* ft = New<FuncType>();
  ft->func_pos = pos;
  ft->type_params = tparams;
  ft->params = params;
  ft->results = results;
  auto* d = New<FuncDecl>();
  d->doc = doc;
  d->recv = recv;
  d->name = ident;
  d->type = ft;
  d->body = body;
  return d;
}

Decl* Parser::ParseDecl(SyncSet sync) {
  switch (tok_) {
    case Token::Const: case Token::Var:
      return ParseGenDecl(tok_, SpecKind::kValue);
    case Token::Type:
      return ParseGenDecl(tok_, SpecKind::kType);
    case Token::Func:
      return ParseFuncDecl();
    default: {
      Pos pos = pos_;
      ErrorExpected(pos, "declaration");
      Advance(sync);
      auto* d = New<BadDecl>();
      d->from = pos;
      d->to = pos_;
      return d;
    }
  }
}

}  // namespace gointerp::syntax::detail
