// This file implements packages sync and sync/atomic: parking semaphores and atomic words as natives.
#include <atomic>

#include "govalue/memory.h"
#include "govalue/methods.h"
#include "gointerp/stdlib/packages_list.h"
#include "gointerp/stdlib/sema.h"

namespace gointerp::stdlib {

namespace {

constexpr std::string_view kSync = R"(package sync

// semaphore holds the state of a lock or wait group (made on first use).
type semaphore struct {
	state uintptr
}

// A Mutex is a mutual exclusion lock; its zero value is unlocked.
type Mutex struct {
	sema semaphore
}

type Locker interface {
	Lock()
	Unlock()
}

func semAcquire(p *semaphore, initial int)
func semRelease(p *semaphore, initial int)
func semTryAcquire(p *semaphore, initial int) bool
func groupAdd(p *semaphore, delta int)
func groupWait(p *semaphore)

func mutexLock(m *Mutex)
func mutexUnlock(m *Mutex)

func (m *Mutex) Lock()         { mutexLock(m) }
func (m *Mutex) Unlock()       { mutexUnlock(m) }
func (m *Mutex) TryLock() bool { return semTryAcquire(&m.sema, 1) }

// An RWMutex allows many readers or one writer.
type RWMutex struct {
	w       Mutex
	r       Mutex
	readers int
}

func (rw *RWMutex) Lock()   { rw.w.Lock() }
func (rw *RWMutex) Unlock() { rw.w.Unlock() }

func (rw *RWMutex) RLock() {
	rw.r.Lock()
	rw.readers++
	if rw.readers == 1 {
		rw.w.Lock()
	}
	rw.r.Unlock()
}

func (rw *RWMutex) RUnlock() {
	rw.r.Lock()
	if rw.readers <= 0 {
		rw.r.Unlock()
		panic("sync: RUnlock of unlocked RWMutex")
	}
	rw.readers--
	if rw.readers == 0 {
		rw.w.Unlock()
	}
	rw.r.Unlock()
}

func (rw *RWMutex) TryLock() bool { return rw.w.TryLock() }

type rlocker RWMutex

func (r *rlocker) Lock()   { (*RWMutex)(r).RLock() }
func (r *rlocker) Unlock() { (*RWMutex)(r).RUnlock() }

func (rw *RWMutex) RLocker() Locker { return (*rlocker)(rw) }

// A WaitGroup waits for a collection of goroutines to finish.
type WaitGroup struct {
	state semaphore
}

func (wg *WaitGroup) Add(delta int) { groupAdd(&wg.state, delta) }
func (wg *WaitGroup) Done()         { groupAdd(&wg.state, -1) }
func (wg *WaitGroup) Wait()         { groupWait(&wg.state) }

// Once runs a function exactly once.
type Once struct {
	m    Mutex
	done bool
}

func (o *Once) Do(f func()) {
	o.m.Lock()
	defer o.m.Unlock()
	if !o.done {
		defer func() { o.done = true }()
		f()
	}
}

func OnceFunc(f func()) func() {
	var once Once
	return func() { once.Do(f) }
}

// Map is a map safe for concurrent use.
type Map struct {
	mu Mutex
	m  map[any]any
}

func (m *Map) Load(key any) (value any, ok bool) {
	m.mu.Lock()
	defer m.mu.Unlock()
	value, ok = m.m[key]
	return
}

func (m *Map) Store(key, value any) {
	m.mu.Lock()
	defer m.mu.Unlock()
	if m.m == nil {
		m.m = map[any]any{}
	}
	m.m[key] = value
}

func (m *Map) LoadOrStore(key, value any) (actual any, loaded bool) {
	m.mu.Lock()
	defer m.mu.Unlock()
	if v, ok := m.m[key]; ok {
		return v, true
	}
	if m.m == nil {
		m.m = map[any]any{}
	}
	m.m[key] = value
	return value, false
}

func (m *Map) LoadAndDelete(key any) (value any, loaded bool) {
	m.mu.Lock()
	defer m.mu.Unlock()
	value, loaded = m.m[key]
	delete(m.m, key)
	return
}

func (m *Map) Delete(key any) {
	m.mu.Lock()
	defer m.mu.Unlock()
	delete(m.m, key)
}

func (m *Map) Swap(key, value any) (previous any, loaded bool) {
	m.mu.Lock()
	defer m.mu.Unlock()
	previous, loaded = m.m[key]
	if m.m == nil {
		m.m = map[any]any{}
	}
	m.m[key] = value
	return
}

func (m *Map) Range(f func(key, value any) bool) {
	m.mu.Lock()
	keys := make([]any, 0, len(m.m))
	vals := make([]any, 0, len(m.m))
	for k, v := range m.m {
		keys = append(keys, k)
		vals = append(vals, v)
	}
	m.mu.Unlock()
	for i := range keys {
		if !f(keys[i], vals[i]) {
			break
		}
	}
}

// A Pool keeps values for reuse.
type Pool struct {
	mu    Mutex
	items []any
	New   func() any
}

func (p *Pool) Get() any {
	p.mu.Lock()
	if n := len(p.items); n > 0 {
		x := p.items[n-1]
		p.items = p.items[:n-1]
		p.mu.Unlock()
		return x
	}
	p.mu.Unlock()
	if p.New != nil {
		return p.New()
	}
	return nil
}

func (p *Pool) Put(x any) {
	if x == nil {
		return
	}
	p.mu.Lock()
	p.items = append(p.items, x)
	p.mu.Unlock()
}

// Cond waits for and announces events; L is held while checking the condition.
type Cond struct {
	L       Locker
	m       Mutex
	waiters []*Mutex
}

func NewCond(l Locker) *Cond { return &Cond{L: l} }

func (c *Cond) Wait() {
	w := &Mutex{}
	w.Lock()
	c.m.Lock()
	c.waiters = append(c.waiters, w)
	c.m.Unlock()
	c.L.Unlock()
	w.Lock()
	c.L.Lock()
}

func (c *Cond) Signal() {
	c.m.Lock()
	if len(c.waiters) > 0 {
		w := c.waiters[0]
		c.waiters = c.waiters[1:]
		w.Unlock()
	}
	c.m.Unlock()
}

func (c *Cond) Broadcast() {
	c.m.Lock()
	for _, w := range c.waiters {
		w.Unlock()
	}
	c.waiters = nil
	c.m.Unlock()
}
)";

constexpr std::string_view kAtomic = R"(package atomic

func AddInt32(addr *int32, delta int32) (new int32)
func AddInt64(addr *int64, delta int64) (new int64)
func AddUint32(addr *uint32, delta uint32) (new uint32)
func AddUint64(addr *uint64, delta uint64) (new uint64)
func LoadInt32(addr *int32) (val int32)
func LoadInt64(addr *int64) (val int64)
func LoadUint32(addr *uint32) (val uint32)
func LoadUint64(addr *uint64) (val uint64)
func StoreInt32(addr *int32, val int32)
func StoreInt64(addr *int64, val int64)
func StoreUint32(addr *uint32, val uint32)
func StoreUint64(addr *uint64, val uint64)
func SwapInt32(addr *int32, new int32) (old int32)
func SwapInt64(addr *int64, new int64) (old int64)
func SwapUint32(addr *uint32, new uint32) (old uint32)
func SwapUint64(addr *uint64, new uint64) (old uint64)
func CompareAndSwapInt32(addr *int32, old, new int32) (swapped bool)
func CompareAndSwapInt64(addr *int64, old, new int64) (swapped bool)
func CompareAndSwapUint32(addr *uint32, old, new uint32) (swapped bool)
func CompareAndSwapUint64(addr *uint64, old, new uint64) (swapped bool)

type Int32 struct {
	v int32
}

func (x *Int32) Load() int32                       { return LoadInt32(&x.v) }
func (x *Int32) Store(val int32)                   { StoreInt32(&x.v, val) }
func (x *Int32) Swap(new int32) int32              { return SwapInt32(&x.v, new) }
func (x *Int32) CompareAndSwap(old, new int32) bool { return CompareAndSwapInt32(&x.v, old, new) }
func (x *Int32) Add(delta int32) int32             { return AddInt32(&x.v, delta) }

type Int64 struct {
	v int64
}

func (x *Int64) Load() int64                       { return LoadInt64(&x.v) }
func (x *Int64) Store(val int64)                   { StoreInt64(&x.v, val) }
func (x *Int64) Swap(new int64) int64              { return SwapInt64(&x.v, new) }
func (x *Int64) CompareAndSwap(old, new int64) bool { return CompareAndSwapInt64(&x.v, old, new) }
func (x *Int64) Add(delta int64) int64             { return AddInt64(&x.v, delta) }

type Uint32 struct {
	v uint32
}

func (x *Uint32) Load() uint32                        { return LoadUint32(&x.v) }
func (x *Uint32) Store(val uint32)                    { StoreUint32(&x.v, val) }
func (x *Uint32) Swap(new uint32) uint32              { return SwapUint32(&x.v, new) }
func (x *Uint32) CompareAndSwap(old, new uint32) bool { return CompareAndSwapUint32(&x.v, old, new) }
func (x *Uint32) Add(delta uint32) uint32             { return AddUint32(&x.v, delta) }

type Uint64 struct {
	v uint64
}

func (x *Uint64) Load() uint64                        { return LoadUint64(&x.v) }
func (x *Uint64) Store(val uint64)                    { StoreUint64(&x.v, val) }
func (x *Uint64) Swap(new uint64) uint64              { return SwapUint64(&x.v, new) }
func (x *Uint64) CompareAndSwap(old, new uint64) bool { return CompareAndSwapUint64(&x.v, old, new) }
func (x *Uint64) Add(delta uint64) uint64             { return AddUint64(&x.v, delta) }

type Bool struct {
	v uint32
}

func b32(b bool) uint32 {
	if b {
		return 1
	}
	return 0
}

func (x *Bool) Load() bool             { return LoadUint32(&x.v) != 0 }
func (x *Bool) Store(val bool)         { StoreUint32(&x.v, b32(val)) }
func (x *Bool) Swap(new bool) bool     { return SwapUint32(&x.v, b32(new)) != 0 }
func (x *Bool) CompareAndSwap(old, new bool) bool {
	return CompareAndSwapUint32(&x.v, b32(old), b32(new))
}

// A Value holds a value of one concrete type, loaded and stored atomically.
type Value struct {
	lock int64
	v    any
}

func lockWord(p *int64)
func unlockWord(p *int64)

func (v *Value) Load() (val any) {
	lockWord(&v.lock)
	val = v.v
	unlockWord(&v.lock)
	return
}

func (v *Value) Store(val any) {
	if val == nil {
		panic("sync/atomic: store of nil value into Value")
	}
	lockWord(&v.lock)
	v.v = val
	unlockWord(&v.lock)
}

func (v *Value) Swap(new any) (old any) {
	if new == nil {
		panic("sync/atomic: swap of nil value into Value")
	}
	lockWord(&v.lock)
	old = v.v
	v.v = new
	unlockWord(&v.lock)
	return
}

func (v *Value) CompareAndSwap(old, new any) (swapped bool) {
	if new == nil {
		panic("sync/atomic: compare and swap of nil value into Value")
	}
	lockWord(&v.lock)
	if v.v == old {
		v.v = new
		swapped = true
	}
	unlockWord(&v.lock)
	return
}
)";

