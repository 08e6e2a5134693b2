// This file implements channel send, receive, close and select, with waiting goroutines spinning briefly before they park.
#include "gointerp/vm/channel.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <chrono>
#include <random>
#include <span>
#include <thread>

#include "gointerp/vm/errors.h"
#include "gointerp/vm/runtime.h"

namespace gointerp::vm {

using govalue::copyWords;
using govalue::destroyWords;
using govalue::zeroWords;

ChanObj::ChanObj(const Type* t, int64_t cap)
    : Object(govalue::ObjKind::Chan), type_(t), elem_(t->underlying()->elem()),
      ew_(t->underlying()->elem()->valueWords()), cap_(cap) {
  buf.resize(size_t(cap) * ew_);
}

ChanObj* ChanObj::make(const Type* chanType, int64_t capacity) {
  if (capacity < 0 || capacity > (int64_t(1) << 40)) panicPlain("makechan: size out of range");
  return new ChanObj(chanType, capacity);
}

ChanObj::~ChanObj() {
  for (int64_t i = 0; i < count; ++i) destroyWords(elem_, buf.data() + ((head + i) % cap_) * ew_);
}

int64_t ChanObj::length() {
  std::lock_guard<SpinMutex> lock(mu);
  return count;
}

void ChanWaiter::release() {
  Goroutine* sleeper = g;
  ChanWait* w = wait;
  sleeper->unpark();
  w->ready.store(true, std::memory_order_release);
}

namespace {

// Waiters whose hand-off is done, woken once the channel locks are released so
// that the lock is not held across a wake-up.
struct Woken {
  ChanWaiter* one = nullptr;
  std::vector<ChanWaiter*> more;  // close wakes everyone
  void add(ChanWaiter* w) {
    if (!one) {
      one = w;
    } else {
      more.push_back(w);
    }
  }
  void release() {
    if (one) one->release();
    for (ChanWaiter* w : more) w->release();
    one = nullptr;
    more.clear();
  }
};

// With ch->mu held: completes a send of v if a receiver waits or the buffer has room.
bool trySend(ChanObj* ch, const Word* v, Woken& woken) {
  const uint32_t ew = ch->elemWords();
  while (!ch->recvq.empty()) {
    ChanWaiter* w = ch->recvq.front();
    ch->recvq.pop_front();
    if (!w->claim()) continue;
    copyWords(ch->elem(), w->slot, v);
    w->delivered = true;
    woken.add(w);
    return true;
  }
  if (ch->count < ch->capacity()) {
    int64_t tail = (ch->head + ch->count) % ch->capacity();
    copyWords(ch->elem(), ch->buf.data() + tail * ew, v);
    ++ch->count;
    return true;
  }
  return false;
}

// With ch->mu held: completes a receive into dst (uninitialised words) if possible.
bool tryRecv(ChanObj* ch, Word* dst, bool* ok, Woken& woken) {
  const uint32_t ew = ch->elemWords();
  if (ch->count > 0) {
    std::memcpy(dst, ch->buf.data() + ch->head * ew, ew * sizeof(Word));
    ch->head = (ch->head + 1) % ch->capacity();
    --ch->count;
    // A waiting sender moves its value into the freed place.
    while (!ch->sendq.empty()) {
      ChanWaiter* w = ch->sendq.front();
      ch->sendq.pop_front();
      if (!w->claim()) continue;
      int64_t tail = (ch->head + ch->count) % ch->capacity();
      std::memcpy(ch->buf.data() + tail * ew, w->slot, ew * sizeof(Word));
      std::memset(static_cast<void*>(w->slot), 0, sizeof(w->slot));
      ++ch->count;
      woken.add(w);
      break;
    }
    *ok = true;
    return true;
  }
  while (!ch->sendq.empty()) {
    ChanWaiter* w = ch->sendq.front();
    ch->sendq.pop_front();
    if (!w->claim()) continue;
    std::memcpy(dst, w->slot, ew * sizeof(Word));
    std::memset(static_cast<void*>(w->slot), 0, sizeof(w->slot));
    woken.add(w);
    *ok = true;
    return true;
  }
  if (ch->closed) {
    zeroWords(ch->elem(), dst);
    *ok = false;
    return true;
  }
  return false;
}

// A list of at most a known number of items, on the stack up to N of them:
// channel operations run millions of times, and selects rarely have many cases.
template <class T, size_t N>
class SmallList {
 public:
  explicit SmallList(size_t capacity) {
    if (capacity > N) {
      heap_.resize(capacity);
      data_ = heap_.data();
    }
  }
  SmallList(const SmallList&) = delete;
  SmallList& operator=(const SmallList&) = delete;

