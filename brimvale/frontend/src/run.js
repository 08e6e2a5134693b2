// The Run action and what surrounds it: Live Run, the Run button's state, Copy and Save of output.
import { call, errorText } from './bridge.js';
import { byId, icon, el } from './dom.js';
import { state, specialViewShowing } from './state.js';
import { isRunnablePath } from './file-kinds.js';
import { notify } from './notify.js';
import { errorBlock, outputText, restoreOutput, showOutput, showStatus } from './output.js';
import { editorText } from './editor.js';
import { scheduleListRefresh } from './refresh.js';
import { runAllNotebookCells } from './notebook.js';

const NOT_RUNNABLE = 'Run is only available for .go, .py, and .gonote files';
const LIVE_RUN_DELAY_MS = 1000;
let liveRunTimer = 0;

function activeFileRunnable() {
  return isRunnablePath(state.activeFile, state.views.notebook) && !specialViewShowing();
}

function executionOf(path) {
  if (!state.execution.has(path)) {
    state.execution.set(path, { running: false, notebookRunning: false, notebookQueue: [], cells: [] });
  }
  return state.execution.get(path);
}

// While a file run is in flight the Run button is its Stop button; a notebook run keeps the
// notebook's own Stop, so Run just shows that it is busy.
function setRunButtonBusy(busy, stoppable = false) {
  const button = byId('run-btn');
  button.classList.toggle('stop', busy && stoppable);
  if (busy && stoppable) {
    button.disabled = false;
    button.title = 'Stop';
    button.replaceChildren(icon('stop-fill'), el('span', { className: 'btn-label', text: 'Stop' }));
  } else if (busy) {
    button.disabled = true;
    button.replaceChildren(el('span', { className: 'loading' }), el('span', { className: 'btn-label', text: 'Running...' }));
  } else {
    button.replaceChildren(icon('play-fill'), el('span', { className: 'btn-label', text: 'Run' }));
  }
}

/** Stops the file run in flight: the backend ends it, and the run resolves with its output. */
export async function stopRun() {
  if (!state.runInProgress || !state.runStoppable) return;
  const button = byId('run-btn');
  button.disabled = true;
  button.replaceChildren(el('span', { className: 'loading' }), el('span', { className: 'btn-label', text: 'Stopping...' }));
  try {
    await call('StopExecution');
  } catch (err) {
    notify(`Failed to stop: ${errorText(err)}`, 'error');
  }
}

/** The Run button: Run when idle, Stop while a file run is in flight. */
export function runButtonClicked() {
  return state.runInProgress ? stopRun() : run();
}

/** Recomputes whether Run is enabled and which Packages button shows. */
export function refreshRunButton() {
  const button = byId('run-btn');
  if (!button) return;
  const runnable = Boolean(state.activeFile) && activeFileRunnable();
  if (state.runInProgress && state.runStoppable) return;  // it is the Stop button meanwhile
  button.disabled = !runnable || state.runInProgress;
  button.title = runnable ? 'Run' : NOT_RUNNABLE;
  const packages = byId('python-packages-btn');
  if (packages) {
    const python = state.activeFile.endsWith('.py') && !specialViewShowing() && !state.views.notebook;
    packages.style.display = python ? '' : 'none';
  }
  const notebookPackages = byId('gonote-packages-btn');
  if (notebookPackages) notebookPackages.style.display = state.views.notebook ? '' : 'none';
}

/** The Run action; resolves to the HTML put into the pane, or "" when nothing ran. */
export async function run() {
  if (state.runInProgress) return '';
  if (!activeFileRunnable()) {
    notify(NOT_RUNNABLE, 'warning');
    return '';
  }
  const path = state.activeFile;
  state.runInProgress = true;
  state.runningFile = path;
  executionOf(path).running = true;
  state.runStoppable = !path.endsWith('.gonote');
  restoreOutput();
  setRunButtonBusy(true, state.runStoppable);
  showStatus('Executing code...', '#4ec9b0');
  try {
    if (path.endsWith('.gonote')) {
      await runAllNotebookCells();
      const note = '<div class="output-note">Notebook output is shown inline.</div>';
      showOutput(note);
      return note;
    }
    const text = editorText();
    const html = path.endsWith('.py')
      ? await call('ExecutePythonFile', path, text)
      : await call('ExecuteCode', text);
    const result = String(html ?? '');
    showOutput(result);
    return result;
  } catch (err) {
    const block = errorBlock(errorText(err));
    showOutput(block);
    return block;
  } finally {
    state.runInProgress = false;
    state.runStoppable = false;
    state.runningFile = '';
    executionOf(path).running = false;
    setRunButtonBusy(false);
    refreshRunButton();
    scheduleListRefresh();
  }
}

/** Restarts the Live Run timer after an edit (only while Live Run is on and nothing runs). */
export function noteEditForLiveRun() {
  if (!state.liveRun || state.runInProgress) return;
  clearTimeout(liveRunTimer);
  liveRunTimer = setTimeout(() => { run(); }, LIVE_RUN_DELAY_MS);
}

export function setLiveRun(on) {
  state.liveRun = on;
  if (!on) clearTimeout(liveRunTimer);
  notify(on ? 'Live Run enabled - code will execute automatically' : 'Live Run disabled', 'success');
}

export async function copyResult() {
  const text = outputText();
  if (!text) {
    notify('No content to copy', 'error');
    return;
  }
  try {
    await navigator.clipboard.writeText(text);
    notify('Result copied to clipboard!', 'success');
  } catch (err) {
    notify(`Failed to copy: ${errorText(err)}`, 'error');
  }
}

export async function saveResult() {
  const text = outputText();
  if (!text) {
    notify('No result to save', 'error');
    return;
  }
  try {
    const name = await call('SaveResultToWorkspace', text);
    scheduleListRefresh();
    notify(`Result saved to workspace: ${name ?? ''}`, 'success');
  } catch (err) {
    notify(`Failed to save result: ${errorText(err)}`, 'error');
  }
}

export { executionOf };
