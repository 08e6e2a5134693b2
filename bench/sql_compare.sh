#!/usr/bin/env bash
# SQL export and import beside pandas (to_sql/read_sql with SQLAlchemy; psycopg2 for PostgreSQL) in one
# run: a table of SQL_ROWS rows (default one million) and five columns, written once as the input both
# read, on SQLite and on a private PostgreSQL server started here (Debian's postgresql, run as nobody
# when we are root, Unix socket only); results checked equal.
# Needs a build configured with -DBRIMVALE_BENCH=ON (BUILD_DIR, default build/).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${BUILD_DIR:-$here/build}"
data="$(mktemp -d "${TMPDIR:-/tmp}/sql-bench.XXXXXX")"
chmod 755 "$data"
pg_bin="$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)"
as_server=()
if [ "$(id -u)" -eq 0 ]; then as_server=(runuser -u nobody --); fi

cleanup() {
  if [ -f "$data/pg/postmaster.pid" ]; then "${as_server[@]}" "$pg_bin/pg_ctl" -D "$data/pg" -m immediate -w stop >/dev/null 2>&1 || true; fi
  rm -rf "$data"
}
trap cleanup EXIT

cmake --build "$build_dir" --target peer_sql >/dev/null
dsn=""
if [ -n "$pg_bin" ]; then
  mkdir -m 700 "$data/socket" "$data/pg"
  if [ "$(id -u)" -eq 0 ]; then chown nobody "$data/socket" "$data/pg"; fi
  if "${as_server[@]}" "$pg_bin/initdb" -D "$data/pg" -A trust -U postgres -E UTF8 --no-sync >/dev/null 2>&1 &&
     "${as_server[@]}" "$pg_bin/pg_ctl" -D "$data/pg" -l "$data/socket/server.log" -w \
       -o "-c listen_addresses='' -k $data/socket -c fsync=off -c synchronous_commit=off" start >/dev/null 2>&1; then
    dsn="host=$data/socket user=postgres dbname=postgres sslmode=disable"
  else
    echo "PostgreSQL did not start: PostgreSQL skipped"
  fi
fi
export SQL_BENCH_PG="$dsn"
tasks=(export_sqlite import_sqlite)
[ -n "$dsn" ] && tasks+=(export_postgres import_postgres)
/usr/bin/python3 "$here/bench/sql_pandas.py" gen "$data"
/usr/bin/python3 "$here/bench/peer/compare.py" tasks --data "$data" --ours "$build_dir/bench/peer_sql" \
  --peer "/usr/bin/python3 $here/bench/sql_pandas.py" --peer-name pandas "${tasks[@]}"
