#!/usr/bin/env bash
# Installs every Debian and npm package that the build, the program and the tests need.
# Safe to run again: apt and npm skip what is already there.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi

apt_packages=(
  build-essential cmake ninja-build ccache mold pkg-config git
  libgtest-dev libgmock-dev libbenchmark-dev
  libwebkit2gtk-4.1-dev libgtk-3-dev xvfb xauth xdotool imagemagick
  libcpp-httplib-dev libcurl4-openssl-dev libssl-dev
  nlohmann-json3-dev libsimdjson-dev libvalijson-dev
  libzip-dev zipcmp zipmerge ziptool libpugixml-dev libxlsxwriter-dev
  libsnappy-dev libzstd-dev zlib1g-dev liblz4-dev libbrotli-dev
  libuchardet-dev libicu-dev libutf8proc-dev libgmp-dev libboost1.74-dev libboost-math1.74-dev libeigen3-dev
  libre2-dev libfmt-dev libsqlite3-dev libpq-dev postgresql uuid-dev
  libcairo2-dev libpango1.0-dev fonts-dejavu-core fonts-wqy-microhei
  libpng-dev libjpeg62-turbo-dev libtiff-dev
  python3-matplotlib
  glpk-utils chromium chromium-driver
  python3 python3-venv python3-pandas python3-numpy python3-scipy python3-statsmodels python3-openpyxl
  python3-nbformat
  python3-sqlalchemy python3-psycopg2
  golang-1.19-src tzdata unicode-data
)

missing=()
for p in "${apt_packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ "${#missing[@]}" -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=600 update
  "${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=600 install -y --no-install-recommends "${missing[@]}"
fi

# Front-end and test-oracle packages from npm (pinned in package.json).
if [ -f "$here/brimvale/frontend/package.json" ]; then
  (cd "$here/brimvale/frontend" && npm install --no-audit --no-fund --loglevel=error)
fi
(cd "$here/platform/echarts/assets" && npm install --no-audit --no-fund --loglevel=error)  # chart library scripts for chart pages
(cd "$here/brimvale/mcp/node-tests" && npm install --no-audit --no-fund --loglevel=error)  # MCP SDK client for the MCP server tests
(cd "$here/platform/parquet/oracle" && npm install --no-audit --no-fund --loglevel=error)  # Parquet oracles: fixtures and read-back checks
(cd "$here/bench/duckdb_peer" && npm install --no-audit --no-fund --loglevel=error)  # DuckDB, the peer of the table benchmarks
