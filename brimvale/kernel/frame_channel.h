// Length-prefixed JSON frames over a stream socket: the protocol between the IDE and its kernels.
#pragma once

#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>

namespace brimvale::kernel {

// Owns the socket. Sending is safe from several threads; receiving belongs to one reader.
class FrameChannel {
 public:
  // A frame larger than this is refused and ends the channel (a broken or hostile peer).
  static constexpr std::size_t kMaxFrameBytes = std::size_t{1} << 30;

  explicit FrameChannel(int fd) : fd_(fd) {}
  ~FrameChannel();
  FrameChannel(const FrameChannel&) = delete;
  FrameChannel& operator=(const FrameChannel&) = delete;

  // False when the peer is gone.
  bool send(const nlohmann::json& message);
  // Blocks for the next whole frame; nullopt when the peer is gone or the frame is malformed.
  std::optional<nlohmann::json> receive();

  [[nodiscard]] int fd() const { return fd_; }

 private:
  int fd_;
  std::mutex send_mu_;
};

}  // namespace brimvale::kernel
