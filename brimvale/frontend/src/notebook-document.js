// The notebook document as the page keeps it: reading and writing its JSON, cell ids, moves and run queues.

const LANGUAGES = new Set(['go', 'python', 'markdown']);
const ID_PATTERN = /^gonote-(\d+)$/;

// Page-wide, so ids stay unique across every notebook opened in this page.
let idCounter = 0;

export function newCellId() {
  idCounter += 1;
  return `gonote-${idCounter}`;
}

function noteCellId(id) {
  const match = ID_PATTERN.exec(id);
  if (match) idCounter = Math.max(idCounter, Number(match[1]));
}

/** "go", "python" or "markdown": trimmed and lower-cased, "py" and "md" as aliases, Go otherwise. */
export function normaliseLanguage(value) {
  if (typeof value !== 'string') return 'go';
  const name = value.trim().toLowerCase();
  if (name === 'py') return 'python';
  if (name === 'md') return 'markdown';
  return LANGUAGES.has(name) ? name : 'go';
}

/** A new page cell with empty texts. */
export function newCell(language = 'go') {
  const cell = {
    id: newCellId(), language: normaliseLanguage(language), source: '', output: '', error: '',
    running: false, waiting: false, done: false, editing: false, focus: false,
  };
  if (cell.language === 'markdown') cell.editing = true;
  return cell;
}

function readCell(raw) {
  const data = raw && typeof raw === 'object' && !Array.isArray(raw) ? raw : {};
  const output = typeof data.output === 'string' ? data.output : '';
  const error = typeof data.error === 'string' ? data.error : '';
  return {
    id: typeof data.id === 'string' && data.id !== '' ? data.id : '',
    language: normaliseLanguage(data.language),
    source: typeof data.source === 'string' ? data.source : '',
    output,
    error,
    running: false,
    waiting: false,
    done: output !== '' || error !== '',
    editing: false,
    focus: false,
  };
}

function readMetadata(raw, now) {
  const metadata = raw && typeof raw === 'object' && !Array.isArray(raw) ? { ...raw } : {};
  if (typeof metadata.createdAt !== 'string' || metadata.createdAt === '') metadata.createdAt = now;
  if (typeof metadata.lastModifiedAt !== 'string' || metadata.lastModifiedAt === '') {
    metadata.lastModifiedAt = metadata.createdAt;
  }
  if (typeof metadata.executionCount !== 'number' || !Number.isFinite(metadata.executionCount)) {
    metadata.executionCount = 0;
  }
  if (typeof metadata.lastRunAt !== 'string') metadata.lastRunAt = '';
  return metadata;
}

/**
 * Reads notebook JSON into a document; empty text reads as {}. Returns null when the text is
 * not a JSON object, so the caller can fall back to showing it raw.
 */
export function readNotebook(text, now = new Date().toISOString()) {
  let data;
  try {
    data = JSON.parse(text === '' || text === undefined || text === null ? '{}' : text);
  } catch {
    return null;
  }
  if (!data || typeof data !== 'object' || Array.isArray(data)) return null;
  const rawCells = Array.isArray(data.cells) && data.cells.length > 0 ? data.cells : [{}];
  const cells = rawCells.map(readCell);
  // Ids found in the file raise the counter before any cell gets a new one.
  for (const cell of cells) noteCellId(cell.id);
  for (const cell of cells) if (!cell.id) cell.id = newCellId();
  const version = Number.isInteger(data.version) && data.version > 0 ? data.version : 1;
  return { version, cells, metadata: readMetadata(data.metadata, now) };
}

/** The document as notebook JSON (two-space indentation); the page's own flags are never written. */
export function writeNotebook(doc) {
  return JSON.stringify({
    version: doc.version || 1,
    cells: doc.cells.map((cell) => ({
      id: cell.id,
      language: cell.language,
      source: cell.source ?? '',
      output: cell.output ?? '',
      error: cell.error ?? '',
    })),
    metadata: doc.metadata ?? {},
  }, null, 2);
}

/**
 * Where a cell dragged from index `from` lands when dropped on the cell at `target` (`below`: past
 * its middle). Returns the new index, or -1 when nothing moves.
 */
export function dropIndex(count, from, target, below) {
  const point = below ? target + 1 : target;
  if (point === from || point === from + 1) return -1;
  const index = from < point ? point - 1 : point;
  return Math.max(0, Math.min(count - 1, index));
}

/** Moves the cell at `from` to `to` in place. */
export function moveCell(cells, from, to) {
  const [cell] = cells.splice(from, 1);
  cells.splice(to, 0, cell);
}

function codeCellIndexes(cells, first, last) {
  const indexes = [];
  for (let i = first; i <= last && i < cells.length; i++) {
    if (cells[i].language !== 'markdown') indexes.push(i);
  }
  return indexes;
}

/**
 * The cells a run waits for, in order, and the signed indexes of its calls: one call for "one",
 * "above" and "all", one call per queued cell for "down".
 */
export function runPlan(cells, mode, index) {
  switch (mode) {
    case 'one':
      return { queue: [index], calls: [-index - 2] };
    case 'above':
      return { queue: codeCellIndexes(cells, 0, index), calls: [index] };
    case 'down': {
      const queue = codeCellIndexes(cells, index, cells.length - 1);
      return { queue, calls: queue.map((k) => -k - 2) };
    }
    default:
      return { queue: codeCellIndexes(cells, 0, cells.length - 1), calls: [-1] };
  }
}
