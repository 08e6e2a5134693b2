// The notebook view's seam with the rest of the page; the notebook editor itself plugs in here.
import { byId, el } from './dom.js';
import { state } from './state.js';
import { call } from './bridge.js';

let notebookPath = '';
let notebookText = '';

/** Shows a .gonote or .ipynb file in the notebook view. */
export function openNotebookView(path, text) {
  notebookPath = path;
  notebookText = text ?? '';
  let view = byId('gonote-container');
  if (!view) {
    view = el('div', { id: 'gonote-container', className: 'gonote-container' });
    byId('editor-container').append(view);
  }
  view.replaceChildren(el('div', { className: 'gonote-placeholder', text: 'Notebook view' }));
  view.style.display = '';
  byId('code-editor').style.display = 'none';
  state.views.notebook = true;
}

export function closeNotebookView() {
  const view = byId('gonote-container');
  if (view) view.style.display = 'none';
  if (state.views.notebook) {
    state.views.notebook = false;
    byId('code-editor').style.display = '';
  }
  notebookPath = '';
}

/** The notebook's JSON as the view holds it. */
export function notebookJson() {
  return notebookText;
}

/** Hands the shown notebook's JSON to the backend. */
export async function notebookHandOver(path) {
  if (path !== notebookPath) return;
  if (path.endsWith('.ipynb')) await call('UpdateIPyNBContent', path, notebookText);
  else await call('UpdateFileContent', path, notebookText);
}

export async function runAllNotebookCells() {}

export function saveNotebookExecution(_entry) {}

export function restoreNotebookExecution(_entry) {}

/** Ctrl+Shift+Enter in the notebook view: a new cell below the selected one. */
export function addCellBelowSelected() {}
