// Parsing of parameter, result and type parameter lists, and of function types.
#include <vector>

#include "gointerp/syntax/parser_impl.h"

namespace gointerp::syntax::detail {

// Turns parameter lists, type parameter lists, results and function types into Field and FieldList
// nodes. ParseParamDecl reads one entry as far as it can without knowing whether a lone identifier
// is a name or a type. ParseParameterList collects the entries, settles that question once the
// whole list is known, and groups names that share a type. ParseParameters adds the brackets and
// the FieldList around it, and ParseResult and ParseFuncType build on that. The methods pass
// control through the current token in tok_ and pos_, so each relies on the one before having
// stopped at the right place.
Parser::ParamField Parser::ParseParamDecl(Ident* name, bool type_sets_ok) {
  ParamField f;
  // A name passed in has already been consumed, so tok_ holds the token after it. That token is
  // kept here and put back in the identifier case before the inner switch looks at it.
  Token ptok = tok_;
  if (name != nullptr) {
    tok_ = Token::Ident;  // force the identifier case below
  } else if (type_sets_ok && tok_ == Token::Tilde) {
    f.type = EmbeddedElem(nullptr);
    return f;
  }

  switch (tok_) {
    case Token::Ident:
      if (name != nullptr) {
        f.name = name;
        tok_ = ptok;
      } else {
        f.name = ParseIdent();
      }
      // An identifier followed by none of these tokens, such as a in (a, b int), leaves f.type
      // null. ParseParameterList decides later whether it was a name or a type.
      switch (tok_) {
        case Token::Ident: case Token::Mul: case Token::Arrow: case Token::Func: case Token::Chan:
        case Token::Map: case Token::Struct: case Token::Interface: case Token::LParen:
          // name type
          f.type = ParseType();
          break;
        case Token::LBrack: {
          // name "[" type1, ..., typeN "]" or name "[" n "]" type
          Ident* n = nullptr;
          // The name comes back null when the brackets hold type arguments: p []int gives the name
          // p and an array type, List[int] gives no name and an index expression.
          ParseArrayFieldOrTypeInstance(f.name, n, f.type);
          f.name = n;
          break;
        }
        case Token::Ellipsis:
          // name "..." type
          f.type = ParseDotsType();
          return f;  // no "|" after ...type
        case Token::Period:
          // name "." ...
          f.type = ParseQualifiedIdent(f.name);
          f.name = nullptr;
          break;
        case Token::Tilde:
          if (type_sets_ok) {
            f.type = EmbeddedElem(nullptr);
            return f;
          }
          break;
        case Token::Or:
          if (type_sets_ok) {
            // The identifier read as a name was the first term of a union, as in A | B, so it
            // moves into the type.
            f.type = EmbeddedElem(f.name);
            f.name = nullptr;
            return f;
          }
          break;
        default:
          break;
      }
      break;
    case Token::Mul: case Token::Arrow: case Token::Func: case Token::LBrack: case Token::Chan: case Token::Map:
    case Token::Struct: case Token::Interface: case Token::LParen:
      // type
      f.type = ParseType();
      break;
    case Token::Ellipsis:
      // "..." type (always accepted)
      f.type = ParseDotsType();
      return f;
    default:
      // Name and type both stay null on this path, which makes ParseParameterList drop the entry.
      ErrorExpected(pos_, "')'");
      Advance(SyncSet::kExprEnd);
      break;
  }

  // [name] type "|"
  if (type_sets_ok && tok_ == Token::Or && f.type != nullptr) f.type = EmbeddedElem(f.type);
  return f;
}

// Stops at the closing token without consuming it. name0 and typ0 are a first name and type that
// the caller has already parsed, or null. For (a, b int, c string) the entries are a, b int and c
// string, so named is 2 of 3; the backward pass gives a the type int, and the result is two
// fields, a and b sharing int, and c with string.
NodeList<Field> Parser::ParseParameterList(Ident* name0, Expr* typ0, Token closing) {
  // Only type parameter lists are closed by "]", and only they allow type set notation.
  bool tparams = closing == Token::RBrack;
  bool type_sets_ok = tparams;

  Pos pos = pos_;
  if (name0 != nullptr) pos = NodePos(name0);

  std::vector<ParamField> list;
  int named = 0;  // parameters with an explicit name and type

  while (name0 != nullptr || (tok_ != closing && tok_ != Token::EndOfFile)) {
    ParamField par;
    if (typ0 != nullptr) {
      if (type_sets_ok) typ0 = EmbeddedElem(typ0);
      par = {name0, typ0};
    } else {
      par = ParseParamDecl(name0, type_sets_ok);
    }
    name0 = nullptr;  // the first name was consumed, if any
    typ0 = nullptr;   // the first type was consumed, if any
    if (par.name != nullptr || par.type != nullptr) {
      list.push_back(par);
      if (par.name != nullptr && par.type != nullptr) named++;
    }
    if (!AtComma("parameter list", closing)) break;
    Next();
  }

  if (list.empty()) return {};

  // Distribute parameter types.
  if (named == 0) {
    // All unnamed: the names found are type names.
    for (auto& par : list) {
      if (par.name != nullptr) {
        par.type = par.name;
        par.name = nullptr;
      }
    }
    if (tparams) Error(pos, "all type parameters must be named");
  } else if (named != static_cast<int>(list.size())) {
    // Some named: all must be named.
    bool ok = true;
    Expr* typ = nullptr;
    Pos missing_name = pos;
    // Going backwards lets a bare name take the type written after it. It receives the same
    // pointer, which the grouping loop below depends on.
    for (size_t i = list.size(); i-- > 0;) {
      ParamField& par = list[i];
      if (par.type != nullptr) {
        typ = par.type;
        if (par.name == nullptr) {
          ok = false;
          // Because of the direction, the value that remains belongs to the leftmost bad entry.
          missing_name = NodePos(par.type);
          par.name = MakeIdent(NodePos(typ), "_");
        }
      } else if (typ != nullptr) {
        par.type = typ;
      } else {
        // Only a name and no type to give it.
        ok = false;
        missing_name = NodePos(par.name);
        par.type = MakeBadExpr(NodePos(par.name), pos_);
      }
    }
    if (!ok) {
      if (tparams) {
        Error(missing_name, "all type parameters must be named");
      } else {
        Error(pos, "mixed named and unnamed parameters");
      }
    }
  }

  size_t mark = Mark();
  if (named == 0) {
    // Types only.
    for (auto& par : list) {
      auto* f = New<Field>();
      f->type = par.type;
      Push(f);
    }
    return Take<Field>(mark);
  }

  // Named parameters: consecutive names sharing one type form one field.
  size_t i = 0;
  while (i < list.size()) {
    // Types are compared by pointer, not by meaning: (a, b int) becomes one field with two names,
    // while (a int, b int) stays two fields.
    size_t j = i;
    while (j < list.size() && list[j].type == list[i].type) j++;
    // The field keeps a view of this array, so it must live in the arena and not in a local
    // container.
    auto** names = static_cast<Ident**>(arena_.Allocate(sizeof(Ident*) * (j - i), alignof(Ident*)));
    for (size_t k = i; k < j; k++) names[k - i] = list[k].name;
    auto* f = New<Field>();
    f->names = {names, j - i};
    f->type = list[i].type;
    Push(f);
    i = j;
  }
  return Take<Field>(mark);
}

// Sets params to a list even for (), but leaves tparams null if no type parameters were read. With
// accept_tparams false, a [ is left to the Expect for the opening parenthesis.
void Parser::ParseParameters(bool accept_tparams, FieldList*& tparams, FieldList*& params) {
  tparams = nullptr;
  if (accept_tparams && tok_ == Token::LBrack) {
    Pos opening = pos_;
    Next();
    // [T any](params) syntax
    NodeList<Field> list = ParseParameterList(nullptr, nullptr, Token::RBrack);
    Pos rbrack = Expect(Token::RBrack);
    tparams = New<FieldList>();
    tparams->opening = opening;
    tparams->list = list;
    tparams->closing = rbrack;
    if (tparams->NumFields() == 0) {
      Error(tparams->closing, "empty type parameter list");
      tparams = nullptr;  // avoid follow-on errors
    }
  }

  Pos opening = Expect(Token::LParen);
  NodeList<Field> fields;
  if (tok_ != Token::RParen) fields = ParseParameterList(nullptr, nullptr, Token::RParen);
  Pos rparen = Expect(Token::RParen);
  params = New<FieldList>();
  params->opening = opening;
  params->list = fields;
  params->closing = rparen;
}

// Returns null when no type starts here, meaning that there is no result. A bare type becomes a
// list with one unnamed field and no bracket positions.
FieldList* Parser::ParseResult() {
  if (tok_ == Token::LParen) {
    FieldList* tp = nullptr;
    FieldList* results = nullptr;
    ParseParameters(false, tp, results);
    return results;
  }
  if (Expr* typ = TryIdentOrType()) {
    auto* f = New<Field>();
    f->type = typ;
    auto* fl = New<FieldList>();
    fl->list = One<Field>(f);
    return fl;
  }
  return nullptr;
}

FuncType* Parser::ParseFuncType() {
  Pos pos = Expect(Token::Func);
  FieldList* tparams = nullptr;
  FieldList* params = nullptr;
  // Type parameters are accepted so that func[T any](x T) is read to its end and gets one clear
  // error. They are not stored in the node.
  ParseParameters(true, tparams, params);
  if (tparams != nullptr) Error(NodePos(tparams), "function type must have no type parameters");
  auto* ft = New<FuncType>();
  ft->func_pos = pos;
  ft->params = params;
  ft->results = ParseResult();
  return ft;
}

}  // namespace gointerp::syntax::detail
