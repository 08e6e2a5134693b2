// This file implements the natives of package os: POSIX files, directories, the environment and Exit.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "govalue/memory.h"
#include "gointerp/stdlib/os_args.h"
#include "gointerp/stdlib/os_natives.h"
#include "gointerp/stdlib/output.h"
#include "gointerp/stdlib/program_files.h"
#include "gointerp/vm/runtime.h"

namespace gointerp::stdlib {

namespace {

using govalue::Value;

// Must be read before any other call that can change errno, such as the close on an error path.
int64_t err() { return int64_t(errno); }

// Keeps the nine permission bits in place and moves the file type and the setuid, setgid and
// sticky bits to Go's high FileMode bits. A sticky directory with st_mode 041777 becomes 0777 with
// bits 31 and 20 set, which is 0x801001ff.
uint32_t goMode(mode_t m) {
  uint32_t mode = uint32_t(m & 0777);
  constexpr uint32_t kDir = 1u << 31, kSymlink = 1u << 27, kDevice = 1u << 26, kPipe = 1u << 25, kSocket = 1u << 24,
                     kSetuid = 1u << 23, kSetgid = 1u << 22, kChar = 1u << 21, kSticky = 1u << 20;
  switch (m & S_IFMT) {
    case S_IFDIR: mode |= kDir; break;
    case S_IFLNK: mode |= kSymlink; break;
    case S_IFBLK: mode |= kDevice; break;
    // Go marks a character device with both bits, so a test for the device bit alone matches block
    // and character devices alike.
    case S_IFCHR: mode |= kDevice | kChar; break;
    case S_IFIFO: mode |= kPipe; break;
    case S_IFSOCK: mode |= kSocket; break;
    default: break;
  }
  if (m & S_ISUID) mode |= kSetuid;
  if (m & S_ISGID) mode |= kSetgid;
  if (m & S_ISVTX) mode |= kSticky;
  return mode;
}

std::tuple<int64_t, int64_t> writeAll(int fd, std::string_view b) {
  // Descriptors 1 and 2 go to the interpreter's own output functions instead of write, and they
  // report the full length with no error.
  if (fd == 1) {
    writeStdout(b);
    return {int64_t(b.size()), 0};
  }
  if (fd == 2) {
    writeStderr(b);
    return {int64_t(b.size()), 0};
  }
  size_t done = 0;
  while (done < b.size()) {
    // write may accept fewer bytes than asked, so the loop continues from done. On an error the
    // caller learns how much was written before it.
    ssize_t n = ::write(fd, b.data() + done, b.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return {int64_t(done), err()};
    }
    done += size_t(n);
  }
  return {int64_t(done), 0};
}

// Waits until a pipe, socket or terminal has something to read, noticing a stop of the
// evaluation meanwhile, so a script blocked on a child's output can still be stopped.
void awaitReadable(int fd) {
  struct stat st {};
  // Reads from files, directories and block devices do not wait for a peer, so polling is skipped
  // for them. A failed fstat also returns, which leaves the error for the read itself to report.
  if (::fstat(fd, &st) != 0 || S_ISREG(st.st_mode) || S_ISDIR(st.st_mode) || S_ISBLK(st.st_mode)) return;
  vm::Goroutine* g = vm::Goroutine::current();
  // Without a goroutine there is no stop to notice, and the read that follows may simply block.
  if (!g) return;
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    int n = ::poll(&p, 1, 20);
    // Only a timeout or an interrupted poll goes on to the stop check, so a stop is noticed within
    // about 20 ms. Data, hang-up and poll errors all return, and the read then finds out which it
    // was.
    if (n != 0 && !(n < 0 && errno == EINTR)) return;
    g->checkStop();
  }
}

int64_t removeTree(const std::string& path) {
  std::error_code ec;
  // The error_code overload reports failures through ec instead of throwing. A path that does not
  // exist is not an error and gives 0.
  std::filesystem::remove_all(path, ec);
  return ec ? ec.value() : 0;
}

}  // namespace

std::string errnoGoText(int e) {
  std::string t = std::strerror(e);
  if (!t.empty() && t[0] >= 'A' && t[0] <= 'Z') t[0] = char(t[0] - 'A' + 'a');
  return t;
}

