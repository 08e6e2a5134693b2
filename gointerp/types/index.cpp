// Index and slice expressions, and composite literals of structs, arrays, slices and maps.
#include <map>

#include "gointerp/types/checker.h"

namespace gointerp::types {

// Converts an untyped index to int first, so the constant 1.0 is accepted as 1 while 1.5 is not.
// Every failing path returns false with the error already reported or x already invalid, so
// callers need not report again. The upper bound is left to the callers.
bool Checker::IsValidIndex(Operand& x, const char* what, bool allowNegative) {
  if (x.Invalid()) return false;
  ConvertUntyped(x, Typ(BasicKind::Int));
  if (x.Invalid()) return false;
  if (!IsInteger(x.type)) {
    Errorf(syntax::NodePos(x.expr), std::string(kInvalidArg) + what + " " + OpString(x) + " must be integer");
    return false;
  }
  if (x.mode == Mode::Constant) {
    if (!allowNegative && x.val.IsKnown() && sgn(x.val.Real()) < 0) {
      Errorf(syntax::NodePos(x.expr), std::string(kInvalidArg) + what + " " + OpString(x) + " must not be negative");
      return false;
    }
    Constant v;
    // A typed constant can be an integer and still not fit, such as uint64(1) << 63. On success
    // x.val holds the value as converted to int.
    if (!RepresentableConst(x.val, Typ(BasicKind::Int), &v)) {
      Errorf(syntax::NodePos(x.expr), std::string(kInvalidArg) + what + " " + OpString(x) + " overflows int");
      return false;
    }
    x.val = v;
  }
  return true;
}

// Returns the constant index, -1 if it is fine but its value is not known while checking, or -2 if
// an error was found. A negative max means that no upper bound is known.
int64_t Checker::Index(syntax::Expr* index, int64_t max, bool allowNegative) {
  Operand x;
  Expr(x, index);
  if (!IsValidIndex(x, "index", allowNegative)) return -2;
  if (x.mode != Mode::Constant) return -1;
  if (!x.val.IsKnown()) return -1;
  auto v = x.val.Int64Val();
  if (!v) return -1;
  // max is exclusive: with max 5, index 4 passes and index 5 is reported.
  if (max >= 0 && *v >= max) {
    Errorf(syntax::NodePos(index), std::string(kInvalidArg) + "index " + x.val.String() + " out of bounds [0:" +
                                       std::to_string(max) + "]");
    return -2;
  }
  return *v;
}

// Checks x[i] for values, generic types and generic functions. If *isFuncInst comes back true, x
// still holds the uninstantiated function and the caller must instantiate it; ExprInternal does so
// with FuncInst.
void Checker::IndexExpr(Operand& x, syntax::IndexExpr* e, bool* isFuncInst) {
  *isFuncInst = false;
  ExprOrType(x, e->x, true);
  switch (x.mode) {
    case Mode::Invalid: {
      // The base has failed, so there is nothing to check the index against, but its expression is
      // still handed to UseExprs.
      syntax::Expr* one[] = {e->index};
      UseExprs(one);
      return;
    }
    case Mode::TypeExpr:
      // The whole expression is resolved as a type, as for List[int]. The mode stays Invalid
      // unless that gives a valid type.
      x.mode = Mode::Invalid;
      x.type = VarType(e);
      if (IsValidType(x.type)) x.mode = Mode::TypeExpr;
      x.expr = e;
      return;
    case Mode::Value:
      if (auto* sig = UnderAs<Signature>(x.type); sig != nullptr && !sig->typeParams.empty()) {
        *isFuncInst = true;
        return;
      }
      break;
    default:
      break;
  }
  bool valid = false;
  // Stays -1 for bases whose length is not known here, such as slices and string variables, which
  // turns off the upper bound check in Index.
  int64_t length = -1;
  Type* u = x.type->Underlying();
  if (auto* b = As<Basic>(u); b != nullptr && (b->info & kIsString) && !IsTypeParam(x.type)) {
    valid = true;
    // A constant string has a known length, so "abc"[3] is reported here. The result is a byte
    // value and no constant even if both string and index are constant, and it cannot be assigned
    // to.
    if (x.mode == Mode::Constant) length = int64_t(x.val.StringVal().size());
    x.mode = Mode::Value;
    x.type = ByteType();
  } else if (auto* a = As<Array>(u)) {
    valid = true;
    length = a->len;
    // An element is as addressable as its array: a[0] is a variable if a is one, while f()[0] on a
    // returned array is only a value.
    if (x.mode != Mode::Variable) x.mode = Mode::Value;
    x.type = a->elem;
  } else if (auto* p = As<Pointer>(u)) {
    // Indexing goes through a pointer to an array without an explicit star, and the element is a
    // variable whatever the pointer was. A pointer to something else leaves valid false and ends
    // in the error below.
    if (auto* pa = UnderAs<Array>(p->elem)) {
      valid = true;
      length = pa->len;
      x.mode = Mode::Variable;
      x.type = pa->elem;
    }
  } else if (auto* s = As<Slice>(u)) {
    valid = true;
    x.mode = Mode::Variable;
    x.type = s->elem;
  } else if (auto* m = As<Map>(u)) {
    Operand key;
    // A map key has to be assignable to the key type and need not be an integer, so this branch
    // returns before the call to Index. The key type is also the hint, which lets a composite
    // literal used as key omit what the hint supplies.
    Expr(key, e->index, m->key);
    Assignment(key, m->key, "map index");
    x.mode = Mode::MapIndex;
    x.type = m->elem;
    x.expr = e;
    return;
  } else if (auto* tp = As<TypeParam>(x.type)) {
    Type* key = nullptr;
    Type* elem = nullptr;
    Mode mode = Mode::Variable;
    const TypeSet& ts = tp->Iface()->typeSet();
    // Indexing a type parameter needs a type set with specific types, and each of them must be
    // indexable with a matching element type. A constraint that admits every type gives no element
    // type to work with.
    bool ok = !ts.allTypes && !ts.terms.empty();
    for (const Term& term : ts.terms) {
      if (!ok) break;
      Type* tu = term.type->Underlying();
      int64_t l = -1;
      Type* k = nullptr;
      Type* el = nullptr;
      if (auto* b = As<Basic>(tu); b != nullptr && (b->info & kIsString)) {
        el = ByteType();
        // One string in the type set makes the result a plain value for good, since no later term
        // sets the mode back to Variable.
        mode = Mode::Value;
      } else if (auto* a = As<Array>(tu)) {
        l = a->len;
        el = a->elem;
        if (x.mode != Mode::Variable) mode = Mode::Value;
      } else if (auto* p = As<Pointer>(tu)) {
        if (auto* pa = UnderAs<Array>(p->elem)) {
          l = pa->len;
          el = pa->elem;
        }
      } else if (auto* s = As<Slice>(tu)) {
        el = s->elem;
      } else if (auto* m = As<Map>(tu)) {
        k = m->key;
        el = m->elem;
      }
      if (el == nullptr) {
        ok = false;
        break;
      }
      // The first term supplies the length, key and element type that the later terms are compared
      // with.
      if (elem == nullptr) {
        length = l;
        key = k;
        elem = el;
        continue;
      }
      // Maps cannot be mixed with other indexable types, because the index would be a key for one
      // and a position for the other. For []int and map[int]int the second term fails here.
      if ((key == nullptr) != (k == nullptr) || (key != nullptr && !Identical(key, k)) || !Identical(elem, el)) {
        ok = false;
        break;
      }
      if (l >= 0 && l < length) length = l;
    }
    if (ok) {
      if (key != nullptr) {
        Operand k;
        Expr(k, e->index, key);
        Assignment(k, key, "map index");
        x.mode = Mode::MapIndex;
        x.type = elem;
        x.expr = e;
        return;
      }
      valid = true;
      x.mode = mode;
      x.type = elem;
    }
  }
  if (!valid) {
    Errorf(syntax::NodePos(x.expr), std::string(kInvalidOp) + "cannot index " + OpString(x));
    syntax::Expr* one[] = {e->index};
    UseExprs(one);
    x.mode = Mode::Invalid;
    return;
  }
  if (x.type == nullptr) x.type = Typ(BasicKind::Invalid);
  // The result is not needed: a bad index has been reported, and x keeps the element type so that
  // the enclosing expression can still be checked.
  Index(e->index, length, false);
}

void Checker::SliceExpr(Operand& x, syntax::SliceExpr* e) {
  Expr(x, e->x);
  if (x.Invalid()) {
    std::vector<syntax::Expr*> rest;
    // The operand failed, but the bounds that are present still go to UseExprs.
    for (syntax::Expr* i : {e->low, e->high, e->max})
      if (i != nullptr) rest.push_back(i);
    UseExprs(rest);
    return;
  }
  bool valid = false;
  int64_t length = -1;
  Type* u = CoreString(x.type);
  if (u == nullptr) {
    Errorf(syntax::NodePos(x.expr), std::string(kInvalidOp) + "cannot slice " + OpString(x) + ": " + TS(x.type) +
                                        " has no core type");
    x.mode = Mode::Invalid;
    return;
  }
  if (auto* b = As<Basic>(u); b != nullptr && (b->info & kIsString)) {
    if (e->slice3) {
      Errorf(syntax::NodePos(e->max ? e->max : e), std::string(kInvalidOp) + "3-index slice of string");
      x.mode = Mode::Invalid;
      return;
    }
    valid = true;
    if (x.mode == Mode::Constant) length = int64_t(x.val.StringVal().size());
    // A slice of an untyped string constant is a value of type string, since an untyped result
    // would have to be a constant.
    if (IsUntyped(x.type)) x.type = Typ(BasicKind::String);
  } else if (auto* a = As<Array>(u)) {
    valid = true;
    length = a->len;
    if (x.mode != Mode::Variable) {
      Errorf(syntax::NodePos(x.expr), std::string(kInvalidOp) + "cannot slice " + OpString(x) + " (value not addressable)");
      x.mode = Mode::Invalid;
      return;
    }
    // Slicing an array variable takes its address.
    syntax::Expr* root = syntax::Unparen(e->x);
    if (auto* id = syntax::As<syntax::Ident>(root))
      if (auto* v = As<Var>(info->ObjectOf(id))) v->addressTaken = true;
    x.type = heap.New<Slice>(a->elem);
  } else if (auto* p = As<Pointer>(u)) {
    // Needs no addressability test, unlike an array value: the array is reached through the
    // pointer. The result is a slice of the array's element type.
    if (auto* pa = UnderAs<Array>(p->elem)) {
      valid = true;
      length = pa->len;
      x.type = heap.New<Slice>(pa->elem);
    }
  } else if (As<Slice>(u)) {
    // x.type is left alone, so slicing a value of a named slice type gives that same named type.
    valid = true;
  }
  if (!valid) {
    Errorf(syntax::NodePos(x.expr), "cannot slice " + OpString(x));
    x.mode = Mode::Invalid;
    return;
  }
  x.mode = Mode::Value;
  if (e->slice3 && (e->high == nullptr || e->max == nullptr)) {
    Errorf(e->rbrack, "2nd and 3rd index required in 3-index slice");
    x.mode = Mode::Invalid;
    return;
  }
  int64_t ind[3];
  syntax::Expr* exprs[3] = {e->low, e->high, e->max};
  for (int i = 0; i < 3; i++) {
    int64_t v = -1;
    if (exprs[i] != nullptr) {
      // A bound may equal the length, unlike an element index. For an array of length 5 the limit
      // passed is 6, so a[5:] is accepted and a[6:] is reported.
      int64_t max = length >= 0 ? length + 1 : -1;
      int64_t r = Index(exprs[i], max, false);
      // Both negative results of Index are kept as -1, so a bound that is unknown or already
      // reported takes no part in the order check below.
      if (r >= 0) v = r;
    } else if (i == 0) {
      // A missing low bound is 0. Missing high and max bounds become the length if it is known,
      // and otherwise stay -1.
      v = 0;
    } else if (length >= 0) {
      v = length;
    }
    ind[i] = v;
  }
  for (int i = 0; i < 2; i++) {
    // Only a known bound above 0 can have a smaller known bound after it. For s[3:2] the pair is 3
    // and 2, giving "2 < 3". The search stops at the first such pair, so one expression gets one
    // message of this kind.
    if (ind[i] > 0) {
      bool done = false;
      for (int j = i + 1; j < 3; j++) {
        if (ind[j] >= 0 && ind[j] < ind[i]) {
          Errorf(syntax::NodePos(exprs[j] ? exprs[j] : e), "invalid slice indices: " + std::to_string(ind[j]) + " < " +
                                                               std::to_string(ind[i]));
          done = true;
          break;
        }
      }
      if (done) break;
    }
  }
}

// Checks the elements of an array or slice literal and stores the length they call for in *maxOut.
// An element without a key follows the one before it: {5: a, b, 2: c} uses indices 5, 6 and 2 and
// gives 7. A negative length means no limit.
void Checker::KeyedElts(Type* elem, std::span<syntax::Expr* const> elts, int64_t length, int64_t* maxOut) {
  std::map<int64_t, bool> visited;
  int64_t index = 0, max = 0;
  for (syntax::Expr* e : elts) {
    bool validIndex = false;
    syntax::Expr* eval = e;
    if (auto* kv = syntax::As<syntax::KeyValueExpr>(e)) {
      Operand k;
      Expr(k, kv->key);
      if (IsValidIndex(k, "index", false)) {
        // The key must be a constant, because positions and length are settled while checking. A
        // rejected key leaves index where it was, and the value is still checked.
        if (k.mode == Mode::Constant && k.val.Int64Val()) {
          int64_t i = *k.val.Int64Val();
          if (length >= 0 && i >= length) {
            Errorf(syntax::NodePos(kv->key), std::string(kInvalidArg) + "index " + k.val.String() + " out of bounds [0:" +
                                                 std::to_string(length) + "]");
          } else {
            index = i;
            validIndex = true;
          }
        } else {
          Errorf(syntax::NodePos(e), "index " + ExprStr(kv->key) + " must be integer constant");
        }
      }
      eval = kv->value;
    } else if (length >= 0 && index >= length) {
      Errorf(syntax::NodePos(e), "index " + std::to_string(index) + " is out of bounds (>= " + std::to_string(length) + ")");
    } else {
      validIndex = true;
    }
    if (validIndex) {
      // Indices that were out of bounds or malformed do not get here, so they are not reported a
      // second time as duplicates.
      if (visited[index]) Errorf(syntax::NodePos(e), "duplicate index " + std::to_string(index) + " in array or slice literal");
      visited[index] = true;
    }
    index++;
    if (index > max) max = index;
    Operand x;
    // The element type is the hint that lets an inner literal leave out its type, as in
    // []Point{{1, 2}}.
    Expr(x, eval, elem);
    Assignment(x, elem, "array or slice literal");
  }
  *maxOut = max;
}

// typ is the type of the result and base the type whose elements are filled in. They differ when
// an elided literal stands for a pointer: in []*T{{}} the inner literal has typ *T and base T.
void Checker::CompositeLit(Operand& x, syntax::CompositeLit* e, Type* hint) {
  Type* typ = nullptr;
  Type* base = nullptr;
  if (e->type != nullptr) {
    auto* at = syntax::As<syntax::ArrayType>(e->type);
    auto* ell = at != nullptr ? syntax::As<syntax::Ellipsis>(at->len) : nullptr;
    if (ell != nullptr && ell->elt == nullptr) {
      // For [...]T the length is not known yet; -1 marks it as open until the elements have been
      // counted.
      typ = heap.New<Array>(-1, VarType(at->elt));
      base = typ;
    } else {
      typ = TypExpr(e->type);
      base = typ;
    }
  } else if (hint != nullptr) {
    typ = hint;
    Type* core = CoreType(typ);
    if (core == nullptr) {
      Errorf(syntax::NodePos(e), "invalid composite literal element type " + TS(typ) + " (no core type)");
      x.mode = Mode::Invalid;
      return;
    }
    bool isPtr = false;
    base = Deref(core, &isPtr);
  } else {
    Errorf(syntax::NodePos(e), "missing type in composite literal");
    std::vector<syntax::Expr*> vals;
    // Without a type there is nothing to check the elements against, so keys and values are
    // collected and passed to UseExprs.
    for (syntax::Expr* el : e->elts) {
      if (auto* kv = syntax::As<syntax::KeyValueExpr>(el)) {
        vals.push_back(kv->key);
        el = kv->value;
      }
      vals.push_back(el);
    }
    UseExprs(vals);
    x.mode = Mode::Invalid;
    return;
  }
  Type* utyp = CoreType(base);
  if (auto* st = As<Struct>(utyp)) {
    if (!e->elts.empty()) {
      auto& fields = st->fields;
      // The first element decides whether the literal is keyed or positional; an element of the
      // other form is then reported on its own. An empty literal skips both forms and is valid for
      // a struct of any size.
      if (syntax::As<syntax::KeyValueExpr>(e->elts[0]) != nullptr) {
        std::vector<bool> visited(fields.size(), false);
        for (syntax::Expr* el : e->elts) {
          auto* kv = syntax::As<syntax::KeyValueExpr>(el);
          if (kv == nullptr) {
            Errorf(syntax::NodePos(el), "mixture of field:value and value elements in struct literal");
            continue;
          }
          auto* key = syntax::As<syntax::Ident>(kv->key);
          Operand v;
          int fi = -1;
          if (key != nullptr) {
            for (size_t i = 0; i < fields.size(); i++) {
              Var* f = fields[i];
              // The blank name never matches a field, and an unexported field matches only if it
              // belongs to the package being checked.
              if (key->name != "_" && f->name() == key->name && (f->Exported() || f->pkg() == pkg)) fi = int(i);
            }
          }
          // Done before the key is judged, so the value is checked even if the field name turns
          // out to be wrong.
          Expr(v, kv->value);
          if (key == nullptr) {
            Errorf(syntax::NodePos(kv), "invalid field name " + ExprStr(kv->key) + " in struct literal");
            continue;
          }
          if (fi < 0) {
            Errorf(key->name_pos, "unknown field " + std::string(key->name) + " in struct literal of type " + TS(base));
            continue;
          }
          Var* fld = fields[size_t(fi)];
          // Ties the key identifier to its field, since the identifier names a member of the
          // struct and not something in scope.
          RecordUse(key, fld);
          Assignment(v, fld->type(), "struct literal");
          if (visited[size_t(fi)]) {
            Errorf(syntax::NodePos(kv), "duplicate field name " + std::string(key->name) + " in struct literal");
            continue;
          }
          visited[size_t(fi)] = true;
        }
      } else {
        for (size_t i = 0; i < e->elts.size(); i++) {
          syntax::Expr* el = e->elts[i];
          if (auto* kv = syntax::As<syntax::KeyValueExpr>(el)) {
            Errorf(syntax::NodePos(kv), "mixture of field:value and value elements in struct literal");
            continue;
          }
          Operand v;
          Expr(v, el);
          // The first surplus value ends the loop, so a long list gives one error. The check for
          // too few values below cannot be true in that case.
          if (i >= fields.size()) {
            Errorf(syntax::NodePos(v.expr), "too many values in struct literal of type " + TS(base));
            break;
          }
          Var* fld = fields[i];
          // Leaving out field names does not get round export rules: a positional value for
          // another package's unexported field is rejected.
          if (!fld->Exported() && fld->pkg() != pkg) {
            Errorf(syntax::NodePos(v.expr), "implicit assignment to unexported field " + fld->name() +
                                                " in struct literal of type " + TS(base));
            continue;
          }
          Assignment(v, fld->type(), "struct literal");
        }
        if (e->elts.size() < fields.size()) {
          Errorf(e->rbrace, "too few values in struct literal of type " + TS(base));
        }
      }
    }
  } else if (auto* a = As<Array>(utyp)) {
    int64_t n = 0;
    KeyedElts(a->elem, e->elts, a->len, &n);
    if (a->len < 0) {
      // Closes the open length. For [...]int{5: 1, 2} the count is 7. The type expression is
      // recorded only now, because it did not go through TypExpr and its length was unknown
      // before.
      a->len = n;
      if (e->type != nullptr) RecordTypeAndValue(e->type, Mode::TypeExpr, a, {});
    }
  } else if (auto* s = As<Slice>(utyp)) {
    int64_t n = 0;
    // A slice literal has no limit, and the count goes unused because the length is not part of
    // the type.
    KeyedElts(s->elem, e->elts, -1, &n);
  } else if (auto* m = As<Map>(utyp)) {
    bool keyIsIface = IsInterface(m->key);
    std::vector<std::pair<Constant, Type*>> seen;
    for (syntax::Expr* el : e->elts) {
      auto* kv = syntax::As<syntax::KeyValueExpr>(el);
      if (kv == nullptr) {
        Errorf(syntax::NodePos(el), "missing key in map literal");
        continue;
      }
      Operand k;
      Expr(k, kv->key, m->key);
      Assignment(k, m->key, "map literal");
      // Only keys with a known constant value can be compared while checking; others are accepted
      // without a duplicate test.
      if (k.mode == Mode::Constant && k.val.IsKnown()) {
        bool dup = false;
        for (auto& [v, t] : seen) {
          if (v.kind() == Constant::Kind::Bool || v.kind() == Constant::Kind::String || v.IsNumeric()) {
            // Numeric constants of different kinds are compared by value, so 1 and 1.0 are found
            // to be equal.
            bool sameKind = (v.kind() == k.val.kind()) || (v.IsNumeric() && k.val.IsNumeric());
            // With an interface key type the dynamic type is part of the key: int8(1) and int16(1)
            // have equal values but are two different keys, so the types must be identical too.
            if (sameKind && Constant::Compare(v, Token::Eql, k.val) && (!keyIsIface || Identical(t, k.type))) dup = true;
          }
        }
        if (dup) {
          Errorf(syntax::NodePos(kv->key), "duplicate key " + k.val.String() + " in map literal");
          continue;
        }
        seen.emplace_back(k.val, k.type);
      }
      Operand v;
      Expr(v, kv->value, m->elem);
      Assignment(v, m->elem, "map literal");
    }
  } else {
    std::vector<syntax::Expr*> vals;
    for (syntax::Expr* el : e->elts) {
      // Only the values are passed on here, as a key might be a field name that means nothing as
      // an expression.
      if (auto* kv = syntax::As<syntax::KeyValueExpr>(el)) el = kv->value;
      vals.push_back(el);
    }
    UseExprs(vals);
    // An invalid type has already caused an error, so only a missing core type or a valid type of
    // the wrong sort is reported. The word "element" is added if the type came from the hint.
    if (utyp == nullptr || IsValidType(utyp)) {
      std::string qual = e->type == nullptr ? " element" : "";
      std::string cause = utyp == nullptr ? " (no core type)" : "";
      Errorf(syntax::NodePos(e), "invalid composite literal" + qual + " type " + TS(typ) + cause);
    }
    x.mode = Mode::Invalid;
    return;
  }
  x.mode = Mode::Value;
  // The result takes typ and not base, so an elided &T literal has the pointer type its
  // surroundings expect.
  x.type = typ;
}

}  // namespace gointerp::types
