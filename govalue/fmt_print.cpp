// This file implements fmt's printer: verbs on dynamic values, composites, methods and errors in the format.
#include <algorithm>
#include <cmath>
#include <vector>

#include "govalue/stack_guard.h"
#include "govalue/errors.h"
#include "govalue/fmt.h"
#include "govalue/fmt_state.h"
#include "govalue/map.h"
#include "govalue/fmt_state_value.h"
#include "govalue/methods.h"
#include "govalue/utf8.h"

namespace govalue::fmt {

namespace {

using detail::Formatter;
using detail::ldigits;
using detail::udigits;

// Prints dynamic values the way Go's fmt does. doPrintf, doPrint and doPrintln hand operands to
// printArg, which deals with nil, %T and %p and passes the rest to printArgRV; that tries the
// value's own methods through handleMethods and falls back to printValue, which recurses through
// composites and tries methods again on nested values. Printer and its Formatter append to the
// same string and share one set of flags, which must be cleared before each operand or verb. Bad
// verbs, missing operands and Go panics in formatting methods become text in the output, and
// Errorf afterwards reads which operands %w named.
constexpr std::string_view kNilAngle = "<nil>";
constexpr std::string_view kNilParen = "(nil)";

// A view of a value in storage: its static type, its words, and whether it was
// reached through an unexported field (then its methods are not used).
struct RV {
  const Type* type = nullptr;  // null: invalid
  // Points into storage owned elsewhere, so that owner has to outlive the view.
  const Word* w = nullptr;
  bool readOnly = false;

  bool valid() const { return type != nullptr; }
  Kind kind() const { return type->kind(); }
  // The dynamic value inside an interface view.
  RV elem() const {
    // An interface takes two words, the dynamic type and a payload. A one-word value sits in the
    // payload itself, while a two-word value is kept in a box that the payload points to.
    const Type* dt = w[0].type;
    if (!dt) return RV{nullptr, nullptr, readOnly};
    if (dt->valueWords() == 2) return RV{dt, static_cast<const Box*>(w[1].obj)->data(), readOnly};
    return RV{dt, &w[1], readOnly};
  }
  // For a struct or array the word is a pointer to a box, and the fields or elements lie inside
  // that box.
  const Word* content() const { return static_cast<const Box*>(w->obj)->data(); }
  Value toValue() const { return Value::fromWords(type, w); }
};

// Gives the address shown by %p and used to order pointer keys: the first element for a slice, 0
// for a nil slice, the target for a pointer.
uint64_t pointerBits(const RV& v) {
  if (v.kind() == Kind::Slice) {
    auto* s = static_cast<const SliceObj*>(v.w->obj);
    return s ? reinterpret_cast<uintptr_t>(s->ptr()) : 0;
  }
  if (v.kind() == Kind::Pointer && v.w->obj) {
    // A pointer to a library object is the object itself.
    if (v.w->obj->objKind() == ObjKind::Native) return reinterpret_cast<uintptr_t>(v.w->obj);
    return reinterpret_cast<uintptr_t>(pointerTarget(v.w->obj));
  }
  return v.w->u;
}

double floatOf(const RV& v) { return v.w->f; }

std::complex<double> complexOf(const RV& v) {
  if (v.kind() == Kind::Complex128) return {v.w[0].f, v.w[1].f};
  Value c = Value::fromWords(v.type, v.w);
  return c.toComplex();
}

// Order of map keys when printing, as Go's fmt sorts them.
int compareKeys(const RV& a, const RV& b) {
  if (a.type != b.type) return -1;
  auto cmp3 = [](auto x, auto y) { return x < y ? -1 : (x > y ? 1 : 0); };
  Kind k = a.kind();
  if (isSignedInt(k)) return cmp3(a.w->i, b.w->i);
  if (isUnsignedInt(k)) return cmp3(a.w->u, b.w->u);
  auto floatCmp = [&](double x, double y) {
    // NaN sorts before other numbers, and two NaNs each claim to come first. That is no valid
    // ordering for std::sort, so the map printer uses stableSort instead.
    if (std::isnan(x)) return -1;
    if (std::isnan(y)) return 1;
    return cmp3(x, y);
  };
  switch (k) {
    case Kind::String: return cmp3(strView(*a.w), strView(*b.w));
    case Kind::Float32:
    case Kind::Float64: return floatCmp(a.w->f, b.w->f);
    case Kind::Complex64:
    case Kind::Complex128: {
      auto x = complexOf(a), y = complexOf(b);
      if (int c = floatCmp(x.real(), y.real())) return c;
      return floatCmp(x.imag(), y.imag());
    }
    case Kind::Bool: return cmp3(a.w->u, b.w->u);
    case Kind::Pointer:
    case Kind::UnsafePointer:
    case Kind::Chan: return cmp3(pointerBits(a), pointerBits(b));
    case Kind::Struct: {
      if (a.type->isNative()) return cmp3(a.w->u, b.w->u);
      for (const Field& f : a.type->underlying()->fields()) {
        // The first differing field decides, so {1 b} comes before {2 a}.
        int c = compareKeys(RV{f.type, a.content() + f.offset}, RV{f.type, b.content() + f.offset});
        if (c) return c;
      }
      return 0;
    }
    case Kind::Array: {
      const Type* e = a.type->underlying()->elem();
      size_t ew = e->valueWords();
      for (int64_t i = 0; i < a.type->len(); ++i) {
        int c = compareKeys(RV{e, a.content() + i * ew}, RV{e, b.content() + i * ew});
        if (c) return c;
      }
      return 0;
    }
    case Kind::Interface: {
      RV ea = a.elem(), eb = b.elem();
      if (!ea.valid() || !eb.valid()) return ea.valid() ? 1 : (eb.valid() ? -1 : 0);
      // Keys of different dynamic types are grouped by the address of the type, so the order of
      // the groups may change between runs.
      if (ea.type != eb.type) return cmp3(reinterpret_cast<uintptr_t>(ea.type), reinterpret_cast<uintptr_t>(eb.type));
      return compareKeys(ea, eb);
    }
    default: return 0;
  }
}

// A stable merge sort that stays in bounds whatever the comparison answers.
template <class T, class Less>
void stableSort(std::vector<T>& v, Less less) {
  if (v.size() < 2) return;
  std::vector<T> tmp(v.size());
  // Sorted runs of 1, 2, 4 and so on are merged pairwise into tmp. The right-hand item is taken
  // only when strictly less, which keeps equal items in order, and the index tests alone bound the
  // loops whatever less answers.
  for (size_t width = 1; width < v.size(); width *= 2) {
    for (size_t lo = 0; lo < v.size(); lo += 2 * width) {
      size_t mid = std::min(lo + width, v.size()), hi = std::min(lo + 2 * width, v.size());
      size_t i = lo, j = mid, k = lo;
      while (i < mid && j < hi) tmp[k++] = less(v[j], v[i]) ? v[j++] : v[i++];
      while (i < mid) tmp[k++] = v[i++];
      while (j < hi) tmp[k++] = v[j++];
    }
    v.swap(tmp);
  }
}

// Holds the state of one print call. arg_ and value_ describe the operand in progress, so that
// badVerb can name it and handleMethods can find its methods; nested printing overwrites both.
class Printer {
 public:
  explicit Printer(std::string& out) : buf_(out), fmt_(out) {}

