// DuckDB's side of the table comparisons (bench/duckdb_compare.sh, run by bench/peer/compare.py), the same
// work as bench/peer/tables.cpp:
//   read_csv  reads DATA/numeric_10m.csv (10 million rows, 4 numeric columns) into a table
//   join      joins a 1,000,000-row table to a 100,000-row table on an integer key (inner)
// usage: node peer.mjs --task NAME --data DIR [--runs N] [--threads N|default]
//        node peer.mjs --generate DIR ROWS   (writes DIR/numeric_10m.csv)
// Prints the harness line: {"task", "wall" (best of N), "cpu" (all threads, that run), "result"}, where the
// result is the row count and the column sums, which do not depend on row order.
import { DuckDBInstance } from "@duckdb/node-api";

function option(name, fallback) {
  const i = process.argv.indexOf(name);
  return i >= 0 && i + 1 < process.argv.length ? process.argv[i + 1] : fallback;
}

async function connect(threads) {
  const options = threads && threads !== "default" ? { threads: String(threads) } : {};
  return (await DuckDBInstance.create(":memory:", options)).connect();
}

async function firstRow(conn, sql) {
  return (await conn.runAndReadAll(sql)).getRowsJS()[0];
}

// The shortest round-trip text of each number, as the other side prints it.
const resultText = (row) => row.map((v) => String(Number(v))).join(" ");

const tasks = {
  async read_csv(conn, data) {
    const file = `${data}/numeric_10m.csv`.replaceAll("'", "''");
    return {
      run: async () => {
        await conn.run("DROP TABLE IF EXISTS t");
        await conn.run(`CREATE TABLE t AS SELECT * FROM read_csv('${file}', header = true)`);
      },
      result: async () =>
        resultText(await firstRow(conn, "SELECT count(*), sum(id), sum(count), sum(price), sum(ratio) FROM t")),
    };
  },
  async join(conn) {
    // The same keys and values as bench/peer/tables.cpp builds.
    await conn.run("CREATE TABLE l AS SELECT (i * 7919) % 100000 AS k, i AS v FROM range(1000000) t(i)");
    await conn.run("CREATE TABLE r AS SELECT (j * 104729) % 100000 AS k, j * 0.5 AS w FROM range(100000) t(j)");
    return {
      run: async () => {
        await conn.run("DROP TABLE IF EXISTS j");
        await conn.run("CREATE TABLE j AS SELECT l.k, l.v, r.w FROM l JOIN r ON l.k = r.k");
      },
      result: async () => resultText(await firstRow(conn, "SELECT count(*), sum(k), sum(v), sum(w) FROM j")),
    };
  },
};

async function generate(dir, rows) {
  const conn = await connect("default");
  const path = `${dir}/numeric_10m.csv`.replaceAll("'", "''");
  await conn.run(`COPY (SELECT i AS id, hash(i) % 1000000 AS count,
      round((hash(i + 1) % 100000000) / 1000.0, 3) AS price,
      round((hash(i + 2) % 2000000)::DOUBLE / 7.0, 6) AS ratio
    FROM range(${Number(rows)}) t(i)) TO '${path}' (HEADER, DELIMITER ',')`);
}

async function main() {
  const gen = process.argv.indexOf("--generate");
  if (gen >= 0) return generate(process.argv[gen + 1], process.argv[gen + 2]);
  const name = option("--task");
  if (!tasks[name]) throw new Error(`unknown task "${name}"`);
  const conn = await connect(option("--threads", "default"));
  const work = await tasks[name](conn, option("--data", "."));
  let best = { wall: Infinity, cpu: 0 };
  for (let r = 0; r < Math.max(1, Number(option("--runs", "3"))); ++r) {
    const cpu0 = process.cpuUsage();
    const t0 = process.hrtime.bigint();
    await work.run();
    const wall = Number(process.hrtime.bigint() - t0) / 1e9;
    const cpu = process.cpuUsage(cpu0);
    if (wall < best.wall) best = { wall, cpu: (cpu.user + cpu.system) / 1e6 };
  }
  console.log(JSON.stringify({ task: name, wall: best.wall, cpu: best.cpu, result: await work.result() }));
}

await main();
