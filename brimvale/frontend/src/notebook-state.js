// The notebook view's state and the delayed saving of notebook documents back to the workspace.
import { call, errorText } from './bridge.js';
import { isListed } from './state.js';
import { notify } from './notify.js';
import { scheduleListRefresh } from './refresh.js';
import { writeNotebook } from './notebook-document.js';

const SAVE_DELAY_MS = 600;

/** What the notebook view shows; the runs of each notebook live in notebook-runs.js. */
export const nb = {
  path: '',            // workspace path of the shown notebook, '' while the view is closed
  doc: null,           // the shown document
  jupyter: false,      // the shown file is a Jupyter notebook
  selectedId: null,
  draggedId: null,
  outputMode: 'full',  // "full" or "scroll"
};

export function isJupyterPath(path) {
  return path.toLowerCase().endsWith('.ipynb');
}

export function cellIndexOf(id) {
  return nb.doc ? nb.doc.cells.findIndex((cell) => cell.id === id) : -1;
}

/** Marks the document changed now. */
export function touch(doc) {
  doc.metadata.lastModifiedAt = new Date().toISOString();
}

// Per notebook path: the pending save's timer and the document it writes.
const pendingSaves = new Map();

/** Hands a document to the backend as the file's content (Jupyter files through conversion). */
async function store(path, doc) {
  const json = writeNotebook(doc);
  if (isJupyterPath(path)) await call('UpdateIPyNBContent', path, json);
  else await call('UpdateFileContent', path, json);
}

async function saveQuietly(path, doc) {
  // A notebook deleted or renamed meanwhile has nothing left to write into.
  if (!isListed(path)) return;
  try {
    await store(path, doc);
    scheduleListRefresh();
  } catch (err) {
    // The document stays in the page; the next change or the hand-over tries again.
    notify(`Failed to save notebook: ${errorText(err)}`, 'error');
  }
}

/** Saves the document of a path 600 ms after the last change; a new change restarts the wait. */
export function scheduleSave(path, doc) {
  if (!path || !doc) return;
  const pending = pendingSaves.get(path);
  if (pending) clearTimeout(pending.timer);
  const entry = { doc, timer: 0 };
  entry.timer = setTimeout(() => {
    if (pendingSaves.get(path) === entry) pendingSaves.delete(path);
    saveQuietly(path, doc);
  }, SAVE_DELAY_MS);
  pendingSaves.set(path, entry);
}

/** Carries out a pending save of the path at once (nothing happens without one). */
export async function flushSave(path) {
  const pending = pendingSaves.get(path);
  if (!pending) return;
  clearTimeout(pending.timer);
  pendingSaves.delete(path);
  await saveQuietly(path, pending.doc);
}

/**
 * Hands the document to the backend now, replacing any pending save. Unlike the delayed save,
 * a failure is thrown, so a caller about to leave the notebook stays on it and the document
 * stays in the page.
 */
export async function handOverDocument(path, doc) {
  const pending = pendingSaves.get(path);
  if (pending) {
    clearTimeout(pending.timer);
    pendingSaves.delete(path);
  }
  await store(path, doc);
}
