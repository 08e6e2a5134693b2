// The notebook's cell list: one element per cell with its toolbar, editor, output and states.
import { byId, el, icon } from './dom.js';
import { state } from './state.js';
import { monaco, editorThemeName } from './editor.js';
import { renderMarkdown, sanitizeHtml } from './markdown.js';
import { nb, scheduleSave, touch } from './notebook-state.js';
import {
  changeLanguage, clearCellOutput, deleteCell, dropCell, selectCell, toggleMarkdown,
} from './notebook-edit.js';
import { runCell, viewRunActive } from './notebook-runs.js';

const MIN_EDITOR_HEIGHT = 120;
const LANGUAGE_LABELS = [['go', 'GO'], ['python', 'PYTHON'], ['markdown', 'MARKDOWN']];
const MONACO_LANGUAGES = { go: 'go', python: 'python', markdown: 'markdown' };

// Cell id -> { editor, model, disposables } of the cells now on screen.
const editors = new Map();
let renderTicket = 0;

function cellNode(id) {
  return byId('gonote-cells')?.querySelector(`.gonote-cell[data-cell-id="${CSS.escape(id)}"]`) ?? null;
}

function statusOf(cell) {
  if (cell.running) return 'Running...';
  if (cell.waiting) return 'Waiting...';
  if (cell.done && cell.error) return 'Error';
  if (cell.done) return 'Done';
  return '';
}

/** Brings a cell element's classes, status and run buttons in line with the cell's flags. */
function applyCellState(node, cell) {
  node.classList.toggle('running', cell.running);
  node.classList.toggle('waiting', cell.waiting);
  node.classList.toggle('done', cell.done);
  node.classList.toggle('error', cell.done && Boolean(cell.error));
  node.classList.toggle('editing', cell.editing);
  node.classList.toggle('selected', cell.id === nb.selectedId);
  const status = node.querySelector('.gonote-cell-status');
  const text = statusOf(cell);
  status.textContent = text;
  status.className = `gonote-cell-status ${text ? text.replace('...', '').toLowerCase() : ''}`.trim();
  const busy = viewRunActive() || cell.running || cell.waiting;
  for (const button of node.querySelectorAll('.gonote-cell-run, .gonote-cell-run-up, .gonote-cell-run-down')) {
    button.disabled = busy;
  }
}

function outputChildren(cell) {
  const children = [];
  if (cell.output) {
    const output = el('div', { className: 'gonote-cell-output' });
    // Run output arrives as HTML (escaped text with colour spans); it is sanitised all the same.
    output.innerHTML = sanitizeHtml(cell.output);
    children.push(output);
  } else {
    children.push(el('div', { className: 'gonote-empty-output', text: 'No output' }));
  }
  if (cell.error) children.push(el('pre', { className: 'gonote-error-output', text: cell.error }));
  return children;
}

function actionButton(className, iconName, title, label, handler) {
  const children = [icon(iconName)];
  if (label) children.push(el('span', { className: 'btn-label', text: label }));
  return el('button', {
    className: `${className} secondary`, title, attrs: { type: 'button' }, on: { click: handler },
  }, children);
}

function languageSelector(cell) {
  const select = el('select', { className: 'gonote-cell-language', title: 'Cell language' },
    LANGUAGE_LABELS.map(([value, label]) => el('option', { text: label, attrs: { value } })));
  select.value = cell.language;
  select.addEventListener('change', () => changeLanguage(cell.id, select.value));
  return select;
}