  void doPrintf(std::string_view format, std::span<const Value> a);
  void doPrint(std::span<const Value> a);
  void doPrintln(std::span<const Value> a);

  // Set by Errorf before formatting. Without it %w is reported as a bad verb.
  bool wrapErrs = false;
  // Operand indexes used with %w, in format order. An index can occur twice, and operands that are
  // not errors are recorded too.
  std::vector<int> wrappedErrs;
  // Set once the format contains an explicit index such as [2]. The check for extra operands is
  // then skipped, and Errorf has to sort wrappedErrs.
  bool reordered = false;

  void printArg(const Value& arg, char32_t verb);

 private:
  void writeRune(char32_t r) { utf8::AppendRune(buf_, utf8::Rune(r)); }
  void badVerb(char32_t verb);
  void fmtBool(bool v, char32_t verb);
  void fmt0x64(uint64_t v, bool leading0x);
  void fmtInteger(uint64_t v, bool isSigned, char32_t verb);
  void fmtFloat(double v, int size, char32_t verb);
  void fmtComplex(std::complex<double> v, int size, char32_t verb);
  void fmtString(std::string_view v, char32_t verb);
  void fmtBytes(std::string_view v, bool isNil, char32_t verb, std::string_view typeString);
  void fmtPointer(const RV& v, char32_t verb);
  bool handleMethods(char32_t verb);
  void printValue(const RV& v, char32_t verb, int depth);
  void printArgRV(const RV& v, const Value& arg, char32_t verb);
  static bool isReflectValue(const Type* t);
  void printReflectValue(const Value& rv, char32_t verb);
  bool catchPanic(const Value& arg, char32_t verb, std::string_view method, const GoPanic& p);
  std::pair<int, bool> argNumber(int argNum, std::string_view format, size_t& i, int numArgs, bool& found);

