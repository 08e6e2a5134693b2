// Writes the reader's test fixtures with other Parquet writers (parquet-wasm and hyparquet-writer).
// Every fixture holds the same rows, made by row(i) below; the C++ tests compute them the same way.
//   node gen.mjs <output folder>
import fs from 'node:fs'
import path from 'node:path'
import * as arrow from 'apache-arrow'
import * as pw from 'parquet-wasm/node'
import { parquetWriteBuffer } from 'hyparquet-writer'

const out = process.argv[2]
fs.mkdirSync(out, { recursive: true })
const N = 3000

// Row i: id int64 = i; f double = i * 0.5; s string = "s" + (i % 10), null when i % 4 == 0;
// ts timestamp[ns, UTC] = 1700000000000000000 + i * 1000000001; tsms timestamp[ms, America/New_York]
// = 1700000000000 + i; d date32 = 19000 + i % 400; small int16 = i % 100 - 50, null when i % 3 == 0;
// b bool = i % 2 == 0; cat string = one of four words (dictionary-friendly).
const words = ['north', 'south', 'east', 'west']
function arrowTable() {
  const id = [], f = [], s = [], ts = [], tsms = [], d = [], small = [], b = [], cat = []
  for (let i = 0; i < N; i++) {
    id.push(BigInt(i)); f.push(i * 0.5); s.push(i % 4 === 0 ? null : 's' + (i % 10))
    ts.push(1700000000000000000n + BigInt(i) * 1000000001n); tsms.push(1700000000000 + i)
    d.push(19000 + (i % 400)); small.push(i % 3 === 0 ? null : (i % 100) - 50); b.push(i % 2 === 0)
    cat.push(words[i % 4])
  }
  const vec = (type, data) => arrow.vectorFromArray(data, type)
  return new arrow.Table({
    id: vec(new arrow.Int64(), id),
    f: vec(new arrow.Float64(), f),
    s: vec(new arrow.Utf8(), s),
    ts: arrow.makeVector(arrow.makeData({ type: new arrow.TimestampNanosecond('UTC'), length: N, data: BigInt64Array.from(ts) })),
    tsms: vec(new arrow.TimestampMillisecond('America/New_York'), tsms),
    d: vec(new arrow.DateDay(), d.map(x => x * 86400000)),
    small: vec(new arrow.Int16(), small),
    b: vec(new arrow.Bool(), b),
    cat: vec(new arrow.Utf8(), cat),
  })
}

const table = arrowTable()
const ipc = arrow.tableToIPC(table, 'stream')
const codecs = ['UNCOMPRESSED', 'SNAPPY', 'GZIP', 'BROTLI', 'LZ4', 'ZSTD', 'LZ4_RAW']
for (const codec of codecs) {
  for (const version of ['V1', 'V2']) {
    if (version === 'V2' && !['SNAPPY', 'ZSTD'].includes(codec)) continue
    const props = new pw.WriterPropertiesBuilder()
      .setCompression(pw.Compression[codec])
      .setWriterVersion(pw.WriterVersion[version])
      .setMaxRowGroupSize(1000)
      .setDataPageSizeLimit(4096)
      .build()
    const bytes = pw.writeParquet(pw.Table.fromIPCStream(ipc), props)
    fs.writeFileSync(path.join(out, `pw_${codec.toLowerCase()}_${version.toLowerCase()}.parquet`), bytes)
  }
}
// Plain values only (no dictionary), and the DELTA encodings of the v2 writer.
{
  const props = new pw.WriterPropertiesBuilder().setDictionaryEnabled(false).setMaxRowGroupSize(700).build()
  fs.writeFileSync(path.join(out, 'pw_plain.parquet'), pw.writeParquet(pw.Table.fromIPCStream(ipc), props))
  const delta = new pw.WriterPropertiesBuilder().setDictionaryEnabled(false).setWriterVersion(pw.WriterVersion.V2)
    .setColumnEncoding('id', pw.Encoding.DELTA_BINARY_PACKED).setColumnEncoding('s', pw.Encoding.DELTA_BYTE_ARRAY)
    .setColumnEncoding('cat', pw.Encoding.DELTA_LENGTH_BYTE_ARRAY).setColumnEncoding('f', pw.Encoding.BYTE_STREAM_SPLIT)
    .build()
  fs.writeFileSync(path.join(out, 'pw_delta.parquet'), pw.writeParquet(pw.Table.fromIPCStream(ipc), delta))
}

// hyparquet-writer: its own choices of encodings, many small row groups.
{
  const cols = { id: [], f: [], s: [], b: [], cat: [] }
  for (let i = 0; i < N; i++) {
    cols.id.push(BigInt(i)); cols.f.push(i * 0.5); cols.s.push(i % 4 === 0 ? null : 's' + (i % 10))
    cols.b.push(i % 2 === 0); cols.cat.push(words[i % 4])
  }
  const buf = parquetWriteBuffer({
    columnData: [
      { name: 'id', data: cols.id, type: 'INT64' },
      { name: 'f', data: cols.f, type: 'DOUBLE' },
      { name: 's', data: cols.s, type: 'STRING' },
      { name: 'b', data: cols.b, type: 'BOOLEAN' },
      { name: 'cat', data: cols.cat, type: 'STRING' },
    ],
    rowGroupSize: 250,
  })
  fs.writeFileSync(path.join(out, 'hyparquet_writer.parquet'), new Uint8Array(buf))
}
// Nested columns beside a flat one: a list of texts and a record of two floats.
{
  const nested = new arrow.Table({
    id: arrow.vectorFromArray([1n, 2n, 3n], new arrow.Int64()),
    tags: arrow.vectorFromArray([['a', 'b'], [], ['c']], new arrow.List(new arrow.Field('element', new arrow.Utf8(), true))),
    point: arrow.vectorFromArray([{ x: 1, y: 2 }, { x: 3, y: 4 }, null],
      new arrow.Struct([new arrow.Field('x', new arrow.Float64(), true), new arrow.Field('y', new arrow.Float64(), true)])),
  })
  const bytes = pw.writeParquet(pw.Table.fromIPCStream(arrow.tableToIPC(nested, 'stream')))
  fs.writeFileSync(path.join(out, 'nested_columns.parquet'), bytes)
}
console.log('fixtures written to', out)
