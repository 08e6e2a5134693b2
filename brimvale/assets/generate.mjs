// Turns a built page folder into a C++ source holding every file's bytes and content type.
// Usage: node generate.mjs <bundle folder> <output .cpp>
// Without a bundle folder (or an empty one) a small placeholder page is embedded instead.
import { existsSync, readdirSync, readFileSync, statSync, writeFileSync, renameSync } from 'node:fs';
import path from 'node:path';

const CONTENT_TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.json': 'application/json',
  '.map': 'application/json',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
  '.ico': 'image/x-icon',
  '.ttf': 'font/ttf',
  '.woff': 'font/woff',
  '.woff2': 'font/woff2',
  '.txt': 'text/plain; charset=utf-8',
};

const PLACEHOLDER = '<!DOCTYPE html><html lang="en"><head><meta charset="UTF-8">' +
  '<title>Brimvale - Go Code Editor</title></head><body><div id="app">' +
  'The page has not been built.</div></body></html>\n';

function collect(root) {
  const files = [];
  const walk = (dir) => {
    for (const name of readdirSync(dir)) {
      const full = path.join(dir, name);
      if (statSync(full).isDirectory()) walk(full);
      else files.push(path.relative(root, full).split(path.sep).join('/'));
    }
  };
  walk(root);
  return files.sort((a, b) => (a < b ? -1 : a > b ? 1 : 0));
}

// Three-digit octal escapes never merge with a following digit; "?" is escaped against trigraphs.
function cString(bytes) {
  const lines = [];
  let line = '';
  for (const byte of bytes) {
    if (byte >= 0x20 && byte < 0x7f && byte !== 0x22 && byte !== 0x5c && byte !== 0x3f) {
      line += String.fromCharCode(byte);
    } else {
      line += '\\' + byte.toString(8).padStart(3, '0');
    }
    if (line.length >= 4000) {
      lines.push(`"${line}"`);
      line = '';
    }
  }
  lines.push(`"${line}"`);
  return lines.join('\n');
}

const [bundleDir, outFile] = process.argv.slice(2);
if (!outFile) {
  console.error('usage: node generate.mjs <bundle folder> <output .cpp>');
  process.exit(2);
}

let entries = [];
if (bundleDir && existsSync(path.join(bundleDir, 'index.html'))) {
  entries = collect(bundleDir).map((rel) => ({ rel, bytes: readFileSync(path.join(bundleDir, rel)) }));
} else {
  entries = [{ rel: 'index.html', bytes: Buffer.from(PLACEHOLDER) }];
}

let out = '// Generated from the built page; do not edit.\n';
out += '#include "brimvale/assets/assets_table.h"\n\nnamespace brimvale::assets::detail {\nnamespace {\n\n';
entries.forEach((entry, index) => {
  out += `// ${entry.rel}\nconstexpr char kData${index}[] =\n${cString(entry.bytes)};\n\n`;
});
out += '}  // namespace\n\nconst Entry kEntries[] = {\n';
entries.forEach((entry, index) => {
  const type = CONTENT_TYPES[path.extname(entry.rel).toLowerCase()] ?? 'application/octet-stream';
  out += `    {${JSON.stringify(entry.rel)}, kData${index}, ${entry.bytes.length}, ${JSON.stringify(type)}},\n`;
});
out += '};\n\nconst std::size_t kEntryCount = ' + entries.length + ';\n\nconst std::string_view kPaths[] = {\n';
for (const entry of entries) out += `    ${JSON.stringify(entry.rel)},\n`;
out += '};\n\n}  // namespace brimvale::assets::detail\n';

// Replace only when the text changed, so an unchanged bundle does not recompile.
const previous = existsSync(outFile) ? readFileSync(outFile, 'utf8') : null;
if (previous !== out) {
  const temp = `${outFile}.tmp-${process.pid}`;
  writeFileSync(temp, out);
  renameSync(temp, outFile);
}
