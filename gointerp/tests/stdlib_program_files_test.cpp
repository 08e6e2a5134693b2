// Tests the uses of socket handles: a close while another thread uses the descriptor wakes it
// and frees the number only when the use ends, and a closed handle never reaches a newer
// descriptor that took its number.
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <thread>

#include "gointerp/stdlib/program_files.h"

namespace gointerp::stdlib {
namespace {

bool isOpen(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

struct SocketPair {
  int fds[2] = {-1, -1};
  SocketPair() { EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0); }
};

TEST(SocketHandles, CloseWakesABlockedReaderAndFreesTheNumberAfterIt) {
  SocketPair p;
  const void* program = &p;
  int64_t h = trackProgramFd(program, p.fds[0]);
  std::atomic<bool> inPoll{false};
  std::atomic<int> readerSaw{-2};
  std::thread reader([&] {
    FdUse use(h);
    ASSERT_GE(use.fd(), 0);
    inPoll = true;
    pollfd pfd{use.fd(), POLLIN, 0};
    ::poll(&pfd, 1, 10000);  // woken by the close's shutdown, not by data
    char c;
    readerSaw = int(::recv(use.fd(), &c, 1, 0));
    EXPECT_TRUE(use.closing());
    EXPECT_TRUE(isOpen(use.fd()));  // still ours while the use lasts
  });
  while (!inPoll) std::this_thread::yield();
  EXPECT_EQ(closeProgramHandle(h), 0);
  reader.join();
  EXPECT_EQ(readerSaw, 0);  // end of stream after the shutdown
  EXPECT_FALSE(isOpen(p.fds[0]));
  EXPECT_EQ(closeProgramHandle(h), EBADF);
  ::close(p.fds[1]);
}

TEST(SocketHandles, AClosedHandleDoesNotReachTheDescriptorReusingItsNumber) {
  SocketPair a;
  int64_t old = trackProgramFd(nullptr, a.fds[0]);
  EXPECT_EQ(closeProgramHandle(old), 0);
  SocketPair b;  // takes the lowest free number: the one just closed
  ASSERT_EQ(b.fds[0], a.fds[0]);
  int64_t fresh = trackProgramFd(nullptr, b.fds[0]);
  EXPECT_NE(fresh, old);
  EXPECT_EQ(FdUse(old).fd(), -1);
  EXPECT_EQ(FdUse(fresh).fd(), b.fds[0]);
  EXPECT_EQ(closeProgramHandle(old), EBADF);
  EXPECT_TRUE(isOpen(b.fds[0]));
  EXPECT_EQ(closeProgramHandle(fresh), 0);
  ::close(a.fds[1]);
  ::close(b.fds[1]);
}

TEST(SocketHandles, ProgramCleanUpClosesWhatTheProgramLeftOpen) {
  SocketPair p;
  int mine = 0;
  int64_t h = trackProgramFd(&mine, p.fds[0]);
  int64_t other = trackProgramFd(nullptr, p.fds[1]);
  EXPECT_EQ(closeProgramFds(&mine), 1);
  EXPECT_FALSE(isOpen(p.fds[0]));
  EXPECT_EQ(FdUse(h).fd(), -1);
  EXPECT_TRUE(isOpen(p.fds[1]));
  EXPECT_EQ(closeProgramHandle(other), 0);
}

}  // namespace
}  // namespace gointerp::stdlib
