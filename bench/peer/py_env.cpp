/*
 * Puts the tests' py folder first on PATH, then points the bridge at py-env under the data folder
 * and initialises it.
 */
#include "bench/peer/py_env.h"

#include <cstdlib>

#include "moxela/py/internal.h"
#include "moxela/py/py.h"

namespace bench::peer {

void prepare_python_env(const std::string& data_dir) {
  std::string path = std::string(BRIMVALE_SOURCE_DIR) + "/moxela/tests/data/py:" + std::getenv("PATH");
  ::setenv("PATH", path.c_str(), 1);
  moxela::py::ConfigureEnv({data_dir + "/py-env", "", ""});
  moxela::py::internal::pyEnvInit();
}

}  // namespace bench::peer
