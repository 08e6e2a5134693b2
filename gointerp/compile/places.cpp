// This file implements assignable places (variables, fields, elements, map entries, pointees),
// taking addresses, and composite literals.
#include "gointerp/compile/func_compiler.h"
#include "gointerp/syntax/inspect.h"

namespace gointerp::compile {

namespace {

// Load and store instructions by representation.
Op loadOp(Repr r, Op w, Op ref, Op iface, Op any) {
  // Representation B falls to the default with whatever is not W, R or I. That last instruction is
  // the one callers emit with a type index, so the choice made here also decides which form of
  // emit they use.
  switch (r) {
    case Repr::W: return w;
    case Repr::R: return ref;
    case Repr::I: return iface;
    default: return any;
  }
}

// The index of the field a keyed element names (orElse when there is no such field).
size_t fieldIndexOf(const tc::Struct* st, const sx::Ident* key, size_t orElse) {
  // A null key, which callers get from casting a key that is not an identifier, matches nothing
  // and gives back the caller's running position.
  for (size_t k = 0; k < st->fields.size(); ++k) {
    if (key && st->fields[k]->name() == key->name) return k;
  }
  return orElse;
}

// Strips one pointer level, also from a named pointer type, and returns other types as they are.
// Callers can thus pass the type of x without asking whether x is a record or a pointer to one.
tc::Type* derefType(tc::Type* t) {
  if (auto* p = tc::As<tc::Pointer>(t->Underlying())) return p->elem;
  return t;
}

}  // namespace

// Tells compositeLitAs whether it may compute the field values before it makes the box. The W test
// matters because that path stores with a bare SetFW, which carries no type. Three W fields
// qualify, nine do not, and a struct without fields passes.
bool builtValuesFirst(const RType* t) {
  // A few words: their values fit in temporaries at once.
  constexpr size_t kMaxFields = 8;
  const RType* u = t->underlying();
  if (u->kind() != Kind::Struct || u->fields().size() > kMaxFields || t->isNative()) return false;
  for (const govalue::Field& f : u->fields()) {
    if (!f.type || reprOf(f.type) != Repr::W) return false;
  }
  return true;
}

// Returns a register through which the storage of x can be reached in place, so that x.f = 1
// changes x and not a copy. A pointer already leads there and is just evaluated, as is a value
// that has no address. The result may be the variable's own register, so callers must treat it as
// read-only.
uint16_t FuncCompiler::boxOf(sx::Expr* x, bool borrow) {
  if (auto* p = sx::As<sx::ParenExpr>(x)) return boxOf(p->x, borrow);
  tc::Type* t = ctypeOf(x);
  if (tc::As<tc::Pointer>(t->Underlying())) return expr(x);
  const tc::TypeAndValue* tv = unit.info.TypeOf(x);
  bool addressable = tv && tv->mode == tc::Mode::Variable;
  if (auto* id = sx::As<sx::Ident>(x)) addressable = tc::As<tc::Var>(unit.info.ObjectOf(id)) != nullptr;
  if (!addressable) return expr(x);
  // This function and place recurse into each other down a chain. For a.b[2].c with an array b,
  // place asks boxOf for a.b[2], which asks place, which asks boxOf for a.b, and so on until the
  // variable a.
  Place p = place(x, borrow);
  uint16_t r;
  switch (p.kind) {
    case Place::Reg: return p.base;
    case Place::Deref: return p.base;
    case Place::Field:
      r = temp(RK::Plain);
      b->emit(Op::GetFB, r, p.base, p.index);
      return r;
    // The element's word goes into a plain temporary through the W form, to be used in place as
    // the base of the next step.
    case Place::SliceElem:
      r = temp(RK::Plain);
      b->emit(Op::SlGetW, r, p.base, p.index);
      return r;
    case Place::ArrayElem:
      r = temp(RK::Plain);
      b->emit(Op::AGetW, r, p.base, p.index);
      return r;
    default: return expr(x);
  }
}

// Emits code for the operands of e (pointer, container, index or key) and describes the location,
// but neither reads nor writes it. loadPlace, store or addressOfPlace does that later, so the
// registers named in the Place must stay live and unchanged until then.
FuncCompiler::Place FuncCompiler::place(sx::Expr* e, bool borrow) {
  Place p;
  if (auto* id = sx::As<sx::Ident>(e); id && id->name == "_") return p;
  p.type = typeOf(e);
  switch (e->kind) {
    case sx::NodeKind::ParenExpr: return place(static_cast<sx::ParenExpr*>(e)->x, borrow);
    case sx::NodeKind::Ident: {
      auto* id = static_cast<sx::Ident*>(e);
      if (id->name == "_") {
        p.kind = Place::Blank;
        return p;
      }
      auto* v = tc::As<tc::Var>(unit.info.ObjectOf(id));
      if (!v) throw CompileError("cannot assign to " + std::string(id->name));
      VarLoc loc = varLoc(v);
      // For a variable in a cell the register holds the cell, so access goes through it; otherwise
      // the register is the variable.
      p.kind = loc.cell ? Place::Deref : Place::Reg;
      p.base = loc.reg;
      p.type = loc.type;
      // A record variable of this frame whose address never escapes can take a new box.
      p.aliased = isCellVar(v) || v->isGlobal() || !findVar(v);
      return p;
    }
    case sx::NodeKind::StarExpr:
      // No nil check is emitted here; addressOf adds its own for &*p, where no load or store would
      // follow.
      p.kind = Place::Deref;
      p.base = expr(static_cast<sx::StarExpr*>(e)->x);
      return p;
    case sx::NodeKind::SelectorExpr: {
      auto* sel = static_cast<sx::SelectorExpr*>(e);
      const tc::Selection* s = unit.info.SelectionOf(sel);
      if (!s || s->kind != tc::SelectionKind::FieldVal) {
        // A package variable: pkg.Var.
        if (auto* v = tc::As<tc::Var>(unit.info.ObjectOf(sel->sel))) {
          VarLoc loc = varLoc(v);
          p.kind = loc.cell ? Place::Deref : Place::Reg;
          p.base = loc.reg;
          return p;
        }
        throw CompileError("not an assignable selector");
      }
      uint16_t cur = boxOf(sel->x, borrow);
      tc::Type* ct = derefType(ctypeOf(sel->x));
      // The index path leads through embedded fields, and the last step is not emitted. With path
      // {1, 0}, field 1 of x is loaded as the new base and field 0 of that becomes the place, left
      // for the caller to load, store or address.
      for (size_t i = 0; i + 1 < s->index.size(); ++i) {
        const RType* st = rtype(ct);
        auto* strct = tc::As<tc::Struct>(ct->Underlying());
        tc::Type* ft = strct->fields[size_t(s->index[i])]->type();
        uint16_t next = temp(RK::Plain);
        // An embedded pointer is read as a word and an embedded record as its box. Either way the
        // register is a base for the next offset, and derefType makes the static type follow.
        b->emit(tc::As<tc::Pointer>(ft->Underlying()) ? Op::GetFW : Op::GetFB, next, cur,
                uint16_t(fieldOffset(st, s->index[i])));
        cur = next;
        ct = derefType(ft);
      }
      p.kind = Place::Field;
      p.base = cur;
      p.index = uint16_t(fieldOffset(rtype(ct), s->index.back()));
      return p;
    }
    case sx::NodeKind::IndexExpr: {
      auto* ix = static_cast<sx::IndexExpr*>(e);
      tc::Type* xt = ctypeOf(ix->x)->Underlying();
      if (auto* m = tc::As<tc::Map>(xt)) {
        p.kind = Place::MapElem;
        p.base = expr(ix->x);
        // For a map the index register holds the key, converted to the map's key type, so a
        // concrete key for an interface-keyed map is wrapped first. The map type is kept as well
        // because MapGet is emitted with it.
        p.index = temp(rtype(m->key));
        valueTo(ix->index, p.index, rtype(m->key));
        p.mapType = rtype(ctypeOf(ix->x));
        return p;
      }
      if (tc::As<tc::Slice>(xt)) {
        p.kind = Place::SliceElem;
        // 0xFFFF means that no borrowed slice is available, and the slice is then evaluated in the
        // ordinary way.
        p.base = borrow ? borrowedSliceOf(ix->x, ix->index) : 0xFFFF;
        if (p.base == 0xFFFF) p.base = expr(ix->x);
        p.index = expr(ix->index);
        return p;
      }
      p.kind = Place::ArrayElem;
      // The array's box may be borrowed from a slice: nothing may run before it is read.
      p.base = boxOf(ix->x, borrow && readOnlyExpr(ix->index));
      p.index = expr(ix->index);
      // Only a directly named array is looked up. If it has an entry, store must emit ASetWTracked
      // with that register instead of the plain store.
      if (auto* id = sx::As<sx::Ident>(ix->x)) {
        auto it = writtenRegs_.find(tc::As<tc::Var>(unit.info.ObjectOf(id)));
        if (it != writtenRegs_.end()) p.written = it->second;
      }
      return p;
    }
    default: throw CompileError(std::string("not assignable: ") + std::string(sx::NodeKindName(e->kind)));
  }
}

uint16_t FuncCompiler::loadPlace(const Place& p) {
  uint16_t out = temp(p.type);
  loadPlaceInto(p, out);
  return out;
}

void FuncCompiler::loadPlaceInto(const Place& p, uint16_t out) {
  const RType* t = p.type;
  Repr r = reprOf(t);
  // A variable in a register needs no load instruction, so this case leaves before a type index is
  // asked for.
  if (p.kind == Place::Reg) {
    move(t, out, p.base);
    return;
  }
  uint16_t ti = b->type(t);
  switch (p.kind) {
    case Place::Deref: {
      Op o = loadOp(r, Op::LoadW, Op::LoadR, Op::LoadI, Op::LoadT);
      if (o == Op::LoadT) b->emitX(o, out, p.base, 0, ti); else b->emit(o, out, p.base);
      break;
    }
    case Place::Field: {
      Op o = loadOp(r, Op::GetFW, Op::GetFR, Op::GetFI, Op::GetFT);
      if (o == Op::GetFT) b->emitX(o, out, p.base, p.index, ti); else b->emit(o, out, p.base, p.index);
      break;
    }
    case Place::SliceElem: {
      Op o = loadOp(r, Op::SlGetW, Op::SlGetR, Op::SlGetI, Op::SlGetT);
      if (o == Op::SlGetT) b->emitX(o, out, p.base, p.index, ti); else b->emit(o, out, p.base, p.index);
      break;
    }
    case Place::ArrayElem: {
      Op o = loadOp(r, Op::AGetW, Op::AGetR, Op::AGetI, Op::AGetT);
      if (o == Op::AGetT) b->emitX(o, out, p.base, p.index, ti); else b->emit(o, out, p.base, p.index);
      break;
    }
    // The type operand here is the map's, not that of the element being read.
    case Place::MapElem: b->emitX(Op::MapGet, out, p.base, p.index, b->type(p.mapType)); break;
    default: throw CompileError("cannot read this place");
  }
}

// The counterpart of loadPlaceInto, with the same choice of instruction. Note the operand order:
// the place's registers come first and src follows.
void FuncCompiler::store(const Place& p, uint16_t src) {
  const RType* t = p.type;
  Repr r = reprOf(t);
  uint16_t ti = b->type(t);
  switch (p.kind) {
    case Place::Blank: return;
    case Place::Reg:
      // Records and arrays have value semantics in Go, so the variable gets them through AssignBox
      // and not by a register move.
      if (r == Repr::B) {
        b->emit(Op::AssignBox, p.base, src);
      } else {
        move(t, p.base, src);
      }
      return;
    case Place::Deref: {
      Op o = loadOp(r, Op::StoreW, Op::StoreR, Op::StoreI, Op::StoreT);
      if (o == Op::StoreT) b->emitX(o, p.base, src, 0, ti); else b->emit(o, p.base, src);
      return;
    }
    case Place::Field: {
      Op o = loadOp(r, Op::SetFW, Op::SetFR, Op::SetFI, Op::SetFT);
      if (o == Op::SetFT) b->emitX(o, p.base, p.index, src, ti); else b->emit(o, p.base, p.index, src);
      return;
    }
    case Place::SliceElem: {
      Op o = loadOp(r, Op::SlSetW, Op::SlSetR, Op::SlSetI, Op::SlSetT);
      if (o == Op::SlSetT) b->emitX(o, p.base, p.index, src, ti); else b->emit(o, p.base, p.index, src);
      return;
    }
    case Place::ArrayElem: {
      Op o = loadOp(r, Op::ASetW, Op::ASetR, Op::ASetI, Op::ASetT);
      // The tracked store exists for words alone. Failing at compile time is better than emitting
      // a store that leaves the tracking register out of step.
      if (p.written != 0xFFFF) {
        if (o != Op::ASetW) throw CompileError("tracked array of non-word elements");
        b->emitX(Op::ASetWTracked, p.base, p.index, src, p.written);
      } else if (o == Op::ASetT) b->emitX(o, p.base, p.index, src, ti); else b->emit(o, p.base, p.index, src);
      return;
    }
    case Place::MapElem: b->emit(Op::MapSet, p.base, p.index, src); return;
  }
}

// A boxed value is its own box, so its address is a reference to that box, which the R loads fetch
// from the slot. Other values lie inside their container and need an address into it. With s.in a
// record and s.n an int, &s.in becomes GetFR and &s.n becomes AddrF.
void FuncCompiler::addressOfPlace(const Place& p, bool boxed, uint16_t dst) {
  switch (p.kind) {
    case Place::Reg:
      // findCellVars moves variables whose address is taken into cells, which arrive here as
      // Deref. An unboxed variable still in a register has no storage that a pointer could refer
      // to.
      if (!boxed) throw CompileError("address of a variable kept in a register");
      b->emit(Op::MoveRef, dst, p.base);
      return;
    case Place::Deref:
      b->emit(Op::MoveRef, dst, p.base);
      return;
    case Place::Field:
      if (boxed) {
        b->emit(Op::GetFR, dst, p.base, p.index);
      } else {
        b->emit(Op::AddrF, dst, p.base, p.index);
      }
      return;
    case Place::SliceElem:
      b->emit(boxed ? Op::SlGetR : Op::AddrSl, dst, p.base, p.index);
      return;
    case Place::ArrayElem:
      b->emit(boxed ? Op::AGetR : Op::AddrA, dst, p.base, p.index);
      return;
    default: throw CompileError("cannot take this address");
  }
}

void FuncCompiler::addressOf(sx::Expr* x, uint16_t dst) {
  if (auto* p = sx::As<sx::ParenExpr>(x)) return addressOf(p->x, dst);
  const RType* t = typeOf(x);
  bool boxed = reprOf(t) == Repr::B;
  if (auto* lit = sx::As<sx::CompositeLit>(x)) {
    uint16_t v = temp(t);
    compositeLit(lit, v);
    // The literal's fresh box can itself be the pointee. An unboxed literal first needs a cell to
    // live in, and its value is then stored there.
    if (boxed) {
      b->emit(Op::TakeR, dst, v);
    } else {
      b->emit(Op::NewCell, dst, b->type(t));
      store(Place{Place::Deref, dst, 0, t, nullptr}, v);
    }
    return;
  }
  Place p = place(x);
  // &*p is p, but still dereferences p.
  if (p.kind == Place::Deref && sx::As<sx::StarExpr>(x)) b->emit(Op::NilCheck, p.base);
  addressOfPlace(p, boxed, dst);
}

// Tells whether e names a variable that lives directly in reg; variables in cells do not count. A
// mention counts whether or not it is evaluated, which costs compositeLitAs at most an extra
// temporary. The walk stops at the first hit.
bool FuncCompiler::readsRegister(sx::Expr* e, uint16_t reg) {
  bool reads = false;
  sx::Inspect(e, [&](sx::Node* n) {
    if (auto* id = sx::As<sx::Ident>(n)) {
      const VarLoc* loc = findVar(tc::As<tc::Var>(unit.info.ObjectOf(id)));
      reads = reads || (loc && !loc->cell && loc->reg == reg);
    }
    return !reads;
  });
  return reads;
}

void FuncCompiler::compositeLit(sx::CompositeLit* e, uint16_t dst) { compositeLitAs(e, ctypeOf(e), dst); }

// The type comes separately from the literal so that an elided &T{...} can be compiled again with
// the pointee type. dst must already be a register suited to ct.
void FuncCompiler::compositeLitAs(sx::CompositeLit* e, tc::Type* ct, uint16_t dst) {
  const RType* t = rtype(ct);
  tc::Type* u = ct->Underlying();
  if (auto* p = tc::As<tc::Pointer>(u)) {
    // An elided &T{...} inside another literal.
    const RType* et = rtype(p->elem);
    uint16_t v = temp(et);
    compositeLitAs(e, p->elem, v);
    if (reprOf(et) == Repr::B) {
      b->emit(Op::TakeR, dst, v);
    } else {
      b->emit(Op::NewCell, dst, b->type(et));
      store(Place{Place::Deref, dst, 0, et, nullptr}, v);
    }
    return;
  }
  // An element: a value, or an elided &T{...} for pointer element types.
  auto element = [&](sx::Expr* v, const RType* et) {
    uint16_t r = temp(et);
    valueTo(v, r, et);
    return r;
  };
  // Values held in registers rather than boxes (time.Time, other native C++ objects): T{} is
  // their zero value. Native types hide their fields, so that is their only literal.
  auto* st = tc::As<tc::Struct>(u);
  if (e->elts.empty() && (t->isNative() || (st && reprOf(t) != Repr::B))) {
    b->emit(Op::Zero, dst, b->type(t));
    return;
  }
  if (t->isNative()) throw CompileError("composite literal with fields of native type " + t->string());
  const bool valuesFirst = st && builtValuesFirst(t);
  // The paths further down create the container in dst before evaluating elements, so x =
  // []int{x[1], x[0]} would read the new slice. The recursion ends after one step because v is a
  // new register that the literal cannot name.
  if (!valuesFirst && readsRegister(e, dst)) {
    // x = T{..., x...}: the literal is made beside x, which it reads, then takes its place.
    uint16_t v = temp(t);
    compositeLitAs(e, ct, v);
    take(t, dst, v);
    return;
  }
  if (valuesFirst) {
    // Every value is computed before the box is touched: dst may be a variable the values
    // read (r = Rect{r.h, r.w}), and a box that dst alone holds is cleared in place.
    std::vector<std::pair<uint16_t, uint16_t>> stores;  // field offset, value register
    for (sx::Expr* v : e->elts) {
      // One store is added per element, so the size so far is the position of an unkeyed value:
      // the third value goes to field 2.
      size_t fi = stores.size();
      if (auto* kv = sx::As<sx::KeyValueExpr>(v)) {
        fi = fieldIndexOf(st, sx::As<sx::Ident>(kv->key), fi);
        v = kv->value;
      }
      stores.emplace_back(uint16_t(fieldOffset(t, int(fi))), element(v, rtype(st->fields[fi]->type())));
    }
    // Fields the literal leaves out keep the zero value that the new box starts with.
    b->emit(Op::NewBox, dst, b->type(t));
    for (auto [offset, r] : stores) b->emit(Op::SetFW, dst, offset, r);
    return;
  }
  if (st) {
    b->emit(Op::NewBox, dst, b->type(t));
    for (size_t i = 0; i < e->elts.size(); ++i) {
      // Each value is stored and its temporaries released before the next, so a literal with many
      // fields does not hold many registers at once.
      size_t mark = markTemps();
      sx::Expr* v = e->elts[i];
      size_t fi = i;
      if (auto* kv = sx::As<sx::KeyValueExpr>(v)) {
        fi = fieldIndexOf(st, sx::As<sx::Ident>(kv->key), fi);
        v = kv->value;
      }
      const RType* ft = rtype(st->fields[fi]->type());
      uint16_t r = element(v, ft);
      store(Place{Place::Field, dst, uint16_t(fieldOffset(t, int(fi))), ft, nullptr}, r);
      releaseTemps(mark);
    }
    return;
  }
  if (auto* mt = tc::As<tc::Map>(u)) {
    b->emit(Op::MakeMap, dst, b->type(t));
    const RType* kt = rtype(mt->key);
    const RType* vt = rtype(mt->elem);
    // Entries are evaluated and inserted in source order, so when two computed keys turn out equal
    // the later value stays.
    for (sx::Expr* el : e->elts) {
      size_t mark = markTemps();
      auto* kv = sx::As<sx::KeyValueExpr>(el);
      if (!kv) throw CompileError("map literal element without key");
      uint16_t k = element(kv->key, kt);
      uint16_t v = element(kv->value, vt);
      b->emit(Op::MapSet, dst, k, v);
      releaseTemps(mark);
    }
    return;
  }
  // Arrays and slices: positions follow constant keys.
  tc::Type* elemT = nullptr;
  bool isSlice = false;
  if (auto* a = tc::As<tc::Array>(u)) {
    elemT = a->elem;
  } else if (auto* s = tc::As<tc::Slice>(u)) {
    elemT = s->elem;
    isSlice = true;
  } else {
    throw CompileError("composite literal of type " + t->string());
  }
  const RType* et = rtype(elemT);
  std::vector<std::pair<int64_t, sx::Expr*>> items;
  // A key moves the running position and len keeps the highest position plus one. For {5: a, b, 2:
  // c} the positions are 5, 6 and 2, and len is 7.
  int64_t pos = 0, len = 0;
  for (sx::Expr* el : e->elts) {
    sx::Expr* v = el;
    if (auto* kv = sx::As<sx::KeyValueExpr>(el)) {
      const tc::TypeAndValue* kt = unit.info.TypeOf(kv->key);
      pos = kt ? kt->value.Int64Val().value_or(pos) : pos;
      v = kv->value;
    }
    items.push_back({pos, v});
    ++pos;
    len = std::max(len, pos);
  }
  if (isSlice) {
    // MakeSlice is given the first of two adjacent registers, both set to len, hence a window
    // instead of two separate temporaries.
    uint16_t n = window(2);
    b->emitBx(Op::LoadInt, n, uint32_t(int32_t(len)));
    b->emitBx(Op::LoadInt, uint16_t(n + 1), uint32_t(int32_t(len)));
    b->emit(Op::MakeSlice, dst, n, b->type(t));
    releaseWindow(n);
  } else {
    b->emit(Op::NewBox, dst, b->type(t));
  }
  // Taken before the loop's marks, so releaseTemps leaves it alone and one register serves all
  // items. It is loaded after the element is evaluated, right before the store that uses it.
  uint16_t idx = temp(RK::Plain);
  for (auto& [i, v] : items) {
    size_t mark = markTemps();
    uint16_t r = element(v, et);
    b->emitBx(Op::LoadInt, idx, uint32_t(int32_t(i)));
    store(Place{isSlice ? Place::SliceElem : Place::ArrayElem, dst, idx, et, nullptr}, r);
    releaseTemps(mark);
  }
}

}  // namespace gointerp::compile
