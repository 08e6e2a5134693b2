// The one lock that serialises process-wide swaps of standard output/error and the working directory.
#include "brimvale/runner/run_lock.h"

namespace brimvale::runner {

std::mutex& process_run_mutex() {
  static std::mutex mutex;
  return mutex;
}

}  // namespace brimvale::runner
