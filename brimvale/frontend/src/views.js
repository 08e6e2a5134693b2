// Switching files and the editor section's views: text models, large, image, media and binary files.
import { call, errorText } from './bridge.js';
import { byId, el } from './dom.js';
import { fileRecord, isListed, specialViewShowing, state } from './state.js';
import { baseName, folderOf, hasLivePreview, imageMimeType, isNotebookPath, viewForFile } from './file-kinds.js';
import { formatSize } from './format.js';
import { notify } from './notify.js';
import { restoreOutput } from './output.js';
import { applyLanguageAndIndentation, modelCache, modelForPath, pathOfModel, showModel } from './editor.js';
import { executionOf, refreshRunButton } from './run.js';
import { scheduleListRefresh } from './refresh.js';
import { renderTree } from './tree.js';
import { closeNotebookView, notebookHandOver, openNotebookView, restoreNotebookExecution, saveNotebookExecution } from './notebook.js';
import { showMediaPreview, showSpreadsheetPreview, startLivePreview } from './previews.js';

function viewContainer(id) {
  let node = byId(id);
  if (!node) {
    node = el('div', { id, className: 'file-view' });
    node.style.display = 'none';
    byId('editor-container').append(node);
  }
  return node;
}

/** Hides the image, large-file and binary views and shows the code editor again. */
export function hideSpecialViews() {
  for (const id of ['large-file-container', 'image-preview-container', 'binary-file-container']) {
    const node = byId(id);
    if (node) node.style.display = 'none';
  }
  state.views.image = false;
  state.views.large = false;
  state.views.binary = false;
  if (!state.views.notebook) byId('code-editor').style.display = '';
}

/** Hides every view, the notebook view included. */
export function hideAllViews() {
  hideSpecialViews();
  closeNotebookView();
}

function showSpecialView(id, flag, children) {
  hideSpecialViews();
  closeNotebookView();
  const node = viewContainer(id);
  node.replaceChildren(...children);
  node.style.display = '';
  byId('code-editor').style.display = 'none';
  state.views[flag] = true;
}

export function showLargeFileView(path, record) {
  showSpecialView('large-file-container', 'large', [
    el('div', { className: 'file-view-name', text: baseName(path) }),
    el('div', { className: 'file-view-detail', text: `File size: ${formatSize(record?.size)}` }),
    el('div', { className: 'file-view-note', text: 'File is too large to preview or edit in the editor.' }),
  ]);
}

export function showImageView(path, base64) {
  const image = el('img', { className: 'image-preview', attrs: { alt: baseName(path) } });
  image.src = `data:${imageMimeType(path)};base64,${base64}`;
  showSpecialView('image-preview-container', 'image', [
    el('div', { className: 'file-view-name', text: baseName(path) }),
    image,
    el('div', { className: 'file-view-note', text: 'Image preview mode - this file cannot be edited' }),
  ]);
}

export function showBinaryView(path, kindWord) {
  showSpecialView('binary-file-container', 'binary', [
    el('div', { className: 'file-view-name', text: baseName(path) }),
    el('div', { className: 'file-view-note', text: `${kindWord} preview only.` }),
  ]);
}

/** Hands the active file's unsaved text (or notebook JSON) to the backend. */
export async function handOverActiveText() {
  if (!state.activeFile || specialViewShowing()) return;
  if (state.views.notebook) {
    await notebookHandOver(state.activeFile);
    return;
  }
  // Only the text of the active file's own model goes to it. While a switch is under way the
  // editor may still show another file's text (or none), and that text must never land here.
  const path = state.activeFile;
  const model = state.editor?.getModel();
  if (!model || model.isDisposed() || pathOfModel(model) !== path) return;
  await call('UpdateFileContent', path, model.getValue());
}

/** Shows text in the main editor (notebooks go to the notebook view). */
export function openTextInEditor(path, text, reuse = false) {
  if (isNotebookPath(path)) {
    openNotebookView(path, text);
    return;
  }
  closeNotebookView();
  let model = reuse ? modelCache.get(path) : null;
  if (!model) model = modelForPath(path, text);
  hideSpecialViews();
  showModel(model);
  modelCache.put(path, model);
  applyLanguageAndIndentation(model, path);
  if (model.getValue() !== text) model.setValue(text);
  if (hasLivePreview(path)) startLivePreview(path);
  else restoreOutput();
}

/** Shows a file with the view its kind calls for, given its content. */
export function openByKind(path, content) {
  const record = fileRecord(path);
  const { view, kindWord } = viewForFile(path, record);
  switch (view) {
    case 'large':
      showLargeFileView(path, record);
      restoreOutput();
      break;
    case 'image':
      showImageView(path, content);
      showMediaPreview(path, content);
      break;
    case 'media':
      showBinaryView(path, kindWord);
      showMediaPreview(path, content);
      break;
    case 'spreadsheet':
      showBinaryView(path, kindWord);
      showSpreadsheetPreview(path);
      break;
    case 'binary':
      showBinaryView(path, kindWord);
      restoreOutput();
      break;
    default:
      openTextInEditor(path, content ?? '');
  }
}

function saveExecutionState(path) {
  if (!path) return;
  const entry = executionOf(path);
  if (path.endsWith('.gonote')) saveNotebookExecution(entry);
}

function restoreExecutionState(path) {
  const entry = state.execution.get(path);
  if (entry) {
    const otherRunning = state.runInProgress && state.runningFile && state.runningFile !== path;
    if (!otherRunning) state.runInProgress = entry.running;
    if (path.endsWith('.gonote')) restoreNotebookExecution(entry);
  }
  refreshRunButton();
}

/** Makes a file active and shows it; without force, switching to the active file does nothing. */
export async function switchToFile(path, force = false) {
  if (!force && path === state.activeFile) return;
  try {
    saveExecutionState(state.activeFile);
    if (state.activeFile && !specialViewShowing()) {
      if (isListed(state.activeFile)) {
        await handOverActiveText();
      } else {
        state.activeFile = '';
        hideAllViews();
      }
    }
    state.activeFile = path;
    state.activeEpoch++;
    state.selectedFolder = folderOf(path);
    state.rootSelected = false;
    byId('active-file-label').textContent = path;
    renderTree();
    state.activationsInFlight++;
    const activation = call('SetActiveFile', path).finally(() => { state.activationsInFlight--; });
    activation.catch(() => {});
    const record = fileRecord(path);
    const cached = isNotebookPath(path) ? null : modelCache.get(path);
    if (record?.tooLarge) {
      showLargeFileView(path, record);
      restoreOutput();
    } else if (cached) {
      closeNotebookView();
      hideSpecialViews();
      showModel(cached);
      if (hasLivePreview(path)) startLivePreview(path);
      else restoreOutput();
    } else {
      const content = await call('GetFileContent', path);
      openByKind(path, content ?? '');
    }
    restoreExecutionState(path);
    await activation;
    scheduleListRefresh();
  } catch (err) {
    notify(`Failed to switch file: ${errorText(err)}`, 'error');
  }
}

/** Clears the active file after it went away: views hidden, label back to "Code Input". */
export function clearActiveFile() {
  state.activeFile = '';
  hideAllViews();
}

export function showNoActiveFile() {
  byId('active-file-label').textContent = 'Code Input';
  refreshRunButton();
}