void osNatives(bind::Registry& r) {
  // Go's texts are the C library's with a lower-case first letter.
  r.fn("errnoText", [](int64_t e) { return errnoGoText(int(e)); });
  r.fn("baseName", [](std::string_view name) {
    while (name.size() > 1 && name.back() == '/') name.remove_suffix(1);
    size_t i = name.rfind('/');
    // Trailing slashes are already gone, so "/usr/lib/" gives "lib". The size test keeps a lone
    // "/", which would otherwise become an empty string.
    return std::string(i == std::string_view::npos || name.size() == 1 ? name : name.substr(i + 1));
  });
  r.fn("stat", [](std::string name, bool follow) {
    struct stat st {};
    int rc = follow ? ::stat(name.c_str(), &st) : ::lstat(name.c_str(), &st);
    using R = std::tuple<int64_t, uint64_t, int64_t, uint64_t, uint64_t, int64_t>;
    if (rc != 0) return R{0, 0, 0, 0, 0, err()};
    int64_t mtime = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return R{int64_t(st.st_size), goMode(st.st_mode), mtime, uint64_t(st.st_dev), uint64_t(st.st_ino), 0};
  });
  // Files stay recorded under their program until closed, so the interpreter closes what a script
  // left open when it goes away.
  r.fn("openFile", [](std::string name, int64_t flag, uint64_t perm) {
    // Close-on-exec keeps the descriptor out of spawned children, except where startProcess maps
    // it in with dup2.
    int fd = ::open(name.c_str(), int(flag) | O_CLOEXEC, mode_t(perm));
    if (fd < 0) return std::tuple<int64_t, int64_t>{-1, err()};
    trackProgramFd(currentProgram(), fd);
    return std::tuple<int64_t, int64_t>{fd, 0};
  });
  r.fn("closeFd", [](int64_t fd) { return int64_t(closeProgramFd(currentProgram(), int(fd))); });
  r.fn("writeFd", [](int64_t fd, const Value& b) { return writeAll(int(fd), bind::bytesOf(b)); });
  r.fn("readFd", [](int64_t fd, const Value& b, int64_t off) {
    int64_t n = b.len();
    std::string buf(size_t(n), '\0');
    // A negative off means reading at the descriptor's current position, which may block.
    // Otherwise pread reads at off and leaves that position alone.
    if (off < 0) awaitReadable(int(fd));
    ssize_t got;
    do {
      got = off < 0 ? ::read(int(fd), buf.data(), buf.size()) : ::pread(int(fd), buf.data(), buf.size(), off);
    } while (got < 0 && errno == EINTR);
    if (got < 0) return std::tuple<int64_t, int64_t>{0, err()};
    govalue::SliceObj* s = b.sliceObj();
    // Slice elements are separate value slots, so bytes are stored one at a time. Elements from
    // got onward keep their old contents.
    for (ssize_t i = 0; i < got; ++i) s->at(i)->u = uint8_t(buf[size_t(i)]);
    return std::tuple<int64_t, int64_t>{int64_t(got), 0};
  });
  r.fn("seekFd", [](int64_t fd, int64_t off, int64_t whence) {
    off_t pos = ::lseek(int(fd), off_t(off), int(whence));
    return std::tuple<int64_t, int64_t>{pos < 0 ? 0 : int64_t(pos), pos < 0 ? err() : 0};
  });
  r.fn("readFile", [](std::string name) {
    int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::tuple<bind::Bytes, int64_t>{bind::Bytes{}, err()};
    std::string data;
    char buf[65536];
    for (;;) {
      ssize_t n = ::read(fd, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        // Saved before close, which could overwrite errno.
        int64_t e = err();
        ::close(fd);
        return std::tuple<bind::Bytes, int64_t>{bind::Bytes{}, e};
      }
      if (n == 0) break;
      data.append(buf, size_t(n));
    }
    ::close(fd);
    return std::tuple<bind::Bytes, int64_t>{bind::Bytes{std::move(data)}, 0};
  });
  r.fn("writeFile", [](std::string name, const Value& data, uint64_t perm) {
    // perm applies only when the file is created, and the umask reduces it. An existing file keeps
    // its mode and loses its contents.
    int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode_t(perm));
    if (fd < 0) return err();
    auto [n, e] = writeAll(fd, bind::bytesOf(data));
    ::close(fd);
    return e;
  });
  r.fn("mkdir", [](std::string name, uint64_t perm) { return ::mkdir(name.c_str(), mode_t(perm)) == 0 ? int64_t(0) : err(); });
  r.fn("remove", [](std::string name) {
    if (::unlink(name.c_str()) == 0) return int64_t(0);
    int64_t e = err();
    if (::rmdir(name.c_str()) == 0) return int64_t(0);
    // Picks the error that describes the failure. ENOTDIR from rmdir means the name is no
    // directory, so unlink's error counts. If unlink said EISDIR, rmdir's error counts: a
    // directory with entries yields ENOTEMPTY. In other cases unlink's error stands.
    return errno == ENOTDIR ? e : (e == EISDIR ? err() : e);
  });
  r.fn("removeAll", [](std::string path) { return removeTree(path); });
  r.fn("rename", [](std::string a, std::string b) { return ::rename(a.c_str(), b.c_str()) == 0 ? int64_t(0) : err(); });
  r.fn("readDir", [](std::string name) {
    std::vector<std::pair<std::string, uint64_t>> entries;
    DIR* d = ::opendir(name.c_str());
    if (!d) return std::tuple<std::vector<std::string>, std::vector<Value>, int64_t>{{}, {}, err()};
    while (dirent* e = ::readdir(d)) {
      std::string n = e->d_name;
      if (n == "." || n == "..") continue;
      struct stat st {};
      std::string full = name + "/" + n;
      // lstat describes a symbolic link itself, not its target. An entry that cannot be examined,
      // perhaps because it has just been deleted, stays in the list with mode 0.
      uint64_t mode = ::lstat(full.c_str(), &st) == 0 ? goMode(st.st_mode) : 0;
      entries.emplace_back(std::move(n), mode);
    }
    ::closedir(d);
    // readdir gives no particular order. Pairs compare by name first, so the result is in byte
    // order of the names.
    std::sort(entries.begin(), entries.end());
    std::vector<std::string> names;
    std::vector<Value> modes;
    for (auto& [n, m] : entries) {
      names.push_back(n);
      modes.push_back(Value::Uint32(uint32_t(m)));
    }
    return std::tuple<std::vector<std::string>, std::vector<Value>, int64_t>{names, modes, 0};
  });
  r.fn("getenv", [](std::string key) {
    const char* v = std::getenv(key.c_str());
    // The flag tells a variable set to the empty string from one that is not set.
    return std::pair<std::string, bool>{v ? v : "", v != nullptr};
  });
  r.fn("setenv", [](std::string key, std::string value) {
    if (key.empty() || key.find('=') != std::string::npos) return int64_t(EINVAL);
    return ::setenv(key.c_str(), value.c_str(), 1) == 0 ? int64_t(0) : err();
  });
  r.fn("unsetenv", [](std::string key) { return ::unsetenv(key.c_str()) == 0 ? int64_t(0) : err(); });
  r.fn("environ", [] {
    std::vector<std::string> out;
    for (char** e = ::environ; e && *e; ++e) out.emplace_back(*e);
    return out;
  });
  r.fn("getwd", [] {
    char buf[PATH_MAX];
    if (!::getcwd(buf, sizeof buf)) return std::pair<std::string, int64_t>{"", err()};
    return std::pair<std::string, int64_t>{buf, 0};
  });
  r.fn("chdir", [](std::string dir) { return ::chdir(dir.c_str()) == 0 ? int64_t(0) : err(); });
  r.fn("hostname", [] {
    char buf[256] = {};
    // A truncated host name may come without a terminating NUL, so the last byte of the zeroed
    // buffer is held back.
    if (::gethostname(buf, sizeof buf - 1) != 0) return std::pair<std::string, int64_t>{"", err()};
    return std::pair<std::string, int64_t>{buf, 0};
  });
  r.fn("tempDir", [] {
    const char* t = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset.
    return std::string(t && *t ? t : "/tmp");
  });
  r.fn("getpid", [] { return int64_t(::getpid()); });
  r.fn("exit", [](int64_t code) { vm::exitEvaluation(int(code)); });
  r.fn("runtimeArgs", [] { return programArgs(); });
}


}  // namespace gointerp::stdlib
