// This file implements reading a whole file with Go's error texts.
#include "moxela/internal/text_lines.h"

#include <unistd.h>

#include <cerrno>

#include "moxela/internal/csv/read_csv.h"

namespace moxela::internal {

FileText readWholeFile(std::string_view path) {
  FileText f;
  auto [file, err] = csv::openFile(path);
  if (!file.valid()) {
    f.openError = err;
    return f;
  }
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(file.get(), buf, sizeof buf);
    if (n > 0) {
      f.text.append(buf, size_t(n));
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      f.readError = csv::pathError("read", path, errno);
      break;
    }
  }
  return f;
}

}  // namespace moxela::internal