  std::string& buf_;
  Formatter fmt_;
  Value arg_;       // the operand being printed, when it is a whole value
  RV value_;        // or its view inside printValue
  bool argSet_ = false;
  // While badVerb prints the operand, this keeps handleMethods from calling the value's methods.
  bool erroring_ = false;
  // True while the value of a caught panic is being printed; a further panic is then passed on
  // instead of being reported inside the report.
  bool panicking_ = false;
  // Reset for each verb; a bad or misplaced index clears it and the verb prints as BADINDEX.
  bool goodArgNum_ = true;
};

void Printer::badVerb(char32_t verb) {
  erroring_ = true;
  buf_ += "%!";
  writeRune(verb);
  buf_ += '(';
  // A whole operand is preferred over a view, giving text such as %!d(string=hi). With neither
  // there is just <nil>.
  if (argSet_ && !arg_.isNil()) {
    buf_ += arg_.type()->string();
    buf_ += '=';
    // A copy is needed because printArg takes a reference and printing resets arg_ on the way.
    Value a = arg_;
    printArg(a, 'v');
  } else if (value_.valid()) {
    buf_ += value_.type->string();
    buf_ += '=';
    RV v = value_;
    printValue(v, 'v', 0);
  } else {
    buf_ += kNilAngle;
  }
  buf_ += ')';
  erroring_ = false;
}

void Printer::fmtBool(bool v, char32_t verb) {
  if (verb == 't' || verb == 'v') fmt_.fmtBoolean(v);
  else badVerb(verb);
}

// Borrows the sharp flag to choose whether 0x is written, whatever the format asked for, and puts
// it back for the elements that follow.
void Printer::fmt0x64(uint64_t v, bool leading0x) {
  bool sharp = fmt_.f.sharp;
  fmt_.f.sharp = leading0x;
  fmt_.fmtInteger(v, 16, false, 'v', ldigits);
  fmt_.f.sharp = sharp;
}

void Printer::fmtInteger(uint64_t v, bool isSigned, char32_t verb) {
  switch (verb) {
    case 'v':
      // Under %#v unsigned numbers print in hexadecimal and signed ones in decimal: uint 10 gives
      // 0xa, int 10 gives 10.
      if (fmt_.f.sharpV && !isSigned) fmt0x64(v, true);
      else fmt_.fmtInteger(v, 10, isSigned, verb, ldigits);
      break;
    case 'd': fmt_.fmtInteger(v, 10, isSigned, verb, ldigits); break;
    case 'b': fmt_.fmtInteger(v, 2, isSigned, verb, ldigits); break;
    case 'o':
    case 'O': fmt_.fmtInteger(v, 8, isSigned, verb, ldigits); break;
    case 'x': fmt_.fmtInteger(v, 16, isSigned, verb, ldigits); break;
    case 'X': fmt_.fmtInteger(v, 16, isSigned, verb, udigits); break;
    case 'c': fmt_.fmtC(v); break;
    case 'q': fmt_.fmtQc(v); break;
    case 'U': fmt_.fmtUnicode(v); break;
    default: badVerb(verb);
  }
}

void Printer::fmtFloat(double v, int size, char32_t verb) {
  switch (verb) {
    // Precision -1 asks for the shortest text that reads back as the same number. It is a default
    // that a precision in the format overrides.
    case 'v': fmt_.fmtFloat(v, size, 'g', -1); break;
    case 'b':
    case 'g':
    case 'G':
    case 'x':
    case 'X': fmt_.fmtFloat(v, size, char(verb), -1); break;
    case 'f':
    case 'e':
    case 'E':
    case 'F': fmt_.fmtFloat(v, size, char(verb), 6); break;
    default: badVerb(verb);
  }
}

void Printer::fmtComplex(std::complex<double> v, int size, char32_t verb) {
  switch (verb) {
    case 'v':
    case 'b':
    case 'g':
    case 'G':
    case 'x':
    case 'X':
    case 'f':
    case 'F':
    case 'e':
    case 'E': {
      bool oldPlus = fmt_.f.plus;
      buf_ += '(';
      fmtFloat(v.real(), size / 2, verb);
      // The imaginary part needs its sign as the separator, as in (1+2i). The old flag is restored
      // for later elements.
      fmt_.f.plus = true;
      fmtFloat(v.imag(), size / 2, verb);
      buf_ += "i)";
      fmt_.f.plus = oldPlus;
      break;
    }
    default: badVerb(verb);
  }
}

void Printer::fmtString(std::string_view v, char32_t verb) {
  switch (verb) {
    case 'v':
      if (fmt_.f.sharpV) fmt_.fmtQ(v);
      else fmt_.fmtS(v);
      break;
    case 's': fmt_.fmtS(v); break;
    case 'x': fmt_.fmtSbx(v, ldigits); break;
    case 'X': fmt_.fmtSbx(v, udigits); break;
    case 'q': fmt_.fmtQ(v); break;
    default: badVerb(verb);
  }
}

void Printer::fmtBytes(std::string_view v, bool isNil, char32_t verb, std::string_view typeString) {
  switch (verb) {
    case 'v':
    case 'd':
      if (fmt_.f.sharpV) {
        buf_ += typeString;
        if (isNil) {
          buf_ += kNilParen;
          return;
        }
        buf_ += '{';
        for (size_t i = 0; i < v.size(); ++i) {
          if (i) buf_ += ", ";
          fmt0x64(static_cast<unsigned char>(v[i]), true);
        }
        buf_ += '}';
      } else {
        buf_ += '[';
        for (size_t i = 0; i < v.size(); ++i) {
          if (i) buf_ += ' ';
          // Width applies to each byte, not to the whole list: %3d pads the numbers one by one
          // inside the brackets.
          fmt_.fmtInteger(static_cast<unsigned char>(v[i]), 10, false, verb, ldigits);
        }
        buf_ += ']';
      }
      break;
    case 's': fmt_.fmtS(v); break;
    case 'x': fmt_.fmtSbx(v, ldigits); break;
    case 'X': fmt_.fmtSbx(v, udigits); break;
    case 'q': fmt_.fmtQ(v); break;
    // Both callers pass just the verbs handled above, so nothing is lost here.
    default: break;
  }
}

void Printer::fmtPointer(const RV& v, char32_t verb) {
  switch (v.kind()) {
    case Kind::Chan:
    case Kind::Func:
    case Kind::Map:
    case Kind::Pointer:
    case Kind::Slice:
    case Kind::UnsafePointer:
      break;
    default:
      badVerb(verb);
      return;
  }
  uint64_t u = pointerBits(v);
  switch (verb) {
    case 'v':
      if (fmt_.f.sharpV) {
        buf_ += '(';
        buf_ += v.type->string();
        buf_ += ")(";
        if (u == 0) buf_ += "nil";
        else fmt0x64(u, true);
        buf_ += ')';
      } else if (u == 0) {
        fmt_.padString(kNilAngle);
      } else {
        // The sharp flag has the opposite sense for pointers: %p writes 0x and %#p leaves it out.
        fmt0x64(u, !fmt_.f.sharp);
      }
      break;
    case 'p': fmt0x64(u, !fmt_.f.sharp); break;
    case 'b':
    case 'o':
    case 'd':
    case 'x':
    case 'X': fmtInteger(u, false, verb); break;
    default: badVerb(verb);
  }
}

bool Printer::catchPanic(const Value& arg, char32_t verb, std::string_view method, const GoPanic& p) {
  // A method that panics on a nil pointer receiver is shown as <nil>, not as a panic.
  if (arg.kind() == Kind::Pointer && arg.isNilLike()) {
    buf_ += kNilAngle;
    return true;
  }
  if (panicking_) throw p;
  detail::Flags oldFlags = fmt_.f;
  int oldWid = fmt_.wid, oldPrec = fmt_.prec;
  // The report is printed without the operand's width and flags, which are put back afterwards
  // because the rest of a composite still needs them. A String method panicking with boom gives
  // %!v(PANIC=String method: boom).
  fmt_.clearflags();
  buf_ += "%!";
  writeRune(verb);
  buf_ += "(PANIC=";
  buf_ += method;
  buf_ += " method: ";
  panicking_ = true;
  printArg(p.value(), 'v');
  panicking_ = false;
  buf_ += ')';
  fmt_.f = oldFlags;
  fmt_.wid = oldWid;
  fmt_.prec = oldPrec;
  return true;
}

// Format(f fmt.State, verb rune), the method of fmt.Formatter.
bool isFormatMethod(const Method& m) {
  // Methods are found by name alone, so an unrelated Format method, say one taking a layout
  // string, has to be told apart by its signature.
  auto params = m.sig->params();
  return params.size() == 2 && m.sig->results().empty() && params[0]->kind() == Kind::Interface &&
         params[1] == types::Int32();
}

// Returns true when the operand has been dealt with, including by an error report, and false when
// printValue should print its structure. The order is Format, then GoString for %#v, otherwise
// Error and then String.
bool Printer::handleMethods(char32_t verb) {
  if (erroring_) return false;
  // A copy, because printing a panic value or a bad verb replaces arg_ while the operand is still
  // needed.
  const Value arg = arg_;
  if (verb == 'w') {
    // %w is accepted only from Errorf and only on an error; after that it prints like %v.
    if (!errors::isError(arg) || !wrapErrs) {
      badVerb(verb);
      return true;
    }
    verb = 'v';
  }
  // A Formatter prints itself through the state of this operand.
  if (const Method* m = findMethod(arg, "Format"); m && isFormatMethod(*m)) {
    // The method writes into a separate state that carries this operand's flags, width and
    // precision. Its text is moved to the output afterwards, even after a panic, so a partial
    // result comes before the panic report.
    Value state = detail::newFormatState(fmt_.f, fmt_.wid, fmt_.prec);
    Value args[] = {state, Value::ofInt(types::Int32(), int64_t(verb))};
    try {
      callMethod(arg, *m, args);
    } catch (const GoPanic& p) {
      buf_ += detail::takeFormatStateText(state);
      return catchPanic(arg, verb, "Format", p);
    }
    buf_ += detail::takeFormatStateText(state);
    return true;
  }
  if (fmt_.f.sharpV) {
    if (const Method* m = findMethod(arg, "GoString"); m && m->sig->params().empty() &&
                                                      m->sig->results().size() == 1 &&
                                                      m->sig->results()[0]->kind() == Kind::String) {
      try {
        auto r = callMethod(arg, *m);
        fmt_.fmtS(r[0].str());
      } catch (const GoPanic& p) {
        return catchPanic(arg, verb, "GoString", p);
      }
      return true;
    }
    // Under %#v Error and String are passed over, so the value shows its Go structure.
    return false;
  }
  switch (verb) {
    case 'v':
    case 's':
    case 'x':
    case 'X':
    // Just the verbs that suit text use Error or String. With %d, an integer type that has a
    // String method still prints its number.
    case 'q': {
      const char* name = nullptr;
      // Error wins over String when a type has both.
      if (errors::isError(arg)) name = "Error";
      else if (const Method* m = findMethod(arg, "String"); m && m->sig->params().empty() &&
                                                          m->sig->results().size() == 1 &&
                                                          m->sig->results()[0] == types::String())
        name = "String";
      if (!name) return false;
      std::string text;
      try {
        auto r = callMethod(arg, *findMethod(arg, name));
        text = r[0].toString();
      } catch (const GoPanic& p) {
        return catchPanic(arg, verb, name, p);
      }
      // The verb is applied to the returned text, so %x gives the hexadecimal of the message and
      // %q quotes it.
      fmtString(text, verb);
      return true;
    }
    default:
      return false;
  }
}

void Printer::printArg(const Value& arg, char32_t verb) {
  arg_ = arg;
  argSet_ = true;
  // Clears the view left by the previous operand; otherwise badVerb could describe that one when
  // this operand is nil.
  value_ = RV{};
  if (arg.isNil()) {
    // A nil operand has no type to name: %v and %T give <nil>, while %d gives %!d(<nil>).
    if (verb == 'T' || verb == 'v') fmt_.padString(kNilAngle);
    else badVerb(verb);
    return;
  }
  if (verb == 'T') {
    fmt_.fmtS(arg.type()->string());
    return;
  }
  if (isReflectValue(arg.type())) return printReflectValue(arg, verb);
  Word w = arg.word();
  // A one-word value is viewed through the local w, which stays in scope until printing is done; a
  // two-word value is viewed inside its box.
  const Word* words = arg.type()->valueWords() == 2 ? arg.box()->data() : &w;
  RV v{arg.type(), words, false};
  // %p, like %T before it, is settled ahead of the method lookup, so a Format method does not see
  // it.
  if (verb == 'p') {
    fmtPointer(v, 'p');
    return;
  }
  printArgRV(v, arg, verb);
}

// A reflect.Value prints as the value it holds: package reflect keeps it as
// {typ *rtype; ref any; flag}, where ref points at the value when the flag says addressable.
bool Printer::isReflectValue(const Type* t) {
  return t->kind() == Kind::Struct && t->name() == "Value" && t->pkgPath() == "reflect" && t->fields().size() == 3;
}

void Printer::printReflectValue(const Value& rv, char32_t verb) {
  constexpr uint64_t kReadOnly = 1, kAddressable = 2;
  // A reflect.Value with no type holds nothing and prints as <invalid reflect.Value>.
  if (rv.field(0).isNilLike()) {
    value_ = RV{};
    printValue(RV{}, verb, 0);
    return;
  }
  Value inner = rv.field(1);
  uint64_t flag = rv.field(2).toUint();
  // For an addressable value ref is a pointer, so it is followed first. A flag of 3 means both:
  // follow the pointer, then print without methods.
  if (flag & kAddressable) inner = inner.deref();
  if (!(flag & kReadOnly) || inner.isNil()) return printArg(inner, verb);
  // Values read through unexported fields print without their methods, as Go does.
  Word w = inner.word();
  const Word* words = inner.type()->valueWords() == 2 ? inner.box()->data() : &w;
  arg_ = inner;
  printValue(RV{inner.type(), words, true}, verb, 0);
}

void Printer::printArgRV(const RV& v, const Value& arg, char32_t verb) {
  const Type* t = v.type;
  // Predeclared types and []byte print without looking for methods.
  Kind k = t->kind();
  // Comparing with the basic type separates int from a named type built on int. Both have the same
  // kind, but the named one may have methods and must go on to handleMethods.
  if ((k <= Kind::Complex128 || k == Kind::String) && t == types::basic(k)) {
    printValue(v, verb, 0);
    return;
  }
  if (t == sliceOf(types::Uint8())) {
    auto* s = static_cast<const SliceObj*>(v.w->obj);
    std::string bytes;
    if (s) {
      bytes.reserve(size_t(s->len()));
      // An element of a slice takes a whole word even for bytes, so the bytes are gathered into a
      // string before formatting.
      for (int64_t i = 0; i < s->len(); ++i) bytes += char(s->at(i)->u);
    }
    if (verb == 'v' || verb == 'd' || verb == 's' || verb == 'x' || verb == 'X' || verb == 'q') {
      fmtBytes(bytes, s == nullptr, verb, "[]byte");
    } else {
      // Other verbs, such as %o, are applied to the bytes one at a time.
      printValue(v, verb, 0);
    }
    return;
  }
  if (!handleMethods(verb)) printValue(v, verb, 0);
}

void Printer::printValue(const RV& v, char32_t verb, int depth) {
  // Values nest as deep as the program makes them.
  if (nativeStackLow()) [[unlikely]] return onDeepStack([&] { printValue(v, verb, depth); });
  // At depth 0 methods have been tried already or are ruled out, so they are looked up here for
  // nested values alone, and not for values reached through unexported fields.
  if (depth > 0 && v.valid() && !v.readOnly) {
    arg_ = v.toValue();
    argSet_ = true;
    if (handleMethods(verb)) return;
  }
  // From here on badVerb has to describe this nested value, not the operand that contains it.
  arg_ = Value();
  argSet_ = false;
  value_ = v;
  if (!v.valid()) {
    if (depth == 0) buf_ += "<invalid reflect.Value>";
    else if (verb == 'v') buf_ += kNilAngle;
    else badVerb(verb);
    return;
  }
  Kind k = v.kind();
  if (isSignedInt(k)) return fmtInteger(uint64_t(v.w->i), true, verb);
  if (isUnsignedInt(k)) return fmtInteger(v.w->u, false, verb);
  switch (k) {
    case Kind::Bool: fmtBool(v.w->u != 0, verb); return;
    case Kind::Float32: fmtFloat(floatOf(v), 32, verb); return;
    case Kind::Float64: fmtFloat(floatOf(v), 64, verb); return;
    case Kind::Complex64: fmtComplex(complexOf(v), 64, verb); return;
    case Kind::Complex128: fmtComplex(complexOf(v), 128, verb); return;
    case Kind::String: fmtString(strView(*v.w), verb); return;
    case Kind::Map: {
      auto* m = reinterpret_cast<MapObj*>(v.w->obj);
      if (fmt_.f.sharpV) {
        buf_ += v.type->string();
        // A nil map is told apart only by %#v, as in map[string]int(nil). Under %v it prints map[]
        // like an empty one.
        if (!m) {
          buf_ += kNilParen;
          return;
        }
        buf_ += '{';
      } else {
        buf_ += "map[";
      }
      const Type* kt = v.type->underlying()->key();
      const Type* vt = v.type->underlying()->elem();
      std::vector<std::pair<const Word*, const Word*>> entries;
      if (m) {
        for (size_t p = 0; p < m->positions(); ++p) {
          const Word* kw;
          Word* vw;
          // Positions can include slots without an entry, which entry() reports by returning
          // false.
          if (m->entry(p, &kw, &vw)) entries.emplace_back(kw, vw);
        }
      }
      stableSort(entries, [&](const auto& a, const auto& b) {
        return compareKeys(RV{kt, a.first}, RV{kt, b.first}) < 0;
      });
      for (size_t i = 0; i < entries.size(); ++i) {
        if (i) buf_ += fmt_.f.sharpV ? ", " : " ";
        // Keys and values share one verb, so %d on a map from string to int reports a bad verb for
        // the keys and prints the values.
        printValue(RV{kt, entries[i].first, v.readOnly}, verb, depth + 1);
        buf_ += ':';
        printValue(RV{vt, entries[i].second, v.readOnly}, verb, depth + 1);
      }
      buf_ += fmt_.f.sharpV ? '}' : ']';
      return;
    }
    case Kind::Struct: {
      if (v.type->isNative()) {
        fmtPointer(v, verb);
        return;
      }
      if (fmt_.f.sharpV) buf_ += v.type->string();
      buf_ += '{';
      auto fields = v.type->underlying()->fields();
      const Word* d = v.content();
      for (size_t i = 0; i < fields.size(); ++i) {
        if (i) buf_ += fmt_.f.sharpV ? ", " : " ";
        if (fmt_.f.plusV || fmt_.f.sharpV) {
          buf_ += fields[i].name;
          buf_ += ':';
        }
        // A package path marks the field as unexported. The read-only mark passes down to
        // everything inside it, so no methods are called there.
        RV fv{fields[i].type, d + fields[i].offset, v.readOnly || !fields[i].pkgPath.empty()};
        // A filled interface field is replaced by its content. A nil one stays an interface, so
        // %#v can still print its static type, as in error(nil).
        if (fv.kind() == Kind::Interface && fv.w[0].type) fv = fv.elem();
        printValue(fv, verb, depth + 1);
      }
      buf_ += '}';
      return;
    }
    case Kind::Interface: {
      RV e = v.elem();
      if (!e.valid()) {
        if (fmt_.f.sharpV) {
          buf_ += v.type->string();
          buf_ += kNilParen;
        } else {
          buf_ += kNilAngle;
        }
        return;
      }
      printValue(e, verb, depth + 1);
      return;
    }
    case Kind::Array:
    case Kind::Slice: {
      const Type* e = v.type->underlying()->elem();
      const SliceObj* s = k == Kind::Slice ? static_cast<const SliceObj*>(v.w->obj) : nullptr;
      // A nil slice counts as having no elements, so %v prints [] and the missing base pointer is
      // not read.
      int64_t n = k == Kind::Slice ? (s ? s->len() : 0) : v.type->len();
      const Word* base = k == Kind::Slice ? (s ? s->ptr() : nullptr) : v.content();
      // Elements may take one or two words, so positions advance by this stride.
      size_t ew = e->valueWords();
      // Testing the kind covers byte arrays and slices of named byte types as well; for these
      // verbs they print as one string, not element by element.
      if ((verb == 's' || verb == 'q' || verb == 'x' || verb == 'X') && e->kind() == Kind::Uint8) {
        std::string bytes;
        bytes.reserve(size_t(n));
        for (int64_t i = 0; i < n; ++i) bytes += char(base[i].u);
        fmtBytes(bytes, k == Kind::Slice && !s, verb, v.type->string());
        return;
      }
      if (fmt_.f.sharpV) {
        buf_ += v.type->string();
        if (k == Kind::Slice && !s) {
          buf_ += kNilParen;
          return;
        }
        buf_ += '{';
        for (int64_t i = 0; i < n; ++i) {
          if (i) buf_ += ", ";
          printValue(RV{e, base + i * ew, v.readOnly}, verb, depth + 1);
        }
        buf_ += '}';
      } else {
        buf_ += '[';
        for (int64_t i = 0; i < n; ++i) {
          if (i) buf_ += ' ';
          printValue(RV{e, base + i * ew, v.readOnly}, verb, depth + 1);
        }
        buf_ += ']';
      }
      return;
    }
    case Kind::Pointer: {
      // Pointers are followed only at the top level, giving &{1 2}. Deeper ones print as
      // addresses, so structures that point back to themselves come to an end.
      if (depth == 0 && v.w->obj) {
        const Type* e = v.type->underlying()->elem();
        Kind ek = e->kind();
        if (e->isNative() && e->nativeView && v.w->obj->objKind() == ObjKind::Native) {
          // Inside the view, nested objects print as addresses, so a list holding itself ends.
          buf_ += '&';
          Value view = e->nativeView(v.w->obj);
          Word w = view.word();
          // The local w backs the view while it prints, and the read-only mark keeps methods from
          // being called inside it.
          printValue(RV{view.type(), &w, true}, verb, depth + 1);
          return;
        }
        if ((ek == Kind::Array || ek == Kind::Struct) && !e->isNative()) {
          buf_ += '&';
          Word box = *v.w;
          // The box is the pointee's own storage; view it as a value word.
          printValue(RV{e, &box, v.readOnly}, verb, depth + 1);
          return;
        }
        if (ek == Kind::Slice || ek == Kind::Map) {
          buf_ += '&';
          printValue(RV{e, pointerTarget(v.w->obj), v.readOnly}, verb, depth + 1);
          return;
        }
      }
      fmtPointer(v, verb);
      return;
    }
    case Kind::Chan:
    case Kind::Func:
    case Kind::UnsafePointer:
      fmtPointer(v, verb);
      return;
    default:
      buf_ += '?';
      buf_ += v.type->string();
      buf_ += '?';
  }
}

// Parses "[n]" at format[i]: returns the zero-based index and whether it is good.
std::pair<int, bool> parseArgNumber(std::string_view format, size_t& wid) {
  // wid is how many characters the caller skips. It starts at 1, so an unclosed bracket moves past
  // the [ alone.
  wid = 1;
  if (format.size() < 3) return {0, false};
  for (size_t i = 1; i < format.size(); ++i) {
    if (format[i] == ']') {
      int num = 0;
      bool isnum = false;
      size_t j = 1;
      for (; j < i && format[j] >= '0' && format[j] <= '9'; ++j) {
        // The limit is tested before multiplying, so num stays near ten million at most and cannot
        // overflow an int.
        if (num > 1000000) {
          wid = i + 1;
          return {0, false};
        }
        num = num * 10 + (format[j] - '0');
        isnum = true;
      }
      wid = i + 1;
      if (!isnum || j != i) return {0, false};
      // Indexes in a format count from 1: [3] gives 2, with wid 3.
      return {num - 1, true};
    }
  }
  return {0, false};
}

std::pair<int, bool> Printer::argNumber(int argNum, std::string_view format, size_t& i, int numArgs, bool& found) {
  found = false;
  if (i >= format.size() || format[i] != '[') return {argNum, false};
  // Set even when the index turns out bad, so a faulty index does not also cause an EXTRA report.
  reordered = true;
  size_t wid;
  auto [index, ok] = parseArgNumber(format.substr(i), wid);
  i += wid;
  // %[2]d with two operands selects index 1; %[3]d falls through, keeps argNum and marks the verb
  // bad.
  if (ok && index >= 0 && index < numArgs) {
    found = true;
    return {index, true};
  }
  goodArgNum_ = false;
  found = ok;
  return {argNum, ok};
}

// Reads a decimal number at s[i..end); false when there is none or it is absurdly large.
bool parsenum(std::string_view s, size_t& i, int& num) {
  num = 0;
  bool isnum = false;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
    if (num > 1000000 || num < -1000000) {
      // Skipping to the end drops the rest of the format, so doPrintf reports NOVERB for a width
      // such as 99999999.
      i = s.size();
      num = 0;
      return false;
    }
    num = num * 10 + (s[i] - '0');
    isnum = true;
    ++i;
  }
  return isnum;
}

bool intFromArg(std::span<const Value> a, int& argNum, int& num) {
  num = 0;
  bool isInt = false;
  if (argNum < int(a.size())) {
    const Value& v = a[size_t(argNum)];
    Kind k = v.kind();
    if (isSignedInt(k)) {
      int64_t n = v.toInt();
      // The round trip through int rejects numbers that would be cut short.
      if (n == int64_t(int(n))) {
        num = int(n);
        isInt = true;
      }
    } else if (isUnsignedInt(k)) {
      uint64_t n = v.toUint();
      if (int64_t(n) >= 0 && uint64_t(int(n)) == n) {
        num = int(n);
        isInt = true;
      }
    }
    // An operand used for * is consumed even when it is not a usable integer, so the verb takes
    // the next one. A missing operand leaves argNum alone.
    ++argNum;
    if (num > 1000000 || num < -1000000) {
      num = 0;
      isInt = false;
    }
  }
  return isInt;
}

// Copies plain text up to a %, then reads flags, index, width, precision and verb in that order.
// argNum is the next operand to use, and afterIndex says that an index was just read and must be
// followed by a * or the verb.
void Printer::doPrintf(std::string_view format, std::span<const Value> a) {
  size_t end = format.size();
  int argNum = 0;
  bool afterIndex = false;
  reordered = false;
  int numArgs = int(a.size());
  size_t i = 0;
  while (i < end) {
    goodArgNum_ = true;
    size_t lasti = i;
    while (i < end && format[i] != '%') ++i;
    if (i > lasti) buf_.append(format.substr(lasti, i - lasti));
    if (i >= end) break;
    ++i;
    fmt_.clearflags();
    bool simpleDone = false;
    for (; i < end; ++i) {
      char c = format[i];
      if (c == '#') fmt_.f.sharp = true;
      else if (c == '0') fmt_.f.zero = !fmt_.f.minus;
      else if (c == '+') fmt_.f.plus = true;
      else if (c == '-') {
        fmt_.f.minus = true;
        fmt_.f.zero = false;
      } else if (c == ' ') fmt_.f.space = true;
      else {
        // Shortcut for a lower-case verb directly after the flags, such as %d or %+v. With no
        // operand left, the general path below reports the missing one.
        if (c >= 'a' && c <= 'z' && argNum < numArgs) {
          if (c == 'w') wrappedErrs.push_back(argNum);
          if (c == 'v' || c == 'w') {
            // For %#v and %+v the flags change meaning and move to fields of their own. Left in
            // place they would reach the number formatters, and %+v of 5 would print +5.
            fmt_.f.sharpV = fmt_.f.sharp;
            fmt_.f.sharp = false;
            fmt_.f.plusV = fmt_.f.plus;
            fmt_.f.plus = false;
          }
          printArg(a[size_t(argNum)], char32_t(c));
          ++argNum;
          ++i;
          simpleDone = true;
        }
        break;
      }
    }
    if (simpleDone) continue;

    bool found;
    argNum = argNumber(argNum, format, i, numArgs, found).first;
    afterIndex = found;

    if (i < end && format[i] == '*') {
      ++i;
      fmt_.f.widPresent = intFromArg(a, argNum, fmt_.wid);
      if (!fmt_.f.widPresent) buf_ += "%!(BADWIDTH)";
      // A negative width from an operand means left alignment: -5 becomes width 5 with minus set.
      if (fmt_.wid < 0) {
        fmt_.wid = -fmt_.wid;
        fmt_.f.minus = true;
        fmt_.f.zero = false;
      }
      afterIndex = false;
    } else {
      fmt_.f.widPresent = parsenum(format, i, fmt_.wid);
      // In %[3]2d the index is followed by a width written as digits, so it belongs to neither a *
      // nor the verb and counts as bad.
      if (afterIndex && fmt_.f.widPresent) goodArgNum_ = false;
    }

    if (i + 1 < end && format[i] == '.') {
      ++i;
      if (afterIndex) goodArgNum_ = false;
      argNum = argNumber(argNum, format, i, numArgs, found).first;
      afterIndex = found;
      if (i < end && format[i] == '*') {
        ++i;
        fmt_.f.precPresent = intFromArg(a, argNum, fmt_.prec);
        if (fmt_.prec < 0) {
          fmt_.prec = 0;
          fmt_.f.precPresent = false;
        }
        if (!fmt_.f.precPresent) buf_ += "%!(BADPREC)";
        afterIndex = false;
      } else {
        fmt_.f.precPresent = parsenum(format, i, fmt_.prec);
        if (!fmt_.f.precPresent) {
          // A point with no digits means precision zero, which differs from no precision: %.f of
          // 2.7 prints 3.
          fmt_.prec = 0;
          fmt_.f.precPresent = true;
        }
      }
    }

    // Looks for an index right before the verb, as in %[1]*[2]d, unless one was just read.
    if (!afterIndex) {
      argNum = argNumber(argNum, format, i, numArgs, found).first;
      afterIndex = found;
    }

    if (i >= end) {
      buf_ += "%!(NOVERB)";
      break;
    }

    char32_t verb = static_cast<unsigned char>(format[i]);
    size_t size = 1;
    // A verb outside ASCII is decoded as a whole rune, so a report shows the character and i moves
    // past it completely.
    if (verb >= 0x80) {
      auto d = utf8::DecodeRune(format.substr(i));
      verb = char32_t(d.rune);
      size = size_t(d.size);
    }
    i += size;

    // %% uses no operand and is tested first, so a bad index or missing operand does not matter
    // for it.
    if (verb == '%') {
      buf_ += '%';
    } else if (!goodArgNum_) {
      buf_ += "%!";
      writeRune(verb);
      buf_ += "(BADINDEX)";
    } else if (argNum >= numArgs) {
      buf_ += "%!";
      writeRune(verb);
      buf_ += "(MISSING)";
    } else {
      if (verb == 'w') wrappedErrs.push_back(argNum);
      if (verb == 'v' || verb == 'w') {
        fmt_.f.sharpV = fmt_.f.sharp;
        fmt_.f.sharp = false;
        fmt_.f.plusV = fmt_.f.plus;
        fmt_.f.plus = false;
      }
      printArg(a[size_t(argNum)], verb);
      ++argNum;
    }
  }

  // With explicit indexes argNum no longer tells which operands were used, so the check is left
  // out. Otherwise %d with 1 and x gives 1%!(EXTRA string=x).
  if (!reordered && argNum < numArgs) {
    fmt_.clearflags();
    buf_ += "%!(EXTRA ";
    for (int k = argNum; k < numArgs; ++k) {
      if (k > argNum) buf_ += ", ";
      const Value& arg = a[size_t(k)];
      if (arg.isNil()) {
        buf_ += kNilAngle;
      } else {
        buf_ += arg.type()->string();
        buf_ += '=';
        printArg(arg, 'v');
      }
    }
    buf_ += ')';
  }
}

void Printer::doPrint(std::span<const Value> a) {
  bool prevString = false;
  for (size_t i = 0; i < a.size(); ++i) {
    bool isString = !a[i].isNil() && a[i].kind() == Kind::String;
    // A space goes between two operands when neither is a string: 1, 2, "a", 3 print as 1 2a3.
    if (i > 0 && !isString && !prevString) buf_ += ' ';
    fmt_.clearflags();
    printArg(a[i], 'v');
    prevString = isString;
  }
}

void Printer::doPrintln(std::span<const Value> a) {
  for (size_t i = 0; i < a.size(); ++i) {
    // Unlike doPrint, strings are separated too, and the newline is written even without operands.
    if (i > 0) buf_ += ' ';
    fmt_.clearflags();
    printArg(a[i], 'v');
  }
  buf_ += '\n';
}

}  // namespace

