// Switching files and the editor section's views: text models, large, image, media and binary files.
import { call, errorText } from './bridge.js';
import { byId, el } from './dom.js';
import { fileRecord, isListed, specialViewShowing, state } from './state.js';
import { baseName, folderOf, hasLivePreview, imageMimeType, isNotebookPath, viewForFile } from './file-kinds.js';
import { formatSize } from './format.js';
import { notify } from './notify.js';
import { restoreOutput } from './output.js';
import {
  applyLanguageAndIndentation, hasPageEdits, markHeldByBackend, modelCache, modelForPath, pathOfModel, setTextFromBackend,
  showModel,
} from './editor.js';
import { executionOf, refreshRunButton } from './run.js';
import { scheduleListRefresh } from './refresh.js';
import { renderTree } from './tree.js';
import {
  ViewLoadError, closeNotebookView, flushNotebookSave, loadJupyterNotebook, notebookHandOver, openJupyterNotebook,
  openNotebook, saveNotebookExecution,
} from './notebook.js';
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
  const model = state.editor?.getModel();
  if (!model || pathOfModel(model) !== state.activeFile) return;
  await handOverPageEdits(model);
}

/**
 * Hands a model's text to its own file when the page edited it since the backend last held it;
 * text the page only shows stays where it is.
 */
export async function handOverPageEdits(model) {
  const path = pathOfModel(model);
  if (!path || model.isDisposed() || !hasPageEdits(model)) return;
  const version = model.getAlternativeVersionId();
  await call('UpdateFileContent', path, model.getValue());
  if (!model.isDisposed()) markHeldByBackend(model, version);
}

/** Shows text in the main editor (notebooks go to the notebook view). */
export function openTextInEditor(path, text, reuse = false) {
  if (path.endsWith('.gonote')) {
    openNotebook(text, path, showTextInEditor);
    return;
  }
  if (isNotebookPath(path)) {
    // Jupyter text is shown through conversion, never as the editor's own text.
    loadJupyterNotebook(path)
      .then((json) => { if (state.activeFile === path) openJupyterNotebook(json, path); })
      .catch((err) => showJupyterFailure(path, err));
    return;
  }
  showTextInEditor(path, text, reuse);
}

/** Shows text in the main editor with the path's model, also for a notebook shown raw. */
function showTextInEditor(path, text, reuse = false) {
  closeNotebookView();
  let model = reuse ? modelCache.get(path) : null;
  if (!model) model = modelForPath(path, text);
  hideSpecialViews();
  showModel(model);
  modelCache.put(path, model);
  applyLanguageAndIndentation(model, path);
  setTextFromBackend(model, text);
  if (hasLivePreview(path)) startLivePreview(path);
  else restoreOutput();
}

/** A Jupyter file that cannot be shown, with nothing before it to stay on. */
function showJupyterFailure(path, err) {
  notify(err instanceof ViewLoadError ? err.message : `Failed to load ipynb: ${errorText(err)}`, 'error');
  closeNotebookView();
  showBinaryView(path, 'Jupyter Notebook (Error)');
  restoreOutput();
}

/**
 * Reads what a file's view needs: the file's content, or for a Jupyter file its notebook JSON.
 * Nothing on screen changes, so a failure leaves the page on what it showed.
 */
export async function readForView(path) {
  const record = fileRecord(path);
  if (record?.tooLarge) return '';
  const { view } = viewForFile(path, record);
  if (view === 'ipynb') return loadJupyterNotebook(path);
  // A notebook's last edits reach the backend before it is read back.
  if (view === 'gonote') await flushNotebookSave(path);
  return (await call('GetFileContent', path)) ?? '';
}

/** Shows a file with the view its kind calls for, given what `readForView` read. */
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
    case 'gonote':
      openNotebook(content ?? '', path, showTextInEditor);
      break;
    case 'ipynb':
      openJupyterNotebook(content, path);
      break;
    default:
      showTextInEditor(path, content ?? '');
  }
}

/**
 * Reads and shows a file when there is no other file to stay on (start-up, a workspace switch).
 * A Jupyter file that cannot be read gets the error view; other failures are thrown.
 */
export async function openFirstFile(path) {
  let content;
  try {
    content = await readForView(path);
  } catch (err) {
    if (!(err instanceof ViewLoadError)) throw err;
    showJupyterFailure(path, err);
    return;
  }
  openByKind(path, content);
}

function saveExecutionState(path) {
  if (!path) return;
  executionOf(path);
  if (isNotebookPath(path)) saveNotebookExecution(path);
}

function restoreExecutionState(path) {
  const entry = state.execution.get(path);
  if (entry) {
    const otherRunning = state.runInProgress && state.runningFile && state.runningFile !== path;
    if (!otherRunning) state.runInProgress = entry.running;
  }
  refreshRunButton();
}

// Switches in flight are numbered: only the newest may change what the page shows.
let switchCounter = 0;

function switchFailure(err) {
  return err instanceof ViewLoadError ? err.message : `Failed to switch file: ${errorText(err)}`;
}

/**
 * Makes a file active and shows it; without force, switching to the active file does nothing.
 * The file being left keeps its place until its text is with the backend and the new file has
 * been read: any failure shows one error and leaves the page on the file it showed.
 */
export async function switchToFile(path, force = false) {
  if (!force && path === state.activeFile) return;
  const ticket = ++switchCounter;
  try {
    if (state.activeFile && !specialViewShowing()) {
      if (isListed(state.activeFile)) {
        await handOverActiveText();
      } else {
        state.activeFile = '';
        hideAllViews();
      }
    }
    const previous = state.activeFile;
    // The backend hears of the new file while it is read; a reload meanwhile must not take its
    // answer for the page's active file.
    state.activeEpoch++;
    state.activationsInFlight++;
    try {
      const activation = call('SetActiveFile', path);
      activation.catch(() => {});
      const record = fileRecord(path);
      const cached = isNotebookPath(path) || record?.tooLarge ? null : modelCache.get(path);
      // A kept view holding edits not yet handed over keeps them; any other is brought up to the
      // backend's copy, which may have changed while the view was away (an agent's write).
      const keepCached = cached && hasPageEdits(cached);
      let content = null;
      try {
        if (!keepCached) content = await readForView(path);
      } catch (err) {
        // The page stays on the file it shows, and so does the backend.
        await activation.catch(() => {});
        if (previous && ticket === switchCounter) await call('SetActiveFile', previous).catch(() => {});
        throw err;
      }
      if (ticket !== switchCounter) return;

      saveExecutionState(previous);
      state.activeFile = path;
      state.selectedFolder = folderOf(path);
      state.rootSelected = false;
      byId('active-file-label').textContent = path;
      renderTree();
      if (cached) {
        closeNotebookView();
        hideSpecialViews();
        showModel(cached);
        if (!keepCached) setTextFromBackend(cached, content ?? '');
        if (hasLivePreview(path)) startLivePreview(path);
        else restoreOutput();
      } else {
        openByKind(path, content);
      }
      restoreExecutionState(path);
      await activation;
    } finally {
      state.activationsInFlight--;
    }
    scheduleListRefresh();
  } catch (err) {
    notify(switchFailure(err), 'error');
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
