// This file implements channel send, receive, close and select, with hand-offs finished outside the channel lock.
#include "gointerp/vm/channel.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <random>
#include <span>
#include <thread>

#include "govalue/biased_counts.h"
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

namespace {

// The lock is held only to decide who trades with whom; copying the value into
// or out of the waiter's slot and waking it touch the waiter's cache lines, and
// happen after the lock is released. A waiter taken off its queue is the
// taker's until woken.

// With the lock held: the first waiter of q that can still be served (a select
// must be claimed: another of its cases may have fired), taken off the queue.
ChanWaiter* takeWaiter(WaitQueue& q) {
  bool inSelect = false;
  while (ChanWaiter* w = q.pop(&inSelect)) {
    if (!inSelect) return w;
    int expected = -1;
    if (w->select->done.compare_exchange_strong(expected, w->caseIndex, std::memory_order_acq_rel)) return w;
  }
  return nullptr;
}

// The waker's last touch of a waiter.
void wake(ChanWaiter* w) { w->g->unpark(); }

// A waiting partner found under the lock, served once it is released.
struct Partner {
  ChanWaiter* w = nullptr;
  bool takeValue = false;  // receive: the value is still in the sender's slot
};

// With ch->mu held: completes a send of v if a receiver waits (see giveValue)
// or the buffer has room.
bool trySend(ChanObj* ch, const Word* v, Partner& partner) {
  if (ChanWaiter* w = takeWaiter(ch->recvq)) {
    partner.w = w;
    return true;
  }
  if (ch->count < ch->capacity()) {
    const uint32_t ew = ch->elemWords();
    int64_t tail = (ch->head + ch->count) % ch->capacity();
    copyWords(ch->elem(), ch->buf.data() + tail * ew, v);
    ++ch->count;
    return true;
  }
  return false;
}

// After the unlock of a successful trySend.
void giveValue(const ChanObj* ch, const Partner& partner, const Word* v) {
  if (!partner.w) return;
  copyWords(ch->elem(), partner.w->slot, v);
  partner.w->delivered = true;
  wake(partner.w);
}

// With ch->mu held: completes a receive into dst (uninitialised words) if
// possible; a value still in a sender's slot is taken by finishRecv.
bool tryRecv(ChanObj* ch, Word* dst, bool* ok, Partner& partner) {
  const uint32_t ew = ch->elemWords();
  if (ch->count > 0) {
    std::memcpy(dst, ch->buf.data() + ch->head * ew, ew * sizeof(Word));
    ch->head = (ch->head + 1) % ch->capacity();
    --ch->count;
    // A waiting sender moves its value into the freed place.
    if (ChanWaiter* w = takeWaiter(ch->sendq)) {
      int64_t tail = (ch->head + ch->count) % ch->capacity();
      std::memcpy(ch->buf.data() + tail * ew, w->slot, ew * sizeof(Word));
      std::memset(static_cast<void*>(w->slot), 0, sizeof(w->slot));
      ++ch->count;
      partner.w = w;
    }
    *ok = true;
    return true;
  }
  if (ChanWaiter* w = takeWaiter(ch->sendq)) {
    partner.w = w;
    partner.takeValue = true;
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

// After the unlock of a successful tryRecv.
void finishRecv(const ChanObj* ch, const Partner& partner, Word* dst) {
  if (!partner.w) return;
  if (partner.takeValue) {
    const size_t bytes = ch->elemWords() * sizeof(Word);
    std::memcpy(dst, partner.w->slot, bytes);
    std::memset(static_cast<void*>(partner.w->slot), 0, sizeof(partner.w->slot));
  }
  wake(partner.w);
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
  WaitQueue& queue() const { return send ? ch->sendq : ch->recvq; }
};

// With the locks held, after a stop: takes the waiters off their queues unless
// a partner has taken (or claimed) them already. True when withdrawn.
bool withdraw(std::span<Post> posts, SelectClaim* select) {
  if (!select) return posts[0].queue().remove(posts[0].w);
  int expected = -1;
  if (!select->done.compare_exchange_strong(expected, -2, std::memory_order_acq_rel)) return false;
  for (Post& p : posts) p.queue().remove(p.w);
  return true;
}

// Called with the locks held: queues the waiters, unlocks, and waits until a
// partner has served one of them. Returns the served case. A stop withdraws
// the waiters and ends the goroutine.
int blockOn(Goroutine& g, std::span<Post> posts, LockSet& locks, SelectClaim* select) {
  g.prepareToPark();
  for (Post& p : posts) p.queue().push(p.w, select != nullptr);
  locks.unlock();
  if (!g.park()) {
    locks.lock();
    bool withdrawn = withdraw(posts, select);
    locks.unlock();
    if (withdrawn) {
      for (Post& p : posts) {
        if (p.send) destroyWords(p.ch->elem(), p.w->slot);
      }
      g.throwStopped();
    }
    // A partner took the waiter first: it finishes the hand-off in a moment.
    while (!g.signaled()) std::this_thread::yield();
  }
  if (!select) return posts[0].w->caseIndex;
  // The partner took its waiter off the queue; the select's other waiters are
  // still queued, and must be gone before their memory is.
  locks.lock();
  for (Post& p : posts) p.queue().remove(p.w);
  locks.unlock();
  return select->done.load(std::memory_order_acquire);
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
  // The receiver counts what it gets atomically; what receivers let go of comes back here.
  govalue::shareWords(ch->elem(), v);
  govalue::mergeQueuedReleases();
  ch->mu.lock();
  if (ch->closed) {
    ch->mu.unlock();
    panicPlain("send on closed channel");
  }
  Partner partner;
  if (trySend(ch, v, partner)) {
    ch->mu.unlock();
    giveValue(ch, partner, v);
    return;
  }
  ChanWaiter w;
  w.g = &g;
  copyWords(ch->elem(), w.slot, v);
  LockSet locks(ch);
  Post posts[] = {{ch, &w, true}};
  blockOn(g, posts, locks, nullptr);
  if (w.closed) {
    destroyWords(ch->elem(), w.slot);
    panicPlain("send on closed channel");
  }
}

void chanRecv(Goroutine& g, ChanObj* ch, Word* dst, bool* ok) {
  if (!ch) blockForever(g);
  govalue::mergeQueuedReleases();
  Word got[2];
  bool gotOk = false;
  Partner partner;
  ch->mu.lock();
  if (tryRecv(ch, got, &gotOk, partner)) {
    ch->mu.unlock();
    finishRecv(ch, partner, got);
    deliverTo(ch->elem(), dst, got);
    if (ok) *ok = gotOk;
    return;
  }
  ChanWaiter w;
  w.g = &g;
  LockSet locks(ch);
  Post posts[] = {{ch, &w, false}};
  blockOn(g, posts, locks, nullptr);
  if (!w.delivered) zeroWords(ch->elem(), w.slot);
  deliverTo(ch->elem(), dst, w.slot);
  if (ok) *ok = w.delivered;
}

void chanClose(ChanObj* ch) {
  if (!ch) panicPlain("close of nil channel");
  std::vector<ChanWaiter*> woken;
  {
    std::lock_guard<SpinMutex> lock(ch->mu);
    if (ch->closed) panicPlain("close of closed channel");
    ch->closed = true;
    while (ChanWaiter* w = takeWaiter(ch->recvq)) woken.push_back(w);
    while (ChanWaiter* w = takeWaiter(ch->sendq)) woken.push_back(w);
  }
  // A receiver takes the zero value; a sender panics.
  for (ChanWaiter* w : woken) {
    w->closed = true;
    wake(w);
  }
}

int selectCases(Goroutine& g, const SelectTable& table, Reg* base) {
  const size_t n = table.cases.size();
  LockSet locks(n);
  for (const SelectCase& c : table.cases) {
    locks.add(static_cast<ChanObj*>(base[c.chan].w0.obj));
    if (c.dir == SelectCase::Dir::Send) govalue::shareWords(c.elem, &base[c.value].w0);
  }
  locks.seal();
  govalue::mergeQueuedReleases();

  // Ready cases are polled in a random order, as Go picks among them uniformly.
  thread_local std::minstd_rand rng{std::random_device{}()};
  SmallList<uint32_t, kInlineCases> order(n);
  for (uint32_t i = 0; i < n; ++i) order.push_back(i);
  std::shuffle(order.begin(), order.end(), rng);

  auto storeRecv = [&](const SelectCase& c, Word* got, bool ok) {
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
    Partner partner;
    if (c.dir == SelectCase::Dir::Send) {
      if (ch->closed) {
        locks.unlock();
        panicPlain("send on closed channel");
      }
      if (trySend(ch, &base[c.value].w0, partner)) {
        locks.unlock();
        giveValue(ch, partner, &base[c.value].w0);
        return int(i);
      }
    } else {
      Word got[2];
      bool ok = false;
      if (tryRecv(ch, got, &ok, partner)) {
        locks.unlock();
        finishRecv(ch, partner, got);
        storeRecv(c, got, ok);
        return int(i);
      }
    }
  }
  if (table.hasDefault) {
    locks.unlock();
    return -1;
  }

  SelectClaim claim;
  SmallList<ChanWaiter, kInlineCases> waiters(n);
  waiters.resize(n);
  SmallList<Post, kInlineCases> posts(n);
  for (uint32_t i = 0; i < n; ++i) {
    const SelectCase& c = table.cases[i];
    auto* ch = static_cast<ChanObj*>(base[c.chan].w0.obj);
    if (!ch) continue;
    ChanWaiter& w = waiters[i];
    w.g = &g;
    w.caseIndex = int(i);
    bool send = c.dir == SelectCase::Dir::Send;
    if (send) copyWords(c.elem, w.slot, &base[c.value].w0);
    posts.push_back(Post{ch, &w, send});
  }
  if (posts.empty()) {
    locks.unlock();
    blockForever(g);
  }
  // With one channel left the select is a plain send or receive.
  SelectClaim* select = posts.size() > 1 ? &claim : nullptr;
  for (Post& p : posts) p.w->select = select;
  int chosen = blockOn(g, posts.span(), locks, select);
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
    storeRecv(c, w.slot, w.delivered);
  }
  return chosen;
}

}  // namespace gointerp::vm
