// The one lock that serialises process-wide swaps of standard output/error and the working directory.
#pragma once

#include <mutex>

namespace brimvale::runner {

// Held for the whole of a script run, each notebook segment's capture and each MCP-started run, so
// overlapping runs never restore streams or the directory under each other.
std::mutex& process_run_mutex();

}  // namespace brimvale::runner
