// Parsing of identifiers and types: arrays, structs, pointers, interfaces, maps, channels,
// type instances and constraint elements.
#include "gointerp/syntax/parser_impl.h"

namespace gointerp::syntax::detail {

// Reads identifiers and types into syntax tree nodes. TryIdentOrType picks a parser from the
// current token and returns null if no type starts there, while ParseType wraps it for places that
// require a type and turns null into an error and a bad expression. Element, key and field types
// go back through ParseType, so composite types nest by recursion. Where a [ after a name is
// ambiguous, the brackets are read first and the tokens after that decide what they meant. Bracket
// parsers raise expr_lev_ and must lower it again, and lists are gathered on the shared scratch
// stack.
Ident* Parser::ParseIdent() {
  Pos pos = pos_;
  // The blank name stands in when no identifier is found, so callers get an Ident to work with and
  // need no check.
  std::string_view name = "_";
  if (tok_ == Token::Ident) {
    name = lit_;
    Next();
  } else {
    Expect(Token::Ident);  // for the error message
  }
  return MakeIdent(pos, name);
}

NodeList<Ident> Parser::ParseIdentList() {
  size_t mark = Mark();
  Push(ParseIdent());
  while (tok_ == Token::Comma) {
    Next();
    Push(ParseIdent());
  }
  return Take<Ident>(mark);
}

Expr* Parser::ParseType() {
  Expr* typ = TryIdentOrType();
  if (typ == nullptr) {
    // Saved before Advance moves on, so that the bad expression covers the skipped tokens.
    Pos pos = pos_;
    ErrorExpected(pos, "type");
    Advance(SyncSet::kExprEnd);
    return MakeBadExpr(pos, pos_);
  }
  return typ;
}

Expr* Parser::ParseQualifiedIdent(Ident* ident) {
  Expr* typ = ParseTypeName(ident);
  if (tok_ == Token::LBrack) typ = ParseTypeInstance(typ);
  return typ;
}

// A name without a period comes back as a plain Ident, which lets ParseMethodSpec tell a possible
// method name from pkg.T by the kind of node. ident is a name already consumed, or null to read
// one here.
Expr* Parser::ParseTypeName(Ident* ident) {
  if (ident == nullptr) ident = ParseIdent();
  if (tok_ == Token::Period) {
    // ident is a package name
    Next();
    auto* sel = New<SelectorExpr>();
    sel->x = ident;
    sel->sel = ParseIdent();
    return sel;
  }
  return ident;
}

// "[" is consumed at lbrack; `len` is an already parsed length or null.
ArrayType* Parser::ParseArrayType(Pos lbrack, Expr* len) {
  // An empty pair of brackets leaves len null, which marks a slice, and [...] stores an Ellipsis
  // without an element type. A length passed in was read by the caller.
  if (len == nullptr) {
    expr_lev_++;
    // Always accept "..." for more tolerant parsing.
    if (tok_ == Token::Ellipsis) {
      auto* e = New<Ellipsis>();
      e->ellipsis = pos_;
      len = e;
      Next();
    } else if (tok_ != Token::RBrack) {
      len = ParseRhs();
    }
    expr_lev_--;
  }
  if (tok_ == Token::Comma) {
    // Trailing commas belong to type parameter lists, not array lengths.
    Error(pos_, "unexpected comma; expecting ]");
    Next();
  }
  Expect(Token::RBrack);
  auto* a = New<ArrayType>();
  a->lbrack = lbrack;
  a->len = len;
  a->elt = ParseType();
  return a;
}

// One argument gives an IndexExpr, so List[int] has the same shape as a[i], and several give an
// IndexListExpr. The list must not be empty; the callers in this file rule that out first.
Expr* Parser::PackIndexExpr(Expr* x, Pos lbrack, const std::vector<Expr*>& exprs, Pos rbrack) {
  if (exprs.size() == 1) {
    auto* ix = New<IndexExpr>();
    ix->x = x;
    ix->lbrack = lbrack;
    ix->index = exprs[0];
    ix->rbrack = rbrack;
    return ix;
  }
  auto* il = New<IndexListExpr>();
  il->x = x;
  il->lbrack = lbrack;
  il->indices = ListOf(exprs);
  il->rbrack = rbrack;
  return il;
}

// After a name in a field or parameter: "[" starts either an array type or a type instance.
void Parser::ParseArrayFieldOrTypeInstance(Ident* x, Ident*& name_out, Expr*& type_out) {
  Pos lbrack = Expect(Token::LBrack);
  Pos trailing_comma = kNoPos;
  std::vector<Expr*> args;
  if (tok_ != Token::RBrack) {
    expr_lev_++;
    // The item may turn out to be an array length or a type argument, so both are accepted.
    args.push_back(ParseRhsOrType());
    while (tok_ == Token::Comma) {
      Pos comma = pos_;
      Next();
      if (tok_ == Token::RBrack) {
        // Remembered and not yet reported, because the comma is fine in the instance T[P,] but not
        // in an array length.
        trailing_comma = comma;
        break;
      }
      args.push_back(ParseRhsOrType());
    }
    expr_lev_--;
  }
  Pos rbrack = Expect(Token::RBrack);

  if (args.empty()) {
    // x []E
    auto* a = New<ArrayType>();
    a->lbrack = lbrack;
    a->elt = ParseType();
    name_out = x;
    type_out = a;
    return;
  }
  if (args.size() == 1) {
    // The token after the bracket decides. In a [n]int a type follows, so n was a length; in
    // List[n] none does, so n was a type argument. Two or more arguments cannot form an array
    // length, so the test is skipped for them.
    if (Expr* elt = TryIdentOrType()) {
      // x [P]E
      if (IsValid(trailing_comma)) Error(trailing_comma, "unexpected comma; expecting ]");
      auto* a = New<ArrayType>();
      a->lbrack = lbrack;
      a->len = args[0];
      a->elt = elt;
      name_out = x;
      type_out = a;
      return;
    }
  }
  // x[P], x[P1, P2], ...
  name_out = nullptr;
  type_out = PackIndexExpr(x, lbrack, args, rbrack);
}

Field* Parser::ParseFieldDecl() {
  // Taken before any token is consumed, because lead_comment_ is shared parser state that can
  // change while the field is read.
  CommentGroup* doc = lead_comment_;
  size_t mark = Mark();
  NodeList<Ident> names;
  Expr* typ = nullptr;
  if (tok_ == Token::Ident) {
    Ident* name = ParseIdent();
    // None of these tokens can start a type, so the name is itself the embedded type, alone, with
    // a tag, or as the package in pkg.T.
    if (tok_ == Token::Period || tok_ == Token::String || tok_ == Token::Semicolon || tok_ == Token::RBrace) {
      // embedded type
      typ = name;
      if (tok_ == Token::Period) typ = ParseQualifiedIdent(name);
    } else {
      // name1, name2, ... T
      Push(name);
      while (tok_ == Token::Comma) {
        Next();
        Push(ParseIdent());
      }
      // An embedded instance T[P1, P2] or a field T of array type []E or [P]E.
      if (scratch_.size() - mark == 1 && tok_ == Token::LBrack) {
        // The name is taken off the stack and pushed back if it proves to be a field name. For an
        // embedded List[int] the field ends up with no names.
        scratch_.resize(mark);
        Ident* n = nullptr;
        ParseArrayFieldOrTypeInstance(name, n, typ);
        if (n != nullptr) Push(n);
      } else {
        typ = ParseType();
      }
    }
  } else {
    // ["*"] TypeName, or a parenthesized type the checker will reject
    typ = ParseType();
  }
  names = Take<Ident>(mark);

  BasicLit* tag = nullptr;
  if (tok_ == Token::String) {
    tag = New<BasicLit>();
    tag->value_pos = pos_;
    tag->lit_kind = tok_;
    tag->value = lit_;
    Next();
  }

  ExpectSemi();  // before reading the line comment

  auto* f = New<Field>();
  f->doc = doc;
  f->names = names;
  f->type = typ;
  f->tag = tag;
  f->comment = line_comment_;
  return f;
}

StructType* Parser::ParseStructType() {
  Pos pos = Expect(Token::Struct);
  Pos lbrace = Expect(Token::LBrace);
  size_t mark = Mark();
  // A field cannot start with "(" but accept it for better errors.
  while (tok_ == Token::Ident || tok_ == Token::Mul || tok_ == Token::LParen) Push(ParseFieldDecl());
  Pos rbrace = Expect(Token::RBrace);
  auto* fl = New<FieldList>();
  fl->opening = lbrace;
  fl->list = Take<Field>(mark);
  fl->closing = rbrace;
  auto* st = New<StructType>();
  st->struct_pos = pos;
  st->fields = fl;
  return st;
}

StarExpr* Parser::ParsePointerType() {
  Pos star = Expect(Token::Mul);
  auto* s = New<StarExpr>();
  s->star = star;
  s->x = ParseType();
  return s;
}

// The element type is required, so a lone ... gets an error and a bad expression from ParseType.
Ellipsis* Parser::ParseDotsType() {
  Pos pos = Expect(Token::Ellipsis);
  auto* e = New<Ellipsis>();
  e->ellipsis = pos;
  e->elt = ParseType();
  return e;
}

// A method yields a field with one name, an embedded type a field without names.
// ParseInterfaceType tells them apart by that, and it also takes the semicolon and the line
// comment.
Field* Parser::ParseMethodSpec() {
  CommentGroup* doc = lead_comment_;
  NodeList<Ident> idents;
  Expr* typ = nullptr;
  Expr* x = ParseTypeName(nullptr);
  if (auto* ident = As<Ident>(x)) {
    if (tok_ == Token::LBrack) {
      // A generic method or an embedded instantiated type.
      Pos lbrack = pos_;
      Next();
      expr_lev_++;
      Expr* x2 = ParseExpr();
      expr_lev_--;
      auto* name0 = As<Ident>(x2);
      // The first item was read as an expression, which suits both readings. In m[T any](x T) the
      // identifier T is followed by another token than a comma or ], so a type parameter list has
      // begun; in List[int] and Map[K, V] it is a type argument.
      if (name0 != nullptr && tok_ != Token::Comma && tok_ != Token::RBrack) {
        // Interface methods cannot have type parameters; parse them for a better error.
        ParseParameterList(name0, nullptr, Token::RBrack);
        Expect(Token::RBrack);
        Error(lbrack, "interface method must have no type parameters");
        FieldList* tp = nullptr;
        FieldList* params = nullptr;
        ParseParameters(false, tp, params);
        // No func keyword precedes a method, so func_pos is not set.
        auto* ft = New<FuncType>();
        ft->params = params;
        ft->results = ParseResult();
        idents = One<Ident>(ident);
        typ = ft;
      } else {
        // embedded instantiated type
        std::vector<Expr*> list{x2};
        if (AtComma("type argument list", Token::RBrack)) {
          expr_lev_++;
          Next();
          while (tok_ != Token::RBrack && tok_ != Token::EndOfFile) {
            list.push_back(ParseType());
            if (!AtComma("type argument list", Token::RBrack)) break;
            Next();
          }
          expr_lev_--;
        }
        Pos rbrack = ExpectClosing(Token::RBrack, "type argument list");
        typ = PackIndexExpr(ident, lbrack, list, rbrack);
      }
    } else if (tok_ == Token::LParen) {
      // ordinary method
      FieldList* tp = nullptr;
      FieldList* params = nullptr;
      ParseParameters(false, tp, params);
      auto* ft = New<FuncType>();
      ft->params = params;
      ft->results = ParseResult();
      idents = One<Ident>(ident);
      typ = ft;
    } else {
      // embedded type
      typ = x;
    }
  } else {
    // embedded, possibly instantiated type
    typ = x;
    if (tok_ == Token::LBrack) typ = ParseTypeInstance(typ);
  }
  auto* f = New<Field>();
  f->doc = doc;
  f->names = idents;
  f->type = typ;
  return f;
}

// x is a first term already read, or null to read it here. The tree grows to the left, so A | B |
// C becomes (A | B) | C. Without a | the term comes back unwrapped, which lets callers pass a type
// before they know whether a union follows.
Expr* Parser::EmbeddedElem(Expr* x) {
  if (x == nullptr) x = EmbeddedTerm();
  while (tok_ == Token::Or) {
    auto* t = New<BinaryExpr>();
    t->op_pos = pos_;
    t->op = Token::Or;
    Next();
    t->x = x;
    t->y = EmbeddedTerm();
    x = t;
  }
  return x;
}

Expr* Parser::EmbeddedTerm() {
  if (tok_ == Token::Tilde) {
    auto* t = New<UnaryExpr>();
    t->op_pos = pos_;
    t->op = Token::Tilde;
    Next();
    t->x = ParseType();
    return t;
  }
  Expr* t = TryIdentOrType();
  if (t == nullptr) {
    Pos pos = pos_;
    ErrorExpected(pos, "~ term or type");
    Advance(SyncSet::kExprEnd);
    return MakeBadExpr(pos, pos_);
  }
  return t;
}

InterfaceType* Parser::ParseInterfaceType() {
  Pos pos = Expect(Token::Interface);
  Pos lbrace = Expect(Token::LBrace);
  size_t mark = Mark();
  for (;;) {
    if (tok_ == Token::Ident) {
      Field* f = ParseMethodSpec();
      // A union can continue an embedded type but not a method, whose type is a signature.
      if (f->names.empty()) f->type = EmbeddedElem(f->type);
      // The semicolon has to be consumed before line_comment_ is read, as in ParseFieldDecl.
      ExpectSemi();
      f->comment = line_comment_;
      Push(f);
    } else if (tok_ == Token::Tilde) {
      Expr* typ = EmbeddedElem(nullptr);
      ExpectSemi();
      auto* f = New<Field>();
      f->type = typ;
      f->comment = line_comment_;
      Push(f);
    } else if (Expr* t = TryIdentOrType()) {
      Expr* typ = EmbeddedElem(t);
      ExpectSemi();
      auto* f = New<Field>();
      f->type = typ;
      f->comment = line_comment_;
      Push(f);
    } else {
      // No element starts here. Anything other than the closing brace is reported by the Expect
      // below.
      break;
    }
  }
  Pos rbrace = Expect(Token::RBrace);
  auto* fl = New<FieldList>();
  fl->opening = lbrace;
  fl->list = Take<Field>(mark);
  fl->closing = rbrace;
  auto* it = New<InterfaceType>();
  it->interface_pos = pos;
  it->methods = fl;
  return it;
}

MapType* Parser::ParseMapType() {
  Pos pos = Expect(Token::Map);
  Expect(Token::LBrack);
  Expr* key = ParseType();
  Expect(Token::RBrack);
  auto* m = New<MapType>();
  m->map_pos = pos;
  m->key = key;
  m->value = ParseType();
  return m;
}

// The arrow position and direction depend on the side: chan T allows both directions and has no
// arrow, chan<- T sends, and <-chan T receives. An arrow after chan binds to that chan, so chan
// <-chan int is a send channel of chan int.
ChanType* Parser::ParseChanType() {
  Pos pos = pos_;
  uint8_t dir = kChanSend | kChanRecv;
  Pos arrow = kNoPos;
  if (tok_ == Token::Chan) {
    Next();
    if (tok_ == Token::Arrow) {
      arrow = pos_;
      Next();
      dir = kChanSend;
    }
  } else {
    arrow = Expect(Token::Arrow);
    Expect(Token::Chan);
    dir = kChanRecv;
  }
  auto* c = New<ChanType>();
  c->begin = pos;
  c->arrow = arrow;
  c->dir = dir;
  c->value = ParseType();
  return c;
}

Expr* Parser::ParseTypeInstance(Expr* typ) {
  Pos opening = Expect(Token::LBrack);
  expr_lev_++;
  std::vector<Expr*> list;
  while (tok_ != Token::RBrack && tok_ != Token::EndOfFile) {
    list.push_back(ParseType());
    if (!AtComma("type argument list", Token::RBrack)) break;
    Next();
  }
  expr_lev_--;
  Pos closing = ExpectClosing(Token::RBrack, "type argument list");
  // T[] is reported but still gives an IndexExpr, the same shape as one argument, with a bad index
  // that covers the space between the brackets. With [ at 20 and ] at 21 it runs from 21 to 21.
  if (list.empty()) {
    ErrorExpected(closing, "type argument list");
    auto* ix = New<IndexExpr>();
    ix->x = typ;
    ix->lbrack = opening;
    ix->index = MakeBadExpr(opening + 1, closing);
    ix->rbrack = closing;
    return ix;
  }
  return PackIndexExpr(typ, opening, list, closing);
}

// Callers use null as a test: ParseResult for a missing result, ParseArrayFieldOrTypeInstance to
// tell an array from an instance, and ParseInterfaceType to end its loop. The default branch must
// therefore neither consume a token nor report an error.
Expr* Parser::TryIdentOrType() {
  Nest nest(*this);
  switch (tok_) {
    case Token::Ident: {
      Expr* typ = ParseTypeName(nullptr);
      if (tok_ == Token::LBrack) typ = ParseTypeInstance(typ);
      return typ;
    }
    case Token::LBrack: {
      Pos lbrack = Expect(Token::LBrack);
      return ParseArrayType(lbrack, nullptr);
    }
    case Token::Struct: return ParseStructType();
    case Token::Mul: return ParsePointerType();
    case Token::Func: return ParseFuncType();
    case Token::Interface: return ParseInterfaceType();
    case Token::Map: return ParseMapType();
    case Token::Chan: case Token::Arrow: return ParseChanType();
    case Token::LParen: {
      Pos lparen = pos_;
      Next();
      // Once the parenthesis is consumed a type is required, so () is an error and not a null
      // result.
      Expr* typ = ParseType();
      Pos rparen = Expect(Token::RParen);
      auto* p = New<ParenExpr>();
      p->lparen = lparen;
      p->x = typ;
      p->rparen = rparen;
      return p;
    }
    default:
      return nullptr;
  }
}

}  // namespace gointerp::syntax::detail
