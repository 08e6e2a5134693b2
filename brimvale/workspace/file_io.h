// Disk helpers of the workspace: whole-file reads and writes, the chunked parallel reader, streamed copy, base64.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "brimvale/internal/status.h"

namespace brimvale::workspace {

inline constexpr std::int64_t kSizeLimit = 55 * 1024 * 1024;  // 57,671,680 bytes
inline constexpr std::int64_t kParallelReadThreshold = 4 * 1024 * 1024;
inline constexpr std::int64_t kReadChunkSize = 2 * 1024 * 1024;
inline constexpr int kMaxReadWorkers = 4;

// Called with (bytes read so far, total bytes); may be called from several threads.
using ProgressReporter = std::function<void(std::int64_t, std::int64_t)>;

std::string base64_encode(std::string_view bytes);
std::optional<std::string> base64_decode(std::string_view text);  // nullopt: not standard base64

// Error texts are the system's own (strerror) prefixed with the path, like Go's *PathError.
Result<std::string> read_whole_file(const std::filesystem::path& path);
Status write_file(const std::filesystem::path& path, std::string_view bytes);  // mode 0644
Status make_directories(const std::filesystem::path& path);                  // mode 0755

// Files under 4 MiB in one read; larger ones in 2 MiB chunks by up to four threads.
Result<std::string> read_file_concurrently(const std::filesystem::path& path, const ProgressReporter& report);

// Streams source to destination (created 0666 before the umask), then syncs it. Refuses to copy a
// file onto itself, which would empty it.
Status stream_copy_file(const std::filesystem::path& source, const std::filesystem::path& destination);

// True when both paths name the same existing file (same device and inode).
bool same_file(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace brimvale::workspace