  void push_back(const T& v) { data_[size_++] = v; }
  void resize(size_t n) { size_ = n; }  // within the capacity
  T& operator[](size_t i) { return data_[i]; }
  T* begin() { return data_; }
  T* end() { return data_ + size_; }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  std::span<T> span() { return {data_, size_}; }

 private:
  std::array<T, N> inline_{};
  std::vector<T> heap_;
  T* data_ = inline_.data();
  size_t size_ = 0;
};

constexpr size_t kInlineCases = 8;

// Distinct channels locked in address order, so that selects never deadlock each other.
class LockSet {
 public:
  explicit LockSet(size_t capacity) : chans_(capacity) {}
  explicit LockSet(ChanObj* only) : chans_(1) { chans_.push_back(only); }
  void add(ChanObj* c) {
    if (c) chans_.push_back(c);
  }
  void seal() {
    std::sort(chans_.begin(), chans_.end());
    chans_.resize(size_t(std::unique(chans_.begin(), chans_.end()) - chans_.begin()));
  }
  void lock() {
    for (ChanObj* c : chans_) c->mu.lock();
  }
  void unlock() {
    for (size_t i = chans_.size(); i-- > 0;) chans_[i]->mu.unlock();
  }

 private:
  SmallList<ChanObj*, kInlineCases> chans_;
};

struct Post {
  ChanObj* ch;
  ChanWaiter* w;
  bool send;
};

// How long a goroutine that must wait watches for a partner before it sleeps.
// A hand-off between running goroutines takes well under this; sleeping and
// being woken costs two system calls and a context switch on each side.
constexpr auto kSpinBudget = std::chrono::microseconds(20);

// Spinning only pays where partners come within the budget (many goroutines
// trading over one channel). Where they come later (a token passed round a ring
// of goroutines) it wastes a processor that the partner being woken could have
// used, so each channel learns from its recent waits whether to spin.
constexpr int kMaxSpinCredit = 4;

// Waits without credit still spin now and then, so that a channel whose traffic
// has become quick learns it again.
constexpr unsigned kProbeEvery = 256;

bool worthSpinning(std::span<const Post> posts) {
  if (!multiprocessor()) return false;
  for (const Post& p : posts) {
    if (p.ch->spinCredit.load(std::memory_order_relaxed) > 0) return true;
  }
  thread_local unsigned probes = 0;
  return ++probes % kProbeEvery == 0;
}

void learnFromWait(std::span<const Post> posts, bool quick) {
  for (const Post& p : posts) {
    int c = p.ch->spinCredit.load(std::memory_order_relaxed);
    int next = quick ? std::min(c + 1, kMaxSpinCredit) : std::max(c - 1, 0);
    if (next != c) p.ch->spinCredit.store(next, std::memory_order_relaxed);
  }
}

// Watches for a claim until the deadline or a stop; true when claimed.
bool spinForClaim(const Goroutine& g, const ChanWait& wait, std::chrono::steady_clock::time_point until) {
  for (unsigned i = 1;; ++i) {
    if (wait.done.load(std::memory_order_acquire) != -1) return true;
    if (i % 64 == 0 && (g.stopRequested() || std::chrono::steady_clock::now() >= until)) return false;
    spinPause();
  }
}

// The claimer finishes within a few instructions of claiming, unless it was
// preempted (on a single processor, by the very goroutine it woke).
void awaitReady(const ChanWait& wait) {
  const unsigned yieldEvery = multiprocessor() ? 128 : 1;
  for (unsigned i = 1; !wait.ready.load(std::memory_order_acquire); ++i) {
    if (i % yieldEvery == 0) {
      std::this_thread::yield();
    } else {
      spinPause();
    }
  }
}

// Called with the locks held: posts the waiters, unlocks, and waits until one
// of them is claimed and handed over. Returns the claimed case. A stop withdraws
// the waiters.
int blockOn(Goroutine& g, std::span<Post> posts, LockSet& locks, ChanWait& wait) {
  g.prepareToPark();
  for (Post& p : posts) (p.send ? p.ch->sendq : p.ch->recvq).push_back(p.w);
  locks.unlock();
  const auto spinUntil = std::chrono::steady_clock::now() + kSpinBudget;
  const bool spun = worthSpinning(posts) && spinForClaim(g, wait, spinUntil);
  if (!spun) {
    for (;;) {
      g.park();
      if (wait.done.load(std::memory_order_acquire) != -1) break;
      if (g.stopRequested()) {
        locks.lock();
        int expected = -1;
        bool withdrawn = wait.done.compare_exchange_strong(expected, -2);
        if (withdrawn) {
          for (Post& p : posts) std::erase(p.send ? p.ch->sendq : p.ch->recvq, p.w);
        }
        locks.unlock();
        if (withdrawn) {
          for (Post& p : posts) {
            if (p.send) destroyWords(p.ch->elem(), p.w->slot);
          }
          g.throwStopped();
        }
        break;
      }
      g.prepareToPark();
      if (wait.done.load(std::memory_order_acquire) != -1) break;
    }
  }
  // A wait that ended within the budget would have been served by spinning
  // (on a single processor nothing spins, so this is not asked there).
  if (multiprocessor()) learnFromWait(posts, spun || std::chrono::steady_clock::now() < spinUntil);
  awaitReady(wait);
  // The claimer took its waiter off the queue; a select's other waiters are
  // still queued, and must be gone before their memory is.
  if (posts.size() > 1) {
    locks.lock();
    for (Post& p : posts) std::erase(p.send ? p.ch->sendq : p.ch->recvq, p.w);
    locks.unlock();
  }
  return wait.done.load(std::memory_order_acquire);
}

[[noreturn]] void blockForever(Goroutine& g) {
  for (;;) {
    g.prepareToPark();
    g.park();
    g.checkStop();
  }
}

// Moves a received value (uninitialised words in src) into a register.
void deliverTo(const Type* elem, Word* dst, Word* src) {
  destroyWords(elem, dst);
  std::memcpy(dst, src, elem->valueWords() * sizeof(Word));
}

}  // namespace

void chanSend(Goroutine& g, ChanObj* ch, const Word* v) {
  if (!ch) blockForever(g);
  ChanWait wait;
  ChanWaiter w;
  {
    ch->mu.lock();
    if (ch->closed) {
      ch->mu.unlock();
      panicPlain("send on closed channel");
    }
    Woken woken;
    if (trySend(ch, v, woken)) {
      ch->mu.unlock();
      woken.release();
      return;
    }
    w.g = &g;
    w.wait = &wait;
    copyWords(ch->elem(), w.slot, v);
  }
  LockSet locks(ch);
  Post posts[] = {{ch, &w, true}};
  blockOn(g, posts, locks, wait);
  if (w.closed) {
    destroyWords(ch->elem(), w.slot);
    panicPlain("send on closed channel");
  }
}

void chanRecv(Goroutine& g, ChanObj* ch, Word* dst, bool* ok) {
  if (!ch) blockForever(g);
  ChanWait wait;
  ChanWaiter w;
  Word tmp[2];
  bool got = false;
  Woken woken;
  ch->mu.lock();
  if (tryRecv(ch, tmp, &got, woken)) {
    ch->mu.unlock();
    woken.release();
    deliverTo(ch->elem(), dst, tmp);
    if (ok) *ok = got;
    return;
  }
  w.g = &g;
  w.wait = &wait;
  LockSet locks(ch);
  Post posts[] = {{ch, &w, false}};
  blockOn(g, posts, locks, wait);
  if (!w.delivered) zeroWords(ch->elem(), w.slot);
  deliverTo(ch->elem(), dst, w.slot);
  if (ok) *ok = w.delivered;
}

void chanClose(ChanObj* ch) {
  if (!ch) panicPlain("close of nil channel");
  Woken woken;
  {
    std::lock_guard<SpinMutex> lock(ch->mu);
    if (ch->closed) panicPlain("close of closed channel");
    ch->closed = true;
    for (ChanWaiter* w : ch->recvq) {
      if (!w->claim()) continue;
      w->closed = true;
      w->delivered = false;
      woken.add(w);
    }
    ch->recvq.clear();
    for (ChanWaiter* w : ch->sendq) {
      if (!w->claim()) continue;
      w->closed = true;
      woken.add(w);
    }
    ch->sendq.clear();
  }
  woken.release();
}

int selectCases(Goroutine& g, const SelectTable& table, Reg* base) {
  const size_t n = table.cases.size();
  LockSet locks(n);
  for (const SelectCase& c : table.cases) locks.add(static_cast<ChanObj*>(base[c.chan].w0.obj));
  locks.seal();

  // Ready cases are polled in a random order, as Go picks among them uniformly.
  thread_local std::minstd_rand rng{std::random_device{}()};
  SmallList<uint32_t, kInlineCases> order(n);
  for (uint32_t i = 0; i < n; ++i) order.push_back(i);
  std::shuffle(order.begin(), order.end(), rng);

  auto finishRecv = [&](const SelectCase& c, Word* got, bool ok) {
    if (c.value != 0xFFFF) {
      deliverTo(c.elem, &base[c.value].w0, got);
    } else {
      destroyWords(c.elem, got);
    }
    if (c.ok != 0xFFFF) base[c.ok].w0.u = ok;
  };

  locks.lock();
  for (uint32_t i : order) {
    const SelectCase& c = table.cases[i];
    auto* ch = static_cast<ChanObj*>(base[c.chan].w0.obj);
    if (!ch) continue;
    if (c.dir == SelectCase::Dir::Send) {
      if (ch->closed) {
        locks.unlock();
        panicPlain("send on closed channel");
      }
      Woken woken;
      if (trySend(ch, &base[c.value].w0, woken)) {
        locks.unlock();
        woken.release();
        return int(i);
      }
    } else {
      Word tmp[2];
      bool ok = false;
      Woken woken;
      if (tryRecv(ch, tmp, &ok, woken)) {
        locks.unlock();
        woken.release();
        finishRecv(c, tmp, ok);
        return int(i);
      }
    }
  }
  if (table.hasDefault) {
    locks.unlock();
    return -1;
  }

  ChanWait wait;
  SmallList<ChanWaiter, kInlineCases> waiters(n);
  waiters.resize(n);
  SmallList<Post, kInlineCases> posts(n);
  for (uint32_t i = 0; i < n; ++i) {
    const SelectCase& c = table.cases[i];
    auto* ch = static_cast<ChanObj*>(base[c.chan].w0.obj);
    if (!ch) continue;
    ChanWaiter& w = waiters[i];
    w.g = &g;
    w.wait = &wait;
    w.caseIndex = int(i);
    bool send = c.dir == SelectCase::Dir::Send;
    if (send) copyWords(c.elem, w.slot, &base[c.value].w0);
    posts.push_back(Post{ch, &w, send});
  }
  if (posts.empty()) {
    locks.unlock();
    blockForever(g);
  }
  int chosen = blockOn(g, posts.span(), locks, wait);
  for (Post& p : posts) {
    if (p.send && p.w->caseIndex != chosen) destroyWords(p.ch->elem(), p.w->slot);
  }
  const SelectCase& c = table.cases[size_t(chosen)];
  ChanWaiter& w = waiters[size_t(chosen)];
  if (c.dir == SelectCase::Dir::Send) {
    if (w.closed) {
      destroyWords(c.elem, w.slot);
      panicPlain("send on closed channel");
    }
  } else {
    if (!w.delivered) zeroWords(c.elem, w.slot);
    finishRecv(c, w.slot, w.delivered);
  }
  return chosen;
}

}  // namespace gointerp::vm
