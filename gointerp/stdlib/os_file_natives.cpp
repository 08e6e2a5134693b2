// This file implements the natives of package os for file attributes, links and the user's ids.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

#include "gointerp/bind/values.h"
#include "gointerp/stdlib/os_natives.h"

namespace gointerp::stdlib {

namespace {

// Takes the result of a call directly, because errno is meaningful only until another library call
// changes it.
int64_t status(int rc) { return rc == 0 ? 0 : int64_t(errno); }

timespec timeOf(int64_t ns) {
  timespec t{};
  t.tv_sec = time_t(ns / 1000000000);
  t.tv_nsec = long(ns % 1000000000);
  // Division truncates toward zero, so a time before 1970 can leave a negative remainder, while
  // utimensat wants nanoseconds from 0 to 999999999. For -1 ns the fields start as 0 and -1 and
  // end as second -1 and nanosecond 999999999.
  if (t.tv_nsec < 0) {
    t.tv_nsec += 1000000000;
    --t.tv_sec;
  }
  return t;
}

}  // namespace

void osFileNatives(bind::Registry& r) {
  r.fn("chmod", [](std::string name, uint64_t mode) { return status(::chmod(name.c_str(), mode_t(mode))); });
  r.fn("fchmod", [](int64_t fd, uint64_t mode) { return status(::fchmod(int(fd), mode_t(mode))); });
  r.fn("chown", [](std::string name, int64_t uid, int64_t gid, bool follow) {
    // Without follow, lchown changes the owner of a symbolic link itself instead of the file it
    // points to.
    return status(follow ? ::chown(name.c_str(), uid_t(uid), gid_t(gid)) : ::lchown(name.c_str(), uid_t(uid), gid_t(gid)));
  });
  r.fn("fchown", [](int64_t fd, int64_t uid, int64_t gid) { return status(::fchown(int(fd), uid_t(uid), gid_t(gid))); });
  r.fn("chtimes", [](std::string name, int64_t atimeNs, int64_t mtimeNs) {
    timespec ts[2] = {timeOf(atimeNs), timeOf(mtimeNs)};
    return status(::utimensat(AT_FDCWD, name.c_str(), ts, 0));
  });
  r.fn("truncate", [](std::string name, int64_t size) { return status(::truncate(name.c_str(), off_t(size))); });
  r.fn("ftruncate", [](int64_t fd, int64_t size) { return status(::ftruncate(int(fd), off_t(size))); });
  r.fn("fchdir", [](int64_t fd) { return status(::fchdir(int(fd))); });
  r.fn("symlink", [](std::string from, std::string to) { return status(::symlink(from.c_str(), to.c_str())); });
  r.fn("link", [](std::string from, std::string to) { return status(::link(from.c_str(), to.c_str())); });
  r.fn("readlink", [](std::string name) {
    std::string buf(PATH_MAX, '\0');
    ssize_t n = ::readlink(name.c_str(), buf.data(), buf.size());
    if (n < 0) return std::tuple<std::string, int64_t>{"", errno};
    // readlink writes no terminating NUL and returns the length, so the buffer is cut to exactly
    // the bytes it filled.
    buf.resize(size_t(n));
    return std::tuple<std::string, int64_t>{buf, 0};
  });
  r.fn("pwriteFd", [](int64_t fd, const govalue::Value& b, int64_t off) {
    std::string data = bind::bytesOf(b);
    size_t done = 0;
    while (done < data.size()) {
      // pwrite may take only part of the data, so the source and the file offset both advance by
      // done. With 10 bytes at offset 100 and a first write of 4, the next call writes 6 bytes at
      // 104.
      ssize_t n = ::pwrite(int(fd), data.data() + done, data.size() - done, off_t(off + int64_t(done)));
      if (n < 0 && errno == EINTR) continue;
      // An error still reports how many bytes reached the file before it.
      if (n < 0) return std::tuple<int64_t, int64_t>{int64_t(done), errno};
      done += size_t(n);
    }
    return std::tuple<int64_t, int64_t>{int64_t(done), 0};
  });
  r.fn("userIds", [] {
    return std::tuple<int64_t, int64_t, int64_t, int64_t, int64_t, int64_t>{
        ::getuid(), ::geteuid(), ::getgid(), ::getegid(), ::getppid(), ::sysconf(_SC_PAGESIZE)};
  });
  r.fn("clearenv", [] { ::clearenv(); });
  r.fn("getgroups", [] {
    // A size of 0 only asks for the number of groups. The second call fills the array and gives
    // the count the loop uses; it fails if the list has outgrown the array in between.
    int n = ::getgroups(0, nullptr);
    std::vector<gid_t> gids(size_t(std::max(n, 0)));
    if (n < 0 || (n = ::getgroups(n, gids.data())) < 0) return std::pair<std::vector<govalue::Value>, int64_t>{{}, errno};
    std::vector<govalue::Value> out;
    for (int i = 0; i < n; ++i) out.push_back(govalue::Value::Int(int64_t(gids[size_t(i)])));
    return std::pair<std::vector<govalue::Value>, int64_t>{out, 0};
  });
}

}  // namespace gointerp::stdlib
