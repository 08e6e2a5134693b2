// The notebook view: opening and closing it, its toolbar, and its seam with the rest of the page.
import { call, errorText } from './bridge.js';
import { byId, el, iconButton, show } from './dom.js';
import { state } from './state.js';
import { notify } from './notify.js';
import { restoreOutput, showOutput } from './output.js';
import { refreshRunButton } from './run.js';
import { reloadFileList } from './refresh.js';
import { hideSpecialViews, switchToFile } from './views.js';
import { applyNotebookFontSizes } from './notebook-fonts.js';
import { openPackageDialog } from './packages.js';
import { readNotebook, writeNotebook } from './notebook-document.js';
import { nb, flushSave, handOverDocument, isJupyterPath } from './notebook-state.js';
import { clearDragMarks, disposeCellEditors, renderCells } from './notebook-cells.js';
import { addCell, clearAllOutputs, selectedLanguage } from './notebook-edit.js';
import {
  adoptRun, refreshRunControls, restartKernel, runAllCells, saveNotebookExecution as recordRun,
  stopRun, subscribeToCellResults,
} from './notebook-runs.js';

const NOTEBOOK_NOTE = '<div class="output-note">Notebook output is shown inline.</div>';
const JUPYTER_NOTE =
  '<div class="output-note">Viewing .ipynb file. Use "Convert to .gonote" to save as editable format.</div>';

/** A failure to read a file for its view, with the whole text to show. */
export class ViewLoadError extends Error {}

function toolbar() {
  const button = (id, iconName, title, label, kind = 'secondary', handler = null) => {
    const node = iconButton(id, iconName, title, label, kind);
    if (handler) node.addEventListener('click', handler);
    return node;
  };
  return el('div', { className: 'gonote-toolbar' }, [
    el('div', { className: 'gonote-toolbar-group' }, [
      button('gonote-add-go', 'plus-lg', 'Add a Go cell', 'Go', 'secondary', () => addCell('go')),
      button('gonote-add-py', 'plus-lg', 'Add a Python cell', 'Python', 'secondary', () => addCell('python')),
      button('gonote-add-md', 'plus-lg', 'Add a Markdown cell', 'Markdown', 'secondary', () => addCell('markdown')),
    ]),
    el('div', { className: 'gonote-toolbar-group' }, [
      button('gonote-convert-ipynb', 'arrow-left-right', 'Convert .ipynb to .gonote format', 'Convert to .gonote',
        'secondary', convertToGonote),
      button('gonote-clear-output', 'eraser', 'Clear output from all cells', 'Clear Output', 'secondary', clearAllOutputs),
      button('gonote-reset-env', 'arrow-clockwise', 'Restart kernel (Go/Python)', 'Restart Kernel', 'secondary',
        restartKernel),
      button('gonote-packages-btn', 'box-seam', 'Manage Python packages', 'Packages', 'secondary', openPackageDialog),
      button('gonote-toggle-output', 'arrows-collapse', '', '', 'secondary', toggleOutputMode),
      button('gonote-stop', 'stop-fill', 'Stop execution', 'Stop', 'danger', stopRun),
      button('gonote-run-all', 'play-fill', 'Run All', 'Run All', 'success', () => runAllCells()),
    ]),
  ]);
}

function container() {
  let node = byId('gonote-container');
  if (!node) {
    node = el('div', { id: 'gonote-container', className: 'gonote-container' }, [
      toolbar(),
      el('div', { id: 'gonote-cells', className: 'gonote-cells' }),
    ]);
    node.style.display = 'none';
    byId('editor-container').append(node);
    subscribeToCellResults();
  }
  return node;
}

function applyOutputMode() {
  const scroll = nb.outputMode === 'scroll';
  byId('gonote-container').classList.toggle('gonote-output-scroll', scroll);
  const button = byId('gonote-toggle-output');
  button.title = scroll ? 'Show full output' : 'Limit output height with scrolling';
  button.querySelector('.btn-label')?.remove();
  button.append(el('span', { className: 'btn-label', text: scroll ? 'Full Output' : 'Scroll Output' }));
}

function toggleOutputMode() {
  nb.outputMode = nb.outputMode === 'full' ? 'scroll' : 'full';
  applyOutputMode();
}

