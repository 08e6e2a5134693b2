// Pure text helpers of the page: HTML escaping, sizes, progress figures and listing lines.

const ESCAPES = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&#34;', "'": '&#39;' };

export function escapeHtml(text) {
  return String(text ?? '').replace(/[&<>"']/g, (c) => ESCAPES[c]);
}

const UNITS = ['B', 'KB', 'MB', 'GB', 'TB'];

/** A byte count as a short size: "500 B", "1.5 KB", "10 KB". */
export function formatSize(bytes) {
  let value = Number(bytes);
  if (!Number.isFinite(value) || value <= 0) return '0 B';
  let unit = 0;
  while (value >= 1024 && unit < UNITS.length - 1) {
    value /= 1024;
    unit++;
  }
  const digits = unit > 0 && value < 10 ? 1 : 0;
  return `${value.toFixed(digits)} ${UNITS[unit]}`;
}

function percentOf(done, total) {
  return Math.min(100, Math.round((Number(done) / Number(total)) * 100));
}

/** Overlay figures for an "import:file-progress" event. */
export function importProgressView(event) {
  const total = Number(event.totalBytes) || 0;
  return {
    title: 'Importing file',
    fileName: event.fileName || 'Importing file...',
    percent: total > 0 ? percentOf(event.bytesRead || 0, total) : 100,
    detail: total > 0 ? `${formatSize(event.bytesRead)} / ${formatSize(total)}` : '',
  };
}

/** Overlay figures for a "workspace:open-progress" event. */
export function openProgressView(event) {
  const totalBytes = Number(event.totalBytes) || 0;
  const totalFiles = Number(event.totalFiles) || 0;
  let percent = 0;
  let detail = '';
  if (totalBytes > 0) {
    percent = percentOf(event.bytesRead || 0, totalBytes);
    detail = `${formatSize(event.bytesRead)} / ${formatSize(totalBytes)}`;
  } else if (totalFiles > 0) {
    percent = percentOf(event.processedFiles || 0, totalFiles);
    detail = `${Number(event.processedFiles) || 0} / ${totalFiles} files`;
  }
  return {
    title: 'Opening workspace',
    fileName: event.fileName || 'Opening workspace...',
    percent,
    detail,
  };
}

/** The "list_files" answer: one line per entry directly inside the folder ("" is the top). */
export function listFilesText(files, dirPath) {
  const prefix = dirPath ? `${dirPath}/` : '';
  let text = '';
  for (const file of files) {
    if (!file.name.startsWith(prefix)) continue;
    const rest = file.name.slice(prefix.length);
    if (rest === '' || rest.includes('/')) continue;
    text += file.isDir ? `[DIR]  ${rest}\n` : `[FILE] ${rest} (${file.size} bytes)\n`;
  }
  return text;
}