function cellActions(cell) {
  const id = cell.id;
  const actions = [languageSelector(cell)];
  if (cell.language === 'markdown') {
    actions.push(actionButton('gonote-md-toggle', cell.editing ? 'eye' : 'pencil',
      cell.editing ? 'Show preview' : 'Edit Markdown', cell.editing ? 'Preview' : 'Edit', () => toggleMarkdown(id)));
  } else {
    actions.push(
      actionButton('gonote-cell-run', 'play-fill', 'Run cell', 'Run', () => runCell(id, 'one')),
      actionButton('gonote-cell-run-up', 'skip-start-fill', 'Run this cell and every cell above it', 'Run Above', () => runCell(id, 'above')),
      actionButton('gonote-cell-run-down', 'skip-end-fill', 'Run this cell and every cell below it', 'Run Down', () => runCell(id, 'down')),
      actionButton('gonote-cell-clear', 'eraser', 'Clear output', '', () => clearCellOutput(id)),
    );
  }
  actions.push(actionButton('gonote-cell-delete', 'trash', 'Delete cell', '', () => deleteCell(id)));
  return el('div', { className: 'gonote-cell-actions' }, actions);
}

function wireDragging(node, handle, cell) {
  handle.addEventListener('dragstart', (event) => {
    nb.draggedId = cell.id;
    selectCell(cell.id);
    event.dataTransfer.effectAllowed = 'move';
    event.dataTransfer.setData('text/plain', cell.id);
    event.dataTransfer.setDragImage(node, 20, 20);
    document.body.classList.add('gonote-dragging');
  });
  handle.addEventListener('dragend', clearDragMarks);
  const below = (event) => {
    const box = node.getBoundingClientRect();
    return event.clientY > box.top + box.height / 2;
  };
  node.addEventListener('dragover', (event) => {
    if (!nb.draggedId) return;
    event.preventDefault();
    event.dataTransfer.dropEffect = 'move';
    const lower = below(event);
    node.classList.toggle('drag-over', !lower);
    node.classList.toggle('drag-over-bottom', lower);
  });
  node.addEventListener('dragleave', () => node.classList.remove('drag-over', 'drag-over-bottom'));
  node.addEventListener('drop', (event) => {
    if (!nb.draggedId) return;
    event.preventDefault();
    const dragged = nb.draggedId;
    const lower = below(event);
    clearDragMarks();
    dropCell(dragged, cell.id, lower);
  });
}

export function clearDragMarks() {
  nb.draggedId = null;
  document.body.classList.remove('gonote-dragging');
  for (const node of document.querySelectorAll('.gonote-cell.drag-over, .gonote-cell.drag-over-bottom')) {
    node.classList.remove('drag-over', 'drag-over-bottom');
  }
}

function markdownPreview(cell) {
  const preview = el('div', { className: 'gonote-markdown-preview' });
  preview.innerHTML = renderMarkdown(cell.source);
  preview.addEventListener('click', (event) => {
    // The page is the whole program: a link in a cell must never navigate it away (and lose
    // what is unsaved). A click elsewhere starts editing.
    if (event.target.closest('a')) {
      event.preventDefault();
      return;
    }
    if (!cell.editing) toggleMarkdown(cell.id);
  });
  return preview;
}

function cellElement(cell, index) {
  const handle = el('span', {
    className: 'gonote-drag-handle', title: 'Drag to reorder', attrs: { draggable: 'true' },
  }, [icon('grip-vertical')]);
  const title = `Cell ${index + 1} - ${cell.language.toUpperCase()}`;
  const toolbar = el('div', { className: 'gonote-cell-toolbar' }, [
    handle,
    el('span', { className: 'gonote-cell-title', text: title }),
    el('span', { className: 'gonote-cell-status' }),
    cellActions(cell),
  ]);
  const markdown = cell.language === 'markdown';
  const editorHost = el('div', { className: 'gonote-cell-editor' });
  if (markdown && !cell.editing) editorHost.style.display = 'none';
  const body = markdown
    ? markdownPreview(cell)
    : el('div', { className: 'gonote-output-area' }, outputChildren(cell));
  const node = el('div', {
    className: `gonote-cell${markdown ? ' markdown' : ''}`,
    attrs: { 'data-index': String(index), 'data-cell-id': cell.id, 'data-language': cell.language },
  }, [toolbar, editorHost, body]);
  node.addEventListener('click', () => selectCell(cell.id));
  wireDragging(node, handle, cell);
  applyCellState(node, cell);
  return node;
}