function showDocument(path, doc, jupyter) {
  // Another notebook shown so far keeps its last edits.
  if (nb.path && nb.path !== path) flushSave(nb.path);
  disposeCellEditors();
  nb.path = path;
  nb.doc = doc;
  nb.jupyter = jupyter;
  nb.draggedId = null;
  if (nb.selectedId && !doc.cells.some((cell) => cell.id === nb.selectedId)) nb.selectedId = null;
  const view = container();
  restoreOutput();
  hideSpecialViews();
  show(byId('code-editor'), false);
  view.style.display = '';
  state.views.notebook = true;
  document.body.classList.add('gonote-mode');
  adoptRun(path, doc);
  refreshRunButton();
  applyOutputMode();
  applyNotebookFontSizes();
  refreshRunControls();
  show(byId('gonote-convert-ipynb'), jupyter);
  show(byId('gonote-add-go'), !jupyter);
  renderCells();
  showOutput(jupyter ? JUPYTER_NOTE : NOTEBOOK_NOTE);
}

/**
 * Shows a .gonote file's text in the notebook view. Text that is no notebook is shown raw in the
 * main editor instead (through `showRaw`), after one error.
 */
export function openNotebook(text, path, showRaw) {
  const doc = readNotebook(text);
  if (!doc) {
    notify('Invalid gonote content, showing raw JSON', 'error');
    closeNotebookView();
    showRaw(path, text);
    return;
  }
  showDocument(path, doc, false);
}

/** Shows a Jupyter file, given the notebook JSON that `loadJupyterNotebook` read. */
export function openJupyterNotebook(json, path) {
  showDocument(path, readNotebook(json), true);
}

/**
 * Reads a Jupyter file as notebook JSON through the backend's conversion. Throws a ViewLoadError
 * when it cannot, before anything on screen changes, so the page stays on what it showed.
 */
export async function loadJupyterNotebook(path) {
  await flushSave(path);
  let json;
  try {
    json = await call('GetIPyNBAsGonoteContent', path);
  } catch (err) {
    throw new ViewLoadError(`Failed to load ipynb: ${errorText(err)}`);
  }
  if (readNotebook(String(json ?? '')) === null) throw new ViewLoadError('Failed to parse ipynb content');
  return String(json);
}

/** Before a notebook file is read again, its last changes go to the backend. */
export function flushNotebookSave(path) {
  return flushSave(path);
}

export function closeNotebookView() {
  // A pending save goes out now, so no edit is lost when another view replaces the notebook.
  if (nb.path) flushSave(nb.path);
  show(byId('gonote-container'), false);
  show(byId('gonote-convert-ipynb'), false);
  if (state.views.notebook) show(byId('code-editor'), true);
  state.views.notebook = false;
  nb.path = '';
  nb.doc = null;
  nb.jupyter = false;
  nb.selectedId = null;
  clearDragMarks();
  document.body.classList.remove('gonote-mode');
  disposeCellEditors();
}

/** The shown notebook as JSON. */
export function notebookJSON() {
  return nb.doc ? writeNotebook(nb.doc) : '';
}

/** Hands the shown notebook to the backend now; a failure is thrown and the view stays. */
export async function notebookHandOver(path) {
  if (path !== nb.path || !nb.doc) return;
  await handOverDocument(path, nb.doc);
}

/** Run All of the shown notebook; resolves when the run ends. */
export function runAllNotebookCells() {
  return runAllCells();
}

/** Ctrl+Shift+Enter: a new cell below the selected one, in its language. */
export function addCellBelowSelected() {
  addCell(selectedLanguage());
}

/** Leaving a notebook keeps its run's state in the file's execution state. */
export function saveNotebookExecution(path) {
  recordRun(path);
}

async function convertToGonote() {
  const path = state.activeFile;
  if (!path || !isJupyterPath(path)) {
    notify('No .ipynb file is currently open', 'error');
    return;
  }
  try {
    // The conversion reads unsaved edits from the workspace entry, so the view's go there first.
    await notebookHandOver(path);
    const name = await call('ConvertIPyNBToGonote', path);
    if (!name) return;
    await reloadFileList();
    notify(`Converted to "${name}" successfully`, 'success');
    await switchToFile(name);
  } catch (err) {
    notify(`Failed to convert: ${errorText(err)}`, 'error');
  }
}

export { addCell };
