// Saving: the current file, all files, a new workspace folder, and exporting the active file.
import { call, errorText } from './bridge.js';
import { specialViewShowing, state } from './state.js';
import { notify } from './notify.js';
import { scheduleListRefresh, updateWorkspaceLabel } from './refresh.js';
import { handOverActiveText } from './views.js';
import { modelCache } from './editor.js';

const TEMP_WORKSPACE_QUESTION =
  'You are in a temporary workspace. Would you like to create a workspace folder to save your files?';

async function offerWorkspaceCreation() {
  if (window.confirm(TEMP_WORKSPACE_QUESTION)) await createWorkspace();
}

export async function saveCurrentFile() {
  if (!state.activeFile) return;
  if (state.views.image) return notify('Image files cannot be edited', 'warning');
  if (state.views.binary) return notify('This file type cannot be edited in the editor', 'warning');
  if (state.views.large) return notify('Large files cannot be edited in the editor', 'warning');
  const path = state.activeFile;
  try {
    await handOverActiveText();
    await call('SaveFile', path);
    scheduleListRefresh();
    notify(`Saved ${path}`, 'success');
  } catch (err) {
    const text = errorText(err);
    if (text.includes('temporary workspace')) await offerWorkspaceCreation();
    else notify(`Failed to save file: ${text}`, 'error');
  }
}

export async function saveAll() {
  try {
    if (!specialViewShowing()) await handOverActiveText();
    await call('SaveAllFiles');
    scheduleListRefresh();
    notify('All files saved', 'success');
  } catch (err) {
    const text = errorText(err);
    if (text.includes('temporary workspace')) await offerWorkspaceCreation();
    else notify(`Failed to save files: ${text}`, 'error');
  }
}

export async function createWorkspace() {
  try {
    const folder = await call('CreateWorkspace');
    if (!folder) return;
    // The same files now live in the new folder: the editor keeps what it shows, so the next
    // hand-over never sends the text of a disposed model.
    modelCache.clear(state.editor?.getModel() ?? null);
    scheduleListRefresh();
    await updateWorkspaceLabel();
    notify(`Workspace created at: ${folder}`, 'success');
  } catch (err) {
    notify(`Failed to create workspace: ${errorText(err)}`, 'error');
  }
}

export async function exportCurrentFile() {
  try {
    await handOverActiveText();
    await call('ExportCurrentFile');
    notify('File exported successfully', 'success');
  } catch (err) {
    const text = errorText(err);
    if (!text.includes('User cancelled')) notify(`Failed to export file: ${text}`, 'error');
  }
}