using govalue::Value;

// The word a pointer to an integer designates.
std::atomic_ref<int64_t> wordAt(const Value& p) {
  if (!p.object()) govalue::panicRuntime("invalid memory address or nil pointer dereference");
  return std::atomic_ref<int64_t>(govalue::pointerTarget(p.object())->i);
}

// Integers narrower than a word are kept sign- or zero-extended: wrap after arithmetic.
template <class T>
int64_t wrap(int64_t v) {
  return int64_t(T(v));
}

template <class T>
void bindWidth(bind::Registry& r, const char* suffix) {
  std::string s(suffix);
  r.fn("Add" + s, [](const Value& p, int64_t d) {
    auto w = wordAt(p);
    int64_t old = w.load();
    while (!w.compare_exchange_weak(old, wrap<T>(int64_t(uint64_t(old) + uint64_t(d))))) {
    }
    return wrap<T>(int64_t(uint64_t(old) + uint64_t(d)));
  });
  r.fn("Load" + s, [](const Value& p) { return wordAt(p).load(); });
  r.fn("Store" + s, [](const Value& p, int64_t v) { wordAt(p).store(wrap<T>(v)); });
  r.fn("Swap" + s, [](const Value& p, int64_t v) { return wordAt(p).exchange(wrap<T>(v)); });
  r.fn("CompareAndSwap" + s, [](const Value& p, int64_t oldV, int64_t newV) {
    int64_t expected = wrap<T>(oldV);
    return wordAt(p).compare_exchange_strong(expected, wrap<T>(newV));
  });
}

