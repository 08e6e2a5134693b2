// Fetching a file over HTTP(S) and its SHA-256 digest: the guarded installers of the library
// (the solver's archive, the Python tool's installer) download and check with these.
#pragma once

#include <cstddef>
#include <string>

namespace moxela::internal {

// One GET of the address (redirects followed, bounded waits) into a new file; error text or "".
std::string downloadFile(const std::string& target, const std::string& url);

// The SHA-256 digest of the file in lower-case hex; empty when it cannot be read.
std::string sha256File(const std::string& path);

// Writes all n bytes to fd, retrying after interruptions; false on a failed write.
bool writeAll(int fd, const char* data, size_t n);

}  // namespace moxela::internal
