// This file implements length-prefixed JSON frames over a stream socket.
#include "brimvale/kernel/frame_channel.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>

namespace brimvale::kernel {
namespace {

// One send may take only part of the data, so the loop advances until all is written. MSG_NOSIGNAL
// turns a closed peer into a false result instead of a SIGPIPE.
bool send_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool receive_all(int fd, char* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::recv(fd, data, size, 0);
    if (n < 0 && errno == EINTR) continue;
    // Zero means the peer closed the stream, so a frame cut off midway fails too.
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

FrameChannel::~FrameChannel() {
  if (fd_ >= 0) ::close(fd_);
}

bool FrameChannel::send(const nlohmann::json& message) {
  // Invalid UTF-8 is replaced, since the default handler would throw.
  std::string body = message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  if (body.size() > kMaxFrameBytes) return false;
  auto size = static_cast<std::uint32_t>(body.size());
  std::string frame(4, '\0');
  // A body of 300 bytes (0x12C) gets the header 2C 01 00 00.
  for (int i = 0; i < 4; ++i) frame[i] = static_cast<char>((size >> (8 * i)) & 0xff);  // little-endian
  frame += body;
  // Held for the whole write, so frames sent from several threads cannot interleave.
  std::lock_guard lock(send_mu_);
  return send_all(fd_, frame.data(), frame.size());
}

std::optional<nlohmann::json> FrameChannel::receive() {
  unsigned char header[4];
  if (!receive_all(fd_, reinterpret_cast<char*>(header), sizeof header)) return std::nullopt;
  // The top byte is widened to unsigned first; shifted as an int, it could reach the sign bit.
  std::uint32_t size = header[0] | (header[1] << 8) | (header[2] << 16) | (std::uint32_t{header[3]} << 24);
  // Checked before the allocation, so the announced length cannot demand an oversized buffer.
  if (size > kMaxFrameBytes) return std::nullopt;
  std::string body(size, '\0');
  if (!receive_all(fd_, body.data(), body.size())) return std::nullopt;
  nlohmann::json message = nlohmann::json::parse(body, nullptr, /*allow_exceptions=*/false);
  // A closed stream, an oversized frame and a body that is not a JSON object all give the caller
  // the same empty result.
  if (message.is_discarded() || !message.is_object()) return std::nullopt;
  return message;
}

}  // namespace brimvale::kernel
