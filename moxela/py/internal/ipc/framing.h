// Frames of the result channel: a 4-byte little-endian length, then that many bytes of JSON.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace moxela::py::ipc {

// The largest payload accepted: a frame announcing more is refused before anything is allocated.
inline constexpr uint32_t kMaxPayload = 1u << 30;

struct Message {
  std::string payload;
  std::string error;  // Go's io texts: "EOF", "unexpected EOF"; empty on success
  bool ok() const { return error.empty(); }
};

// Reads one frame from the descriptor; no partial payload is returned.
Message ReadMessage(int fd, uint32_t maxPayload = kMaxPayload);

// Writes the length in one write and the payload in a second; the first failure's text or "".
std::string WriteMessage(int fd, std::string_view payload);

}  // namespace moxela::py::ipc