void appendf(std::string& out, std::string_view format, std::span<const Value> args) {
  Printer p(out);
  p.doPrintf(format, args);
}

void appendPrint(std::string& out, std::span<const Value> args) {
  Printer p(out);
  p.doPrint(args);
}

void appendPrintln(std::string& out, std::span<const Value> args) {
  Printer p(out);
  p.doPrintln(args);
}

void appendValue(std::string& out, const Value& v) {
  Printer p(out);
  p.printArg(v, 'v');
}

std::string toString(const Value& v) {
  std::string out;
  appendValue(out, v);
  return out;
}

std::string Sprintf(std::string_view format, std::span<const Value> args) {
  std::string out;
  appendf(out, format, args);
  return out;
}

std::string Sprint(std::span<const Value> args) {
  std::string out;
  appendPrint(out, args);
  return out;
}

std::string Sprintln(std::span<const Value> args) {
  std::string out;
  appendPrintln(out, args);
  return out;
}

Value Errorf(std::string_view format, std::span<const Value> args) {
  std::string out;
  Printer p(out);
  // Has to be set before doPrintf, which otherwise reports %w as a bad verb.
  p.wrapErrs = true;
  p.doPrintf(format, args);
  auto& w = p.wrappedErrs;
  if (w.empty()) return errors::New(out);
  if (w.size() == 1) {
    const Value& e = args[size_t(w[0])];
    // A single %w on something that is not an error still gives a wrapError, with nil inside; the
    // text already holds the bad-verb report.
    Value err = errors::isError(e) ? e : Value();
    return errors::Wrap(out, std::span(&err, 1));
  }
  // Without explicit indexes the list is already ascending. Sorting puts the errors in operand
  // order and brings duplicates together for the test in the loop.
  if (p.reordered) std::sort(w.begin(), w.end());
  std::vector<Value> errs;
  for (size_t i = 0; i < w.size(); ++i) {
    // An operand named twice is wrapped once: %[1]w %[1]w leaves a list of one, and WrapList keeps
    // it a wrapErrors.
    if (i > 0 && w[i - 1] == w[i]) continue;
    const Value& e = args[size_t(w[i])];
    if (errors::isError(e)) errs.push_back(e);
  }
  return errors::WrapList(out, errs);
}

}  // namespace govalue::fmt