export function disposeCellEditors() {
  for (const { editor, model, disposables } of editors.values()) {
    for (const disposable of disposables) disposable.dispose();
    editor.dispose();
    model.dispose();
  }
  editors.clear();
}

function fitHeight(host, editor) {
  host.style.height = `${Math.max(MIN_EDITOR_HEIGHT, editor.getContentHeight())}px`;
  editor.layout();
}

function createCellEditor(cell, host, doc, path) {
  const uri = monaco.Uri.parse(`inmemory://gonote/${encodeURIComponent(cell.id)}`);
  monaco.editor.getModel(uri)?.dispose();
  const model = monaco.editor.createModel(cell.source, MONACO_LANGUAGES[cell.language], uri);
  const editor = monaco.editor.create(host, {
    model,
    theme: editorThemeName(),
    minimap: { enabled: false },
    scrollBeyondLastLine: false,
    scrollbar: {
      vertical: 'hidden', horizontal: 'hidden', handleMouseWheel: false, alwaysConsumeMouseWheel: false,
    },
    lineNumbers: 'on',
    glyphMargin: false,
    folding: true,
    wordWrap: 'on',
    fontSize: state.editorFontSize,
    automaticLayout: true,
    overviewRulerLanes: 0,
    hideCursorInOverviewRuler: true,
  });
  const refit = () => requestAnimationFrame(() => fitHeight(host, editor));
  const disposables = [
    editor.onDidContentSizeChange(refit),
    editor.onDidLayoutChange(refit),
    editor.onDidFocusEditorText(() => selectCell(cell.id)),
    model.onDidChangeContent(() => {
      cell.source = model.getValue();
      cell.done = false;
      touch(doc);
      scheduleSave(path, doc);
      const node = cellNode(cell.id);
      if (!node) return;
      applyCellState(node, cell);
      if (cell.language === 'markdown') node.querySelector('.gonote-markdown-preview').innerHTML = renderMarkdown(cell.source);
    }),
  ];
  editors.set(cell.id, { editor, model, disposables });
  fitHeight(host, editor);
  if (cell.focus) {
    cell.focus = false;
    editor.focus();
  }
}

/** Rebuilds the cell list; the editors follow on the next animation frame unless a newer render started. */
export function renderCells() {
  const list = byId('gonote-cells');
  if (!list || !nb.doc) return;
  const ticket = ++renderTicket;
  disposeCellEditors();
  list.replaceChildren(...nb.doc.cells.map((cell, index) => cellElement(cell, index)));
  const { doc, path } = nb;
  requestAnimationFrame(() => {
    if (ticket !== renderTicket || nb.doc !== doc) return;
    for (const cell of doc.cells) {
      if (cell.language === 'markdown' && !cell.editing) continue;
      const host = cellNode(cell.id)?.querySelector('.gonote-cell-editor');
      if (host) createCellEditor(cell, host, doc, path);
    }
  });
}

/** Redraws one cell's output and state after a result (the editor stays). */
export function redrawCell(index) {
  const cell = nb.doc?.cells[index];
  const node = cell ? cellNode(cell.id) : null;
  if (!node) return;
  node.querySelector('.gonote-output-area')?.replaceChildren(...outputChildren(cell));
  applyCellState(node, cell);
}

/** Redraws every cell's output and state. */
export function redrawAllCells() {
  nb.doc?.cells.forEach((_cell, index) => redrawCell(index));
}

/** The `selected` class follows the selected cell id. */
export function showSelection() {
  for (const node of document.querySelectorAll('#gonote-cells .gonote-cell')) {
    node.classList.toggle('selected', node.dataset.cellId === nb.selectedId);
  }
}

/** The cell editor that has the keyboard, or null. */
export function focusedCellEditor() {
  for (const { editor } of editors.values()) if (editor.hasTextFocus()) return editor;
  return null;
}

/** Every cell editor takes the page's editor font size and fits its height again. */
export function applyCellEditorFont() {
  for (const { editor } of editors.values()) editor.updateOptions({ fontSize: state.editorFontSize });
}
