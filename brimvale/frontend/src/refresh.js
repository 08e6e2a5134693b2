// File-list reloads (newest wins, quick requests merged) and the workspace label.
import { call, errorText } from './bridge.js';
import { byId } from './dom.js';
import { state } from './state.js';
import { notify } from './notify.js';
import { renderTree } from './tree.js';

const DEFAULT_REFRESH_DELAY_MS = 120;
let reloadCounter = 0;
let refreshTimer = 0;

/** Reloads the files list and the active file now; only the newest reload is applied. */
export async function reloadFileList() {
  const ticket = ++reloadCounter;
  const epoch = state.activeEpoch;
  try {
    const [files, active] = await Promise.all([call('GetWorkspaceFiles'), call('GetActiveFile')]);
    if (ticket !== reloadCounter) return;
    state.files = Array.isArray(files) ? files : [];
    // A switch made meanwhile, or one the backend has not heard of yet, is newer than its answer.
    if (epoch === state.activeEpoch && state.activationsInFlight === 0) state.activeFile = active ?? '';
    renderTree();
    await updateWorkspaceLabel();
  } catch (err) {
    console.warn('reloading the file list failed:', errorText(err));
  }
}

/** Reloads the list once after the delay; requests while one is pending are merged into it. */
export function scheduleListRefresh(delay = DEFAULT_REFRESH_DELAY_MS) {
  if (refreshTimer) return;
  refreshTimer = setTimeout(() => {
    refreshTimer = 0;
    reloadFileList();
  }, delay);
}

/** Fills the workspace label from GetWorkspaceInfo. */
export async function updateWorkspaceLabel() {
  const label = byId('workspace-info');
  if (!label) return;
  label.classList.remove('temp', 'copyable');
  delete label.dataset.path;
  let info = null;
  try {
    info = await call('GetWorkspaceInfo');
  } catch (err) {
    info = null;
  }
  if (!info || !info.initialized) {
    label.textContent = 'Workspace unavailable';
    label.title = 'Workspace unavailable';
    label.classList.add('temp');
  } else if (info.isTemp) {
    label.textContent = 'Temporary workspace';
    label.title = 'Temporary workspace';
    label.classList.add('temp');
  } else if (info.workDir) {
    label.textContent = `Folder: ${info.workDir}`;
    label.title = info.workDir;
    label.classList.add('copyable');
    label.dataset.path = info.workDir;
  } else {
    label.textContent = 'Workspace';
    label.title = 'Workspace';
  }
}

function copyWithTextField(text) {
  const field = document.createElement('textarea');
  field.value = text;
  field.setAttribute('readonly', '');
  field.style.position = 'fixed';
  field.style.opacity = '0';
  document.body.append(field);
  field.select();
  const ok = document.execCommand('copy');
  field.remove();
  if (!ok) throw new Error('copy command refused');
}

/** A click on the label copies the workspace folder when it has one. */
export async function copyWorkspacePath() {
  const path = byId('workspace-info')?.dataset.path;
  if (!path) return;
  try {
    if (navigator.clipboard && window.isSecureContext) await navigator.clipboard.writeText(path);
    else copyWithTextField(path);
    notify('Workspace path copied', 'success');
  } catch {
    notify('Failed to copy workspace path', 'error');
  }
}
