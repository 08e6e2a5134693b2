// DuckDB's node package as the peer of the Parquet comparison (bench/parquet_compare.sh), with
// the same tasks and result checks as bench/peer/parquet.cpp.
//   node bench_duckdb.mjs input DIR                 writes DIR/input_10m.parquet once
//   node bench_duckdb.mjs --task NAME --data DIR    runs one task (bench/peer/compare.py)
import { existsSync, renameSync } from 'node:fs'
import { DuckDBInstance } from '@duckdb/node-api'
import { runTasks } from '../../../bench/peer/peer_task.mjs'

const db = await DuckDBInstance.create(':memory:')
const c = await db.connect()
const row = async (sql) => Object.values((await c.runAndReadAll(sql)).getRowObjects()[0]).map(String).join(' ')

if (process.argv[2] === 'input') {
  // 10M rows x 6 columns: int64, float64, text, bool, timestamp, nullable float64.
  const file = `${process.argv[3]}/input_10m.parquet`
  if (!existsSync(file)) {
    await c.run(`COPY (SELECT i::BIGINT AS i, (i * 0.25)::DOUBLE AS f, 'name' || (i % 1000) AS s, i % 3 = 0 AS b,
                 make_timestamp((1700000000 + i) * 1000000) AS ts,
                 CASE WHEN i % 10 = 0 THEN NULL ELSE (i * 0.5)::DOUBLE END AS nf
                 FROM range(10000000) r(i)) TO '${file}.part' (FORMAT parquet)`)
    renameSync(`${file}.part`, file)
  }
  process.exit(0)
}

const input = (data) => `${data}/input_10m.parquet`
// Rows, the sum of i and the count of present nf values: what both sides check.
const checks = (table) => row(`SELECT count(*), sum(i), count(nf) FROM ${table}`)

await runTasks({
  read_all: async (data) => ({
    run: () => c.run(`CREATE OR REPLACE TABLE t AS SELECT * FROM read_parquet('${input(data)}')`),
    result: () => checks('t'),
  }),
  read_one_column: async (data) => ({
    run: () => c.run(`CREATE OR REPLACE TABLE one AS SELECT f FROM read_parquet('${input(data)}')`),
    result: () => row('SELECT count(*), sum(f) FROM one'),
  }),
  filter_one_column: async (data) => ({
    run: () => c.run(`CREATE OR REPLACE TABLE kept AS SELECT * FROM read_parquet('${input(data)}') WHERE f < 1000`),
    result: () => row('SELECT count(*), sum(i) FROM kept'),
  }),
  write: async (data) => {
    await c.run(`CREATE TABLE t AS SELECT * FROM read_parquet('${input(data)}')`)
    const out = `${data}/duckdb_written.parquet`
    return {
      run: () => c.run(`COPY t TO '${out}' (FORMAT parquet)`),
      result: () => checks(`read_parquet('${out}')`),
    }
  },
})
