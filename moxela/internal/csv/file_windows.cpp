// This file implements FileWindows: the unread rest moved to the front, new bytes read in pieces side by side.
#include "moxela/internal/csv/file_windows.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

#include "moxela/datatable_workers.h"
#include "moxela/internal/csv/read_csv.h"

namespace moxela::internal::csv {

namespace {

// Each helper reads this much of a window with one system call after another.
constexpr std::size_t kReadPiece = std::size_t(4) << 20;

}  // namespace

std::string_view FileWindows::next(std::size_t done, std::size_t more) {
  begin_ += done;
  if (begin_ > 0) {
    std::memmove(buf_.data(), buf_.data() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  if (atEnd_ || more == 0) return {buf_.data(), end_};
  if (buf_.size() < end_ + more) buf_.resize(end_ + more);
  // Pieces read side by side; the window ends where the first piece came up short (the end of the file).
  std::size_t pieces = (more + kReadPiece - 1) / kReadPiece;
  std::vector<std::size_t> got(pieces, 0);
  std::atomic<int> failed{0};
  runInParts(pieces, [&](std::size_t k) {
    std::size_t from = k * kReadPiece, to = std::min(more, from + kReadPiece);
    while (from + got[k] < to) {
      ssize_t n = ::pread(fd_, buf_.data() + end_ + from + got[k], to - from - got[k], fileOffset_ + off_t(from + got[k]));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) failed.store(errno);
      if (n <= 0) return;
      got[k] += std::size_t(n);
    }
  });
  std::size_t added = 0;
  for (std::size_t k = 0; k < pieces; ++k) {
    added += got[k];
    if (got[k] < std::min(more, (k + 1) * kReadPiece) - k * kReadPiece) {
      atEnd_ = true;
      break;
    }
  }
  if (int err = failed.load()) {
    error_ = pathError("read", path_, err);
    atEnd_ = true;
  }
  end_ += added;
  fileOffset_ += off_t(added);
  return {buf_.data(), end_};
}

}  // namespace moxela::internal::csv
