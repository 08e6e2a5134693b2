// This file implements the error buffer, its queue, consumer and handler thread.
#include "moxela/error_buffer.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "govalue/fmt.h"

namespace moxela {

namespace {

// Moves error records from the threads that log them into a process-wide buffer that scripts read.
// enqueueError puts a record in a bounded queue, and consumerLoop takes the whole queue at once,
// copies the records to the handler queue when a default handler is set, and then stores them in
// the ring. The pop, peek and list functions work on the ring alone, so a record becomes visible
// to them only after the consumer has stored it. The queue, the ring and the handler queue each
// have their own mutex, and no code here holds two of them together.
struct ErrorRecord {
  std::string packageName;
  std::string fnName;
  LogLevel errType = LogLevelDebug;
  std::string message;
  govalue::gotime::Time timestamp;
};

// The ring doubles when it is full, so this is a starting size and not a limit: record 1537 makes
// it grow to 3072 slots.
constexpr size_t kInitialSlots = 1536;
// A sender that finds this many records pending waits, which bounds the queue when records arrive
// faster than they are stored.
constexpr size_t kQueueRoom = 1024;

// A growable ring: record i (0 the oldest) lives in slot (head + i) % slots.
class ErrorRing {
 public:
  explicit ErrorRing(size_t slots = kInitialSlots) : slots_(slots) {}

  size_t size() const { return size_; }
  // The index counts from the oldest record and must be below size(); a slot outside that range
  // may hold a moved-from record.
  const ErrorRecord& at(size_t i) const { return slots_[(head_ + i) % slots_.size()]; }

  void push(ErrorRecord r) {
    if (size_ == slots_.size()) {
      // Growing unrolls the ring, so the oldest record lands in slot 0 and head_ restarts there.
      // With 4 full slots and head_ 3, slots 3, 0, 1, 2 become 0, 1, 2, 3 and the new record goes
      // into slot 4 of 8. An empty slot vector grows to 1, which keeps the modulo below from
      // dividing by zero.
      std::vector<ErrorRecord> grown(slots_.empty() ? 1 : slots_.size() * 2);
      for (size_t i = 0; i < size_; ++i) grown[i] = std::move(slots_[(head_ + i) % slots_.size()]);
      slots_ = std::move(grown);
      head_ = 0;
    }
    slots_[(head_ + size_) % slots_.size()] = std::move(r);
    ++size_;
  }

  // The ring must not be empty: size_ is unsigned and would wrap. Callers check size() under the
  // same lock.
  ErrorRecord popOldest() {
    ErrorRecord r = std::move(slots_[head_]);
    head_ = (head_ + 1) % slots_.size();
    --size_;
    return r;
  }

  ErrorRecord popNewest() {
    // The newest record may sit before head_ in memory: with 1536 slots, head_ 1534 and size_ 3 it
    // is in slot 0. Removing it leaves head_ alone.
    ErrorRecord r = std::move(slots_[(head_ + size_ - 1) % slots_.size()]);
    --size_;
    return r;
  }

  // Removes a record from the middle by rebuilding the ring, so the others keep their order, at a
  // cost that grows with the slot count. An index past the end returns false and leaves *out
  // untouched.
  bool deleteAt(size_t i, ErrorRecord* out) {
    if (i >= size_) return false;
    std::vector<ErrorRecord> next(slots_.size());
    size_t k = 0;
    for (size_t j = 0; j < size_; ++j) {
      ErrorRecord& r = slots_[(head_ + j) % slots_.size()];
      if (j == i) *out = std::move(r);
      else next[k++] = std::move(r);
    }
    slots_ = std::move(next);
    head_ = 0;
    --size_;
    return true;
  }

 private:
  std::vector<ErrorRecord> slots_;
  size_t head_ = 0;
  size_t size_ = 0;
};

struct ErrorState {
  std::mutex bufferMu;  // errorBufferLock
  ErrorRing buffer;

