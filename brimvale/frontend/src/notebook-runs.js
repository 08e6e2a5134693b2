// Notebook runs: run modes, results streaming in as events, Stop, Restart Kernel, per-file run state.
import { call, errorText, on } from './bridge.js';
import { byId } from './dom.js';
import { state } from './state.js';
import { notify } from './notify.js';
import { nb, cellIndexOf, scheduleSave } from './notebook-state.js';
import { runPlan, writeNotebook } from './notebook-document.js';
import { redrawAllCells } from './notebook-cells.js';
import { closeMarkdownEditors, selectCell } from './notebook-edit.js';

// Per notebook path, its run in flight: { path, doc, queue, stopped, ended, finished, markEnded }.
// A run outlives the view: leaving the notebook keeps it going, and its results still go to its
// document and file.
const runs = new Map();

/** Whether the shown notebook has a run in flight. */
export function viewRunActive() {
  return Boolean(nb.path) && runs.has(nb.path);
}

function shown(run) {
  return nb.doc === run.doc;
}

function executionEntry(path) {
  if (!state.execution.has(path)) {
    state.execution.set(path, { running: false, notebookRunning: false, notebookQueue: [], cells: [] });
  }
  return state.execution.get(path);
}

/** Writes the run's flag, queue and cell marks into the file's execution state. */
function recordExecution(run) {
  const entry = executionEntry(run.path);
  entry.notebookRunning = !run.ended;
  entry.notebookQueue = run.ended ? [] : [...run.queue];
  entry.cells = run.doc.cells.map(({ running, waiting, done }) => ({ running, waiting, done }));
}

/** The first queued cell runs, the others wait. */
function markQueue(run) {
  for (const cell of run.doc.cells) {
    cell.running = false;
    cell.waiting = false;
  }
  run.queue.forEach((index, position) => {
    const cell = run.doc.cells[index];
    if (!cell) return;
    cell.running = position === 0;
    cell.waiting = position > 0;
    cell.done = false;
  });
}

/** Run All is enabled while the shown notebook is idle, Stop while it runs. */
export function refreshRunControls() {
  const active = viewRunActive();
  const runAll = byId('gonote-run-all');
  const stop = byId('gonote-stop');
  if (runAll) runAll.disabled = active;
  if (stop) stop.disabled = !active;
}

function endRun(run) {
  if (run.ended) return;
  run.ended = true;
  run.queue = [];
  for (const cell of run.doc.cells) {
    cell.running = false;
    cell.waiting = false;
  }
  if (runs.get(run.path) === run) runs.delete(run.path);
  recordExecution(run);
  if (shown(run)) {
    redrawAllCells();
    refreshRunControls();
  }
  run.markEnded();
}

/** Applies one cell result ({index, language, output, error}) to the run's document. */
function applyResult(run, result) {
  const data = Array.isArray(result) ? result[0] : result;
  if (!data || typeof data !== 'object') return;
  const index = Number(data.index);
  const cell = Number.isInteger(index) ? run.doc.cells[index] : undefined;
  if (!cell || cell.language === 'markdown') return;
  cell.output = typeof data.output === 'string' ? data.output : '';
  cell.error = typeof data.error === 'string' ? data.error : '';
  cell.running = false;
  cell.waiting = false;
  cell.done = true;
  scheduleSave(run.path, run.doc);
  if (!run.ended) {
    run.queue = run.queue.filter((queued) => queued !== index);
    markQueue(run);
  }
  if (shown(run)) redrawAllCells();
  recordExecution(run);
  if (!run.ended && run.queue.length === 0) endRun(run);
}

// Run calls not answered yet, of every notebook (a stopped run's call may still be going).
let callsInFlight = 0;

// Events carry no notebook identity. With one call in flight an event is that call's; with more
// (runs of two notebooks overlap) it is left alone, and each call's answer fills its own cells.
function onCellResult(payload) {
  const run = runs.get(nb.path);
  const data = Array.isArray(payload) ? payload[0] : payload;
  if (callsInFlight !== 1 || !run || !shown(run) || !data) return;
  const index = Number(data.index);
  const cell = run.doc.cells[index];
  if (!run.queue.includes(index) || !cell || (data.language && data.language !== cell.language)) return;
  applyResult(run, data);
}

