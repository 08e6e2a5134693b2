#!/usr/bin/env bash
# Sets up a fresh machine, builds the IDE and starts it.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$here/scripts/setup.sh"
bash "$here/scripts/build.sh" -DBRIMVALE_TESTS=OFF
exec "${BUILD_DIR:-$here/build}/bin/brimvale"