  std::mutex queueMu;
  std::condition_variable queueNotEmpty, queueNotFull, drained;
  std::deque<ErrorRecord> queue;
  // Running totals guarded by queueMu. They never go down, so a waiter can compare stored with a
  // value of enqueued it noted earlier.
  uint64_t enqueued = 0, stored = 0;
  bool consumerAsleep = false;  // only then does a sender need to wake it

  // Default handler calls run here, one after another, off the consumer.
  std::mutex handlerMu;
  std::condition_variable handlerCv;
  // Each job holds its handler by shared pointer, so the handler stays alive until the call even
  // if the configuration drops it meanwhile.
  std::deque<std::pair<std::shared_ptr<const ErrHandlingFunc>, ErrorRecord>> handlerQueue;
};

ErrorState& state() {
  // Never deleted, because the detached threads may still use it while static objects are
  // destroyed at exit.
  static ErrorState* s = new ErrorState();  // lives for the whole process
  return *s;
}

// Takes every pending record at once, so a flood of warnings costs one
// hand-off per batch rather than one per record.
void consumerLoop() {
  ErrorState& s = state();
  std::deque<ErrorRecord> batch;
  for (;;) {
    {
      std::unique_lock lock(s.queueMu);
      if (s.queue.empty()) {
        // Linger briefly before sleeping: the rest of a flood then arrives as
        // one batch without a wake-up per record.
        s.queueNotEmpty.wait_for(lock, std::chrono::milliseconds(2), [&] { return !s.queue.empty(); });
        if (s.queue.empty()) {
          s.consumerAsleep = true;
          s.queueNotEmpty.wait(lock, [&] { return !s.queue.empty(); });
          s.consumerAsleep = false;
        }
      }
      // The batch was cleared at the end of the last round, so the swap leaves the queue empty.
      // That frees all the room at once, which is why every waiting sender is woken.
      batch.swap(s.queue);
      s.queueNotFull.notify_all();
    }
    if (auto handler = Config().GetDefaultErrHandlingFunc()) {
      std::lock_guard lock(s.handlerMu);
      // Records are copied here because the originals are moved into the buffer below. This must
      // therefore come before the push loop.
      for (const ErrorRecord& r : batch) s.handlerQueue.emplace_back(handler, r);
      s.handlerCv.notify_one();
    }
    size_t n = batch.size();
    {
      std::lock_guard lock(s.bufferMu);
      for (ErrorRecord& r : batch) s.buffer.push(std::move(r));
    }
    batch.clear();
    {
      std::lock_guard lock(s.queueMu);
      // Counted only after the records are in the buffer; waitErrorQueueDrained relies on that
      // order.
      s.stored += n;
      s.drained.notify_all();
    }
  }
}

// Runs handlers on a thread of their own. A handler that logs may have to wait for queue room, and
// on the consumer thread it would wait for itself.
void handlerLoop() {
  ErrorState& s = state();
  for (;;) {
    std::pair<std::shared_ptr<const ErrHandlingFunc>, ErrorRecord> job;
    {
      std::unique_lock lock(s.handlerMu);
      s.handlerCv.wait(lock, [&] { return !s.handlerQueue.empty(); });
      // The job is moved out so that the call runs without handlerMu and the consumer can add jobs
      // during a slow handler.
      job = std::move(s.handlerQueue.front());
      s.handlerQueue.pop_front();
    }
    try {
      (*job.first)(job.second.errType, job.second.packageName, job.second.fnName, job.second.message);
    } catch (...) {
      // A failing handler must not end the process or stop later calls.
    }
  }
}

ErrorInfo toInfo(const ErrorRecord& r) {
  return ErrorInfo{r.errType, r.packageName, r.fnName, r.message, r.timestamp};
}

std::shared_ptr<ErrorInfo> infoPtr(const ErrorRecord& r) { return std::make_shared<ErrorInfo>(toInfo(r)); }

// Position of the oldest (FIFO) or newest (LIFO) record matching pred; -1 when none.
template <class Pred>
int64_t findRecord(const ErrorRing& ring, ErrPoppingMode mode, Pred pred) {
  // Signed, so that the downward loop can pass 0 and end.
  int64_t n = int64_t(ring.size());
  if (mode == ErrPoppingModeFIFO) {
    for (int64_t i = 0; i < n; ++i)
      if (pred(ring.at(size_t(i)))) return i;
  } else {
    for (int64_t i = n - 1; i >= 0; --i)
      if (pred(ring.at(size_t(i)))) return i;
  }
  return -1;
}

// Finds and removes under one lock, so no other thread can shift the index in between. An unknown
// mode and no match give the same answer, LogLevelInfo with an empty message. pred runs under
// bufferMu and must not call the buffer functions.
template <class Pred>
std::pair<LogLevel, std::string> popMatching(ErrPoppingMode mode, Pred pred) {
  if (mode != ErrPoppingModeFIFO && mode != ErrPoppingModeLIFO) return {LogLevelInfo, ""};
  ErrorState& s = state();
  std::lock_guard lock(s.bufferMu);
  int64_t i = findRecord(s.buffer, mode, pred);
  ErrorRecord r;
  if (i < 0 || !s.buffer.deleteAt(size_t(i), &r)) return {LogLevelInfo, ""};
  return {r.errType, std::move(r.message)};
}

// Returns copies, oldest first, and leaves the buffer as it was.
template <class Pred>
std::vector<ErrorInfo> listMatching(Pred pred) {
  ErrorState& s = state();
  std::lock_guard lock(s.bufferMu);
  std::vector<ErrorInfo> out;
  for (size_t i = 0; i < s.buffer.size(); ++i)
    if (pred(s.buffer.at(i))) out.push_back(toInfo(s.buffer.at(i)));
  return out;
}

}  // namespace

std::string ErrorInfo::Error() const {
  return govalue::fmt::sprintf("[%s] %s.%s: %s", std::string(LogLevelString(Level)), PackageName, FuncName,
                               Message);
}

std::pair<LogLevel, std::string> PopError(ErrPoppingMode mode) {
  ErrorState& s = state();
  std::lock_guard lock(s.bufferMu);
  if (s.buffer.size() == 0) return {LogLevelInfo, ""};
  if (mode == ErrPoppingModeFIFO || mode == ErrPoppingModeLIFO) {
    ErrorRecord r = mode == ErrPoppingModeFIFO ? s.buffer.popOldest() : s.buffer.popNewest();
    return {r.errType, std::move(r.message)};
  }
  // An unknown mode removes nothing and answers LogLevelDebug, unlike the LogLevelInfo given for
  // an empty buffer.
  return {LogLevelDebug, ""};
}

std::pair<LogLevel, std::string> PopErrorByPackageName(std::string_view packageName, ErrPoppingMode mode) {
  return popMatching(mode, [&](const ErrorRecord& r) { return r.packageName == packageName; });
}

std::pair<LogLevel, std::string> PopErrorByFuncName(std::string_view packageName, std::string_view funcName,
                                                    ErrPoppingMode mode) {
  return popMatching(mode, [&](const ErrorRecord& r) {
    return r.packageName == packageName && r.fnName == funcName;
  });
}

void PopErrorAndCallback(ErrPoppingMode mode,
                         const std::function<void(LogLevel, std::string_view, std::string_view,
                                                  std::string_view)>& callback) {
  ErrorRecord r;
  {
    ErrorState& s = state();
    std::lock_guard lock(s.bufferMu);
    if (s.buffer.size() == 0) return;
    if (mode == ErrPoppingModeFIFO) r = s.buffer.popOldest();
    else if (mode == ErrPoppingModeLIFO) r = s.buffer.popNewest();
  }
  // An empty callback still costs the record, which has been removed by now. With an unknown mode
  // nothing is removed and the callback gets a default record.
  if (callback) callback(r.errType, r.packageName, r.fnName, r.message);
}

std::shared_ptr<ErrorInfo> PeekError(ErrPoppingMode mode) {
  ErrorState& s = state();
  std::lock_guard lock(s.bufferMu);
  if (s.buffer.size() == 0) return nullptr;
  if (mode == ErrPoppingModeFIFO) return infoPtr(s.buffer.at(0));
  if (mode == ErrPoppingModeLIFO) return infoPtr(s.buffer.at(s.buffer.size() - 1));
  // An unknown mode yields a default record rather than null, so null still means an empty buffer.
  return std::make_shared<ErrorInfo>();
}

std::shared_ptr<ErrorInfo> PopErrorInfo(ErrPoppingMode mode) {
  ErrorState& s = state();
  std::lock_guard lock(s.bufferMu);
  if (s.buffer.size() == 0) return nullptr;
  if (mode == ErrPoppingModeFIFO) return infoPtr(s.buffer.popOldest());
  if (mode == ErrPoppingModeLIFO) return infoPtr(s.buffer.popNewest());
  return std::make_shared<ErrorInfo>();
}

std::vector<ErrorInfo> GetAllErrors() {
  return listMatching([](const ErrorRecord&) { return true; });
}

std::vector<ErrorInfo> PopAllErrors() {
  ErrorState& s = state();
  std::lock_guard lock(s.bufferMu);
  std::vector<ErrorInfo> out;
  out.reserve(s.buffer.size());
  for (size_t i = 0; i < s.buffer.size(); ++i) out.push_back(toInfo(s.buffer.at(i)));
  // A fresh ring also gives back the memory of a grown one. Records still in the queue are not
  // part of the result and arrive later.
  s.buffer = ErrorRing();
  return out;
}

std::vector<ErrorInfo> GetErrorsByLevel(LogLevel level) {
  return listMatching([&](const ErrorRecord& r) { return r.errType == level; });
}

std::vector<ErrorInfo> GetErrorsByPackage(std::string_view packageName) {
  return listMatching([&](const ErrorRecord& r) { return r.packageName == packageName; });
}

void ClearErrors() {
  ErrorState& s = state();
  std::lock_guard lock(s.bufferMu);
  s.buffer = ErrorRing();
}

int64_t GetErrorCount() {
  ErrorState& s = state();
  std::lock_guard lock(s.bufferMu);
  return int64_t(s.buffer.size());
}

bool HasError() { return GetErrorCount() > 0; }

// A record at exactly the given level counts too.
bool HasErrorAboveLevel(LogLevel level) {
  ErrorState& s = state();
  std::lock_guard lock(s.bufferMu);
  for (size_t i = 0; i < s.buffer.size(); ++i)
    if (s.buffer.at(i).errType >= level) return true;
  return false;
}

namespace internal {

void startErrorConsumer() {
  static std::once_flag once;
  // The once flag keeps it to one consumer and one handler thread, however many threads log first
  // at the same time.
  std::call_once(once, [] {
    state();
    std::thread(consumerLoop).detach();
    std::thread(handlerLoop).detach();
  });
}

void enqueueError(LogLevel level, std::string_view pkg, std::string_view fn, std::string message,
                  const govalue::gotime::Time& when) {
  startErrorConsumer();
  ErrorState& s = state();
  std::unique_lock lock(s.queueMu);
  if (s.queue.size() >= kQueueRoom) {
    // The consumer may be in its short linger, when senders do not wake it; this ends the linger
    // early.
    s.queueNotEmpty.notify_one();
    s.queueNotFull.wait(lock, [&] { return s.queue.size() < kQueueRoom; });
  }
  s.queue.push_back(ErrorRecord{std::string(pkg), std::string(fn), level, std::move(message), when});
  ++s.enqueued;
  // A consumer that is working or lingering looks at the queue again by itself, so the wake-up is
  // needed only in real sleep.
  if (s.consumerAsleep) s.queueNotEmpty.notify_one();
}

void waitErrorQueueDrained() {
  ErrorState& s = state();
  std::unique_lock lock(s.queueMu);
  // Fixed on entry, so records queued later cannot prolong the wait. Handler calls are not waited
  // for.
  uint64_t target = s.enqueued;
  s.queueNotEmpty.notify_one();
  s.drained.wait(lock, [&] { return s.stored >= target; });
}

}  // namespace internal

}  // namespace moxela
