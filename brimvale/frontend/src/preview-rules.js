// Pure rules of the previews: which files preview how, media types, and delimited-text parsing.
import { extensionOf } from './file-kinds.js';

const MIME_TYPES = {
  jpg: 'image/jpeg', jpeg: 'image/jpeg', png: 'image/png', gif: 'image/gif', bmp: 'image/bmp',
  webp: 'image/webp', svg: 'image/svg+xml', ico: 'image/x-icon',
  mp4: 'video/mp4', webm: 'video/webm', mov: 'video/quicktime', avi: 'video/x-msvideo',
  mkv: 'video/x-matroska', m4v: 'video/x-m4v', mpg: 'video/mpeg', mpeg: 'video/mpeg',
  mp3: 'audio/mpeg', wav: 'audio/wav', flac: 'audio/flac', ogg: 'audio/ogg', aac: 'audio/aac',
  m4a: 'audio/mp4', pdf: 'application/pdf',
};

const MEDIA_KINDS = {
  image: ['jpg', 'jpeg', 'png', 'gif', 'bmp', 'webp', 'svg', 'ico'],
  video: ['mp4', 'webm', 'mov', 'avi', 'mkv', 'm4v', 'mpg', 'mpeg'],
  audio: ['mp3', 'wav', 'flac', 'ogg', 'aac', 'm4a'],
  pdf: ['pdf'],
};

export function mimeTypeFor(path) {
  return MIME_TYPES[extensionOf(path)] ?? 'application/octet-stream';
}

/** "image", "video", "audio", "pdf", or "" when the path has no media kind. */
export function mediaKindOf(path) {
  if (!path.includes('.')) return '';
  const ext = extensionOf(path);
  return Object.keys(MEDIA_KINDS).find((kind) => MEDIA_KINDS[kind].includes(ext)) ?? '';
}

/** The preview kind of a live-previewed file: "html", "markdown", "csv", "tsv" or "". */
export function livePreviewKind(path) {
  switch (extensionOf(path)) {
    case 'html': case 'htm': return 'html';
    case 'md': return 'markdown';
    case 'csv': return 'csv';
    case 'tsv': return 'tsv';
    default: return '';
  }
}

/**
 * Splits delimited text into rows of cells: quotes switch quoting anywhere, a doubled quote
 * inside quoting is one quote, line feeds, carriage returns and CRLF end rows outside quoting.
 * Parsing stops once `maxRows` rows are complete.
 */
export function parseDelimited(text, delimiter, maxRows = Infinity) {
  const rows = [];
  let row = [];
  let cell = '';
  let quoted = false;
  const source = String(text ?? '');
  for (let i = 0; i < source.length; i++) {
    const c = source[i];
    if (c === '"') {
      if (quoted && source[i + 1] === '"') {
        cell += '"';
        i++;
      } else {
        quoted = !quoted;
      }
    } else if (!quoted && c === delimiter) {
      row.push(cell);
      cell = '';
    } else if (!quoted && (c === '\n' || c === '\r')) {
      if (c === '\r' && source[i + 1] === '\n') i++;
      row.push(cell);
      rows.push(row);
      if (rows.length >= maxRows) return rows;
      row = [];
      cell = '';
    } else {
      cell += c;
    }
  }
  row.push(cell);
  rows.push(row);
  return rows;
}
