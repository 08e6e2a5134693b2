#!/usr/bin/env bash
# Configures and builds into build/ (or $BUILD_DIR) with Ninja.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${BUILD_DIR:-$here/build}"
# The page is bundled with npm packages that setup installs; say so plainly when they are missing.
if [[ ! -d "$here/brimvale/frontend/node_modules/esbuild" ]]; then
  echo "The page's npm packages are missing: run scripts/setup.sh first." >&2
  exit 1
fi
cmake -S "$here" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-Release}" "$@" >/dev/null
cmake --build "$build_dir"
