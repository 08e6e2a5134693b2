// Unguessable tokens from the kernel's random source: session ids and the page's result key.
#include "brimvale/mcp/random_token.h"

#include <sys/random.h>

#include <cerrno>
#include <cstddef>

namespace brimvale::mcp {

// Draws 16 random bytes from the kernel for a token, and compares secrets without stopping at the
// first difference.
std::string random_token() {
  unsigned char bytes[16];
  std::size_t got = 0;
  while (got < sizeof bytes) {
    ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
    if (n > 0) got += static_cast<std::size_t>(n);
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string token;
  for (unsigned char b : bytes) {
    // High half first, so byte 0x3f becomes "3f".
    token += kHex[b >> 4];
    token += kHex[b & 15];
  }
  return token;
}

bool same_secret(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  unsigned char difference = 0;
  // Differing bits pile up through OR, so one mismatch anywhere leaves a nonzero value; only the
  // length check returns early.
  for (std::size_t i = 0; i < a.size(); ++i) difference |= static_cast<unsigned char>(a[i] ^ b[i]);
  return difference == 0;
}

}  // namespace brimvale::mcp
