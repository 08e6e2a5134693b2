// This file implements package reflect's natives: questions about type descriptors and the
// reading, writing and making of values behind reflect.Value.
#include <algorithm>
#include <map>
#include <mutex>
#include <shared_mutex>

#include "govalue/map.h"
#include "govalue/memory.h"
#include "govalue/methods.h"
#include "govalue/strconv.h"
#include "gointerp/stdlib/packages_list.h"
#include "gointerp/stdlib/reflect_deep.h"
#include "gointerp/stdlib/reflect_rules.h"
#include "gointerp/vm/channel.h"
#include "gointerp/vm/runtime.h"
#include "gointerp/vm/slowpath.h"

namespace gointerp::stdlib {

namespace {

using govalue::Box;
using govalue::Kind;
using govalue::Type;
using govalue::Value;
using govalue::Word;

// Descriptors travel through scripts as uintptr fields of reflect's own unexported types.
const Type* T(uint64_t t) { return reinterpret_cast<const Type*>(t); }
// Inverse of T: the number is the descriptor's address, so equal ids mean the same descriptor, and
// a null descriptor becomes 0, which selectOn uses to recognize a case without an element type.
uint64_t id(const Type* t) { return reinterpret_cast<uint64_t>(t); }

// One entry of a type's method set as reflect lists it.
struct MethodEntry {
  // An empty pkgPath marks an exported method; only entries taken from interfaces can carry a
  // path.
  std::string name, pkgPath;
  const Type* type;  // for concrete types, with the receiver as first parameter
};

// Builds the type of the method as a plain function: String() string asked for on *T becomes
// func(*T) string. The receiver goes in front, so a variadic parameter stays last and the flag can
// be carried over unchanged.
const Type* withReceiver(const Type* recv, const Type* sig) {
  std::vector<const Type*> params{recv};
  for (const Type* p : sig->params()) params.push_back(p);
  std::vector<const Type*> results(sig->results().begin(), sig->results().end());
  return govalue::funcOf(std::move(params), std::move(results), sig->isVariadic());
}

// Interfaces list all their methods; other types their exported methods, sorted by name.
std::vector<MethodEntry> methodSet(const Type* t) {
  std::vector<MethodEntry> out;
  if (t->kind() == Kind::Interface) {
    // The descriptor's order is kept as it is. The binary search in typeMethodIndex runs on this
    // list too, so that order has to be by name.
    for (const govalue::InterfaceMethod& m : t->interfaceMethods()) out.push_back({m.name, m.pkgPath, m.sig});
    return out;
  }
  // The holder is the type whose declared methods are read, while t stays the type the question
  // was about. They differ for an unnamed pointer: *T lists what is declared on T.
  const Type* holder = t;
  bool viaPointer = false;
  if (t->kind() == Kind::Pointer && !t->isNamed()) {
    holder = t->elem();
    viaPointer = true;
    // A pointer to a pointer or to an interface has no methods in Go, even when the type it points
    // to has some.
    if (holder->kind() == Kind::Pointer || holder->kind() == Kind::Interface) return out;
  }
  for (const auto& m : holder->methods()) {
    // Methods with a pointer receiver belong to *T only. If T declares A on T and B on *T, asking
    // for T lists A, and asking for *T lists both.
    if (!m->pkgPath.empty() || (m->pointerReceiver && !viaPointer)) continue;
    // The receiver parameter is t and not holder, so a value method listed for *T takes a *T.
    out.push_back({m->name, "", withReceiver(t, m->sig)});
  }
  return out;
}

// Per-descriptor method sets are asked for over and over by index: keep them.
const std::vector<MethodEntry>& cachedMethodSet(const Type* t) {
  static std::mutex mu;
  static std::map<const Type*, std::vector<MethodEntry>> cache;
  // The set is computed with the lock held, so a type is worked out once even when several threads
  // ask together.
  std::lock_guard<std::mutex> lock(mu);
  auto it = cache.find(t);
  if (it == cache.end()) it = cache.emplace(t, methodSet(t)).first;
  // The reference is used after the lock is released. That works because std::map does not move
  // its nodes on insertion and entries are never erased or changed here.
  return it->second;
}

// The words of one value of type t, released when the holder goes (a panic included).
struct HeldWords {
  explicit HeldWords(const Type* type) : t(type) {}
  HeldWords(const Type* type, const Value& v) : t(type) { v.toWords(t, w); }
  // Copying is ruled out because two holders of the same words would each release them.
  HeldWords(const HeldWords&) = delete;
  HeldWords& operator=(const HeldWords&) = delete;
  ~HeldWords() { govalue::destroyWords(t, w); }
  const Type* t;
  // toWords writes straight into this array, so a value passed through a holder must fit in two
  // words. The zero start gives the destructor defined contents even before a value is written.
  Word w[2] = {};
};

// Runs a map operation, turning a key Go cannot hash into Go's run-time error.
template <class F>
auto hashingKey(F f) {
  try {
    return f();
  } catch (const govalue::UncomparableError& e) {
    // The exception's type is the part that cannot be hashed. A key held in an interface whose
    // dynamic type is []int gives "hash of unhashable type []int".
    govalue::panicRuntime("hash of unhashable type " + e.type()->string());
  }
}

// Being noreturn, it lets callers use the object right after their null test without another
// branch.
[[noreturn]] void panicNil() { govalue::panicRuntime("invalid memory address or nil pointer dereference"); }

// A pointer of type *elem to the word at offset inside box: the record's or array's own
// box when the element is one, an interior pointer otherwise.
Value pointerInto(Box* box, size_t offset, const Type* elem) {
  const Type* pt = govalue::pointerTo(elem);
  // The slot of a boxed element holds a reference to the element's own box, so the pointer shares
  // that box and writes through it show up in the enclosing value.
  if (elem->isBoxedValue()) return Value::ofObject(pt, box->data()[offset].obj);
  // Offsets count words of the box, not bytes, and are narrowed to 32 bits here.
  return Value::ofObject(pt, new govalue::InteriorPtr(box, uint32_t(offset)));
}

// Reads a script's slice of uintptr descriptors as numbers in order, ready for T.
std::vector<uint64_t> typeList(const Value& s) {
  std::vector<uint64_t> out;
  for (const Value& v : bind::elementsOf(s)) out.push_back(v.toUint());
  return out;
}

// Natives hand lists of mixed types back to Go as []any, where each item keeps its own dynamic
// type. The slice type is looked up once and reused.
Value anySlice(std::span<const Value> items) {
  static const Type* t = govalue::sliceOf(govalue::types::Any());
  return bind::makeSlice(t, items);
}

// StructTag.Lookup: the conventional `key:"value" key2:"value2"` form.
std::pair<std::string, bool> tagLookup(std::string_view tag, std::string_view key) {
  while (!tag.empty()) {
    size_t i = 0;
    while (i < tag.size() && tag[i] == ' ') ++i;
    tag.remove_prefix(i);
    if (tag.empty()) break;
    i = 0;
    while (i < tag.size() && uint8_t(tag[i]) > ' ' && tag[i] != ':' && tag[i] != '"' && tag[i] != 0x7f) ++i;
    // Without a name followed directly by a colon and a quote, the rest of the tag is ignored.
    // Pairs before this point have already been tried.
    if (i == 0 || i + 1 >= tag.size() || tag[i] != ':' || tag[i + 1] != '"') break;
    std::string_view name = tag.substr(0, i);
    // Drops the name and the colon but keeps the opening quote, so the scan for the closing one
    // starts at index 1. For json:"a" xml:"b" the rest is now "a" xml:"b", and the scan stops at
    // index 2.
    tag.remove_prefix(i + 1);
    i = 1;
    while (i < tag.size() && tag[i] != '"') {
      // A backslash also skips the character after it, so an escaped quote does not end the value.
      if (tag[i] == '\\') ++i;
      ++i;
    }
    if (i >= tag.size()) break;
    // Both quotes stay in the piece because Unquote expects a complete Go string literal.
    std::string_view quoted = tag.substr(0, i + 1);
    tag.remove_prefix(i + 1);
    if (name == key) {
      std::optional<std::string> v = govalue::strconv::Unquote(quoted);
      if (!v) break;
      return {*v, true};
    }
  }
  // The flag tells a missing key, or a value that does not unquote, from a key present with an
  // empty value.
  return {"", false};
}

// The one *rtype of a descriptor. Each interpreter compiles package reflect itself, so the
// key includes the interpreter's *rtype type (proto's type); entries live as long as the
// descriptors they wrap, which are never freed.
Value rtypeOf(uint64_t t, const Value& proto) {
  static std::shared_mutex mu;
  static std::map<std::pair<const Type*, const Type*>, Value> cache;
  const Type* pt = proto.type();
  std::pair<const Type*, const Type*> key{pt, T(t)};
  {
    // Most lookups should find their entry, so they take a shared lock and can run side by side.
    std::shared_lock<std::shared_mutex> lock(mu);
    if (auto it = cache.find(key); it != cache.end()) return it->second;
  }
  std::unique_lock<std::shared_mutex> lock(mu);
  // Another thread may have added the entry between the two locks. try_emplace tests again, and
  // only the thread that really inserted builds the box, which keeps the *rtype unique and lets
  // pointer comparison stand for type identity.
  auto [it, added] = cache.try_emplace(key);
  if (added) {
    const Type* rt = pt->underlying()->elem();
    Box* box = Box::makeValue(rt);
    auto fields = rt->underlying()->fields();
    // The order is fixed by the Go declaration of rtype: its first field takes the descriptor and
    // its second the kind. Changing those fields there means changing these lines.
    box->data()[fields[0].offset].u = t;
    box->data()[fields[1].offset].u = uint64_t(T(t)->kind());
    it->second = Value::ofObject(pt, box);
  }
  return it->second;
}

// Binds the questions about types. Descriptors arrive as numbers and are used at once, so the Go
// side must pass a live descriptor of a fitting kind and an index within range.
void typeNatives(bind::Registry& r) {
  r.fn("rtypeOf", rtypeOf);
  r.fn("typeOf", [](const Value& v) { return id(v.type()); });
  r.fn("typeKind", [](uint64_t t) { return uint64_t(T(t)->kind()); });
  r.fn("typeString", [](uint64_t t) { return T(t)->string(); });
  r.fn("typeName", [](uint64_t t) {
    const Type* x = T(t);
    if (x->isNamed()) return x->name();
    // A type with no name of its own that reflectrules::named still accepts is named by its
    // printed form; for the others the name is empty.
    return reflectrules::named(x) ? x->string() : std::string();
  });
  r.fn("typePkgPath", [](uint64_t t) { return T(t)->isNamed() ? T(t)->pkgPath() : std::string(); });
  r.fn("typeElem", [](uint64_t t) { return id(T(t)->elem()); });
  r.fn("typeKey", [](uint64_t t) { return id(T(t)->key()); });
  r.fn("typeLen", [](uint64_t t) { return T(t)->len(); });
  // The codes work as bits, 1 for receive and 2 for send, so a channel open both ways is 3. chanOf
  // reads the same codes and takes anything but 1 or 2 as both.
  r.fn("typeChanDir", [](uint64_t t) {
    switch (T(t)->chanDir()) {
      case govalue::ChanDir::Recv: return int64_t(1);
      case govalue::ChanDir::Send: return int64_t(2);
      default: return int64_t(3);
    }
  });
  r.fn("typeNumField", [](uint64_t t) { return int64_t(T(t)->fields().size()); });
  r.fn("typeField", [](uint64_t t, int64_t i) {
    const govalue::Field& f = T(t)->fields()[size_t(i)];
    // The offset comes from reflectrules::fieldOffset and not from f.offset, which counts words
    // within the interpreter's own box.
    return std::tuple<std::string, std::string, uint64_t, std::string, bool, uint64_t>{
        f.name, f.pkgPath, id(f.type), f.tag, f.embedded, reflectrules::fieldOffset(T(t), size_t(i))};
  });
  r.fn("typeFieldType", [](uint64_t t, int64_t i) {
    const govalue::Field& f = T(t)->fields()[size_t(i)];
    return std::pair<uint64_t, bool>{id(f.type), f.pkgPath.empty()};
  });
  r.fn("typeFieldIndex", [](uint64_t t, std::string_view name) {
    auto fs = T(t)->fields();
    int64_t found = -1;
    bool embedded = false;
    for (size_t i = 0; i < fs.size(); ++i) {
      // The first match is kept, but the loop goes on to the end because the second result must
      // say whether any field at all is embedded.
      if (fs[i].name == name && found < 0) found = int64_t(i);
      embedded = embedded || fs[i].embedded;
    }
    return std::pair<int64_t, bool>{found, embedded};
  });
  r.fn("typeMethodIndex", [](uint64_t t, std::string_view name) -> int64_t {
    const std::vector<MethodEntry>& ms = cachedMethodSet(T(t));
    // lower_bound finds the first name not less than the one wanted, so the equality test below is
    // what tells a hit from a neighbour. The index counts in the same cached list that typeMethod
    // uses.
    auto it = std::lower_bound(ms.begin(), ms.end(), name, [](const MethodEntry& m, std::string_view n) { return m.name < n; });
    return it != ms.end() && it->name == name ? int64_t(it - ms.begin()) : -1;
  });
  r.fn("tagLookup", tagLookup);
  r.fn("typeNumIn", [](uint64_t t) { return int64_t(T(t)->params().size()); });
  r.fn("typeIn", [](uint64_t t, int64_t i) { return id(T(t)->params()[size_t(i)]); });
  r.fn("typeNumOut", [](uint64_t t) { return int64_t(T(t)->results().size()); });
  r.fn("typeOut", [](uint64_t t, int64_t i) { return id(T(t)->results()[size_t(i)]); });
  r.fn("typeVariadic", [](uint64_t t) { return T(t)->isVariadic(); });
  r.fn("typeNumMethod", [](uint64_t t) { return int64_t(cachedMethodSet(T(t)).size()); });
  r.fn("typeMethod", [](uint64_t t, int64_t i) {
    const MethodEntry& m = cachedMethodSet(T(t))[size_t(i)];
    return std::tuple<std::string, std::string, uint64_t>{m.name, m.pkgPath, id(m.type)};
  });
  r.fn("typeImplements", [](uint64_t t, uint64_t u) { return T(t)->implements(T(u)); });
  r.fn("typeAssignableTo", [](uint64_t t, uint64_t u) { return reflectrules::assignable(T(t), T(u)); });
  r.fn("typeConvertibleTo", [](uint64_t t, uint64_t u) { return reflectrules::convertible(T(t), T(u)); });
  r.fn("typeComparable", [](uint64_t t) { return T(t)->comparable(); });
  r.fn("typeSize", [](uint64_t t) { return reflectrules::sizeOf(T(t)); });
  r.fn("typeAlign", [](uint64_t t) { return int64_t(reflectrules::alignOf(T(t))); });
  r.fn("pointerTo", [](uint64_t t) { return id(govalue::pointerTo(T(t))); });
  r.fn("sliceOf", [](uint64_t t) { return id(govalue::sliceOf(T(t))); });
  r.fn("arrayOf", [](int64_t n, uint64_t t) { return id(govalue::arrayOf(n, T(t))); });
  r.fn("mapOf", [](uint64_t k, uint64_t e) { return id(govalue::mapOf(T(k), T(e))); });
  r.fn("chanOf", [](int64_t dir, uint64_t t) {
    govalue::ChanDir d = dir == 1 ? govalue::ChanDir::Recv : dir == 2 ? govalue::ChanDir::Send : govalue::ChanDir::Both;
    return id(govalue::chanOf(d, T(t)));
  });
  r.fn("funcOf", [](const Value& in, const Value& out, bool variadic) {
    std::vector<const Type*> params, results;
    for (uint64_t t : typeList(in)) params.push_back(T(t));
    for (uint64_t t : typeList(out)) results.push_back(T(t));
    return id(govalue::funcOf(std::move(params), std::move(results), variadic));
  });
  r.fn("structOf", [](const Value& names, const Value& pkgPaths, const Value& types, const Value& tags,
                      const Value& embedded) {
    // The slices run in parallel, one entry per field, and names sets the count, so the others
    // must be at least as long.
    std::vector<std::string> ns = bind::stringsOf(names), ps = bind::stringsOf(pkgPaths), ts = bind::stringsOf(tags);
    std::vector<uint64_t> tys = typeList(types);
    std::vector<Value> emb = bind::elementsOf(embedded);
    std::vector<govalue::Field> fields;
    for (size_t i = 0; i < ns.size(); ++i) {
      govalue::Field f;
      f.name = ns[i];
      f.type = T(tys[i]);
      f.pkgPath = ps[i];
      f.embedded = emb[i].toBool();
      f.tag = ts[i];
      fields.push_back(std::move(f));
    }
    return id(govalue::structOf(std::move(fields)));
  });
}

void valueNatives(bind::Registry& r) {
  r.fn("load", [](const Value& p) {
    // The test comes before the read so that a nil pointer ends in Go's own run-time error.
    if (!p.object()) panicNil();
    return p.deref();
  });
  r.fn("store", [](const Value& p, const Value& x) { bind::store(p, x); });
  r.fn("fieldValue", [](const Value& v, int64_t i) { return v.field(size_t(i)); });
  r.fn("fieldAddr", [](const Value& p, int64_t i) {
    if (!p.object()) panicNil();
    const Type* st = p.type()->underlying()->elem();
    const govalue::Field& f = st->underlying()->fields()[size_t(i)];
    // A pointer to a struct refers to the struct's box itself, which is why the object can be used
    // as a Box here.
    return pointerInto(static_cast<Box*>(p.object()), f.offset, f.type);
  });
  r.fn("indexValue", [](const Value& v, int64_t i) { return v.index(i); });
  r.fn("elemAddr", [](const Value& v, int64_t i) {
    if (v.kind() == Kind::Slice) {
      govalue::SliceObj* s = v.sliceObj();
      const Type* elem = v.type()->underlying()->elem();
      // Measured from the start of the backing array and not of the slice: with one-word items,
      // element 1 of a slice starting at item 2 has offset 3. The pointer thus refers to the array
      // and does not depend on the slice object.
      size_t offset = size_t(s->at(i) - s->backing()->data());
      return pointerInto(s->backing(), offset, elem);
    }
    // A pointer to an array: the array's own box.
    if (!v.object()) panicNil();
    const Type* elem = v.type()->underlying()->elem()->underlying()->elem();
    // Elements lie one after another in the box, valueWords apart, so element 3 of a two-word type
    // starts at word 6.
    return pointerInto(static_cast<Box*>(v.object()), size_t(i) * elem->valueWords(), elem);
  });
  r.fn("length", [](const Value& v) -> int64_t {
    // A nil channel has no object to ask, and Go defines its length as 0.
    if (v.kind() == Kind::Chan) return v.object() ? static_cast<vm::ChanObj*>(v.object())->length() : 0;
    return v.len();
  });
  r.fn("capacity", [](const Value& v) -> int64_t {
    switch (v.kind()) {
      case Kind::Slice: return v.object() ? v.sliceObj()->cap() : 0;
      case Kind::Chan: return v.object() ? static_cast<vm::ChanObj*>(v.object())->capacity() : 0;
      default: return v.len();
    }
  });
  r.fn("isNilValue", [](const Value& v) { return v.isNilLike(); });
  r.fn("isZeroValue", [](const Value& v) { return reflectdeep::isZero(v); });
  r.fn("retype", [](const Value& v, uint64_t t) { return reflectrules::retype(v, T(t)); });
  r.fn("convertValue", [](const Value& v, uint64_t t) { return reflectrules::convert(v, T(t)); });
  r.fn("zeroOf", [](uint64_t t) { return Value::zero(T(t)); });
  r.fn("newOf", [](uint64_t t) {
    const Type* x = T(t);
    // A boxed type is its own box, so the new pointer refers to that directly. Other types get a
    // box with room for one item.
    if (x->isBoxedValue()) return Value::ofObject(govalue::pointerTo(x), Box::makeValue(x));
    return Value::ofObject(govalue::pointerTo(x), Box::makeItems(x, 1));
  });
  r.fn("makeSliceOf", [](uint64_t t, int64_t n, int64_t c) {
    // As make does, with its limits and errors.
    vm::Reg dst{};
    vm::makeSlice(dst, T(t), n, c);
    return Value::adopt(T(t), dst.w0);
  });
  r.fn("makeMapOf", [](uint64_t t, int64_t n) {
    // The count is only a size hint. A negative one is raised to 0 first, as the cast to size_t
    // would turn it into a huge number.
    return Value::ofObject(T(t), new govalue::MapObj(T(t), size_t(std::max<int64_t>(n, 0))));
  });
  r.fn("makeChanOf", [](uint64_t t, int64_t n) { return Value::ofObject(T(t), vm::ChanObj::make(T(t), n)); });
  r.fn("mapGet", [](const Value& m, const Value& k) {
    bool found = false;
    Value v = hashingKey([&] { return m.mapGet(k, &found); });
    // A missing key gives an empty Value instead of the element type's zero, so absence stays
    // visible to the caller.
    return std::pair<Value, bool>{found ? v : Value(), found};
  });
  r.fn("mapSet", [](const Value& m, const Value& k, const Value& v) {
    const Type* mt = m.type()->underlying();
    // Key and value are laid out as the map's own key and element types, which may be interfaces
    // while the arguments are concrete. The holders release the words even when hashing the key
    // throws.
    HeldWords key(mt->key(), k), val(mt->elem(), v);
    hashingKey([&] {
      m.mapObj()->store(key.w, val.w);
      return 0;
    });
  });
  r.fn("mapDelete", [](const Value& m, const Value& k) {
    // Deleting from a nil map does nothing in Go, and there is no MapObj to call.
    if (!m.object()) return;
    HeldWords key(m.type()->underlying()->key(), k);
    hashingKey([&] { return m.mapObj()->erase(key.w); });
  });
  r.fn("mapEntries", [](const Value& m) {
    std::vector<Value> keys, vals;
    if (govalue::MapObj* mo = m.mapObj()) {
      const Type* mt = m.type()->underlying();
      for (size_t pos = 0; pos < mo->positions(); ++pos) {
        const Word* key;
        Word* val;
        // Positions can be vacant, and entry reports those as false. Keys and values are added
        // together, so equal indexes in the two lists belong to the same entry.
        if (!mo->entry(pos, &key, &val)) continue;
        keys.push_back(Value::fromWords(mt->key(), key));
        vals.push_back(Value::fromWords(mt->elem(), val));
      }
    }
    return std::pair<Value, Value>{anySlice(keys), anySlice(vals)};
  });
  r.fn("callFunc", [](const Value& f, const Value& args) {
    std::vector<Value> in = bind::elementsOf(args);
    // Interface-typed parameters and results travel as their dynamic values.
    std::vector<Value> out = static_cast<govalue::FuncObj*>(f.object())->call(in);
    return anySlice(out);
  });
  r.fn("methodOf", [](const Value& recv, std::string_view name) {
    const govalue::Method* m = govalue::findMethod(recv, name);
    if (!m) bind::panicText("reflect: method " + std::string(name) + " not found");
    // recv is captured by value, so the bound function keeps its receiver, as a Go method value
    // does. m->sig has no receiver parameter, so callers pass just the ordinary arguments.
    return bind::funcValue(m->sig, [recv, m](std::span<const Value> args) { return govalue::callMethod(recv, *m, args); });
  });
  r.fn("makeFuncOf", [](uint64_t t, const Value& body) {
    return bind::funcValue(T(t), [body](std::span<const Value> args) {
      // The script's body takes one []any and returns one: a call with 1 and "a" passes it a
      // single argument holding both, and out[0] is unpacked into the separate results that t
      // promises.
      Value in[] = {anySlice(args)};
      std::vector<Value> out = static_cast<govalue::FuncObj*>(body.object())->call(in);
      return bind::elementsOf(out[0]);
    });
  });
  r.fn("swapItems", [](const Value& s, int64_t i, int64_t j) { bind::swapElements(s, i, j); });
  r.fn("copyItems", [](const Value& dst, const Value& src) -> int64_t {
    if (!dst.object()) return 0;
    govalue::SliceObj* d = dst.sliceObj();
    const Type* elem = dst.type()->underlying()->elem();
    if (src.kind() == Kind::String) {
      std::string_view s = src.str();
      int64_t n = std::min<int64_t>(d->len(), int64_t(s.size()));
      // Bytes are written straight into the items' words, so the destination must have byte-sized
      // elements. A slice of length 3 takes the first three bytes of "hello".
      for (int64_t i = 0; i < n; ++i) d->at(i)->u = uint8_t(s[size_t(i)]);
      return n;
    }
    if (!src.object()) return 0;
    govalue::SliceObj* s = src.sliceObj();
    int64_t n = std::min(d->len(), s->len());
    // Overlapping windows of one backing array copy as memmove does.
    std::vector<Value> items;
    // All sources are read before the first write. Copying s = [1 2 3] onto s[1:] reads 1 and 2
    // and leaves [1 1 2]; item by item, the second read would already see the overwritten 1.
    for (int64_t i = 0; i < n; ++i) items.push_back(Value::fromWords(elem, s->at(i)));
    for (int64_t i = 0; i < n; ++i) bind::setElement(dst, i, items[size_t(i)]);
    return n;
  });
  r.fn("appendItems", [](const Value& s, const Value& xs) {
    std::vector<Value> items = bind::elementsOf(s);
    std::vector<Value> more = bind::elementsOf(xs);
    const Type* elem = s.type()->underlying()->elem();
    govalue::SliceObj* old = s.object() ? s.sliceObj() : nullptr;
    int64_t n = old ? old->len() : 0;
    int64_t need = n + int64_t(more.size());
    if (old && need <= old->cap()) {
      // Room in the backing array: the new items go there, as append does.
      size_t offset = size_t(old->ptr() - old->backing()->data()) / std::max<size_t>(old->itemWords(), 1);
      // The result is a new slice object over the same backing array. The old one keeps its
      // length, yet other slices reaching these positions see the new items.
      Value grown = Value::ofObject(s.type(), new govalue::SliceObj(old->backing(), offset, need, old->cap()));
      for (size_t i = 0; i < more.size(); ++i) bind::setElement(grown, n + int64_t(i), more[i]);
      return grown;
    }
    // Capacity doubles below 256 items and grows by a quarter from there, but is never less than
    // needed: 3 items plus 1 give 6, 400 plus 1 give 500, and 0 plus 5 give 5.
    int64_t cap = std::max<int64_t>(need, n < 256 ? 2 * n : n + n / 4);
    Value grown = Value::ofObject(s.type(), govalue::SliceObj::make(elem, need, cap));
    for (int64_t i = 0; i < n; ++i) bind::setElement(grown, i, items[size_t(i)]);
    for (size_t i = 0; i < more.size(); ++i) bind::setElement(grown, n + int64_t(i), more[i]);
    return grown;
  });
  r.fn("sliceOfValue", [](const Value& v, int64_t i, int64_t j, int64_t k, bool) {
    if (v.kind() == Kind::String) return Value::ofString(v.type(), v.str().substr(size_t(i), size_t(j - i)));
    if (v.kind() == Kind::Slice) {
      govalue::SliceObj* s = v.sliceObj();
      // A nil slice stays nil when sliced, so it is returned unchanged.
      if (!s) return v;
      // The pointer difference counts words while a SliceObj offset counts items. A slice starting
      // 6 words in with two-word items has offset 3. The lower bound of 1 avoids a division by
      // zero for items that take no words.
      size_t offset = size_t(s->ptr() - s->backing()->data()) / std::max<size_t>(s->itemWords(), 1);
      // Length and capacity are counted from i, so bounds 1, 3 and 5 give length 2 and capacity 4
      // on the shared backing array.
      return Value::ofObject(v.type(), new govalue::SliceObj(s->backing(), offset + size_t(i), j - i, k - i));
    }
    // A pointer to an array.
    if (!v.object()) panicNil();
    const Type* at = v.type()->underlying()->elem();
    // The array's own box becomes the backing array, so writes through the slice change the array.
    return Value::ofObject(govalue::sliceOf(at->underlying()->elem()),
                           new govalue::SliceObj(static_cast<Box*>(v.object()), size_t(i), j - i, k - i));
  });
  r.fn("pointerBits", [](const Value& v) -> uint64_t {
    if (!v.object()) return 0;
    if (v.kind() == Kind::Slice) return reinterpret_cast<uint64_t>(v.sliceObj()->ptr());
    if (v.kind() == Kind::Pointer) {
      govalue::PointerIdentity pid = govalue::pointerIdentity(v.object());
      // Two InteriorPtr objects can refer to the same word, so their own addresses would differ.
      // Owner plus offset gives equal pointers equal numbers; a word is 8 bytes, so offset 3 adds
      // 24.
      return reinterpret_cast<uint64_t>(pid.owner) + 8 * uint64_t(pid.offset);
    }
    return reinterpret_cast<uint64_t>(v.object());
  });
  r.fn("boolValue", [](const Value& v) { return v.toBool(); });
  r.fn("intValue", [](const Value& v) { return v.toInt(); });
  r.fn("uintValue", [](const Value& v) { return v.toUint(); });
  r.fn("floatValue", [](const Value& v) { return v.toFloat(); });
  r.fn("stringValue", [](const Value& v) { return v.toString(); });
  r.fn("valuesEqual", [](const Value& a, const Value& b) {
    try {
      return govalue::equal(a, b);
    } catch (const govalue::UncomparableError& e) {
      // Names the part that cannot be compared, as Go's field-by-field comparison does.
      bind::panicText("reflect.Value.Equal: values of type " + e.type()->string() + " are not comparable");
    }
  });
  r.fn("deepEqual", [](const Value& a, const Value& b) { return reflectdeep::deepEqual(a, b); });
  r.fn("chanSend", [](const Value& ch, const Value& x) {
    HeldWords v(ch.type()->underlying()->elem(), x);
    vm::chanSend(*vm::Goroutine::current(), static_cast<vm::ChanObj*>(ch.object()), v.w);
  });
  r.fn("chanRecv", [](const Value& ch) {
    HeldWords v(ch.type()->underlying()->elem());
    // Gives the words a proper zero value of the element type before the receive, since they are
    // later read and released as that type.
    govalue::zeroWords(v.t, v.w);
    bool ok = false;
    vm::chanRecv(*vm::Goroutine::current(), static_cast<vm::ChanObj*>(ch.object()), v.w, &ok);
    // The Value is made from the words before the holder releases them at the end of the function.
    return std::pair<Value, bool>{Value::fromWords(v.t, v.w), ok};
  });
  r.fn("chanClose", [](const Value& ch) {
    if (!ch.object()) bind::panicText("close of nil channel");
    vm::chanClose(static_cast<vm::ChanObj*>(ch.object()));
  });
}

// A select over channel cases, run by the interpreter's own select on a window of registers:
// per case the channel, the value sent or received, and the ok flag.
std::tuple<int64_t, Value, bool> selectOn(const Value& sendFlags, const Value& chans, const Value& elems,
                                          const Value& values, bool block) {
  std::vector<Value> send = bind::elementsOf(sendFlags), ch = bind::elementsOf(chans), vals = bind::elementsOf(values);
  std::vector<uint64_t> et = typeList(elems);
  size_t n = send.size();
  std::vector<vm::Reg> regs(3 * n);
  vm::SelectTable table;
  // A select that must not block is one with a default case.
  table.hasDefault = !block;
  for (size_t i = 0; i < n; ++i) {
    vm::SelectCase c;
    c.dir = send[i].toBool() ? vm::SelectCase::Dir::Send : vm::SelectCase::Dir::Recv;
    // Each case owns three registers in a row: case 2 has its channel in 6, its value in 7 and its
    // ok flag in 8.
    c.chan = uint16_t(3 * i);
    c.value = uint16_t(3 * i + 1);
    c.ok = uint16_t(3 * i + 2);
    // An element id of 0 means the case has no channel type. Int stands in so that the value
    // register still has a type to be zeroed and released as.
    c.elem = et[i] ? T(et[i]) : govalue::types::Int();
    regs[3 * i].w0.obj = ch[i].isNil() ? nullptr : ch[i].object();
    // The value is converted only for a send on a real channel. A nil channel can never be chosen,
    // so its register just gets a zero value.
    if (c.dir == vm::SelectCase::Dir::Send && regs[3 * i].w0.obj) {
      vals[i].toWords(c.elem, &regs[3 * i + 1].w0);
    } else {
      govalue::zeroWords(c.elem, &regs[3 * i + 1].w0);
    }
    table.cases.push_back(c);
  }
  // Releases the value registers on every way out, including an exception from selectCases. It is
  // declared after table and regs, so it is destroyed before them.
  struct Release {
    vm::SelectTable& t;
    std::vector<vm::Reg>& regs;
    ~Release() {
      for (size_t i = 0; i < t.cases.size(); ++i) govalue::destroyWords(t.cases[i].elem, &regs[3 * i + 1].w0);
    }
  } release{table, regs};
  int chosen = vm::selectCases(*vm::Goroutine::current(), table, regs.data());
  // A negative index means no channel case ran and is passed on as it is. A send has nothing to
  // return, so its value is empty and ok is false.
  if (chosen < 0 || table.cases[size_t(chosen)].dir == vm::SelectCase::Dir::Send) return {chosen, Value(), false};
  const vm::SelectCase& c = table.cases[size_t(chosen)];
  return {chosen, Value::fromWords(c.elem, &regs[c.value].w0), regs[c.ok].w0.u != 0};
}

void natives(bind::Registry& r) {
  r.fn("selectOn", selectOn);
  typeNatives(r);
  valueNatives(r);
}

}  // namespace

// Joins the embedded Go sources of reflect with the natives above, which those sources call by
// their registered names.
PackageSource reflectPackage() { return embeddedPackage("reflect", natives); }

}  // namespace gointerp::stdlib