let subscribed = false;

export function subscribeToCellResults() {
  if (subscribed) return;
  subscribed = true;
  on('gonote:cell-result', onCellResult);
}

async function execute(run, calls, failurePrefix) {
  const json = writeNotebook(run.doc);
  let failed = false;
  try {
    for (const signedIndex of calls) {
      callsInFlight++;
      let results;
      try {
        results = await call('ExecuteGonoteCells', json, signedIndex);
      } finally {
        callsInFlight--;
      }
      const list = Array.isArray(results) ? results : [];
      // A stopped run's late answer still fills its cells, unless a newer run took the notebook.
      if (!run.stopped || !runs.has(run.path)) for (const result of list) applyResult(run, result);
      failed = list.some((result) => result && typeof result.error === 'string' && result.error !== '');
      if (failed || run.stopped) break;
    }
    endRun(run);
    if (failed && !run.stopped) notify('Notebook execution stopped due to an error', 'error');
  } catch (err) {
    endRun(run);
    if (!run.stopped) notify(`${failurePrefix}${errorText(err)}`, 'error');
  }
}

/**
 * Starts a run of the shown notebook: "one", "above" or "down" from a cell, or "all". Resolves
 * when the run ends (its calls returned, the queue emptied, or Stop).
 */
export function startRun(mode, index = -1) {
  const { doc, path } = nb;
  if (!doc || runs.has(path)) return Promise.resolve();
  if (mode === 'all') closeMarkdownEditors();
  const plan = runPlan(doc.cells, mode, index);
  if (plan.queue.length === 0) return Promise.resolve();
  doc.metadata.executionCount = (Number(doc.metadata.executionCount) || 0) + 1;
  doc.metadata.lastRunAt = new Date().toISOString();
  scheduleSave(path, doc);
  if (index >= 0 && doc.cells[index]) selectCell(doc.cells[index].id);
  const run = { path, doc, queue: [...plan.queue], stopped: false, ended: false };
  run.finished = new Promise((resolve) => { run.markEnded = resolve; });
  runs.set(path, run);
  markQueue(run);
  recordExecution(run);
  redrawAllCells();
  refreshRunControls();
  const prefix = mode === 'one' || mode === 'above' ? 'Failed to execute cell: ' : 'Failed to execute notebook: ';
  execute(run, plan.calls, prefix);
  return run.finished;
}

/** A cell's Run, Run Above or Run Down. */
export function runCell(id, mode) {
  const index = cellIndexOf(id);
  if (index < 0 || viewRunActive()) return Promise.resolve();
  return startRun(mode, index);
}

/** Run All of the shown notebook (also the page's Run action for a notebook). */
export function runAllCells() {
  if (viewRunActive()) return Promise.resolve();
  return startRun('all');
}

export async function stopRun() {
  const run = runs.get(nb.path);
  if (!run) return;
  try {
    await call('StopGonoteExecution');
  } catch (err) {
    notify(`Failed to stop execution: ${errorText(err)}`, 'error');
  }
  run.stopped = true;
  endRun(run);
  notify('Execution stopped', 'warning');
}

export async function restartKernel() {
  if (viewRunActive()) {
    notify('Cannot restart while executing', 'warning');
    return;
  }
  if (!window.confirm('Restart kernel? This will clear the Go/Python state.')) return;
  try {
    await call('ResetGonoteEnvironment');
    notify('Kernel restarted', 'success');
  } catch (err) {
    notify(`Failed to restart kernel: ${errorText(err)}`, 'error');
  }
}

/** Opening a notebook whose run is still in flight: the run goes on in the document now shown. */
export function adoptRun(path, doc) {
  const run = runs.get(path);
  if (!run) return;
  run.doc = doc;
  markQueue(run);
  recordExecution(run);
}

/** Leaving a notebook: its run state is kept in the file's execution state. */
export function saveNotebookExecution(path) {
  const run = runs.get(path);
  if (run) recordExecution(run);
}