void atomicNatives(bind::Registry& r) {
  bindWidth<int32_t>(r, "Int32");
  bindWidth<int64_t>(r, "Int64");
  bindWidth<uint32_t>(r, "Uint32");
  bindWidth<uint64_t>(r, "Uint64");
  r.fn("lockWord", [](const Value& p) {
    auto w = wordAt(p);
    int64_t expected = 0;
    while (!w.compare_exchange_weak(expected, 1)) expected = 0;
  });
  r.fn("unlockWord", [](const Value& p) { wordAt(p).store(0); });
}

void syncNatives(bind::Registry& r) {
  using bind::Target;
  r.fn("semAcquire", [](Target p, int64_t initial) { sema::acquire(p.word, initial); });
  r.fn("semRelease", [](Target p, int64_t initial) { sema::release(p.word, initial); });
  r.fn("semTryAcquire", [](Target p, int64_t initial) { return sema::tryAcquire(p.word, initial); });
  r.fn("groupAdd", [](Target p, int64_t delta) { sema::groupAdd(p.word, delta); });
  r.fn("groupWait", [](Target p) { sema::groupWait(p.word); });
  // A Mutex is its semaphore: the word a *Mutex points at is the semaphore's.
  r.fn("mutexLock", [](Target m) { sema::acquire(m.word, 1); });
  r.fn("mutexUnlock", [](Target m) { sema::release(m.word, 1); });
}

const NativeType kSyncTypes[] = {{"semaphore", sema::semaphoreType}};

}  // namespace

PackageSource syncPackage() { return {"sync", kSync, syncNatives, kSyncTypes}; }
PackageSource atomicPackage() { return {"sync/atomic", kAtomic, atomicNatives}; }

}  // namespace gointerp::stdlib
