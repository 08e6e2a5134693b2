// Channels: a ring buffer under a spinning lock with queues of waiting goroutines, and select over them.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "govalue/memory.h"
#include "govalue/object.h"
#include "gointerp/vm/proto.h"
#include "gointerp/vm/spin_mutex.h"
#include "gointerp/vm/wait_queue.h"

namespace gointerp::vm {

class Goroutine;

// The claim shared by the waiters of one select: whoever claims it first (by
// compare-and-swap, under the lock of the channel it serves) completes that
// case, so a select fires exactly once.
struct SelectClaim {
  std::atomic<int> done{-1};  // -1 open; otherwise the claimed case (-2: withdrawn)
};

// A goroutine waiting on a channel, on its own stack. A partner that takes it
// off a queue (and, for a select, claims it) completes the hand-off after
// releasing the channel lock and wakes it last: the waiter may be gone as soon
// as it is woken.
struct ChanWaiter {
  Goroutine* g = nullptr;
  SelectClaim* select = nullptr;  // null for a lone send or receive: taking it commits to it
  int caseIndex = 0;
  Word slot[2] = {};       // send: the value offered; receive: the value delivered
  bool delivered = false;  // receive: slot holds a value (false: the channel was closed)
  bool closed = false;     // the channel was closed while waiting
};

class ChanObj final : public govalue::Object {
  // Read by every operation and never written: kept off the lines the operations write.
  const Type* type_;
  const Type* elem_;
  uint32_t ew_;
  int64_t cap_;

 public:
  // Panics "makechan: size out of range" for a negative or huge size.
  static ChanObj* make(const Type* chanType, int64_t capacity);
  ~ChanObj() override;

  const Type* chanType() const { return type_; }
  const Type* elem() const { return elem_; }
  int64_t length();
  int64_t capacity() const { return cap_; }
  uint32_t elemWords() const { return ew_; }

  // The state below is guarded by mu (channel operations in channel.cpp). It
  // starts on cache lines of its own, away from the reference count.
  alignas(64) SpinMutex mu;
  bool closed = false;
  int64_t head = 0, count = 0;
  WaitQueue recvq, sendq;
  std::vector<Word> buf;  // capacity * elemWords words

 private:
  ChanObj(const Type* t, int64_t cap);
};

// v is the sender's value (copied); dst holds a value of the element type
// and is replaced by the received one (the zero value after close).
void chanSend(Goroutine& g, ChanObj* ch, const Word* v);
void chanRecv(Goroutine& g, ChanObj* ch, Word* dst, bool* ok);
void chanClose(ChanObj* ch);
// Runs a select over registers of the frame at base; the chosen case, or -1 for default.
int selectCases(Goroutine& g, const SelectTable& table, Reg* base);

}  // namespace gointerp::vm
