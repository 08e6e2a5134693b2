// Parsing of expressions: operands, literals, selectors, index/slice/instance, calls,
// unary and binary operators.
#include "gointerp/syntax/parser_impl.h"

namespace gointerp::syntax::detail {

// Elements gather on the scratch stack above the mark, and Take moves them into the arena, so a
// list nested inside an element can use the same stack. At least one expression is required: a
// trailing comma leads to another ParseExpr, which finds no operand.
NodeList<Expr> Parser::ParseExprList() {
  size_t mark = Mark();
  Push(CheckExpr(ParseExpr()));
  while (tok_ == Token::Comma) {
    Next();
    Push(CheckExpr(ParseExpr()));
  }
  return Take<Expr>(mark);
}

// The old flag is restored rather than cleared because lists nest, and the caller may itself be on
// a right-hand side.
NodeList<Expr> Parser::ParseList(bool in_rhs) {
  bool old = in_rhs_;
  in_rhs_ = in_rhs;
  NodeList<Expr> list = ParseExprList();
  in_rhs_ = old;
  return list;
}

Expr* Parser::ParseFuncTypeOrLit() {
  FuncType* typ = ParseFuncType();
  if (tok_ != Token::LBrace) return typ;  // function type only
  // In a control clause the level may be -1; raising it to 0 lets composite literals with plain
  // type names appear in the body.
  expr_lev_++;
  BlockStmt* body = ParseBody();
  expr_lev_--;
  auto* f = New<FuncLit>();
  f->type = typ;
  f->body = body;
  return f;
}

// May return an expression or a raw type (including [...]T); callers check.
Expr* Parser::ParseOperand() {
  switch (tok_) {
    case Token::Ident:
      // A following ".", "[" or "(" is left alone here; ParsePrimaryExpr attaches those suffixes.
      return ParseIdent();
    case Token::Int: case Token::Float: case Token::Imag: case Token::Char: case Token::String: {
      auto* x = New<BasicLit>();
      x->value_pos = pos_;
      x->lit_kind = tok_;
      // Must be read before Next() replaces the current token, like the position and kind above.
      x->value = lit_;
      Next();
      return x;
    }
    case Token::LParen: {
      Pos lparen = pos_;
      Next();
      // Parentheses lift the control clause restriction: in "if (x == T{1}) {" the level goes from
      // -1 to 0, so T{1} is read as a literal.
      expr_lev_++;
      Expr* x = ParseRhsOrType();  // types may be parenthesized: (some type)
      expr_lev_--;
      Pos rparen = Expect(Token::RParen);
      auto* p = New<ParenExpr>();
      p->lparen = lparen;
      p->x = x;
      p->rparen = rparen;
      return p;
    }
    case Token::Func:
      return ParseFuncTypeOrLit();
    default:
      break;
  }
  if (Expr* typ = TryIdentOrType()) return typ;  // a composite literal type or conversion
  Pos pos = pos_;
  ErrorExpected(pos, "operand");
  // Skips to a likely statement start; the bad node then covers the text from the failing token up
  // to where parsing resumes.
  Advance(SyncSet::kStmtStart);
  return MakeBadExpr(pos, pos_);
}

Expr* Parser::ParseSelector(Expr* x) {
  auto* s = New<SelectorExpr>();
  s->x = x;
  s->sel = ParseIdent();
  return s;
}

// The caller has consumed the period. A null type in the result stands for "x.(type)", which is
// accepted here without checking that a type switch surrounds it.
Expr* Parser::ParseTypeAssertion(Expr* x) {
  Pos lparen = Expect(Token::LParen);
  Expr* typ = nullptr;
  if (tok_ == Token::Type) {
    Next();  // type switch: typ stays null
  } else {
    typ = ParseType();
  }
  Pos rparen = Expect(Token::RParen);
  auto* t = New<TypeAssertExpr>();
  t->x = x;
  t->lparen = lparen;
  t->type = typ;
  t->rparen = rparen;
  return t;
}

// Handles x[i], x[i:j], x[i:j:k] and x[T1, T2]. The token after the first operand picks the form:
// a colon means a slice, a comma an instance, anything else a single index.
Expr* Parser::ParseIndexOrSliceOrInstance(Expr* x) {
  Pos lbrack = Expect(Token::LBrack);
  if (tok_ == Token::RBrack) {
    // Empty index: accept for tolerance, but complain.
    ErrorExpected(pos_, "operand");
    Pos rbrack = pos_;
    Next();
    auto* ix = New<IndexExpr>();
    ix->x = x;
    ix->lbrack = lbrack;
    // An empty bad expression keeps the index non-null, so users of the node need no special case.
    ix->index = MakeBadExpr(rbrack, rbrack);
    ix->rbrack = rbrack;
    return ix;
  }
  expr_lev_++;

  constexpr int N = 3;
  std::vector<Expr*> args;
  Expr* index[N] = {nullptr, nullptr, nullptr};
  Pos colons[N - 1] = {kNoPos, kNoPos};
  // A leading colon, as in x[:j], leaves index[0] null, which means the low bound was omitted.
  if (tok_ != Token::Colon) {
    // An index or a type argument: parse the more permissive form and check later.
    index[0] = ParseRhsOrType();
  }
  int ncolons = 0;
  switch (tok_) {
    case Token::Colon:
      // slice expression
      while (tok_ == Token::Colon && ncolons < N - 1) {
        // For a[1:2:3] the first pass stores 2 in index[1] and the second stores 3 in index[2].
        // For a[1::3] the first pass sees another colon and leaves index[1] null. A third colon
        // ends the loop and reaches Expect(RBrack) below.
        colons[ncolons] = pos_;
        ncolons++;
        Next();
        if (tok_ != Token::Colon && tok_ != Token::RBrack && tok_ != Token::EndOfFile) index[ncolons] = ParseRhs();
      }
      break;
    case Token::Comma:
      // instance expression
      args.push_back(index[0]);
      while (tok_ == Token::Comma) {
        Next();
        // The check before ParseType allows a trailing comma: x[int,] gives one argument and no
        // missing type error.
        if (tok_ != Token::RBrack && tok_ != Token::EndOfFile) args.push_back(ParseType());
      }
      break;
    default:
      break;
  }

  expr_lev_--;
  Pos rbrack = Expect(Token::RBrack);

  if (ncolons > 0) {
    auto* s = New<SliceExpr>();
    if (ncolons == 2) {
      s->slice3 = true;
      // Both the middle and the final index are required in a 3-index slice.
      if (index[1] == nullptr) {
        Error(colons[0], "2nd index required in 3-index slice");
        // Covers the gap between the colons: in "a[1::3]" they sit at offsets 3 and 4, so the node
        // runs from 4 to 4 and is empty.
        index[1] = MakeBadExpr(colons[0] + 1, colons[1]);
      }
      if (index[2] == nullptr) {
        Error(colons[1], "3rd index required in 3-index slice");
        index[2] = MakeBadExpr(colons[1] + 1, rbrack);
      }
    }
    s->x = x;
    s->lbrack = lbrack;
    s->low = index[0];
    s->high = index[1];
    s->max = index[2];
    s->rbrack = rbrack;
    return s;
  }

  // No comma was seen, so there is one operand. It may be an index or a single type argument;
  // IndexExpr stands for both, as syntax alone cannot tell x[i] from x[T].
  if (args.empty()) {
    auto* ix = New<IndexExpr>();
    ix->x = x;
    ix->lbrack = lbrack;
    ix->index = index[0];
    ix->rbrack = rbrack;
    return ix;
  }
  return PackIndexExpr(x, lbrack, args, rbrack);
}

// Calls and conversions share one node, since f(x) and T(x) look the same. The argument list may
// be empty.
CallExpr* Parser::ParseCallOrConversion(Expr* fun) {
  Pos lparen = Expect(Token::LParen);
  expr_lev_++;
  size_t mark = Mark();
  Pos ellipsis = kNoPos;
  // Once "..." has been seen the loop ends after an optional comma, so in f(a..., b) the b is left
  // for ExpectClosing to meet instead of ")".
  while (tok_ != Token::RParen && tok_ != Token::EndOfFile && !IsValid(ellipsis)) {
    Push(ParseRhsOrType());  // builtins may take a type: make(some type, ...)
    if (tok_ == Token::Ellipsis) {
      ellipsis = pos_;
      Next();
    }
    if (!AtComma("argument list", Token::RParen)) break;
    Next();
  }
  expr_lev_--;
  NodeList<Expr> args = Take<Expr>(mark);
  Pos rparen = ExpectClosing(Token::RParen, "argument list");
  auto* c = New<CallExpr>();
  c->fun = fun;
  c->lparen = lparen;
  c->args = args;
  c->ellipsis = ellipsis;
  c->rparen = rparen;
  return c;
}

Expr* Parser::ParseValue() {
  // An inner literal may leave out its type, as in [][]int{{1}, {2}}; its type is then null.
  if (tok_ == Token::LBrace) return ParseLiteralValue(nullptr);
  return CheckExpr(ParseExpr());
}

Expr* Parser::ParseElement() {
  // Whether this is a key or a plain element is known only when a colon follows, so it is parsed
  // as a value first. Keys may be brace literals too: {{1, 2}: "a"}.
  Expr* x = ParseValue();
  if (tok_ == Token::Colon) {
    Pos colon = pos_;
    Next();
    auto* kv = New<KeyValueExpr>();
    kv->key = x;
    kv->colon = colon;
    kv->value = ParseValue();
    x = kv;
  }
  return x;
}

Expr* Parser::ParseLiteralValue(Expr* type) {
  // Directly nested braces recurse through ParseElement and ParseValue without reaching
  // ParseUnaryExpr, so this function has to count its own nesting level.
  Nest nest(*this);
  Pos lbrace = Expect(Token::LBrace);
  size_t mark = Mark();
  expr_lev_++;
  if (tok_ != Token::RBrace) {
    while (tok_ != Token::RBrace && tok_ != Token::EndOfFile) {
      Push(ParseElement());
      if (!AtComma("composite literal", Token::RBrace)) break;
      Next();
    }
  }
  expr_lev_--;
  NodeList<Expr> elts = Take<Expr>(mark);
  Pos rbrace = ExpectClosing(Token::RBrace, "composite literal");
  auto* c = New<CompositeLit>();
  c->type = type;
  c->lbrace = lbrace;
  c->elts = elts;
  c->rbrace = rbrace;
  return c;
}

// Checks that x is an expression and not a type.
Expr* Parser::CheckExpr(Expr* x) {
  // Parentheses are looked through for the test only; x is returned with them. StarExpr passes
  // because *p and *T look alike, while a function type without a body falls to the default case.
  switch (Unparen(x)->kind) {
    case NodeKind::BadExpr: case NodeKind::Ident: case NodeKind::BasicLit: case NodeKind::FuncLit:
    case NodeKind::CompositeLit: case NodeKind::SelectorExpr: case NodeKind::IndexExpr:
    case NodeKind::IndexListExpr: case NodeKind::SliceExpr: case NodeKind::TypeAssertExpr:
    case NodeKind::CallExpr: case NodeKind::StarExpr: case NodeKind::UnaryExpr: case NodeKind::BinaryExpr:
      return x;
    default:
      // Every other node is not a proper expression.
      ErrorExpected(NodePos(x), "expression");
      return MakeBadExpr(NodePos(x), SafePos(NodeEnd(x)));
  }
}

// Checks that x is an expression or a type, but not a raw [...]T.
Expr* Parser::CheckExprOrType(Expr* x) {
  // [...]T is allowed only as the type of a composite literal. ParsePrimaryExpr takes that case at
  // "{" without calling this check, so a raw [...]T arriving here has no literal behind it.
  if (auto* t = As<ArrayType>(Unparen(x))) {
    if (auto* len = As<Ellipsis>(t->len)) {
      Error(NodePos(len), "expected array length, found '...'");
      return MakeBadExpr(NodePos(x), SafePos(NodeEnd(x)));
    }
  }
  return x;
}

// A non-null x is an operand the caller has already consumed, as in ParseTypeSpec. Each pass wraps
// x in one more suffix: a.b[0](c) becomes a selector, then an index, then a call, so long chains
// do not deepen the recursion.
Expr* Parser::ParsePrimaryExpr(Expr* x) {
  if (x == nullptr) x = ParseOperand();
  for (;;) {
    switch (tok_) {
      case Token::Period:
        Next();
        switch (tok_) {
          case Token::Ident:
            x = ParseSelector(CheckExprOrType(x));
            break;
          case Token::LParen:
            x = ParseTypeAssertion(CheckExpr(x));
            break;
          default: {
            Pos pos = pos_;
            ErrorExpected(pos, "selector or type assertion");
            // Keep a "}" for the enclosing block's recovery.
            if (tok_ != Token::RBrace) Next();
            auto* s = New<SelectorExpr>();
            s->x = x;
            // The placeholder name keeps sel non-null, and the loop can go on with later suffixes.
            s->sel = MakeIdent(pos, "_");
            x = s;
            break;
          }
        }
        break;
      case Token::LBrack:
        x = ParseIndexOrSliceOrInstance(CheckExpr(x));
        break;
      case Token::LParen:
        x = ParseCallOrConversion(CheckExprOrType(x));
        break;
      case Token::LBrace: {
        // Does "{" open a composite literal or a block?
        Expr* t = Unparen(x);
        switch (t->kind) {
          case NodeKind::BadExpr: case NodeKind::Ident: case NodeKind::SelectorExpr:
          case NodeKind::IndexExpr: case NodeKind::IndexListExpr:
            // In a control clause, "if x == T {" must leave the brace to the block. Literal types
            // such as []int are not ambiguous in this way and are accepted below at any level.
            if (expr_lev_ < 0) return x;
            break;  // possibly a composite literal type
          case NodeKind::ArrayType: case NodeKind::StructType: case NodeKind::MapType:
            break;  // a composite literal type
          default:
            return x;
        }
        // Reported, yet still parsed as a literal, so the braces and their contents are consumed
        // instead of causing further errors.
        if (t != x) Error(NodePos(t), "cannot parenthesize type in composite literal");
        x = ParseLiteralValue(x);
        break;
      }
      default:
        return x;
    }
  }
}

Expr* Parser::ParseUnaryExpr() {
  // Right operands of binary operators also come through here, so this one counter covers unary
  // chains, parentheses and nested operands.
  Nest nest(*this);
  switch (tok_) {
    case Token::Add: case Token::Sub: case Token::Not: case Token::Xor: case Token::And: case Token::Tilde: {
      Pos pos = pos_;
      Token op = tok_;
      Next();
      Expr* x = ParseUnaryExpr();
      auto* u = New<UnaryExpr>();
      u->op_pos = pos;
      u->op = op;
      u->x = CheckExpr(x);
      return u;
    }
    case Token::Arrow: {
      // A channel type or a receive.
      Pos arrow = pos_;
      Next();
      Expr* x = ParseUnaryExpr();
      if (auto* typ = As<ChanType>(x)) {
        // (<-type): re-associate the arrow with the channel type parsed already:
        // <-(chan T) => (<-chan T), <-(chan<- T) => (<-chan (<-T)).
        uint8_t dir = kChanSend;
        // In "<-chan<- chan T" the new arrow goes to the outer type, whose own arrow moves on to
        // the inner one, giving <-chan (<-chan T). Starting dir at kChanSend forces the first
        // pass.
        while (typ != nullptr && dir == kChanSend) {
          if (typ->dir == kChanRecv) ErrorExpected(typ->arrow, "'chan'");  // <-(<-chan T)
          Pos prev_arrow = typ->arrow;
          typ->begin = arrow;
          typ->arrow = arrow;
          arrow = prev_arrow;
          dir = typ->dir;
          typ->dir = kChanRecv;
          typ = As<ChanType>(typ->value);
        }
        // An arrow is left over with no channel type to take it, as in "<-chan<- T" where T is a
        // plain name.
        if (dir == kChanSend) ErrorExpected(arrow, "channel type");
        return x;
      }
      auto* u = New<UnaryExpr>();
      u->op_pos = arrow;
      u->op = Token::Arrow;
      u->x = CheckExpr(x);
      return u;
    }
    case Token::Mul: {
      // A pointer type or an indirection.
      Pos pos = pos_;
      Next();
      Expr* x = ParseUnaryExpr();
      auto* s = New<StarExpr>();
      s->star = pos;
      // A type is allowed, since *x may be a pointer type as well as an indirection.
      s->x = CheckExprOrType(x);
      return s;
    }
    default:
      return ParsePrimaryExpr(nullptr);
  }
}

// Precedence climbing: only operators binding at least as tightly as prec1 are taken. A non-null x
// is a left operand already parsed.
Expr* Parser::ParseBinaryExpr(Expr* x, int prec1) {
  if (x == nullptr) x = ParseUnaryExpr();
  for (;;) {
    Token op = tok_;
    // On a right-hand side, "=" is taken for a mistyped "==".
    if (in_rhs_ && op == Token::Assign) op = Token::Eql;
    int oprec = Precedence(op);
    if (oprec < prec1) return x;
    // When "=" was replaced above, the expected token differs from the current one, so Expect
    // reports the mistake.
    Pos pos = Expect(op);
    // The +1 makes operators left-associative. In a - b * c - d, "-" has precedence 4, so the
    // right side is parsed at 5 and takes only b * c; the second "-" then wraps the whole as (a -
    // b*c) - d.
    Expr* y = ParseBinaryExpr(nullptr, oprec + 1);
    auto* b = New<BinaryExpr>();
    // Operands are checked only once an operator is present; a lone type passes through unchanged.
    b->x = CheckExpr(x);
    b->op_pos = pos;
    b->op = op;
    b->y = CheckExpr(y);
    x = b;
  }
}

// The result may be a type or a raw [...]T; callers apply CheckExpr or CheckExprOrType according
// to what they allow.
Expr* Parser::ParseExpr() { return ParseBinaryExpr(nullptr, kLowestPrec + 1); }

Expr* Parser::ParseRhs() {
  bool old = in_rhs_;
  in_rhs_ = true;
  Expr* x = CheckExpr(ParseExpr());
  in_rhs_ = old;
  return x;
}

// Like ParseRhs but lets types through, for places where either may stand: parentheses, a first
// index and call arguments.
Expr* Parser::ParseRhsOrType() {
  bool old = in_rhs_;
  in_rhs_ = true;
  Expr* x = CheckExprOrType(ParseExpr());
  in_rhs_ = old;
  return x;
}

}  // namespace gointerp::syntax::detail
