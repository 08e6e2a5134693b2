// This file implements the natives of bytes.Buffer (bytes/buffer.go): a byte store kept in C++.
#include "gointerp/stdlib/bytes_buffer.h"

#include "govalue/memory.h"
#include "govalue/methods.h"
#include "govalue/native.h"
#include "govalue/utf8.h"
#include "gointerp/bind/values.h"

namespace gointerp::stdlib {

namespace {

using govalue::Value;

// The bytes, the read offset and what the last read was (Go's lastRead: -1 a read, n a rune of n bytes).
struct Store {
  std::string data;
  // Bytes before off are already read but stay in data until a reset, or until a write finds
  // nothing unread. off never passes data.size(), so len() cannot wrap.
  size_t off = 0;
  int lastRead = 0;
  size_t len() const { return data.size() - off; }
};

using StoreObj = govalue::NativeObj<Store>;

// Stores compare and hash by address, so two stores with equal bytes are still different values.
const govalue::Type* storeType() {
  static const govalue::Type* t = govalue::newNativeType(
      "byteStore", "bytes", "bytes", [](const govalue::Object* a, const govalue::Object* b) { return a == b; },
      [](const govalue::Object* a) { return uint64_t(reinterpret_cast<uintptr_t>(a)); });
  return t;
}

// Finds the store behind a script pointer. The word it points to starts out null, so a zero buffer
// gets its store on first use, even from a native that only reads. The cast relies on that word
// holding nothing but a StoreObj.
Store& storeOf(const Value& ptr) {
  if (!ptr.object()) govalue::panicRuntime("invalid memory address or nil pointer dereference");
  govalue::Word* w = govalue::pointerTarget(ptr.object());
  if (!w->obj) {
    auto* obj = new StoreObj(Store{});
    // The word keeps a raw pointer, so its reference is counted by hand.
    obj->retain();
    w->obj = obj;
  }
  return static_cast<StoreObj*>(w->obj)->value;
}

void write(Store& s, std::string_view bytes) {
  s.lastRead = 0;
  // Once everything is read, the old bytes are dropped before appending: "abc" with off 3 becomes
  // "de" with off 0 after writing "de". With bytes still unread, the read prefix stays.
  if (s.off > 0 && s.off == s.data.size()) {
    s.data.clear();
    s.off = 0;
  }
  s.data.append(bytes);
}

void reset(Store& s) {
  s.data.clear();
  s.off = 0;
  s.lastRead = 0;
}

// Takes up to n bytes from the front.
std::string take(Store& s, size_t n) {
  // Asking for too much gives what is left. Taking nothing sets lastRead to 0, so a following
  // unread is refused.
  n = std::min(n, s.len());
  std::string out = s.data.substr(s.off, n);
  s.off += n;
  s.lastRead = n > 0 ? -1 : 0;
  return out;
}

}  // namespace

const govalue::Type* bytesStoreType() { return storeType(); }

void bytesBufferNatives(bind::Registry& r) {
  r.fn("bufWrite", [](const Value& b, std::string_view s) { write(storeOf(b), s); });
  r.fn("bufWriteBytes", [](const Value& b, const Value& p) { write(storeOf(b), bind::bytesOf(p)); });
  r.fn("bufWriteByte", [](const Value& b, uint8_t c) { write(storeOf(b), std::string_view(reinterpret_cast<char*>(&c), 1)); });
  r.fn("bufWriteRune", [](const Value& b, int32_t c) {
    std::string enc;
    govalue::utf8::AppendRune(enc, govalue::utf8::ValidRune(c) ? c : govalue::utf8::RuneError);
    write(storeOf(b), enc);
    return int64_t(enc.size());
  });
  r.fn("bufString", [](const Value& b) {
    Store& s = storeOf(b);
    return s.data.substr(s.off);
  });
  r.fn("bufBytes", [](const Value& b) {
    Store& s = storeOf(b);
    return bind::Bytes{s.data.substr(s.off)};
  });
  r.fn("bufLen", [](const Value& b) { return int64_t(storeOf(b).len()); });
  r.fn("bufCap", [](const Value& b) { return int64_t(storeOf(b).data.capacity()); });
  r.fn("bufGrow", [](const Value& b, int64_t n) {
    Store& s = storeOf(b);
    s.lastRead = 0;
    // The size counts the read prefix too, since appends go after all of data.
    s.data.reserve(s.data.size() + size_t(n));
  });
  r.fn("bufReset", [](const Value& b) { reset(storeOf(b)); });
  r.fn("bufTruncate", [](const Value& b, int64_t n) {
    Store& s = storeOf(b);
    if (n == 0) {
      reset(s);
      return true;
    }
    s.lastRead = 0;
    // n counts unread bytes: "abcdef" with off 2 and n 3 is cut to 5 bytes, leaving "cde" unread.
    if (n < 0 || size_t(n) > s.len()) return false;
    s.data.resize(s.off + size_t(n));
    return true;
  });
  r.fn("bufRead", [](const Value& b, const Value& p) {
    Store& s = storeOf(b);
    std::string got = take(s, size_t(std::max<int64_t>(p.len(), 0)));
    govalue::SliceObj* sl = p.sliceObj();
    // Each byte fills a whole word; without the uint8_t cast, a signed char 0xFF would be stored
    // as a huge number instead of 255.
    for (size_t i = 0; i < got.size(); ++i) sl->at(int64_t(i))->u = uint8_t(got[i]);
    return int64_t(got.size());
  });
  r.fn("bufNext", [](const Value& b, int64_t n) { return bind::Bytes{take(storeOf(b), size_t(std::max<int64_t>(n, 0)))}; });
  r.fn("bufReadByte", [](const Value& b) {
    Store& s = storeOf(b);
    if (s.len() == 0) {
      reset(s);
      return std::pair<uint64_t, bool>{0, false};
    }
    return std::pair<uint64_t, bool>{uint8_t(take(s, 1)[0]), true};
  });
  r.fn("bufReadRune", [](const Value& b) {
    Store& s = storeOf(b);
    if (s.len() == 0) {
      reset(s);
      return std::tuple<int64_t, int64_t, bool>{0, 0, false};
    }
    govalue::utf8::Decoded d = govalue::utf8::DecodeRune(std::string_view(s.data).substr(s.off));
    s.off += size_t(d.size);
    // The width is kept so that bufUnreadRune can step back over the whole rune, 2 bytes for "é".
    s.lastRead = d.size;
    return std::tuple<int64_t, int64_t, bool>{d.rune, d.size, true};
  });
  r.fn("bufUnreadRune", [](const Value& b) {
    Store& s = storeOf(b);
    // A byte read (-1) is refused here, as only a rune read leaves a positive width.
    if (s.lastRead <= 0) return false;
    if (s.off >= size_t(s.lastRead)) s.off -= size_t(s.lastRead);
    s.lastRead = 0;
    return true;
  });
  r.fn("bufUnreadByte", [](const Value& b) {
    Store& s = storeOf(b);
    // Any read will do, a rune read included, but only its last byte is given back.
    if (s.lastRead == 0) return false;
    s.lastRead = 0;
    if (s.off > 0) --s.off;
    return true;
  });
  auto until = [](Store& s, uint8_t delim) {
    size_t i = s.data.find(char(delim), s.off);
    bool found = i != std::string::npos;
    // i is an index into data, not into the unread part: for "ab\ncd" with off 1, i is 2 and 2
    // bytes are taken, delimiter included.
    std::string line = take(s, found ? i - s.off + 1 : s.len());
    // Replaces the 0 that take leaves when nothing was unread, so even an empty result counts as a
    // read.
    s.lastRead = -1;
    return std::pair<std::string, bool>{line, found};
  };
  r.fn("bufReadUntil", [until](const Value& b, uint8_t delim) {
    auto [line, found] = until(storeOf(b), delim);
    return std::pair<bind::Bytes, bool>{bind::Bytes{line}, found};
  });
  r.fn("bufReadStringUntil", [until](const Value& b, uint8_t delim) { return until(storeOf(b), delim); });
}

}  // namespace gointerp::stdlib
