// Descriptors that a program opened through packages os and net, kept per program so that the ones a
// script forgets to close are closed when its interpreter goes away, as they are when a Go program
// exits.
//
// A socket is named by a handle (its descriptor number plus a serial) rather than by its number:
// one goroutine may close it while another is blocked reading it, and the number may already
// belong to a new descriptor by the time the reader uses it again. Operations hold a use of the
// handle (FdUse); a close wakes them with shutdown() and the descriptor is closed when the last
// use ends, so its number is never freed under a reader.
#pragma once

#include <cstdint>

namespace gointerp::stdlib {

// The program (interpreter) of the calling goroutine; null outside goroutines.
const void* currentProgram();

// Remembers fd as open by `program` (null: closed only by an explicit close) and returns its handle.
int64_t trackProgramFd(const void* program, int fd);

// Closes fd and forgets it; 0 or the errno of close. When uses of its handle are in flight the
// descriptor is shut down now and closed when the last one ends (0 then).
int closeProgramFd(const void* program, int fd);

// The same, for a handle from trackProgramFd; EBADF when it was closed already.
int closeProgramHandle(int64_t handle);

// Closes every descriptor that `program` still holds open; returns how many.
int closeProgramFds(const void* program);

// Sets the handle's read and/or write deadline (Unix nanoseconds, 0: none); operations in
// flight see the new value. False when the handle is closed.
bool setHandleDeadlines(int64_t handle, int64_t deadlineNs, bool read, bool write);

// One operation's use of a handle: fd() is -1 when the handle is closed (or closing), and the
// descriptor stays open until the use ends.
class FdUse {
 public:
  explicit FdUse(int64_t handle);
  ~FdUse();
  FdUse(const FdUse&) = delete;
  FdUse& operator=(const FdUse&) = delete;

  int fd() const { return fd_; }
  // Whether a close of the handle was asked for since the use began (a blocked wait should end).
  bool closing() const;
  // The handle's current read or write deadline (Unix nanoseconds, 0: none).
  int64_t deadline(bool write) const;

 private:
  int fd_ = -1;
  uint32_t serial_ = 0;
};

}  // namespace gointerp::stdlib
