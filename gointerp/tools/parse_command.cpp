// "gointerp parse FILE...": parses Go files and reports syntax errors as gofmt -e does.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "gointerp/syntax/parser.h"
#include "gointerp/tools/command.h"

namespace gointerp::tools {
namespace {

// The system's error text in Go's spelling: "no such file or directory".
std::string ErrnoText(int err) {
  std::string s = std::strerror(err);
  if (!s.empty() && s[0] >= 'A' && s[0] <= 'Z') s[0] = static_cast<char>(s[0] - 'A' + 'a');
  return s;
}

// Reads a whole file; on failure returns false with a message as gofmt words it.
bool ReadFile(const char* path, std::string& out, std::string& error) {
  struct stat st {};
  if (::stat(path, &st) != 0) {
    error = std::string("stat ") + path + ": " + ErrnoText(errno);
    return false;
  }
  if (S_ISDIR(st.st_mode)) {
    error = std::string("read ") + path + ": is a directory";
    return false;
  }
  int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = std::string("open ") + path + ": " + ErrnoText(errno);
    return false;
  }
  out.clear();
  if (st.st_size > 0) out.reserve(static_cast<size_t>(st.st_size));
  char buf[1 << 16];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = std::string("read ") + path + ": " + ErrnoText(errno);
      ::close(fd);
      return false;
    }
    if (n == 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return true;
}

int RunParse(std::span<const char* const> args) {
  if (args.empty()) {
    PrintError("usage: gointerp parse FILE...\n");
    return 2;
  }
  int exit_code = 0;
  std::string src;
  std::string error;
  std::string report;
  for (const char* path : args) {
    if (!ReadFile(path, src, error)) {
      PrintError(error + "\n");
      exit_code = 2;
      continue;
    }
    syntax::SyntaxTree tree = syntax::ParseFile(path, src, syntax::kParseComments | syntax::kAllErrors);
    if (!tree.ok()) {
      report.clear();
      for (const auto& e : tree.errors()) report += e.Error() + "\n";
      PrintError(report);
      exit_code = 2;
    }
  }
  return exit_code;
}

const bool registered = RegisterCommand({"parse", "parse Go files and report syntax errors", RunParse});

}  // namespace
}  // namespace gointerp::tools
