// Reads Parquet files with two other readers (hyparquet and parquet-wasm) and prints, per file,
// the row count, the column names and a digest of every cell, so both can be compared with
// what the writer put in.
//   node check.mjs FILE...
import fs from 'node:fs'
import { parquetReadObjects, parquetMetadata } from 'hyparquet'
import { compressors } from 'hyparquet-compressors'
import * as pw from 'parquet-wasm/node'
import * as arrow from 'apache-arrow'

function text(v) {
  if (v === null || v === undefined) return 'null'
  if (typeof v === 'bigint') return v.toString()
  if (v instanceof Date) return v.toISOString()
  return String(v)
}

for (const file of process.argv.slice(2)) {
  const bytes = fs.readFileSync(file)
  const buf = bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength)
  const meta = parquetMetadata(buf)
  const rows = await parquetReadObjects({ file: buf, compressors, utf8: true })
  const names = meta.schema.slice(1).map(e => e.name)
  const hy = rows.map(r => names.map(n => text(r[n])).join(',')).join(';')

  const table = arrow.tableFromIPC(pw.readParquet(new Uint8Array(bytes)).intoIPCStream())
  const lines = []
  for (let i = 0; i < table.numRows; i++) {
    lines.push(names.map(n => {
      const v = table.getChild(n).get(i)
      // Timestamps come back as numbers (milliseconds) from arrow; print them as instants too.
      if (table.getChild(n).type instanceof arrow.Timestamp && v !== null) return new Date(Number(v)).toISOString()
      return text(v)
    }).join(','))
  }
  const wasm = lines.join(';')
  console.log(JSON.stringify({ file: file.split('/').pop(), rows: rows.length, names, createdBy: meta.created_by,
    hyparquet: hy, same: hy === wasm, wasm: hy === wasm ? undefined : wasm }))
}
