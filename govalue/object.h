// Reference-counted heap objects shared by the interpreter and the library.
//
// Every Go value that lives on the heap (strings, slice backing arrays, maps,
// records, pointers' targets, closures, channels) is an Object with an atomic
// intrusive reference count, since goroutines are OS threads. An object whose
// count reaches zero is destroyed through a per-thread work list, so dropping a
// long chain (a linked list, a deep tree) never recurses once per link.
#pragma once

#include <atomic>
#include <cstdint>
#include <utility>

namespace govalue {

// What an Object is, so that generic code can tell objects apart without RTTI.
enum class ObjKind : uint8_t {
  String,    // StrObj
  Box,       // Box: a run of words typed by a Type (record, array, variable cell, backing array)
  Interior,  // InteriorPtr: a pointer into the middle of a Box
  Slice,     // SliceObj
  Map,       // MapObj
  Func,      // FuncObj
  Chan,      // channel (defined by the runtime)
  Native,    // NativeObj<T>: an opaque C++ value behind a Go type (time.Time, ...)
  Other,     // anything else the runtime defines
};

class Object;

// Called by a container for each object it refers to, during a cycle collection.
struct GcVisitor {
  void (*fn)(void* ctx, const Object* child);
  void* ctx;
  inline void operator()(const Object* child) const;
};

class Object {
 public:
  explicit Object(ObjKind kind) : kind_(kind) {}
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  virtual ~Object() = default;

  ObjKind objKind() const { return kind_; }

  void retain() const { refs_.fetch_add(1, std::memory_order_relaxed); }
  void release() const {
    if (refs_.fetch_sub(1, std::memory_order_acq_rel) == 1) destroy(this);
  }
  // True when the caller holds the only reference: it may then change the
  // object in place without anyone noticing (append on a unique slice header).
  bool unique() const { return refs_.load(std::memory_order_acquire) == 1; }
  uint32_t refCount() const { return refs_.load(std::memory_order_relaxed); }

  // --- For the cycle collector (cycle_collector.h) ---
  // Whether the object is in a collector list (the shard's number + 1, 0 when not).
  bool gcTracked() const { return gcShard_ != 0; }
  uint8_t gcShard() const { return gcShard_; }
  void setGcShard(uint8_t s) { gcShard_ = s; }
  // Where a container keeps its place in its list; null for objects that never form cycles.
  virtual uint32_t* gcIndexSlot() { return nullptr; }
  // Calls v for every object this one holds a reference to.
  virtual void gcVisitChildren(const GcVisitor& v) const { (void)v; }
  // Drops every reference this object holds, leaving it safe to destroy: used
  // to break a cycle that nothing else can reach.
  virtual void gcClearChildren() {}

 private:
  // Deletes o, or queues it when this thread is already deleting objects: the
  // outermost call drains the queue, so nested releases never nest deletions.
  static void destroy(const Object* o) noexcept;

  mutable std::atomic<uint32_t> refs_{0};
  ObjKind kind_;
  uint8_t gcShard_ = 0;
};

void GcVisitor::operator()(const Object* child) const {
  if (child && child->gcTracked()) fn(ctx, child);
}

inline void retainObj(const Object* o) { if (o) o->retain(); }
inline void releaseObj(const Object* o) { if (o) o->release(); }

// An owning intrusive pointer.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  explicit Ref(T* p) : p_(p) { retainObj(p_); }
  Ref(const Ref& o) : p_(o.p_) { retainObj(p_); }
  Ref(Ref&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  template <class U>
  Ref(const Ref<U>& o) : p_(o.get()) { retainObj(p_); }
  ~Ref() { releaseObj(p_); }
  Ref& operator=(Ref o) noexcept { std::swap(p_, o.p_); return *this; }

  // Takes over a reference the caller already owns.
  static Ref adopt(T* p) { Ref r; r.p_ = p; return r; }
  // Gives up ownership without releasing.
  T* leak() { return std::exchange(p_, nullptr); }

  T* get() const { return p_; }
  T* operator->() const { return p_; }
  T& operator*() const { return *p_; }
  explicit operator bool() const { return p_ != nullptr; }
  bool operator==(const Ref& o) const { return p_ == o.p_; }

 private:
  T* p_ = nullptr;
};

template <class T, class... Args>
Ref<T> makeRef(Args&&... args) {
  return Ref<T>(new T(std::forward<Args>(args)...));
}

}  // namespace govalue
