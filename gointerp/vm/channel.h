// Channels: a ring buffer under a spinning lock with queues of waiting goroutines, and select over them.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

#include "govalue/memory.h"
#include "govalue/object.h"
#include "gointerp/vm/proto.h"
#include "gointerp/vm/spin_mutex.h"

namespace gointerp::vm {

class Goroutine;

// One blocking operation of a goroutine (a send, a receive or a whole select).
struct ChanWait {
  std::atomic<int> done{-1};       // -1 open; otherwise the claimed case (-2: withdrawn)
  std::atomic<bool> ready{false};  // the claimer has finished with the waiter and its goroutine
};

// A goroutine waiting on a channel. A select posts one waiter per case, all
// sharing one ChanWait: whoever claims it first (by compare-and-swap) completes
// that case, so a select fires exactly once.
struct ChanWaiter {
  Goroutine* g = nullptr;
  ChanWait* wait = nullptr;
  int caseIndex = 0;
  Word slot[2] = {};    // send: the value offered; receive: the value delivered
  bool delivered = false;  // receive: slot holds a value (false: the channel was closed)
  bool closed = false;     // the channel was closed while waiting

  bool claim() {
    int expected = -1;
    return wait->done.compare_exchange_strong(expected, caseIndex, std::memory_order_acq_rel);
  }
  // After a successful claim and the hand-off: wakes the goroutine and lets it go on.
  // Neither the waiter nor its goroutine may be touched afterwards.
  void release();
};

class ChanObj final : public govalue::Object {
 public:
  // Panics "makechan: size out of range" for a negative or huge size.
  static ChanObj* make(const Type* chanType, int64_t capacity);
  ~ChanObj() override;

  const Type* chanType() const { return type_; }
  const Type* elem() const { return elem_; }
  int64_t length();
  int64_t capacity() const { return cap_; }

  // The state below is guarded by mu (channel operations in channel.cpp).
  SpinMutex mu;
  std::vector<Word> buf;  // capacity * elemWords words
  int64_t head = 0, count = 0;
  bool closed = false;
  std::deque<ChanWaiter*> recvq, sendq;
  uint32_t elemWords() const { return ew_; }

  // Whether goroutines waiting here have lately been served quickly enough to be
  // worth spinning for (a hint: read and written without the lock).
  std::atomic<int> spinCredit{1};

 private:
  ChanObj(const Type* t, int64_t cap);
  const Type* type_;
  const Type* elem_;
  uint32_t ew_;
  int64_t cap_;
};

// v is the sender's value (copied); dst holds a value of the element type
// and is replaced by the received one (the zero value after close).
void chanSend(Goroutine& g, ChanObj* ch, const Word* v);
void chanRecv(Goroutine& g, ChanObj* ch, Word* dst, bool* ok);
void chanClose(ChanObj* ch);
// Runs a select over registers of the frame at base; the chosen case, or -1 for default.
int selectCases(Goroutine& g, const SelectTable& table, Reg* base);

}  // namespace gointerp::vm
