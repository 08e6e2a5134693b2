// The sidebar file tree: progressive rendering, row clicks, action menus, drag and drop.
import { byId, el, icon } from './dom.js';
import { state } from './state.js';
import { buildTree, flattenTree, topLevelFolders } from './tree-model.js';
import { canDropInto, extensionOf, isImagePath } from './file-kinds.js';
import { switchToFile } from './views.js';
import { deleteFile, deleteFolder, moveEntry, renameFile, renameFolder } from './file-actions.js';

const ROWS_PER_FRAME = 120;
let renderCounter = 0;
// The row whose menu is open, so a re-render in the meantime keeps it open.
let openMenuPath = null;

function rowIcon(node) {
  if (node.isDir) return icon(node.path && state.expanded.has(node.path) ? 'folder2-open' : 'folder');
  const ext = extensionOf(node.path);
  if (isImagePath(node.path)) return icon('file-earmark-image');
  if (ext === 'gonote' || ext === 'ipynb') return icon('journal-code');
  if (ext === 'md' || ext === 'txt') return icon('file-earmark-text');
  return icon('file-earmark-code');
}

/** Closes every open action menu. */
export function closeActionMenus() {
  openMenuPath = null;
  for (const menu of document.querySelectorAll('.file-actions-menu.active')) menu.classList.remove('active');
  for (const actions of document.querySelectorAll('.file-actions.open')) actions.classList.remove('open');
}

function actionMenu(node) {
  const menu = el('div', { className: 'file-actions-menu' }, [
    el('button', { className: 'file-action-item', text: 'Rename', attrs: { type: 'button', 'data-action': 'rename' } }),
    el('button', { className: 'file-action-item delete', text: 'Delete', attrs: { type: 'button', 'data-action': 'delete' } }),
  ]);
  const toggle = el('button', { className: 'file-actions-btn', title: 'Actions', attrs: { type: 'button' } }, [icon('three-dots')]);
  const actions = el('div', { className: 'file-actions' }, [toggle, menu]);
  toggle.addEventListener('click', (event) => {
    event.stopPropagation();
    const wasOpen = menu.classList.contains('active');
    closeActionMenus();
    if (!wasOpen) {
      menu.classList.add('active');
      actions.classList.add('open');
      openMenuPath = node.path;
    }
  });
  if (openMenuPath === node.path) {
    menu.classList.add('active');
    actions.classList.add('open');
  }
  menu.addEventListener('click', (event) => {
    event.stopPropagation();
    const action = event.target.closest('[data-action]')?.dataset.action;
    closeActionMenus();
    if (action === 'rename') (node.isDir ? renameFolder : renameFile)(node.path);
    if (action === 'delete') (node.isDir ? deleteFolder : deleteFile)(node.path);
  });
  return actions;
}

function clearDragMarks() {
  document.body.classList.remove('file-tree-dragging');
  for (const target of document.querySelectorAll('.drag-target')) target.classList.remove('drag-target');
  byId('file-tree')?.classList.remove('drag-root');
}

function dropAccepted(folder) {
  return state.drag !== null && canDropInto(state.drag.path, state.drag.isDir, folder);
}

function wireDrag(row, node) {
  row.addEventListener('dragstart', (event) => {
    state.drag = { path: node.path, isDir: node.isDir };
    event.dataTransfer.setData('text/plain', node.path);
    event.dataTransfer.effectAllowed = 'move';
    document.body.classList.add('file-tree-dragging');
  });
  row.addEventListener('dragend', () => {
    state.drag = null;
    clearDragMarks();
  });
  if (!node.isDir) return;
  row.addEventListener('dragover', (event) => {
    event.stopPropagation();
    if (!dropAccepted(node.path)) return;
    event.preventDefault();
    event.dataTransfer.dropEffect = 'move';
    byId('file-tree').classList.remove('drag-root');
    row.classList.add('drag-target');
  });
  row.addEventListener('dragleave', () => row.classList.remove('drag-target'));
  row.addEventListener('drop', (event) => {
    event.preventDefault();
    event.stopPropagation();
    const drag = state.drag;
    clearDragMarks();
    if (drag && canDropInto(drag.path, drag.isDir, node.path)) moveEntry(drag, node.path);
  });
}

function makeRow(node, depth) {
  const file = node.file;
  const classes = ['file-item'];
  if (node.isDir) classes.push('folder');
  if (file?.tooLarge) classes.push('file-large');
  if (!node.isDir && node.path === state.activeFile) classes.push('active');
  if (node.isDir && !state.rootSelected && node.path === state.selectedFolder) classes.push('selected');
  if (file?.modified) classes.push('modified');
  const row = el('div', {
    className: classes.join(' '),
    title: node.path,
    attrs: { draggable: 'true', 'data-path': node.path },
    style: { paddingLeft: `${8 + 14 * depth}px` },
  }, [
    rowIcon(node),
    el('span', { className: 'file-name', text: node.name }),
    file?.tooLarge ? el('span', { className: 'large-indicator', title: 'Large file', text: 'L' }) : null,
    file?.modified ? el('span', { className: 'modified-indicator', text: '*' }) : null,
    actionMenu(node),
  ]);
  row.addEventListener('click', (event) => {
    if (event.target.closest('.file-actions')) return;
    event.stopPropagation();
    closeActionMenus();
    if (node.isDir) {
      state.selectedFolder = node.path;
      state.rootSelected = false;
      if (state.expanded.has(node.path)) state.expanded.delete(node.path);
      else state.expanded.add(node.path);
      renderTree();
    } else {
      switchToFile(node.path);
    }
  });
  wireDrag(row, node);
  return row;
}

/** Rebuilds the tree from the files list, 120 rows per animation frame; newer renders win. */
export function renderTree() {
  const container = byId('file-tree');
  if (!container) return Promise.resolve();
  const ticket = ++renderCounter;
  const root = buildTree(state.files);
  if (state.expanded.size === 0) {
    for (const folder of topLevelFolders(root)) state.expanded.add(folder);
  }
  const rows = flattenTree(root, state.expanded);
  container.replaceChildren();
  return new Promise((resolve) => {
    let next = 0;
    const step = () => {
      if (ticket !== renderCounter) return resolve();
      const batch = document.createDocumentFragment();
      for (const end = Math.min(rows.length, next + ROWS_PER_FRAME); next < end; next++) {
        batch.append(makeRow(rows[next].node, rows[next].depth));
      }
      container.append(batch);
      if (next < rows.length) requestAnimationFrame(step);
      else resolve();
    };
    step();
  });
}

/** Wires the empty area of the tree: root selection and drops onto the top of the workspace. */
export function wireTreeContainer() {
  const container = byId('file-tree');
  container.addEventListener('click', (event) => {
    if (event.target.closest('.file-item')) return;
    state.rootSelected = true;
    state.selectedFolder = '';
    renderTree();
  });
  container.addEventListener('dragover', (event) => {
    if (!dropAccepted('')) return;
    event.preventDefault();
    event.dataTransfer.dropEffect = 'move';
    container.classList.add('drag-root');
  });
  container.addEventListener('dragleave', (event) => {
    if (event.target === container) container.classList.remove('drag-root');
  });
  container.addEventListener('drop', (event) => {
    event.preventDefault();
    const drag = state.drag;
    clearDragMarks();
    if (drag && canDropInto(drag.path, drag.isDir, '')) moveEntry(drag, '');
  });
  document.addEventListener('click', (event) => {
    if (!event.target.closest('.file-actions')) closeActionMenus();
  });
}

