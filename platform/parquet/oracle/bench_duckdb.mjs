// DuckDB's node package on the file bench_parquet wrote: reading it whole into a table, reading one
// column, and writing the table back, with the same result checks.
//   node bench_duckdb.mjs FILE   (run by bench/parquet_compare.sh)
import { DuckDBInstance } from '@duckdb/node-api'

const file = process.argv[2]
const db = await DuckDBInstance.create(':memory:')
const c = await db.connect()
async function timed(label, sql) {
  const t0 = performance.now()
  const r = await c.runAndReadAll(sql)
  console.log(`duckdb ${label}: ${(performance.now() - t0).toFixed(0)} ms`)
  return r
}
await timed('read all', `CREATE TABLE t AS SELECT * FROM read_parquet('${file}')`)
const check = (await c.runAndReadAll('SELECT count(*) AS n, sum(i) AS sum_i, count(nf) AS nf_present FROM t')).getRowObjects()[0]
console.log(`duckdb checks: rows=${check.n} sum_i=${check.sum_i} nf_present=${check.nf_present}`)
await timed('read one column', `CREATE TABLE one AS SELECT f FROM read_parquet('${file}')`)
await timed('filter on one column', `CREATE TABLE kept AS SELECT * FROM read_parquet('${file}') WHERE f < 1000`)
await timed('write', `COPY t TO '${file}.duckdb.parquet' (FORMAT parquet)`)
