// Reference-counted heap objects shared by the interpreter and the library.
//
// Every Go value that lives on the heap (strings, slice backing arrays, maps,
// records, pointers' targets, closures, channels) is an Object with an
// intrusive reference count. Goroutines are OS threads, yet most objects are
// only ever counted by the thread that made them, so counts are biased
// (biased_counts.h): the thread that owns an object counts it with plain
// instructions, other threads with atomic ones on a second count, and the two
// are merged when the owner lets go. An object whose count reaches zero is
// destroyed through a per-thread work list, so dropping a long chain (a linked
// list, a deep tree) never recurses once per link.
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
static_assert(uint8_t(ObjKind::Other) < 16, "the object header keeps the kind in four bits");

class Object;

namespace detail {
// The owner index of the calling thread (biased_counts.h), kNoOwner when it has none.
inline constexpr uint8_t kNoOwner = 0xFF;
extern thread_local constinit uint8_t tOwnerIndex;
}  // namespace detail

// Called by a container for each object it refers to, during a cycle collection.
struct GcVisitor {
  void (*fn)(void* ctx, const Object* child);
  void* ctx;
  inline void operator()(const Object* child) const;
};

class Object {
 public:
  explicit Object(ObjKind kind)
      : shared_(detail::tOwnerIndex == detail::kNoOwner ? kMerged : 0),
        owner_(detail::tOwnerIndex == detail::kNoOwner ? 0 : detail::tOwnerIndex),
        kindShard_(uint8_t(kind)) {}
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  virtual ~Object() = default;

  ObjKind objKind() const { return ObjKind(kindShard_ & 0x0F); }

  void retain() const {
    if (owner_.load(std::memory_order_relaxed) == detail::tOwnerIndex) [[likely]] {
      if (++biased_ == 0) [[unlikely]] retainPastBiased();
    } else {
      retainShared();
    }
  }
  void release() const {
    if (owner_.load(std::memory_order_relaxed) == detail::tOwnerIndex) [[likely]] {
      if (--biased_ == 0) [[unlikely]] releaseLastBiased();
    } else {
      releaseShared();
    }
  }
  // Prepares an object for another thread: when the calling thread owns it, its
  // count becomes the shared one, so that the other thread's release frees it
  // at once instead of sending it back to be merged.
  void share() const {
    if (owner_.load(std::memory_order_relaxed) == detail::tOwnerIndex) [[unlikely]] shareOwned();
  }
  // True when the calling thread owns the object's count: no other thread can then free it,
  // since one that lets go of it hands it back to this thread (which frees it as it makes or
  // frees objects).
  bool ownedByCallingThread() const { return owner_.load(std::memory_order_relaxed) == detail::tOwnerIndex; }
  // True when the caller holds the only reference: it may then change the
  // object in place without anyone noticing (append on a unique slice header).
  // A thread other than the owner may be told false while it is in fact alone.
  bool unique() const {
    const int32_t s = shared_.load(std::memory_order_acquire);
    if (owner_.load(std::memory_order_relaxed) == detail::tOwnerIndex) return biased_ + (s >> kFlagBits) == 1;
    return (s & kMerged) && (s >> kFlagBits) == 1;
  }
  // All references counted now; exact only when no other thread changes them.
  uint32_t refCount() const {
    return uint32_t(biased_ + (shared_.load(std::memory_order_acquire) >> kFlagBits));
  }

  // --- For the cycle collector (cycle_collector.h) ---
  // Whether the object is in a collector list (the shard's number + 1, 0 when not).
  bool gcTracked() const { return (kindShard_ >> 4) != 0; }
  uint8_t gcShard() const { return kindShard_ >> 4; }
  void setGcShard(uint8_t s) { kindShard_ = uint8_t((kindShard_ & 0x0F) | (s << 4)); }
  // Where a container keeps its place in its list; null for objects that never form cycles.
  virtual uint32_t* gcIndexSlot() { return nullptr; }
  // Calls v for every object this one holds a reference to.
  virtual void gcVisitChildren(const GcVisitor& v) const { (void)v; }
  // Drops every reference this object holds, leaving it safe to destroy: used
  // to break a cycle that nothing else can reach.
  virtual void gcClearChildren() {}

 private:
  friend struct BiasedCounts;

  // The shared count's low bits: the owner's count was merged into it (the
  // object has no owner any more), or the object waits in its owner's queue.
  static constexpr int32_t kMerged = 1;
  static constexpr int32_t kQueued = 2;
  static constexpr int kFlagBits = 2;
  static constexpr int32_t kOne = 1 << kFlagBits;

  // The slow paths of counting (biased_counts.cpp).
  void retainPastBiased() const noexcept;
  void retainShared() const noexcept;
  void releaseLastBiased() const noexcept;
  void releaseShared() const noexcept;
  void shareOwned() const noexcept;

  // Deletes o, or queues it when this thread is already deleting objects: the
  // outermost call drains the queue, so nested releases never nest deletions.
  static void destroy(const Object* o) noexcept;

  // References counted by threads other than the owner (they may take it below
  // zero while the owner holds the rest), shifted past the flags.
  mutable std::atomic<int32_t> shared_;
  // References counted by the owner, with plain instructions: touched by the owner alone.
  mutable uint16_t biased_ = 0;
  // The owning thread's index; 0 once merged (or made by a thread without an index).
  mutable std::atomic<uint8_t> owner_;
  uint8_t kindShard_;  // ObjKind in the low four bits, the collector's shard in the high four
};
static_assert(sizeof(Object) == 16);

void GcVisitor::operator()(const Object* child) const {
  if (child && child->gcTracked()) fn(ctx, child);
}

inline void retainObj(const Object* o) { if (o) o->retain(); }
inline void releaseObj(const Object* o) { if (o) o->release(); }
inline void shareObj(const Object* o) { if (o) o->share(); }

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
