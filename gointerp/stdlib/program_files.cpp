// This file implements the per-program record of open descriptors and the uses of socket handles.
#include "gointerp/stdlib/program_files.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <unordered_map>

#include "gointerp/vm/runtime.h"

namespace gointerp::stdlib {
namespace {

// State of one tracked descriptor, keyed by its number. The serial tells this opening apart from
// earlier and later ones that got the same number.
struct Entry {
  const void* program = nullptr;
  uint32_t serial = 0;
  // Counts the live FdUse objects. While it is above 0 the entry stays in the map and the
  // descriptor stays open, even after a close was asked for.
  int uses = 0;
  // Once set it is never cleared: new uses, deadline changes and further closes of the entry are
  // refused.
  bool closing = false;
  int64_t readDeadlineNs = 0;
  int64_t writeDeadlineNs = 0;
};

struct OpenFds {
  std::mutex mu;
  std::unordered_map<int, Entry> byFd;
  uint32_t nextSerial = 1;
};

OpenFds& openFds() {
  static OpenFds* fds = new OpenFds();  // never destroyed: goroutines may close files at exit
  return *fds;
}

// A handle holds the serial in its high 32 bits and the descriptor in its low 32: serial 3 and fd
// 7 make 12884901895, which these two helpers split again.
int fdOf(int64_t handle) { return int(handle & 0xffffffff); }
uint32_t serialOf(int64_t handle) { return uint32_t(uint64_t(handle) >> 32); }

// Asks for the close of a tracked descriptor (lock held): closes it now when nothing uses it,
// otherwise wakes the users and leaves the close to the last of them. 0 or close's errno.
int closeEntry(OpenFds& fds, std::unordered_map<int, Entry>::iterator it) {
  // Copied first because the erase below invalidates the iterator.
  int fd = it->first;
  it->second.closing = true;
  if (it->second.uses > 0) {
    ::shutdown(fd, SHUT_RDWR);
    // shutdown wakes blocked users but does not free the number, so the system cannot give it to a
    // new descriptor while they still hold it.
    return 0;
  }
  // Entry and descriptor go under one lock: if the system reuses the number at once,
  // trackProgramFd cannot record it until this call is done.
  fds.byFd.erase(it);
  return ::close(fd) == 0 ? 0 : errno;
}

}  // namespace

const void* currentProgram() {
  vm::Goroutine* g = vm::Goroutine::current();
  // The runtime's address serves only as an identity to compare; it is never dereferenced through
  // this pointer.
  return g ? static_cast<const void*>(&g->runtime()) : nullptr;
}

int64_t trackProgramFd(const void* program, int fd) {
  // A failed open passes through as -1. Used as a handle, that decodes to descriptor -1, which is
  // never tracked, so later calls treat it as closed.
  if (fd < 0) return -1;
  OpenFds& fds = openFds();
  std::lock_guard lock(fds.mu);
  uint32_t serial = fds.nextSerial++;
  // After serial 4294967295 the counter wraps to 0, which is skipped, so serials stay nonzero.
  if (fds.nextSerial == 0) fds.nextSerial = 1;
  // Replaces an entry still recorded under this number; handles with the old serial then stop
  // matching.
  fds.byFd[fd] = Entry{program, serial, 0, false, 0, 0};
  return int64_t(uint64_t(serial) << 32 | uint32_t(fd));
}

int closeProgramFd(const void* program, int fd) {
  (void)program;
  OpenFds& fds = openFds();
  std::lock_guard lock(fds.mu);
  auto it = fds.byFd.find(fd);
  // A descriptor that was never tracked is simply closed.
  if (it == fds.byFd.end()) return ::close(fd) == 0 ? 0 : errno;
  if (it->second.closing) return EBADF;
  return closeEntry(fds, it);
}

int closeProgramHandle(int64_t handle) {
  OpenFds& fds = openFds();
  std::lock_guard lock(fds.mu);
  auto it = fds.byFd.find(fdOf(handle));
  // Rejects a number that is not tracked, one that now belongs to a newer opening, and one whose
  // close is already pending.
  if (it == fds.byFd.end() || it->second.serial != serialOf(handle) || it->second.closing) return EBADF;
  return closeEntry(fds, it);
}

int closeProgramFds(const void* program) {
  OpenFds& fds = openFds();
  std::lock_guard lock(fds.mu);
  int closed = 0;
  for (auto it = fds.byFd.begin(); it != fds.byFd.end();) {
    // The successor is taken first because closeEntry may erase the current element; erasing
    // leaves other iterators of the map valid.
    auto next = std::next(it);
    if (it->second.program == program && !it->second.closing) {
      // A descriptor still in use counts as closed too, since closeEntry returns 0 and leaves the
      // real close to its last user.
      closed += closeEntry(fds, it) == 0 ? 1 : 0;
    }
    it = next;
  }
  return closed;
}

bool setHandleDeadlines(int64_t handle, int64_t deadlineNs, bool read, bool write) {
  OpenFds& fds = openFds();
  std::lock_guard lock(fds.mu);
  auto it = fds.byFd.find(fdOf(handle));
  if (it == fds.byFd.end() || it->second.serial != serialOf(handle) || it->second.closing) return false;
  if (read) it->second.readDeadlineNs = deadlineNs;
  if (write) it->second.writeDeadlineNs = deadlineNs;
  return true;
}

FdUse::FdUse(int64_t handle) {
  OpenFds& fds = openFds();
  std::lock_guard lock(fds.mu);
  auto it = fds.byFd.find(fdOf(handle));
  // On this path fd_ stays -1, and the destructor then has nothing to give back.
  if (it == fds.byFd.end() || it->second.serial != serialOf(handle) || it->second.closing) return;
  ++it->second.uses;
  fd_ = it->first;
  serial_ = it->second.serial;
}

FdUse::~FdUse() {
  if (fd_ < 0) return;
  OpenFds& fds = openFds();
  std::lock_guard lock(fds.mu);
  auto it = fds.byFd.find(fd_);
  if (it == fds.byFd.end() || it->second.serial != serial_) return;
  // With two users and a pending close, the first to finish only lowers the count to 1; the second
  // reaches 0, removes the entry and closes the descriptor.
  if (--it->second.uses == 0 && it->second.closing) {
    fds.byFd.erase(it);
    ::close(fd_);
  }
}

bool FdUse::closing() const {
  if (fd_ < 0) return true;
  OpenFds& fds = openFds();
  std::lock_guard lock(fds.mu);
  auto it = fds.byFd.find(fd_);
  return it == fds.byFd.end() || it->second.closing;
}

int64_t FdUse::deadline(bool write) const {
  if (fd_ < 0) return 0;
  OpenFds& fds = openFds();
  std::lock_guard lock(fds.mu);
  auto it = fds.byFd.find(fd_);
  if (it == fds.byFd.end() || it->second.serial != serial_) return 0;
  // Read afresh on each call, so a waiting operation that polls this sees a deadline changed by
  // setHandleDeadlines.
  return write ? it->second.writeDeadlineNs : it->second.readDeadlineNs;
}

}  // namespace gointerp::stdlib
